/*
 * Case-list window shared by both declaration families. FTexts supplies the caption, the field
 * prefix, the receipt-date column and the close question. NewConnection, NewList, EditorClass,
 * ExecuteNewDialog, SubmitCurrent and ShowReceipt supply the family's own parts. Page 0 holds the
 * query group and the list, and each later page holds one case editor. Actions test the status of
 * the list's current row. Returning to the list and closing a case tab both reload the list and
 * move back to the same case.
 */
#include "declarations/uDeclQuery.h"

#include "declarations/uDeclStatus.h"
#include "lib/uBaseSQLGen.h"
#include "lib/uGUID.h"
#include "lib/uQueryCheck.h"
#include "lib/uStr.h"
#include "platform/data/Field.h"
#include "platform/text/Exception.h"
#include "platform/ui/Application.h"
#include "shell/uMain.h"

namespace {

// A cleared date edit gives 0 in place of a date.
TDateTime DateOf(const TevDateEdit* aEdit) { return aEdit->isNull() ? 0 : QDateToDateTime(aEdit->date()); }

}  // namespace

TDeclQuery::TDeclQuery(ui::MdiFrame* AOwner, const TDeclQueryTexts& aTexts) : TMDIBASE(AOwner), FTexts(aTexts) {}

void TDeclQuery::AfterConstruction() {
  SetCaption(FTexts.Caption);
  TMDIBASE::AfterConstruction();
  // The list must exist before the groups are built, because CreateQueryGroup reads its field
  // sizes through ListField.
  FCon = NewConnection();
  FList = NewList(FCon);

  pcPage = TevPageControl::CreateByOwner(this);
  pcPage->setObjectName(QStringLiteral("pcPage"));
  pcPage->SetMaxActiveCloseIndex(1);
  // PageCanClose decides on each close of a tab, and it may ask to apply the case.
  pcPage->OnCanClose = [this](widgets::PageControl*, int aIndex) { return PageCanClose(aIndex); };

  TevLayOutControl* lc = pcPage->NewLayOutControl(FTexts.Caption);
  TevLayoutGroup* root = lc->Group();
  // The query group comes before the first fetch because WhereText reads its editors.
  CreateQueryGroup(root);
  // The window opens with the list fetched; a failed fetch leaves it empty until the next.
  RunReported([this] { AcReloadExecute(nullptr); });
  CreateListGroup(root);
  GridView->setFocus();

  // The connection is made only after the pages exist, so changes made while building never call
  // PageChange.
  FPageChange = connect(pcPage, &widgets::PageControl::changed, this, [this] { PageChange(); });
}

void TDeclQuery::CreateQueryGroup(TevLayoutGroup* aRoot) {
  TevLayoutGroup* g = aRoot->NewSubGroup(avTop, ahClient, QStringLiteral("查詢條件"), false);
  TevLayoutGroup* row = g->NewSubHoriGroup(avTop, ahClient, QString(), false);
  // The caption of this box is also the status excluded when no condition is given (see
  // WhereText).
  edIsClosed = row->NewCheckBox(QStringLiteral("已受理"), ahLeft, avCenter);
  edIsClosed->setObjectName(QStringLiteral("edIsClosed"));
  edBDate = row->NewDateEdit(avCenter, ahLeft, QStringLiteral("收件期間"));
  edBDate->setObjectName(QStringLiteral("edBDate"));
  // Both dates start empty, so the period has no bounds until the user sets them.
  edBDate->setNull();
  edEDate = row->NewDateEdit(avCenter, ahLeft, QStringLiteral("~"));
  edEDate->setObjectName(QStringLiteral("edEDate"));
  edEDate->setNull();
  AcReload = row->LayOutControl()->NewAction(QStringLiteral("讀取資料"), [this](QObject* s) { AcReloadExecute(s); }, nullptr);
  row->NewButton(AcReload, ahLeft, avCenter);

  row = g->NewSubHoriGroup(avTop, ahClient, QString(), false);
  edCAMName = row->NewTextEdit(avCenter, ahClient, QStringLiteral("場所名稱"), 0);
  edCAMName->setObjectName(QStringLiteral("edCAMName"));
  edCAMAddr = row->NewTextEdit(avCenter, ahClient, QStringLiteral("場所地址"), 0);
  edCAMAddr->setObjectName(QStringLiteral("edCAMAddr"));
  // As long as the fields searched: a longer text could match no case.
  edCAMName->setMaxLength(ListField(QStringLiteral("NAME"))->Size());
  edCAMAddr->setMaxLength(ListField(QStringLiteral("ADDR"))->Size());
}

void TDeclQuery::CreateListGroup(TevLayoutGroup* aRoot) {
  TevLayOutControl* lc = aRoot->LayOutControl();
  TevLayoutGroup* g = aRoot->NewSubGroup(avClient, ahClient, QStringLiteral("案件列表"), false);
  TevLayoutGroup* buttons = g->NewSubHoriGroup(avTop, ahClient, QString(), false);
  // Each enable handler re-tests the list's current row whenever the action is updated.
  AcDelete = lc->NewAction(
      QStringLiteral("刪除案件"), [this](QObject* s) { AcDeleteExecute(s); },
      [this](QObject*) { AcDelete->setEnabled(CanDelete()); });
  AcNew = lc->NewAction(QStringLiteral("新案件"), [this](QObject* s) { AcNewExecute(s); }, nullptr);
  AcEdit = lc->NewAction(
      QStringLiteral("編輯案件"), [this](QObject* s) { AcEditExecute(s); },
      [this](QObject*) { AcEdit->setEnabled(CanEdit()); });
  AcApply = lc->NewAction(
      QStringLiteral("案件申請"), [this](QObject* s) { AcApplyExecute(s); },
      [this](QObject*) { AcApply->setEnabled(CanApply()); });
  AcReceipt = lc->NewAction(
      QStringLiteral("受理單"), [this](QObject* s) { AcReceiptExecute(s); },
      [this](QObject*) { AcReceipt->setEnabled(HasReceipt()); });
  buttons->NewButton(AcDelete, ahLeft, avTop);
  // New, edit, apply and receipt line up at the right, in this order.
  for (TevAction* a : {AcNew, AcEdit, AcApply, AcReceipt}) buttons->NewButton(a, ahRight, avTop);

  Grid = g->NewGrid(avClient, ahClient, 0, 0);
  Grid->setObjectName(QStringLiteral("Grid"));
  GridView = Grid->NewRecordView(FList->NewDataSource(), true);
  GridView->MoveToPreview(ListField(QStringLiteral("RESULT")));
  // Double-clicking a row runs the edit action.
  GridView->SetDblClickAction(AcEdit);
  GridView->NewSaveXlsButton(buttons);
}

void TDeclQuery::BeforeDestruction() {
  // Disconnecting first keeps the teardown of pages from running PageChange and reloading.
  disconnect(FPageChange);
  // Gone without its close step (the program ends): what the tabs hold is stored.
  if (pcPage)
    for (int i = 1; i < pcPage->pageCount(); ++i)
      if (TDeclCaseFrame* frame = CaseFrameOf<TDeclCaseFrame>(pcPage->page(i)))
        StoreCaseAtEnd(frame, frame->CaseDataSet());
  TMDIBASE::BeforeDestruction();
}

void TDeclQuery::FormClose(ui::CloseAction& action) {
  TMDIBASE::FormClose(action);
  // Only a close that would free the window checks the tabs; any other close action passes
  // unchanged.
  if (action != ui::CloseAction::Free) return;
  for (int i = 0; i < pcPage->pageCount(); ++i) {
    TDeclCaseFrame* frame = CaseFrameOf<TDeclCaseFrame>(pcPage->page(i));
    // The first tab whose case is not applied cancels the whole close, and later tabs are not
    // asked.
    if (frame && !ApplyCaseOnClose(frame, frame->CaseDataSet(), frame->CaseTitle())) {
      action = ui::CloseAction::None;
      return;
    }
  }
}

data::TField* TDeclQuery::ListField(const QString& aSuffix) const {
  // Example: with the prefix CHM, the suffix NAME names CHMNAME, the list field of TCHMListCDS.
  return FList->FieldByName(FTexts.Prefix + aSuffix);
}

QString TDeclQuery::CurrentKey() const {
  // Gives empty text when the list is closed or has no rows, so the actions see no case.
  return FList->Active() && !FList->IsEmpty() ? ListField(QStringLiteral("ID"))->AsString() : QString();
}

bool TDeclQuery::StatusIs(const QString& aStatus) const {
  return FList->Active() && !FList->IsEmpty() && decl::StatusIs(ListField(QStringLiteral("STATUS")), aStatus);
}

// Only cases being edited or returned may be deleted, and the same test gates submitting.
bool TDeclQuery::CanDelete() const { return StatusIs(decl::kStatusEditing) || StatusIs(decl::kStatusReturned); }
// Any row may be opened whatever its status; CaseOpened then decides from the status whether the
// editor may change it.
bool TDeclQuery::CanEdit() const { return FList->Active() && !FList->IsEmpty(); }
bool TDeclQuery::CanApply() const { return CanDelete(); }
// A receipt exists once the case is received or accepted.
bool TDeclQuery::HasReceipt() const { return StatusIs(decl::kStatusReceived) || StatusIs(decl::kStatusAccepted); }

QString TDeclQuery::WhereText() const {
  const QString status = QStringLiteral("M.") + FTexts.Prefix + QStringLiteral("STATUS");
  TBaseSQLGen sql;
  if (edIsClosed->isChecked()) {
    // The period is checked before any condition is added.
    CheckQueryPeriod(QStringLiteral("收件期間"), edBDate->isNull() ? QDate() : edBDate->date(),
                     edEDate->isNull() ? QDate() : edEDate->date());
    // The two statuses go in as comma text for the IN list.
    sql.WhereIn(status, decl::kStatusReceived + QLatin1Char(',') + decl::kStatusAccepted);
    sql.WhereBetweenDate(QStringLiteral("M.") + FTexts.ReceiptDate, DateOf(edBDate), DateOf(edEDate));
  }
  const struct {
    TevTextEdit* edit;
    const char* suffix;
  } texts[] = {{edCAMName, "NAME"}, {edCAMAddr, "ADDR"}};
  for (const auto& t : texts) {
    const QString text = t.edit->text();
    // An empty text box adds no condition.
    if (text.isEmpty()) continue;
    CheckQueryText(t.edit->LayoutItem->caption(), text);
    // Each text matches anywhere in its field: "abc" becomes LIKE %abc%.
    sql.WhereLike(QStringLiteral("M.") + FTexts.Prefix + QString::fromLatin1(t.suffix), QLatin1Char('%') + text + QLatin1Char('%'));
  }
  const QString where = sql.GenWhere();
  // With no condition at all (box unticked, both texts empty), every case whose status differs
  // from the check box's caption is listed. Otherwise only the generated conditions apply, so an
  // unticked box with a name filters by name alone.
  return where.isEmpty() ? status + QStringLiteral(" <> ") + QuotedStr(edIsClosed->text()) : where;
}

void TDeclQuery::AcReloadExecute(QObject*) {
  // Pending messages are processed before the query text is read.
  ui::Application::processMessages();
  // WhereText runs before the list is closed, so if it raises, the list stays open as it was.
  const QString where = WhereText();
  FList->SetParamCondition(where);
  FList->Close();
  FList->Open();
}

void TDeclQuery::ReloadAndLocate(const QString& aKey) {
  AcReloadExecute(nullptr);
  // An empty key skips locating; a key no longer in the list leaves the cursor where the reopen
  // put it.
  if (!aKey.isEmpty()) FList->Locate(FTexts.Prefix + QStringLiteral("ID"), aKey);
}

void TDeclQuery::AcDeleteExecute(QObject*) {
  // A case whose tab is open cannot be deleted; the message asks the user to close the tab first.
  CheckCaseNotOpen<TDeclCaseFrame>(pcPage, CurrentKey(), QStringLiteral("案件開啟中...請先關閉視窗後再刪除"));
  FList->AskDeleteRecord(true);
}

void TDeclQuery::AcNewExecute(QObject*) {
  int kind = 0;
  // A cancelled dialog creates nothing.
  if (!ExecuteNewDialog(kind)) return;
  // Without a signed-in user, no case row is appended.
  if (!MainForm) throw Exception(QStringLiteral("尚未登入，無法建立新案件"));
  const QString userId = MainForm->SignedInUser().UserID();
  data::TField* name = ListField(QStringLiteral("NAME"));
  FList->Append();
  ListField(QStringLiteral("ID"))->SetAsString(NewGUIDString());
  ListField(QStringLiteral("STATUS"))->SetAsString(decl::kStatusEditing);
  ListField(QStringLiteral("KIND"))->SetAsInteger(kind);
  FList->FieldByName(QStringLiteral("CGUSERID"))->SetAsString(userId);
  // The field's own label stands in for the place name until the user gives one.
  name->SetAsString(name->DisplayLabel());
  FList->Post();
  int refused = 0;
  try {
    // The new case is applied at once, so it exists on the server before its editor opens.
    refused = FList->ApplyUpdates(0);
  } catch (...) {
    // A failed request drops the new row from the change log and passes the error on.
    FList->CancelUpdates();
    throw;
  }
  // A case the server did not store gets no editor (the reconcile dialog said why).
  if (refused > 0) {
    FList->CancelUpdates();
    return;
  }
  // AcEditExecute opens the case of the list's current row.
  AcEditExecute(nullptr);
}

void TDeclQuery::AcEditExecute(QObject*) {
  // Returns quietly when the list is closed or empty.
  if (!CanEdit()) return;
  const QString key = CurrentKey();
  // A case already open in a tab is brought to the front instead of being opened twice.
  if (QWidget* tab = FindCaseTab<TDeclCaseFrame>(pcPage, key)) {
    pcPage->setActivePage(tab);
    return;
  }
  // The tab is captioned with the place name of the list row.
  ShowTabSheetByID(pcPage, ListField(QStringLiteral("NAME"))->AsString(), key, EditorClass());
}

void TDeclQuery::AcApplyExecute(QObject*) {
  if (!CanApply()) return;
  const QString key = CurrentKey();
  QWidget* tab = FindCaseTab<TDeclCaseFrame>(pcPage, key);
  // Without an open tab, the case is submitted straight from the list.
  if (tab) {
    TDeclCaseFrame* frame = CaseFrameOf<TDeclCaseFrame>(tab);
    TServerGenCDS* cds = frame->CaseDataSet();
    // Its tab closes after the submission: what its editors hold goes first.
    if (!PostCaseEdits(frame, cds)) return;
    if (cds->Active() && cds->CheckCanApply()) {
      if (cds->ApplyUpdates(0) > 0) return;  // the reconcile dialog has shown why
      // The list row was read before the editor stored the case: the server would refuse
      // it as changed since.
      ReloadAndLocate(key);
      // Nothing is submitted if, after the reload, the case is gone from the list or no longer in
      // a submittable status.
      if (CurrentKey() != key || !CanApply()) return;
    }
  }
  // When SubmitCurrent gives false, the tab is left untouched.
  if (!SubmitCurrent()) return;
  // The tab is found again by key after the submission; if no tab has the key, there is nothing to
  // close.
  tab = FindCaseTab<TDeclCaseFrame>(pcPage, key);
  if (!tab) return;
  pcPage->removeTab(pcPage->indexOf(tab));
  // deleteLater defers freeing the tab until control returns to the event loop.
  tab->deleteLater();
}

void TDeclQuery::AcReceiptExecute(QObject*) {
  // Does nothing unless the current row is in a receipt status.
  if (HasReceipt()) ShowReceipt(CurrentKey());
}

void TDeclQuery::PageChange() {
  // Only a move back to the list page (index 0) reloads.
  if (pcPage->activePageIndex() != 0) return;
  const QString key = CurrentKey();
  // The key is taken before the reload so that the same case is current afterwards.
  RunReported([&] { ReloadAndLocate(key); });
}

bool TDeclQuery::PageCanClose(int aIndex) {
  TDeclCaseFrame* frame = CaseFrameOf<TDeclCaseFrame>(pcPage->page(aIndex));
  // Page 0, or any page without a case frame, closes freely.
  if (!frame) return true;
  // When AskApplyCase gives false, the tab stays open and the list is not reloaded.
  if (!AskApplyCase(frame, frame->CaseDataSet(), frame->CaseTitle(), FTexts.CloseQuestion)) return false;
  // The key is copied before the tab goes, so the list can find the case again after the reload.
  const QString key = frame->CaseKey();
  RunReported([&] { ReloadAndLocate(key); });
  return true;
}
