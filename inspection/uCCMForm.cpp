/*
 * Builds and drives the case list window. AfterConstruction makes the connection and the list
 * dataset, then the list tab with its query row, command buttons and grid, and then loads the
 * list. Each command works on the list's current row, identified by its CCMID. Editors live in
 * tabs keyed by a case id, and the list is reloaded and repositioned when such a tab closes. The
 * enable rules read the current row's IBSTATUS, so they follow the grid's cursor.
 */
#include "inspection/uCCMForm.h"

#include <functional>
#include <memory>

#include "inspection/uCCMStatus.h"
#include "lib/uBaseSQLGen.h"
#include "lib/uCaseTabs.h"
#include "lib/uDateUtil.h"
#include "lib/uDialog.h"
#include "lib/uGUID.h"
#include "lib/uQueryCheck.h"
#include "lib/uStr.h"
#include "platform/data/Field.h"
#include "platform/ui/Application.h"
#include "shell/uMain.h"

TCCMForm* CCMForm = nullptr;

namespace {

// A cleared date edit becomes the date value 0 for the SQL helper, and an invalid QDate for the
// period check.
TDateTime DateOf(const TevDateEdit* aEdit) { return aEdit->isNull() ? 0 : QDateToDateTime(aEdit->date()); }
QDate DateOrNone(const TevDateEdit* aEdit) { return aEdit->isNull() ? QDate() : aEdit->date(); }

// The fields a copy takes from its source case, in this order.
QList<data::TField*> CopiedFields(TCCMCDS* c) {
  // IBSTATUS, CCMID and IBUSERID are absent, so a copy keeps the values its new case was created
  // with.
  return {c->MID,    c->MNAME,  c->MBIRTHDAY, c->MSEX,   c->MCADDR,   c->MHADDR, c->MTEL,    c->MEMAIL,
          c->MISMAIL, c->SBMNAME, c->SBMADDR, c->BUFLOOR, c->BDFLOOR, c->CCMFLOOR, c->USELIC, c->AREA,
          c->USENAME, c->USEREAL, c->IDNO,   c->SKIND,  c->MMOBIL,   c->S103};
}

}  // namespace

TCCMForm::TCCMForm(ui::MdiFrame* AOwner) : TMDIBASE(AOwner) { setObjectName(QStringLiteral("CCMForm")); }

TCCMForm::~TCCMForm() {
  // Compared before clearing, so that an old window going away never clears the pointer of a newer
  // one.
  if (CCMForm == this) CCMForm = nullptr;
}

void TCCMForm::BeforeDestruction() {
  if (CCMForm == this) CCMForm = nullptr;
  // Gone without its close question (the program ends): what the tabs hold is stored.
  if (pcCCM)
    for (int i = 0; i < pcCCM->pageCount(); ++i)
      if (TCCMFrame* frame = FrameOf(pcCCM->page(i))) StoreCaseAtEnd(frame, frame->cdCCM);
  TMDIBASE::BeforeDestruction();
}

void TCCMForm::FormClose(ui::CloseAction& action) {
  TMDIBASE::FormClose(action);
  // Only a close that frees the window asks. A close the base class refused or turned into another
  // action asks nothing.
  if (action != ui::CloseAction::Free) return;
  for (int i = 0; i < pcCCM->pageCount(); ++i) {
    TCCMFrame* frame = FrameOf(pcCCM->page(i));
    if (!frame) continue;
    // Each case's tab becomes current before its question, so the question is shown over the case
    // it concerns.
    pcCCM->setActivePage(pcCCM->page(i));
    if (!AskApplyCase(frame, frame->cdCCM, frame->cdCCM->SBMNAME->AsString(), QStringLiteral("資料未上傳, 是否上傳"))) {
      // The first case that could not be stored keeps the window open, and the later tabs are not
      // asked.
      action = ui::CloseAction::None;
      return;
    }
  }
}

QDate TCCMForm::PeriodStart(const QDate& aToday) { return aToday.addMonths(-1); }

void TCCMForm::AfterConstruction() {
  SetCaption(QStringLiteral("檢修申報案件"));
  TMDIBASE::AfterConstruction();
  CCMForm = this;
  oCon = ui::create<TCCMRMDataSnapConnection>(this, MainForm->ROMessage.get(), MainForm->ROChannel.get());
  // The list dataset must exist before CreateListPage, which reads its field sizes and binds the
  // grid to it.
  cdCCMList = ui::create<TCCMListCDS>(oCon);

  TevLayOutControl* lc = TevLayOutControl::CreateByOwner(this);
  pcCCM = lc->Group()->NewPageControl(avClient, ahClient);
  pcCCM->setObjectName(QStringLiteral("pcCCM"));
  pcCCM->SetMaxActiveCloseIndex(1);
  // Closing a case tab goes through PageCanClose, which can keep the tab open.
  pcCCM->OnCanClose = [this](widgets::PageControl*, int aIndex) { return PageCanClose(aIndex); };
  CreateListPage();
  GridView->setFocus();
  // The window opens with the list loaded; a failed load leaves it empty until the next.
  RunReported([this] { AcReloadExecute(nullptr); });
}

void TCCMForm::CreateListPage() {
  TevLayOutControl* lc = pcCCM->NewLayOutControl(QStringLiteral("申報案件"));
  TevLayoutGroup* root = lc->Group();

  TevLayoutGroup* query = root->NewSubHoriGroup(avTop, ahClient, QStringLiteral("查詢條件"), false);
  ed6 = query->NewCheckBox(QStringLiteral("已受理"), ahLeft, avCenter);
  ed6->setObjectName(QStringLiteral("ed6"));
  const QDate today = QDate::currentDate();
  ed61 = query->NewDateEdit(avCenter, ahLeft, QStringLiteral("受理期間"));
  ed61->setObjectName(QStringLiteral("ed61"));
  ed61->setDate(PeriodStart(today));
  ed62 = query->NewDateEdit(avCenter, ahLeft, QStringLiteral("-"));
  ed62->setObjectName(QStringLiteral("ed62"));
  ed62->setDate(today);
  AcReload = lc->NewAction(QStringLiteral("重新讀取"), [this](QObject* s) { AcReloadExecute(s); }, nullptr);
  query->NewButton(AcReload, ahLeft, avCenter);
  edSBMName = query->NewTextEdit(avCenter, ahClient, QStringLiteral("場所名稱"), 0);
  edSBMName->setObjectName(QStringLiteral("edSBMName"));
  edSBMName->setMaxLength(cdCCMList->SBMNAME->Size());
  edSBMAddr = query->NewTextEdit(avCenter, ahClient, QStringLiteral("地址"), 0);
  edSBMAddr->setObjectName(QStringLiteral("edSBMAddr"));
  edSBMAddr->setMaxLength(cdCCMList->SBMADDR->Size());

  // An action is enabled when its rule holds and it has a command.
  auto rule = [](TevAction*& a, std::function<bool()> allowed) {
    // The pointer member is captured by reference because it is still null while NewAction runs;
    // by update time it holds the action this rule belongs to. An action without OnExecute stays
    // disabled whatever its rule says.
    return [&a, allowed](QObject*) { a->setEnabled(static_cast<bool>(a->OnExecute) && allowed()); };
  };
  AcDelete = lc->NewAction(QStringLiteral("刪除案件"), [this](QObject* s) { AcDeleteExecute(s); },
                           rule(AcDelete, [this] { return CanDelete(); }));
  AcCopyCase = lc->NewAction(QStringLiteral("另存新案件"), [this](QObject* s) { AcCopyCaseExecute(s); },
                             rule(AcCopyCase, [this] { return NotEmpty(); }));
  AcNew = lc->NewAction(QStringLiteral("新案件"), [this](QObject* s) { AcNewExecute(s); }, nullptr);
  AcEdit = lc->NewAction(QStringLiteral("編輯案件"), [this](QObject* s) { AcEditExecute(s); },
                         rule(AcEdit, [this] { return NotEmpty(); }));
  // The filing steps and the documents of the server.
  AcFile = lc->NewAction(QStringLiteral("申報掛件"), [this](QObject* s) { AcFileExecute(s); },
                         rule(AcFile, [this] { return CanFile(); }));
  AcReceipt = lc->NewAction(QStringLiteral("受理單"), [this](QObject* s) { AcReceiptExecute(s); },
                            rule(AcReceipt, [this] { return HasReceipt(); }));
  AcPreview = lc->NewAction(QStringLiteral("申報書預覽"), [this](QObject* s) { AcPreviewExecute(s); },
                            rule(AcPreview, [this] { return CanFile(); }));
  AcHistory = lc->NewAction(QStringLiteral("退件記錄"), [this](QObject* s) { AcHistoryExecute(s); },
                            rule(AcHistory, [this] { return NotEmpty(); }));
  AcCancelFiling = lc->NewAction(QStringLiteral("取消掛件"), [this](QObject* s) { AcCancelFilingExecute(s); },
                                 rule(AcCancelFiling, [this] { return CanCancelFiling(); }));

  TevLayoutGroup* buttons = root->NewSubHoriGroup(avTop, ahClient, QString(), false);
  buttons->NewButton(AcDelete, ahLeft, avTop);
  for (TevAction* a : {AcCopyCase, AcNew, AcEdit, AcFile, AcReceipt, AcPreview, AcHistory, AcCancelFiling})
    buttons->NewButton(a, ahRight, avTop);

  Grid = root->NewGrid(avClient, ahClient, 0, 0);
  Grid->setObjectName(QStringLiteral("Grid"));
  GridView = Grid->NewRecordView(cdCCMList->NewDataSource(), true);
  GridView->SetColumnFooter(cdCCMList->USERCCMID, skCount, QString());
  GridView->setMaxCellLines(5);
  GridView->SetDblClickAction(AcEdit);
  GridView->NewSaveXlsButton(buttons);
}

QString TCCMForm::CurrentKey() const {
  return cdCCMList->Active() && !cdCCMList->IsEmpty() ? cdCCMList->CCMID->AsString() : QString();
}

TCCMFrame* TCCMForm::FrameOf(QWidget* aSheet) const { return CaseFrameOf<TCCMFrame>(aSheet); }

bool TCCMForm::StatusIs(const QString& aStatus) const {
  // The empty check comes first, so the status is never read on an empty or closed list.
  return NotEmpty() && decl::StatusIs(cdCCMList->IBSTATUS, aStatus);
}

bool TCCMForm::NotEmpty() const { return cdCCMList->Active() && !cdCCMList->IsEmpty(); }

bool TCCMForm::CanDelete() const {
  return NotEmpty() && !StatusIs(ccm::kStatusAccepted) && !StatusIs(ccm::kStatusAwaitingSignature) &&
         !StatusIs(ccm::kStatusFiled);
}

bool TCCMForm::CanFile() const { return StatusIs(ccm::kStatusEditing) || StatusIs(ccm::kStatusReturned); }

bool TCCMForm::HasReceipt() const { return StatusIs(ccm::kStatusAccepted); }

bool TCCMForm::CanCancelFiling() const {
  if (!NotEmpty() || !MainForm || !MainForm->UserInfo) return false;
  // The row's MNAME is matched against the signed-in user's name through the same comparison used
  // for statuses.
  return decl::StatusIs(cdCCMList->MNAME, MainForm->UserInfo->UserName()) &&
         (StatusIs(ccm::kStatusFiled) || StatusIs(ccm::kStatusAwaitingSignature));
}

QString TCCMForm::WhereText() const {
  TBaseSQLGen sql;
  if (ed6->isChecked()) {
    // Checked before anything is added, so a bad period fails with its message before any SQL is
    // built.
    CheckQueryPeriod(QStringLiteral("受理期間"), DateOrNone(ed61), DateOrNone(ed62));
    // The checkbox's own caption is the status value. When checked, the list shows only cases
    // whose IBSTATUS equals it, within the ADATE period.
    sql.Where(QStringLiteral("M.IBSTATUS = ") + QuotedStr(ed6->text()));
    sql.WhereBetweenDate(QStringLiteral("M.ADATE"), DateOf(ed61), DateOf(ed62));
  }
  const struct {
    TevTextEdit* edit;
    const char* field;
  } texts[] = {{edSBMName, "M.SBMNAME"}, {edSBMAddr, "M.SBMADDR"}};
  for (const auto& t : texts) {
    const QString text = t.edit->text();
    if (text.isEmpty()) continue;
    CheckQueryText(t.edit->LayoutItem->caption(), text);
    // The text may match anywhere in the field; for example, "大樓" becomes the pattern "%大樓%".
    sql.WhereLike(QString::fromLatin1(t.field), QLatin1Char('%') + text + QLatin1Char('%'));
  }
  const QString where = sql.GenWhere();
  // With no condition at all, the list shows every case whose status differs from the checkbox
  // caption. Once a text condition is given, no status filter is added unless the box is checked.
  return where.isEmpty() ? QStringLiteral("M.IBSTATUS <> ") + QuotedStr(ed6->text()) : where;
}

void TCCMForm::AcReloadExecute(QObject*) {
  ui::Application::processMessages();
  const QString where = WhereText();
  cdCCMList->SetParamCondition(where);
  cdCCMList->Close();
  cdCCMList->Open();
}

void TCCMForm::AcDeleteExecute(QObject*) {
  CheckCaseNotOpen<TCCMFrame>(pcCCM, CurrentKey(), QStringLiteral("案件開啟中...請先關閉視窗後再刪除"));
  cdCCMList->AskDeleteRecord(true);
}

void TCCMForm::AcNewExecute(QObject*) {
  // The tab key is a fresh GUID, so the editor finds no case under it and creates one with a CCMID
  // of its own.
  ShowTabSheetByID(pcCCM, QStringLiteral("新案件"), NewGUIDString(), ControlClassOf<TCCMFrame>());
}

void TCCMForm::AcEditExecute(QObject*) {
  if (!NotEmpty()) return;
  const QString key = CurrentKey();
  // An existing tab for the case is brought forward instead of opening a second editor on it.
  if (QWidget* tab = FindCaseTab<TCCMFrame>(pcCCM, key)) {
    pcCCM->setActivePage(tab);
    return;
  }
  ShowTabSheetByID(pcCCM, cdCCMList->SBMNAME->AsString(), key, ControlClassOf<TCCMFrame>());
}

void TCCMForm::AcCopyCaseExecute(QObject*) {
  if (!NotEmpty()) return;
  const QString key = CurrentKey();
  CheckCaseNotOpen<TCCMFrame>(pcCCM, key, QStringLiteral("案件開啟中...請先上傳及關閉視窗後再複製"));
  if (!AskConfirm(QStringLiteral("複製本案件到新案件編輯 ?"), false, QStringLiteral("請確認"))) return;

  // The source tab is a step of the copy only: made here, never shown, always freed. (A tab
  // of the page control keyed alike is left alone: this one is new.)
  std::unique_ptr<TxxTabSheet> source(new TxxTabSheet(pcCCM, key, QString()));
  auto* target = new TxxTabSheet(pcCCM, NewGUIDString(), cdCCMList->SBMNAME->AsString());
  TCCMFrame* from = ui::create<TCCMFrame>(source.get());
  TCCMFrame* to = nullptr;
  try {
    to = ui::create<TCCMFrame>(target);
  } catch (...) {
    delete target;  // nothing to show in it
    throw;
  }
  TCCMCDS* src = from->cdCCM;
  TCCMCDS* dst = to->cdCCM;
  dst->Edit();
  for (data::TField* f : CopiedFields(src))
    if (!f->IsNull()) dst->FieldByName(f->FieldName())->SetValue(f->Value());
  dst->Post();
  TCCMPageCDS* srcPages = from->cdCCMPage;
  TCCMPageCDS* dstPages = to->cdCCMPage;
  // Each page becomes a new row of the target, carrying data, kind, note and order; its GUID comes
  // from the editor's OnNewRecord. The copy stays in the target's change log until it is uploaded.
  for (srcPages->First(); !srcPages->Eof(); srcPages->Next()) {
    dstPages->Append();
    dstPages->CCMDATA->SetValue(srcPages->CCMDATA->Value());
    dstPages->CCMCODEID->SetValue(srcPages->CCMCODEID->Value());
    dstPages->CCMPAGENOTE->SetValue(srcPages->CCMPAGENOTE->Value());
    dstPages->CCMDISP->SetValue(srcPages->CCMDISP->Value());
    dstPages->Post();
  }
  pcCCM->setActivePage(target);
}

bool TCCMForm::PageCanClose(int aIndex) {
  TCCMFrame* frame = FrameOf(pcCCM->page(aIndex));
  // A tab without an editor closes without a question.
  if (!frame) return true;
  if (!AskApplyCase(frame, frame->cdCCM, frame->cdCCM->SBMNAME->AsString(), QStringLiteral("資料未上傳, 是否上傳")))
    return false;
  // CaseKey is the case's CCMID, which for a new case differs from the tab key, so the list can
  // find the stored case.
  const QString key = frame->CaseKey();
  // A failing reload is reported, not thrown, and the tab still closes.
  RunReported([&] {
    AcReloadExecute(nullptr);
    if (!key.isEmpty()) cdCCMList->Locate(QStringLiteral("CCMID"), key);
  });
  return true;
}
