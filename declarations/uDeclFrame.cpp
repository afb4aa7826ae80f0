#include "declarations/uDeclFrame.h"

#include "declarations/uDeclStatus.h"
#include "platform/data/Field.h"

QString TDeclCaseFrame::CaseTitle() const { return FName ? FName->AsString() : QString(); }

void TDeclCaseFrame::TakeCaseKey(TServerGenCDS* aList, const QString& aKeyField) {
  FCaseKey = aList && aList->Active() && !aList->IsEmpty() ? aList->FieldByName(aKeyField)->AsString() : QString();
}

void TDeclCaseFrame::ShowCase(TServerGenCDS* aCase, data::TField* aStatus, data::TField* aName,
                              const QString& aCaption, const QList<QPair<QString, TServerGenCDS*>>& aRecords,
                              TServerGenCDS* aAttachments) {
  CanModify = decl::StatusAllowsChange(aStatus);
  FName = aName;
  TevLayOutControl* lc = NewLayOutControl();
  TevLayoutGroup* root = lc->Group();
  TevLayoutGroup* top = root->NewSubHoriGroup(avTop, ahClient, QString(), false);
  ShowRecordReadOnly(top->NewSubGroup(avTop, ahClient, aCaption, false), aCase);
  TevLayoutGroup* records = top->NewSubGroup(avTop, ahClient, QString(), false);
  for (const auto& [caption, cds] : aRecords)
    if (!cds->IsEmpty()) ShowRecordReadOnly(records->NewSubGroup(avTop, ahClient, caption, false), cds);
  TevLayoutGroup* atts = root->NewSubGroup(avClient, ahClient, QStringLiteral("附件"), false);
  TevGrid* grid = atts->NewGrid(avClient, ahClient, 0, 0);
  grid->NewRecordView(aAttachments->NewDataSource(), true);
}
