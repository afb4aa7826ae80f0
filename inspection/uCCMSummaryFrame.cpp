/*
 * Loads one inspection case by its tab's key over a connection the frame makes for itself, with
 * the page and attachment data sets opened under the case data set, and creates a new case when
 * the key finds nothing. AfterConstruction must run before the frame is first shown. It builds the
 * data sets that CreateLayout binds its read-only record views and grids to, and showEvent builds
 * that layout once, on the first show.
 */
#include "inspection/uCCMSummaryFrame.h"

#include "inspection/uCCMStatus.h"
#include "lib/uCaseTabs.h"
#include "lib/uGUID.h"
#include "platform/data/Field.h"
#include "platform/text/Exception.h"
#include "shell/uMain.h"

// The key is read from the owner when the frame is constructed, so the tab must carry its key
// before the frame is made.
TCCMSummaryFrame::TCCMSummaryFrame(QWidget* AOwner) : TBaseFrame(AOwner), FTabKey(GetTabSheetID(AOwner)) {}

QString TCCMSummaryFrame::CaseKey() const {
  // Empty before AfterConstruction has made cdCCM, and also while the data set is closed or holds
  // no record.
  return cdCCM && cdCCM->Active() && !cdCCM->IsEmpty() ? cdCCM->CCMID->AsString() : QString();
}

void TCCMSummaryFrame::AfterConstruction() {
  TBaseFrame::AfterConstruction();
  oCon = ui::create<TCCMRMDataSnapConnection>(this, MainForm->ROMessage.get(), MainForm->ROChannel.get());
  cdCCM = ui::create<TCCMCDS>(oCon);
  // Must be set before Open below, which fetches the case whose CCMID equals the tab key.
  cdCCM->ParamCCMID->SetAsString(FTabKey);
  cdCCMPage = ui::create<TCCMPageCDSEx>(cdCCM, cdCCM->qCCMPage);
  // Every page gets a key of its own; an empty note is stored as none.
  cdCCMPage->ClientDataSet()->OnNewRecord = [this](data::TClientDataSet*) {
    cdCCMPage->CCMPAGEGUID->SetAsString(NewGUIDString());
  };
  cdCCMPage->ClientDataSet()->BeforePost = [this](data::TClientDataSet*) {
    if (cdCCMPage->CCMPAGENOTE->AsString().isEmpty()) cdCCMPage->CCMPAGENOTE->Clear();
  };
  cdCCMAtts = ui::create<TCCMAttsCDSEx>(cdCCM, cdCCM->qCCMATTS);
  cdCCM->Open();
  // A key that matches no case opens an empty data set. CreateNewCase then appends and posts one,
  // so afterwards the frame holds a record unless that call throws.
  if (cdCCM->IsEmpty()) CreateNewCase();
}

void TCCMSummaryFrame::showEvent(QShowEvent* e) {
  // The flag keeps later shows from building a second layout. The first show comes after
  // AfterConstruction, so the data sets the layout binds to already exist.
  if (!FLayoutMade) {
    FLayoutMade = true;
    CreateLayout();
  }
  TBaseFrame::showEvent(e);
}

void TCCMSummaryFrame::CreateNewCase() {
  // With no logged-in user there is no user id or name to give the case, so nothing is appended.
  if (!MainForm || !MainForm->UserInfo) throw Exception(QStringLiteral("尚未登入，無法建立新案件"));
  cdCCM->Append();
  // The new case gets a fresh GUID rather than the tab key, so CaseKey afterwards differs from
  // FTabKey.
  cdCCM->CCMID->SetAsString(NewGUIDString());
  cdCCM->IBSTATUS->SetAsString(ccm::kStatusEditing);
  cdCCM->MCIDKIND->SetAsString(QStringLiteral("身分證號"));
  cdCCM->IBUSERID->SetAsString(MainForm->UserInfo->UserID());
  cdCCM->MNAME->SetAsString(MainForm->UserInfo->UserName());
  cdCCM->ISSIM3->SetAsInteger(1);
  cdCCM->Post();
}

void TCCMSummaryFrame::CreateLayout() {
  TevLayOutControl* lc = NewLayOutControl();
  TevLayoutGroup* root = lc->Group();
  TevLayoutGroup* top = root->NewSubHoriGroup(avTop, ahClient, QString(), false);
  ShowRecordReadOnly(top->NewSubGroup(avTop, ahClient, QStringLiteral("檢修申報"), false), cdCCM,
                     {cdCCM->USERCCMID, cdCCM->MNAME, cdCCM->SBMNAME, cdCCM->SBMADDR, cdCCM->CCMFLOOR});
  ShowRecordReadOnly(top->NewSubGroup(avTop, ahClient, QStringLiteral("檢修內容"), false), cdCCM,
                     {cdCCM->IYEAR, cdCCM->ISEQ, cdCCM->BDATE, cdCCM->EDATE, cdCCM->STATUS});
  ShowRecordReadOnly(root->NewSubGroup(avTop, ahClient, QString(), false), cdCCM,
                     {cdCCM->FMETHOD, cdCCM->CDATE, cdCCM->ADATE, cdCCM->IBRESULT});
  TevLayoutGroup* lists = root->NewSubHoriGroup(avClient, ahClient, QString(), false);
  lists->NewSubGroup(avClient, ahClient, QStringLiteral("消防設備檢查表"), false)
      ->NewGrid(avClient, ahClient, 0, 0)
      ->NewRecordView(cdCCMPage->NewDataSource(), true);
  lists->NewSubGroup(avClient, ahClient, QStringLiteral("附件"), false)
      ->NewGrid(avClient, ahClient, 0, 0)
      ->NewRecordView(cdCCMAtts->NewDataSource(), true);
}
