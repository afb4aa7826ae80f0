/*
 * Builds and runs the editor of one fire-prevention case. AfterConstruction takes the case key
 * from the open window's list, makes the data sets on a connection of the frame's own, opens the
 * case, reports its status and name, and only then builds the screen, which reads the case's kind.
 * The manager, drill and attachment sets are detail sets over cdCGM's nested fields, and the file
 * blobs are linked to the attachment rows by CGMATTSGUID. The actions the screen makes call back
 * into the command methods below, and the drill's two support boxes share SupportChange.
 */
#include "declarations/uCGMFrame.h"

#include <algorithm>
#include <memory>

#include "declarations/uCGMAttsDialog.h"
#include "declarations/uCGMQuery.h"
#include "declarations/uDeclEditParts.h"
#include "declarations/uDeclSubmit.h"
#include "shell/uMain.h"

namespace {

// Deleter for unique_ptr, so a dialog made by ui::create is released through ui::destroy on every
// way out of the command.
struct DestroyDialog {
  void operator()(ui::Dialog* d) const { ui::destroy(d); }
};

}  // namespace

void TCGMFrame::AfterConstruction() {
  TDeclCaseFrame::AfterConstruction();
  // Comes before CreateDataSets, which gives CaseKeyToOpen() to cdCGM's CGMID parameter; with no
  // case window open, no list is passed.
  TakeCaseKey(CGMQuery ? CGMQuery->cdCGMList : nullptr, QStringLiteral("CGMID"));
  CreateDataSets();
  // Opening cdCGM fetches the case. CaseOpened reads its status and name and CreateScreen reads
  // its kind, so both must come after this.
  cdCGM->Open();
  CaseOpened(cdCGM->CGMSTATUS, cdCGM->CGMNAME);
  CreateScreen();
}

void TCGMFrame::CreateDataSets() {
  // A connection of the editor's own, owned by the frame, over the main form's message and
  // channel; every set below is made on it or nested under one that is.
  oCon = ui::create<TCGMRMDataSnapConnection>(this, MainForm->ROMessage.get(), MainForm->ROChannel.get());
  // The institutions are offered whatever the case's kind and status.
  erTOFFICE = NewComboRepositoryFromArray(this, {}, false);
  // The edit-list style lets a name that is not listed be typed, as the blue note beside the combo
  // tells the user.
  erTOFFICE->Properties.listStyle = lsEditList;
  erTOFFICE->Properties.dropDownRows = 20;
  cdFireTrainOffice = ui::create<TFireTrainOfficeCDS>(oCon);
  {
    // The guard destroys the office set when the block ends, also if Open or the loop throws,
    // after the names have been copied into erTOFFICE's items.
    std::unique_ptr<TFireTrainOfficeCDS, void (*)(TFireTrainOfficeCDS*)> offices(
        cdFireTrainOffice, [](TFireTrainOfficeCDS* c) { ui::destroy(c); });
    cdFireTrainOffice->Open();
    for (cdFireTrainOffice->First(); !cdFireTrainOffice->Eof(); cdFireTrainOffice->Next())
      erTOFFICE->Properties.items << cdFireTrainOffice->FIRETRAINOFFICE->AsString();
  }
  // The set is already destroyed by the guard; nulling the member keeps it from pointing at freed
  // memory.
  cdFireTrainOffice = nullptr;

  // The squad lookup is opened here because CreateHead uses it for the squad combo or label.
  cdS103 = ui::create<TS103CDS<TBaseCGMRMCDS>>(oCon);
  cdS103->Open();
  cdCGM = ui::create<TCGMCDSEx>(oCon);
  // The case is fetched by this key when AfterConstruction opens cdCGM.
  cdCGM->ParamCGMID->SetAsString(CaseKeyToOpen());
  // The manager, drill and attachment sets are made over cdCGM's nested dataset fields, so their
  // rows come with the case rather than through a request of their own.
  cdCGMMan = ui::create<TCGMManCDS>(cdCGM, cdCGM->qCGMMan);
  cdCGMFire2 = ui::create<TCGMFire2CDS>(cdCGM, cdCGM->qCGMFire2);
  cdCGMAtts = ui::create<TCGMAttsCDSEx>(cdCGM, cdCGM->qCGMAtts);
  cdCGMFiles = ui::create<TCGMFilesCDS>(oCon);
  // The blob set is a separate set on the connection, tied to the attachment list by CGMATTSGUID
  // through a new data source of cdCGMAtts.
  cdCGMFiles->LinkToMaster(cdCGMAtts->NewDataSource(), {cdCGMAtts->CGMATTSGUID}, {cdCGMFiles->CGMATTSGUID}, 0);
}

// The :: selects the global GetYearList, which the member of the same name would otherwise hide.
QString TCGMFrame::GetYearList() const { return ::GetYearList(); }

// --- the screen ---------------------------------------------------------------------------

void TCGMFrame::CreateScreen() {
  // The actions are made before the groups because CreateHead puts AcSave and AcSubmit on buttons
  // and the attachment group takes the other three.
  TevLayOutControl* lc = NewLayOutControl();
  // The update handler enables save only while AcSaveUpdate finds pending changes in one of the
  // four sets.
  AcSave = lc->NewAction(QStringLiteral("暫存"), [this](QObject* s) { AcSaveExecute(s); },
                         [this](QObject*) { AcSave->setEnabled(AcSaveUpdate()); });
  AcSubmit = lc->NewAction(QStringLiteral("送出申請"), [this](QObject* s) { AcSubmitExecute(s); }, nullptr);
  // Delete and view share the attachment set's AcNotEmpty as their update handler.
  AcDelete = lc->NewAction(QStringLiteral("刪除"), [this](QObject* s) { cdCGMAtts->AcDeleteExecute(s); },
                           [this](QObject* s) { cdCGMAtts->AcNotEmpty(s); });
  AcAddFiles = lc->NewAction(QStringLiteral("新增"), [this](QObject* s) { AcAddFilesExecute(s); }, nullptr);
  AcViewFile = lc->NewAction(QStringLiteral("查看檔案"), [this](QObject* s) { AcViewFileExecute(s); },
                             [this](QObject* s) { cdCGMAtts->AcNotEmpty(s); });

  TevLayoutGroup* root = lc->Group();
  // CGMKIND is a bit set, so one case can show several groups. For example, a kind with cgmManager
  // and cgmDrill set shows the head, manager, drill and attachment groups and no plan group.
  const int kind = cdCGM->CGMKIND->AsInteger();
  CreateHead(root, kind);
  if (kind & (cgmManager | cgmRetraining)) CreateManager(root);
  if (kind & (cgmPlan | cgmConstruction)) CreatePlan(root);
  if (kind & (cgmDrillAdvance | cgmDrill)) CreateDrill(root, kind);
  CreateAttachments(root);
}

// The kind names, one a line: the label is as high as its lines (the kinds do not change
// while the tab lives).
static void FitKindNames(TevDBLabel* aLabel, int aKind) {
  // Counts the lines of the kind-name text: two newlines give 3 lines, and the max keeps at least
  // one. At a line spacing of 20 the minimum height is 3 * 20 + 4 = 64.
  const int lines = std::max(1, int(GetCGMKindName(aKind).count(QLatin1Char('\n'))) + 1);
  aLabel->setObjectName(QStringLiteral("lbKindNames"));
  aLabel->setMinimumHeight(lines * aLabel->fontMetrics().lineSpacing() + 4);
}

void TCGMFrame::CreateHead(TevLayoutGroup* aRoot, int aKind) {
  TevLayOutControl* lc = aRoot->LayOutControl();
  // F binds a field of cdCGM to a control of this layout.
  auto F = [&](data::TField* f) { return BindTo(lc, cdCGM, f); };
  TevLayoutGroup* g = aRoot->NewSubGroup(avTop, ahClient, QStringLiteral("申請案件"), false);
  TevLayoutGroup* r1 = g->NewSubHoriGroup(avTop, ahClient, QString(), false);
  TevLayoutGroup* r2 = g->NewSubHoriGroup(avTop, ahClient, QString(), false);
  // Both branches fill the same two rows and the memo line, so the layout matches whether the case
  // is editable or not; only the editable branch adds the save and submit buttons.
  if (CanModify) {
    TevDBLookupComboBox* squad = r1->NewDBLookupComboBox(avTop, ahLeft, F(cdCGM->S203), nullptr);
    squad->setObjectName(QStringLiteral("edS203"));
    squad->resize(108, squad->height());
    // The squad combo looks up S203 against cdS103's S103 and lists the squad's name and phone.
    squad->setProperties(cdS103->NewLookupProperties(cdS103->S103, {cdS103->S103NAME, cdS103->TEL}, 0)->Properties);
    squad->reload();
    FitKindNames(r1->NewDBLabel(avTop, ahClient, F(cdCGM->CGMKINDNAME), false), aKind);
    r1->NewDBTextEdit(avTop, ahRight, F(cdCGM->NOTEEMAIL));
    r1->NewButton(AcSave, ahRight, avTop);
    r1->NewButton(AcSubmit, ahRight, avTop);
    r2->NewDBTextEdit(avTop, ahClient, F(cdCGM->CGMNAME));
    r2->NewDBTextEdit(avTop, ahClient, F(cdCGM->CGMADDR));
    r2->NewDBTextEdit(avTop, ahRight, F(cdCGM->CGMMAN));
    aRoot->NewDBMemoEdit(avTop, ahClient, F(cdCGM->CGMMEMO), true);
  } else {
    // A read-only case shows the squad as a label through the same lookup set.
    NewSquadLabel(r1, cdCGM->S203, cdS103, cdS103->S103, cdS103->S103NAME);
    FitKindNames(r1->NewDBLabel(avTop, ahClient, F(cdCGM->CGMKINDNAME), false), aKind);
    r1->NewDBStaticText(avTop, ahRight, F(cdCGM->NOTEEMAIL), true);
    r2->NewDBLabel(avTop, ahClient, F(cdCGM->CGMNAME), true);
    r2->NewDBLabel(avTop, ahClient, F(cdCGM->CGMADDR), true);
    r2->NewDBLabel(avTop, ahRight, F(cdCGM->CGMMAN), true);
    aRoot->NewDBLabel(avTop, ahClient, F(cdCGM->CGMMEMO), true);
  }
}

void TCGMFrame::CreateManager(TevLayoutGroup* aRoot) {
  TevLayOutControl* lc = aRoot->LayOutControl();
  // The same two-row layout, here for cdCGMMan. Editors are used when CanModify is set and static
  // texts otherwise, with the fields in the same order.
  auto F = [&](data::TField* f) { return BindTo(lc, cdCGMMan, f); };
  TevLayoutGroup* g = aRoot->NewSubGroup(avTop, ahClient, QStringLiteral("防火管理人"), false);
  TevLayoutGroup* r1 = g->NewSubHoriGroup(avTop, ahClient, QString(), false);
  TevLayoutGroup* r2 = g->NewSubHoriGroup(avTop, ahClient, QString(), false);
  if (CanModify) {
    r1->NewDBDateEdit(avTop, ahLeft, F(cdCGMMan->UDATE));
    r1->NewDBTextEdit(avTop, ahLeft, F(cdCGMMan->UID));
    r1->NewDBTextEdit(avTop, ahLeft, F(cdCGMMan->UNAME));
    r1->NewDBTextEdit(avTop, ahLeft, F(cdCGMMan->UJOBS));
    r2->NewDBDateEdit(avTop, ahLeft, F(cdCGMMan->PASSDATE));
    r2->NewDBTextEdit(avTop, ahLeft, F(cdCGMMan->PASSID));
    r2->NewDBDateEdit(avTop, ahLeft, F(cdCGMMan->TDATE));
    TevDBComboBox* office = r2->NewDBComboBox(avTop, ahLeft, F(cdCGMMan->TOFFICE));
    // The combo copies erTOFFICE's properties, so its list is the offices fetched in
    // CreateDataSets.
    office->setProperties(erTOFFICE->Properties);
    office->reload();
    r2->NewLabelBlue(avCenter, ahLeft, QStringLiteral("【可直接繕打機構名稱】"), 0, 0);
  } else {
    for (data::TField* f : QList<data::TField*>{cdCGMMan->UDATE, cdCGMMan->UID, cdCGMMan->UNAME, cdCGMMan->UJOBS})
      r1->NewDBStaticText(avTop, ahLeft, F(f), true);
    for (data::TField* f : QList<data::TField*>{cdCGMMan->PASSDATE, cdCGMMan->PASSID, cdCGMMan->TDATE, cdCGMMan->TOFFICE})
      r2->NewDBStaticText(avTop, ahLeft, F(f), true);
  }
}

void TCGMFrame::CreatePlan(TevLayoutGroup* aRoot) {
  TevLayOutControl* lc = aRoot->LayOutControl();
  TevLayoutGroup* g = aRoot->NewSubHoriGroup(avTop, ahClient, QStringLiteral("消防防護計畫"), false);
  if (CanModify)
    g->NewDBDateEdit(avTop, ahLeft, BindTo(lc, cdCGM, cdCGM->FDATE));
  else
    g->NewDBStaticText(avTop, ahLeft, BindTo(lc, cdCGM, cdCGM->FDATE), true);
}

void TCGMFrame::CreateDrill(TevLayoutGroup* aRoot, int aKind) {
  TevLayOutControl* lc = aRoot->LayOutControl();
  auto F = [&](data::TField* f) { return BindTo(lc, cdCGMFire2, f); };
  TevLayoutGroup* g = aRoot->NewSubHoriGroup(avTop, ahClient, QStringLiteral("自衛消防編組訓練"), false);
  // A read-only case shows all eight drill fields whatever its kind. An editable one always shows
  // year, term and date, shows content, type and head count only with cgmDrill, and shows the
  // support boxes only with cgmDrillAdvance.
  if (!CanModify) {
    for (data::TField* f : QList<data::TField*>{cdCGMFire2->TYEAR, cdCGMFire2->TSEQ, cdCGMFire2->TDATE,
                                                cdCGMFire2->TKIND, cdCGMFire2->MKIND, cdCGMFire2->MANS,
                                                cdCGMFire2->MANSUP, cdCGMFire2->CARSUP})
      g->NewDBStaticText(avTop, ahLeft, F(f), true);
    return;
  }
  g->NewDBComboBox(avTop, ahLeft, F(cdCGMFire2->TYEAR), GetYearList());
  // TSEQ's choices are given as one comma-separated string, as are TKIND's and MKIND's below.
  g->NewDBComboBox(avTop, ahLeft, F(cdCGMFire2->TSEQ), QStringLiteral("上半年,下半年"));
  g->NewDBDateEdit(avTop, ahLeft, F(cdCGMFire2->TDATE));
  if (aKind & cgmDrill) {
    g->NewDBComboBox(avTop, ahLeft, F(cdCGMFire2->TKIND), QStringLiteral("滅火訓練,通報訓練,避難引導訓練,綜合演練"));
    g->NewDBComboBox(avTop, ahLeft, F(cdCGMFire2->MKIND),
                     QStringLiteral("白天之人員之訓練,夜間之人員之訓練,全體人員之訓練"));
    g->NewDBSpinEdit(avTop, ahLeft, F(cdCGMFire2->MANS));
  }
  if (aKind & cgmDrillAdvance) {
    // edCars is bound to MANSUP and edMans to CARSUP; the saved values and the SupportChange calls
    // below follow the same pairing.
    edCars = g->NewDBCheckBox(avTop, ahLeft, F(cdCGMFire2->MANSUP));
    edCars->setObjectName(QStringLiteral("edCars"));
    edMans = g->NewDBCheckBox(avTop, ahLeft, F(cdCGMFire2->CARSUP));
    edMans->setObjectName(QStringLiteral("edMans"));
    // The value before a click: "no" to the question puts it back.
    connect(edCars, &QAbstractButton::pressed, this, [this] { FCarsBefore = cdCGMFire2->MANSUP->Value(); });
    connect(edMans, &QAbstractButton::pressed, this, [this] { FMansBefore = cdCGMFire2->CARSUP->Value(); });
    // The boxes exist only for advance drill kinds, so these handlers are connected only then.
    connect(edCars, &widgets::CheckBox::changed, this, [this] { edCarsChange(); });
    connect(edMans, &widgets::CheckBox::changed, this, [this] { edMansChange(); });
  }
}

void TCGMFrame::CreateAttachments(TevLayoutGroup* aRoot) {
  // The shared attachment group takes the delete, add and view actions and is editable only when
  // CanModify is set.
  NewAttachmentGroup(aRoot, ahClient, CanModify, AcDelete, AcAddFiles, AcViewFile, cdCGMAtts);
}

// --- commands -----------------------------------------------------------------------------

bool TCGMFrame::AcSaveUpdate() const { return AnyPending({cdCGM, cdCGMMan, cdCGMFire2, cdCGMAtts}); }

// Applies through cdCGM alone; the manager, drill and attachment rows are carried in its nested
// fields.
int TCGMFrame::AcSaveExecute(QObject*) { return cdCGM->ApplyUpdates(0); }

void TCGMFrame::AcSubmitExecute(QObject*) {
  // Saves first, so the checks run on the case as saved; ConfirmSubmit can still stop before
  // anything is stamped.
  AcSaveExecute(nullptr);
  if (!ConfirmSubmit(CGMSubmitChecks(cdCGM, cdCGMMan, cdCGMFire2, cdCGMAtts))) return;
  // The tab closes only for a submission the server stored.
  if (StampSubmitted(cdCGM, cdCGM->CGMID, cdCGM->CGMSTATUS, cdCGM->CGADATE, nullptr)) PostCaseSubmitted();
}

TAttachmentStore TCGMFrame::Store() const {
  // Bundles the attachment list's key, name and size fields with the blob set and its file field,
  // for UploadAttachments and ViewAttachment.
  return {cdCGMAtts, cdCGMAtts->CGMATTSGUID, cdCGMAtts->CGMATTSNAME, cdCGMAtts->CGMFILESIZE, cdCGMFiles,
          cdCGMFiles->CGMFILE};
}

void TCGMFrame::AcAddFilesExecute(QObject*) {
  // CreateByCGM makes the dialog without an owner, so the unique_ptr frees it through
  // DestroyDialog both when Execute is cancelled and after the upload.
  std::unique_ptr<TCGMAttsDialog, DestroyDialog> dlg(TCGMAttsDialog::CreateByCGM(this));
  if (!dlg->Execute()) return;
  // The dialog is still alive here, so UploadAttachments can read what was picked.
  UploadAttachments(Store(), dlg.get());
}

void TCGMFrame::AcViewFileExecute(QObject*) {
  // Without a current attachment row there is nothing to open.
  if (cdCGMAtts->IsEmpty()) return;
  // An archived case keeps its attachments where they were: they open the same way.
  ViewAttachment(Store());
}

void TCGMFrame::SupportChange(TevDBCheckBox* aBox, data::TField* aField, const QVariant& aBefore) {
  // Only a box that is now ticked asks the question; unticking it, or answering yes, leaves the
  // field as it is. On no, the set goes into edit, the value from before the press is written
  // back, and the box is reloaded so it shows that value.
  if (!aBox->isChecked() || AskSupportConfirmed()) return;
  cdCGMFire2->Edit();
  aField->SetValue(aBefore);
  aBox->reload();
}

// Each box passes its own field and its saved value to the shared handler.
void TCGMFrame::edCarsChange() { SupportChange(edCars, cdCGMFire2->MANSUP, FCarsBefore); }
void TCGMFrame::edMansChange() { SupportChange(edMans, cdCGMFire2->CARSUP, FMansBefore); }
