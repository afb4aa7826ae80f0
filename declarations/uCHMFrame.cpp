/*
 * Builds and runs the editor of one hazardous-materials case. AfterConstruction takes the key from
 * the window's list, makes a connection with the squad table, the case, its nested supervisor and
 * attachment rows and a blob set tied to the current attachment, then opens the case. Only after
 * that does it lay out the screen, because the groups shown depend on the loaded row's kind bits.
 * Field and CanModify decide, field by field, between an editor and static text. Save, add, delete
 * and view actions work on those data sets, and an archived case's attachment is read from a
 * separate archive provider.
 */
#include "declarations/uCHMFrame.h"

#include <memory>

#include "declarations/uCHMQuery.h"
#include "declarations/uDeclEditParts.h"
#include "lib/uFileUpload.h"
#include "shell/uMain.h"

namespace {

// Deleter for unique_ptr, so the upload dialog goes through ui::destroy on every return path, a
// cancelled dialog included.
struct DestroyDialog {
  void operator()(ui::Dialog* d) const { ui::destroy(d); }
};

// Split on commas, this gives the twelve two-digit month choices, 01 through 12, offered for
// LMONTH.
const QString kMonths = QStringLiteral("01,02,03,04,05,06,07,08,09,10,11,12");

}  // namespace

void TCHMFrame::AfterConstruction() {
  TDeclCaseFrame::AfterConstruction();
  // The key must be taken before CreateDataSets, which reads it through CaseKeyToOpen; when no
  // window is open the list passed is null.
  TakeCaseKey(CHMQuery ? CHMQuery->cdCHMList : nullptr, QStringLiteral("CHMID"));
  CreateDataSets();
  // The screen is built after the open because CreateScreen reads CHMKIND of the loaded row, and
  // after CaseOpened has been handed that row's status and name.
  cdCHM->Open();
  CaseOpened(cdCHM->CHMSTATUS, cdCHM->CHMNAME);
  CreateScreen();
}

void TCHMFrame::CreateDataSets() {
  oCon = ui::create<TCHMRMDataSnapConnection>(this, MainForm->ROMessage.get(), MainForm->ROChannel.get());
  cdS103 = ui::create<TS103CDS<TBaseCHMRMCDS>>(oCon);
  // Opened before the case, so the squad lookup and the S203 handler below can find names as soon
  // as the case loads.
  cdS103->Open();
  cdCHM = ui::create<TCHMCDSEx>(oCon);
  cdCHM->ParamCHMID->SetAsString(CaseKeyToOpen());
  // The squad's name travels with its code. Left to the server, the name it fills in would
  // make the editor's copy of the case differ from the stored one, and the server refuses
  // every later save of a case that changed since it was read.
  cdCHM->S203->OnChange = [this](data::TField* aCode) {
    // An empty code, or a code not found in the squad table, clears the name; a code that Locate
    // finds in S103 copies that row's S103NAME.
    const QString code = aCode->AsString();
    if (!code.isEmpty() && cdS103->Locate(QStringLiteral("S103"), code))
      cdCHM->S203NAME->SetAsString(cdS103->S103NAME->AsString());
    else
      cdCHM->S203NAME->Clear();
  };
  // Nested: these rows arrive inside the case's qCHMMan and qCHMAtts fields, so they reload with
  // cdCHM and are applied through it.
  cdCHMMan = ui::create<TCHMManCDS>(cdCHM, cdCHM->qCHMMan);
  cdCHMAtts = ui::create<TCHMAttsCDS>(cdCHM, cdCHM->qCHMAtts);
  // Bound to the connection rather than nested, because the blobs are fetched on their own; the
  // master link matches CHMATTSGUID to the current attachment row.
  cdCHMFiles = ui::create<TCHMFilesCDS>(oCon);
  cdCHMFiles->LinkToMaster(cdCHMAtts->NewDataSource(), {cdCHMAtts->CHMATTSGUID}, {cdCHMFiles->CHMATTSGUID}, 0);
}

QString TCHMFrame::GetYearList() const { return ::GetYearList(); }

// --- the screen ---------------------------------------------------------------------------

template <class F>
void TCHMFrame::Field(TevLayoutGroup* aGroup, data::TField* aField, F&& aEditor, widgets::AlignH aHorz) {
  // Chooses the data set to bind by the field's owner: supervisor fields such as UDATE bind to
  // cdCHMMan, and any other field binds to cdCHM.
  TServerGenCDS* cds = aField->DataSet() == cdCHMMan->ClientDataSet() ? static_cast<TServerGenCDS*>(cdCHMMan)
                                                                       : static_cast<TServerGenCDS*>(cdCHM);
  widgets::BoundField* f = BindTo(aGroup->LayOutControl(), cds, aField);
  // aEditor runs only while editing is allowed; read-only cases get static text aligned by aHorz.
  if (CanModify)
    aEditor(f);
  else
    aGroup->NewDBStaticText(avTop, aHorz, f, true);
}

void TCHMFrame::CreateScreen() {
  TevLayOutControl* lc = NewLayOutControl();
  // The update handler enables saving only while AcSaveUpdate finds pending changes.
  AcSave = lc->NewAction(QStringLiteral("存  檔"), [this](QObject* s) { AcSaveExecute(s); },
                         [this](QObject*) { AcSave->setEnabled(AcSaveUpdate()); });
  // Delete and view are enabled only while the attachment list has rows.
  AcDelete = lc->NewAction(QStringLiteral("刪除"), [this](QObject* s) { cdCHMAtts->AcDeleteExecute(s); },
                           [this](QObject* s) { cdCHMAtts->AcNotEmpty(s); });
  AcAddFiles = lc->NewAction(QStringLiteral("新增"), [this](QObject* s) { AcAddFilesExecute(s); }, nullptr);
  AcViewFile = lc->NewAction(QStringLiteral("查看檔案"), [this](QObject* s) { AcViewFileExecute(s); },
                             [this](QObject* s) { cdCHMAtts->AcNotEmpty(s); });

  TevLayoutGroup* root = lc->Group();
  CreateHead(root);
  // Each pair of bits shares one group. A case with both the supervisor and re-training bits gets
  // a single supervisor group, and the groups stack in the left column in this order.
  const int kind = cdCHM->CHMKIND->AsInteger();
  TevLayoutGroup* middle = root->NewSubHoriGroup(avTop, ahClient, QString(), false);
  TevLayoutGroup* left = middle->NewSubGroup(avTop, ahClient, QString(), false);
  if (kind & (chmSupervisor | chmRetraining)) CreateSupervisor(left);
  if (kind & (chmPlan | chmConstruction)) CreatePlan(left);
  if (kind & (chmDrill | chmDrillAdvance)) CreateDrill(left);
  if (kind & chmSelfCheck) CreateSelfCheck(left);
  CreateAttachments(middle);
  // The memo fills the bottom: an editable memo while changes are allowed, otherwise a static
  // memo.
  widgets::BoundField* memo = BindTo(lc, cdCHM, cdCHM->CHMMEMO);
  if (CanModify)
    root->NewDBMemoEdit(avClient, ahClient, memo, true);
  else
    root->NewDBStaticMemo(avClient, ahClient, memo, false, false);
}

void TCHMFrame::CreateHead(TevLayoutGroup* aRoot) {
  TevLayOutControl* lc = aRoot->LayOutControl();
  auto F = [&](data::TField* f) { return BindTo(lc, cdCHM, f); };
  TevLayoutGroup* g = aRoot->NewSubGroup(avTop, ahClient, QStringLiteral("保安監督申請案件"), false);
  TevLayoutGroup* r1 = g->NewSubHoriGroup(avTop, ahClient, QString(), false);
  if (CanModify) {
    // Editors get a lookup over the squad table that shows S103NAME for the S103 code; read-only
    // cases get a label that resolves the same code.
    TevDBLookupComboBox* squad = r1->NewDBLookupComboBox(avTop, ahLeft, F(cdCHM->S203), nullptr);
    squad->setObjectName(QStringLiteral("edS203"));
    squad->resize(108, squad->height());
    squad->setProperties(cdS103->NewLookupProperties(cdS103->S103, {cdS103->S103NAME}, 0)->Properties);
    squad->reload();
  } else {
    NewSquadLabel(r1, cdCHM->S203, cdS103, cdS103->S103, cdS103->S103NAME);
  }
  r1->NewDBStaticText(avTop, ahClient, F(cdCHM->CHMKINDNAME), false);
  if (CanModify) {
    // The note and the save button appear only while editing.
    r1->NewLabelBlue(avCenter, ahRight, QStringLiteral("申報案件請使用外部的【案件申請】功能"), 0, 0)
        ->setObjectName(QStringLiteral("lbSubmitNote"));
    r1->NewButton(AcSave, ahRight, avTop);
  }
  TevLayoutGroup* r2 = g->NewSubHoriGroup(avTop, ahClient, QString(), false);
  Field(r2, cdCHM->CHMNAME, [&](widgets::BoundField* f) { r2->NewDBTextEdit(avTop, ahClient, f); }, ahClient);
  Field(r2, cdCHM->CHMADDR, [&](widgets::BoundField* f) { r2->NewDBTextEdit(avTop, ahClient, f); }, ahClient);
  Field(r2, cdCHM->CHMMAN, [&](widgets::BoundField* f) { r2->NewDBTextEdit(avTop, ahRight, f); }, ahRight);
}

void TCHMFrame::CreateSupervisor(TevLayoutGroup* aLeft) {
  TevLayoutGroup* g = aLeft->NewSubGroup(avTop, ahClient, QStringLiteral("保安監督人"), false);
  TevLayoutGroup* r1 = g->NewSubHoriGroup(avTop, ahClient, QString(), false);
  Field(r1, cdCHMMan->UDATE, [&](widgets::BoundField* f) { r1->NewDBDateEdit(avTop, ahLeft, f); });
  // UID, UNAME and UJOBS share the row of the appointment date, while TEL and EMAIL each take
  // their own line in the group.
  for (data::TField* t : QList<data::TField*>{cdCHMMan->UID, cdCHMMan->UNAME, cdCHMMan->UJOBS})
    Field(r1, t, [&](widgets::BoundField* f) { r1->NewDBTextEdit(avTop, ahLeft, f); });
  for (data::TField* t : QList<data::TField*>{cdCHMMan->TEL, cdCHMMan->EMAIL})
    Field(g, t, [&](widgets::BoundField* f) { g->NewDBTextEdit(avTop, ahLeft, f); });
  TevLayoutGroup* r2 = g->NewSubHoriGroup(avTop, ahClient, QString(), false);
  Field(r2, cdCHMMan->PASSDATE, [&](widgets::BoundField* f) { r2->NewDBDateEdit(avTop, ahLeft, f); });
  Field(r2, cdCHMMan->PASSID, [&](widgets::BoundField* f) { r2->NewDBTextEdit(avTop, ahLeft, f); });
}

void TCHMFrame::CreatePlan(TevLayoutGroup* aLeft) {
  TevLayoutGroup* g = aLeft->NewSubHoriGroup(avTop, ahClient, QStringLiteral("防災計畫"), false);
  Field(g, cdCHM->FDATE, [&](widgets::BoundField* f) { g->NewDBDateEdit(avTop, ahLeft, f); });
}

void TCHMFrame::CreateDrill(TevLayoutGroup* aLeft) {
  TevLayoutGroup* g = aLeft->NewSubHoriGroup(avTop, ahClient, QStringLiteral("編組訓練"), false);
  // Year choices come from GetYearList; LSEQ offers only the first or the second half-year.
  Field(g, cdCHM->LYEAR, [&](widgets::BoundField* f) { g->NewDBComboBox(avTop, ahLeft, f, GetYearList()); });
  Field(g, cdCHM->LSEQ, [&](widgets::BoundField* f) {
    g->NewDBComboBox(avTop, ahLeft, f, QStringList{QStringLiteral("上半年"), QStringLiteral("下半年")}, false);
  });
  Field(g, cdCHM->TDATE, [&](widgets::BoundField* f) { g->NewDBDateEdit(avTop, ahLeft, f); });
}

void TCHMFrame::CreateSelfCheck(TevLayoutGroup* aLeft) {
  TevLayoutGroup* g = aLeft->NewSubHoriGroup(avTop, ahClient, QStringLiteral("自主檢查"), false);
  // The same year as the drill's when the case has both: one field.
  Field(g, cdCHM->LYEAR, [&](widgets::BoundField* f) { g->NewDBComboBox(avTop, ahLeft, f, GetYearList()); });
  Field(g, cdCHM->LMONTH, [&](widgets::BoundField* f) { g->NewDBComboBox(avTop, ahLeft, f, kMonths.split(u','), false); });
  Field(g, cdCHM->SDATE, [&](widgets::BoundField* f) { g->NewDBDateEdit(avTop, ahLeft, f); });
}

void TCHMFrame::CreateAttachments(TevLayoutGroup* aMiddle) {
  TevRecordGridView* view =
      NewAttachmentGroup(aMiddle, ahRight, CanModify, AcDelete, AcAddFiles, AcViewFile, cdCHMAtts);
  // The footer sums CHMFILESIZE using the field's own display format, ###,###,##0.
  view->SetColumnFooter(cdCHMAtts->CHMFILESIZE, skSum, cdCHMAtts->CHMFILESIZE->DisplayFormat());
  view->AutoWidth();
}

// --- commands -----------------------------------------------------------------------------

bool TCHMFrame::AcSaveUpdate() const { return AnyPending({cdCHM, cdCHMMan, cdCHMAtts}); }

// Applies through the case alone, since the supervisor and attachment rows are nested in it;
// returns the count of refused rows.
int TCHMFrame::AcSaveExecute(QObject*) { return cdCHM->ApplyUpdates(0); }

// Ties the attachment rows' key, name and size fields to the blob set and its CHMFILE, for the
// shared upload and view helpers.
TAttachmentStore TCHMFrame::Store() const {
  return {cdCHMAtts, cdCHMAtts->CHMATTSGUID, cdCHMAtts->CHMATTSNAME, cdCHMAtts->CHMFILESIZE, cdCHMFiles,
          cdCHMFiles->CHMFILE};
}

void TCHMFrame::AcAddFilesExecute(QObject*) {
  std::unique_ptr<TFileUploadDialog, DestroyDialog> dlg(ui::create<TFileUploadDialog>(this));
  // When the dialog is cancelled nothing is uploaded, and the deleter still destroys the dialog.
  if (!dlg->Execute()) return;
  UploadAttachments(Store(), dlg.get());
}

void TCHMFrame::AcViewFileExecute(QObject*) {
  if (cdCHMAtts->IsEmpty()) return;
  // ISHISTORY 1 marks an archived case. Its bytes are read from the pH_CHMFiles provider, keyed by
  // the current attachment's CHMATTSGUID, instead of from the linked cdCHMFiles.
  if (cdCHM->ISHISTORY->AsInteger() == 1) {
    auto* archived = ui::create<TH_CHMFilesCDS>(oCon);
    archived->ParamCHMATTSGUID->SetAsString(cdCHMAtts->CHMATTSGUID->AsString());
    ViewArchivedAttachment(archived, archived->CHMFILE, cdCHMAtts->CHMATTSNAME->AsString());
    return;
  }
  // A live case views through the linked blob set.
  ViewAttachment(Store());
}
