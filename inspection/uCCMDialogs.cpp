/*
 * Builds the inspection editor's dialogs by laying captions, editors and labels into lcDialog
 * groups bound through BindTo to the frame's data sets: cdCCM for the site summary and
 * management-rights holder, cdCCMPage for a book page. The viewing variants hide cancel and show
 * labels. The editing variants show editors plus address buttons that call FillAddress, which puts
 * cdCCM into edit state before writing. The page dialogs look up the book class by the page's
 * CCMCODEID and load it into an edit or view controller. The edit dialog keeps the stored text in
 * FOriginal, so CanFinish checks only typed lines and StoredData can return the stored text
 * unchanged.
 */
#include "inspection/uCCMDialogs.h"

#include <QGuiApplication>
#include <QScreen>

#include "inspection/uAddrDialog.h"
#include "inspection/uCCMBook.h"
#include "inspection/uCCMFrame.h"
#include "inspection/uEBookFrame.h"
#include "lib/uDataSetLink.h"
#include "lib/uRocID.h"
#include "platform/text/Codec950.h"
#include "platform/text/Exception.h"
#include "shell/uMain.h"

namespace {

// All captions in this file are UTF-8 literals, so they are converted with fromUtf8.
QString U(const char* s) { return QString::fromUtf8(s); }

int ScreenHeight() {
  const QScreen* s = QGuiApplication::primaryScreen();
  // Without a primary screen, 768 is assumed, so the page dialogs get 768 − 80 = 688 pixels of
  // height.
  return s ? s->geometry().height() : 768;
}

// Runs the address entry for aField of the editor's case (its size is the address's limit);
// when confirmed the case record goes into edit state and the field takes the address.
void FillAddress(TCCMFrame* aFrame, data::TField* aField) {
  ui::Owned<TAddrDialog> dlg(ui::create<TAddrDialog>(nullptr));
  // The field's size limits the address in bytes, so the generated address fits the field it is
  // written to.
  dlg->MaxAddrBytes = aField->Size();
  // On cancel the record is left as it was, not put into edit state.
  if (!dlg->Execute()) return;
  // The case record must be in edit state before the field is written; posting or cancelling is
  // left to the frame.
  aFrame->cdCCM->Edit();
  aField->SetAsString(dlg->GenAddr());
}

// Lays the page of the editor's current page record out in aControler: the description of
// its kind over the case, page and attachment data sets. Raises (with the user's message)
// for a kind without a description.
void LoadPage(TCCMFrame* aFrame, TEBookControler& aControler) {
  // The page kind is taken from the current page record's CCMCODEID; a kind without a description
  // raises here, before the controller is touched.
  const TCCMBookClass& cls = GetCCMBookClass(aFrame->cdCCMPage->CCMCODEID->AsInteger());
  aControler.LoadEBook(cls.Create(aFrame->cdCCM->ClientDataSet(), aFrame->cdCCMPage->ClientDataSet(),
                                  aFrame->cdCCMAtts->ClientDataSet()));
}

}  // namespace

// --- base -------------------------------------------------------------------------------------

void TCCMBaseDialog::BindTo(TServerGenCDS* aCDS) {
  // F later builds data sources from FBound, so BindTo must run before any call to F.
  FBound = aCDS;
  lcDialog->DataSource = EditSourceOf(aCDS->NewDataSource());
}

widgets::BoundField* TCCMBaseDialog::F(data::TField* aField) const {
  // Each call creates a fresh data source over the bound data set for the one field.
  return EditFieldOf(FBound->NewDataSource(), aField);
}

void TCCMBaseDialog::HideCancel() {
  // Both the layout item and the button are hidden, so no empty space remains where cancel stood.
  liCancel->setVisible(false);
  bnCancle->hide();
}

// --- site summary -----------------------------------------------------------------------------

void TCCMBaseDialog::SiteSummary(bool aEdit) {
  SetWidth(730);
  SetHeight(310);
  TCCMCDS* c = FCCMFrame->cdCCM;
  BindTo(c);
  TevLayoutGroup* g = lcDialog->NewGroup(avClient, ahClient, U("場所概要"));
  // One field: an editor with its caption, or a label with its caption.
  auto item = [this, aEdit](TevLayoutGroup* aGroup, widgets::AlignH aHorz, data::TField* aField) -> QWidget* {
    if (aEdit) return aGroup->NewDBTextEdit(avTop, aHorz, F(aField));
    return aGroup->NewDBLabel(avTop, aHorz, F(aField), true);
  };
  auto row = [g] { return g->NewSubHoriGroup(avTop, ahClient, QString(), false); };
  QWidget* name = item(g, ahClient, c->SBMNAME);
  if (aEdit) {
    setActiveControl(name);
    TevLayoutGroup* addr = row();
    // The lambda captures c and this and runs FillAddress for SBMADDR only when the button is
    // pressed, not while the dialog is built.
    TevAction* tool = lcDialog->NewAction(
        U("地址工具"), [this, c](QObject*) { FillAddress(FCCMFrame, c->SBMADDR); }, nullptr);
    addr->NewButton(tool, ahLeft, avTop)->setObjectName(QStringLiteral("bnSBMADDR"));
    item(addr, ahClient, c->SBMADDR);
  } else {
    item(g, ahClient, c->SBMADDR);
  }
  TevLayoutGroup* floors = row();
  // The three fields are cast to data::TField* so the braced list has one element type for the
  // range loop.
  for (data::TField* f : {static_cast<data::TField*>(c->BUFLOOR), static_cast<data::TField*>(c->BDFLOOR),
                          static_cast<data::TField*>(c->CCMFLOOR)})
    item(floors, ahLeft, f);
  item(g, ahClient, c->USENAME);
  item(g, ahClient, c->USEREAL);
  TevLayoutGroup* lic = row();
  item(lic, ahClient, c->USELIC);
  item(lic, ahClient, c->IDNO);
  TevLayoutGroup* kind = row();
  if (aEdit) {
    // The structure: one of the usual kinds, or typed.
    TevDBComboBox* skind = kind->NewDBComboBox(avTop, ahLeft, F(c->SKIND));
    skind->addItems({U("鋼骨"), U("鋼筋混凝土"), U("輕鋼架"), U("加強磚造"), U("磚造"), U("木造"), U("鐵皮屋"),
                     U("RC+SRC")});
    // The drop-down shows as many rows as there are items, 8 here, so none has to be scrolled to.
    skind->setDropDownRows(skind->count());
  } else {
    item(kind, ahLeft, c->SKIND);
  }
  item(kind, ahLeft, c->AREA);
}

void TCCMViewSBMDialog::AfterConstruction() {
  TCCMBaseDialog::AfterConstruction();
  // Cancel is hidden before SiteSummary(false) lays out labels only, since nothing here can be
  // edited.
  HideCancel();
  SiteSummary(false);
}

void TCCMEditSBMDialog::AfterConstruction() {
  TCCMBaseDialog::AfterConstruction();
  SiteSummary(true);
}

// --- management-rights holder -----------------------------------------------------------------

void TCCMViewManDialog::AfterConstruction() {
  TCCMBaseDialog::AfterConstruction();
  SetWidth(730);
  SetHeight(250);
  HideCancel();
  TCCMCDS* c = FCCMFrame->cdCCM;
  BindTo(c);
  TevLayoutGroup* g = lcDialog->NewGroup(avClient, ahClient, U("管理權人"));
  TevLayoutGroup* who = g->NewSubHoriGroup(avTop, ahClient, QString(), false);
  who->NewDBLabel(avTop, ahClient, F(c->MNAME), true);
  who->NewDBLabel(avTop, ahLeft, F(c->MID), true);
  who->NewDBLabel(avTop, ahLeft, F(c->MBIRTHDAY), true);
  who->NewDBLabel(avTop, ahLeft, F(c->MSEX), true);
  g->NewDBLabel(avTop, ahClient, F(c->MCADDR), true);
  g->NewDBLabel(avTop, ahClient, F(c->MHADDR), true);
  TevLayoutGroup* tel = g->NewSubHoriGroup(avTop, ahClient, QString(), false);
  tel->NewDBLabel(avTop, ahClient, F(c->MTEL), true);
  tel->NewDBLabel(avTop, ahClient, F(c->MMOBIL), true);
  TevLayoutGroup* mail = g->NewSubHoriGroup(avTop, ahClient, QString(), false);
  mail->NewDBLabel(avTop, ahClient, F(c->MEMAIL), true);
  mail->NewDBLabel(avTop, ahLeft, F(c->MISMAIL), true);
}

void TCCMEditManDialog::AfterConstruction() {
  TCCMBaseDialog::AfterConstruction();
  SetWidth(900);
  SetHeight(280);
  TCCMCDS* c = FCCMFrame->cdCCM;
  BindTo(c);
  TevLayoutGroup* g = lcDialog->NewGroup(avClient, ahClient, U("管理權人"));
  g->NewLayoutCaption(avTop, ahLeft, QStringLiteral(" "));
  TevLayoutGroup* who = g->NewSubHoriGroup(avTop, ahClient, QString(), false);
  who->NewDBLabel(avTop, ahClient, F(c->MNAME), true);
  who->NewDBTextEdit(avTop, ahLeft, F(c->MID))->setObjectName(QStringLiteral("edMID"));
  who->NewDBDateEdit(avTop, ahLeft, F(c->MBIRTHDAY));
  who->NewDBComboBox(avTop, ahLeft, F(c->MSEX), QStringList{U("男"), U("女")}, false);
  // Each of the two address fields gets its own row, editor and button, and the button's object
  // name is "bn" followed by the field's name.
  for (data::TStringField* field : {c->MCADDR, c->MHADDR}) {
    TevLayoutGroup* row = g->NewSubHoriGroup(avTop, ahClient, QString(), false);
    row->NewDBTextEdit(avTop, ahClient, F(field));
    TevAction* tool = lcDialog->NewAction(
        U("地址工具"), [this, field](QObject*) { FillAddress(FCCMFrame, field); }, nullptr);
    row->NewButton(tool, ahRight, avTop)->setObjectName(QStringLiteral("bn") + field->FieldName());
  }
  TevLayoutGroup* tel = g->NewSubHoriGroup(avTop, ahClient, QString(), false);
  tel->NewDBTextEdit(avTop, ahClient, F(c->MTEL));
  tel->NewDBTextEdit(avTop, ahClient, F(c->MMOBIL));
  TevLayoutGroup* mail = g->NewSubHoriGroup(avTop, ahClient, QString(), false);
  mail->NewDBTextEdit(avTop, ahClient, F(c->MEMAIL));
  TevDBCheckBox* notify = mail->NewDBCheckBox(avTop, ahLeft, F(c->MISMAIL));
  // The shared checkbox properties are applied only when the main form and its erCheckBox both
  // exist; otherwise the checkbox keeps its defaults.
  if (MainForm && MainForm->erCheckBox) {
    notify->setProperties(MainForm->erCheckBox->Properties);
    notify->reload();
  }
}

bool TCCMEditManDialog::CanFinish() {
  TCCMCDS* c = FCCMFrame->cdCCM;
  // The national ID check runs only when the ID kind is exactly "身分證號"; any other kind passes
  // without a check.
  if (c->MCIDKIND->AsString() == U("身分證號") && !CheckRocID(c->MID->AsString())) {
    SetHintMessage(c->MID->DisplayLabel() + U("不正確"));
    return false;
  }
  // Clearing the hint on success removes a message left over from an earlier refusal.
  SetHintMessage(QString());
  return true;
}

// --- pages ------------------------------------------------------------------------------------

TCCMPageEditDialog::TCCMPageEditDialog(TCCMFrame* aCCMFrame) : TCCMBaseDialog(aCCMFrame) {}
// BeforeDestruction deletes the controller and sets it to nullptr, so this delete then does
// nothing.
TCCMPageEditDialog::~TCCMPageEditDialog() { delete EBookControler; }

void TCCMPageEditDialog::AfterConstruction() {
  TCCMBaseDialog::AfterConstruction();
  SetHeight(ScreenHeight() - 80);
  SetWidth(720);
  TCCMPageCDSEx* page = FCCMFrame->cdCCMPage;
  setWindowTitle(page->CCMPAGENAME->AsString());
  BindTo(page);
  TevLayoutGroup* g = lcDialog->NewGroup(avClient, ahClient, QString());
  TevLayoutGroup* top = g->NewSubHoriGroup(avTop, ahClient, QString(), false);
  top->NewDBTextEdit(avTop, ahLeft, F(page->CCMPAGENOTE))->setObjectName(QStringLiteral("edPageNote"));
  TevAction* import = lcDialog->NewAction(U("匯入常用頁面"), [this](QObject* s) { ImportCommonPage(s); }, nullptr);
  top->NewButton(import, ahRight, avTop)->setObjectName(QStringLiteral("bnImport"));
  // The stored text is kept before any editing, as the baseline that CanFinish and StoredData
  // compare against.
  FOriginal = page->CCMDATA->AsString();
  EBookControler = new TEBookEdtControler(FOriginal);
  g->NewControl(avClient, ahClient, EBookControler->EBookFrame(), QString());
  LoadPage(FCCMFrame, *EBookControler);
}

void TCCMPageEditDialog::BeforeDestruction() {
  TCCMBaseDialog::BeforeDestruction();
  delete EBookControler;
  EBookControler = nullptr;
}

bool TCCMPageEditDialog::CanFinish() {
  // Only what was typed is checked: a stored line the page reads as it came stays as it came.
  const QStringList before = ebook::textLines(FOriginal);
  QString typed;
  for (const QString& line : EBookControler->DataLines())
    if (!before.contains(line)) typed += line;
  // unencodable returns the characters code page 950 cannot hold; any such character refuses the
  // dialog and is named in the hint.
  if (const QString bad = cp950::unencodable(typed); !bad.isEmpty()) {
    SetHintMessage(U("頁面含有無法儲存的字:") + bad);
    return false;
  }
  SetHintMessage(QString());
  return true;
}

QString TCCMPageEditDialog::StoredData() {
  TEBookControler before(FOriginal);
  // The current lines are joined with CRLF into one text, so both versions are parsed the same
  // way.
  TEBookControler now(EBookControler->DataLines().join(QStringLiteral("\r\n")));
  // Comparing sorted data means a difference only in order counts as no change, and the stored
  // text is returned byte for byte.
  if (before.SortedData() == now.SortedData()) return FOriginal;
  return EBookControler->SortedDataAsRead();
}

// The picked page's values replace the page through ReadLoad; they are not written to the data set
// here.
void TCCMPageEditDialog::ImportCommonPage(QObject*) {
  ui::Owned<TCCMPageDialog> picker(ui::create<TCCMPageDialog>(FCCMFrame));
  if (!picker->Execute()) return;
  ui::Owned<TCCMCodePageCDS> values(ui::create<TCCMCodePageCDS>(picker->oCon));
  // Linking by PAGEGUID to the picker's current record makes Open fetch only the chosen page's
  // PAGEDATA.
  values->LinkToMaster(picker->cdCCMCodeUser->NewDataSource(), {picker->cdCCMCodeUser->PAGEGUID}, {values->PAGEGUID},
                       0);
  values->Open();
  EBookControler->ReadLoad(values->PAGEDATA->AsString());
}

TCCMPageViewDialog::TCCMPageViewDialog(TCCMFrame* aCCMFrame) : TCCMBaseDialog(aCCMFrame) {}
TCCMPageViewDialog::~TCCMPageViewDialog() { delete EBookControler; }

void TCCMPageViewDialog::AfterConstruction() {
  TCCMBaseDialog::AfterConstruction();
  SetHeight(ScreenHeight() - 80);
  SetWidth(720);
  TCCMPageCDSEx* page = FCCMFrame->cdCCMPage;
  setWindowTitle(page->CCMPAGENAME->AsString());
  TevLayoutGroup* g = lcDialog->NewGroup(avClient, ahClient, QString());
  // No BindTo happens here: the view controller reads CCMDATA once, and the dialog has no field
  // editors.
  EBookControler = new TEBookVieControler(page->CCMDATA->AsString());
  g->NewControl(avClient, ahClient, EBookControler->EBookFrame(), QString());
  LoadPage(FCCMFrame, *EBookControler);
}

void TCCMPageViewDialog::BeforeDestruction() {
  TCCMBaseDialog::BeforeDestruction();
  delete EBookControler;
  EBookControler = nullptr;
}

// --- common pages -----------------------------------------------------------------------------

void TCCMPageDialog::AfterConstruction() {
  TCCMBaseDialog::AfterConstruction();
  SetWidth(600);
  SetHeight(400);
  // The connection needs the main form's ROMessage and ROChannel, so without a main form the
  // dialog cannot be built.
  if (!MainForm) throw Exception(U("主視窗尚未建立,無法讀取常用頁面"));
  oCon = ui::create<TCCMRMDataSnapConnection>(this, MainForm->ROMessage.get(), MainForm->ROChannel.get());
  cdCCMCodeUser = ui::create<TCCMCodeUserCDS>(oCon);
  // Linking CCMCODEID to the current page lists only common pages of that page's kind.
  cdCCMCodeUser->LinkToMaster(FCCMFrame->cdCCMPage->NewDataSource(), {FCCMFrame->cdCCMPage->CCMCODEID},
                              {cdCCMCodeUser->CCMCODEID}, 0);
  TevLayoutGroup* g = lcDialog->NewGroup(avClient, ahClient, U("自定頁面"));
  Grid = g->NewGrid(avClient, ahClient, 0, 0);
  Grid->NewRecordView(cdCCMCodeUser->NewDataSource(), true);
  // Opening comes after the grid's record view exists, so the grid shows the rows as soon as they
  // arrive.
  cdCCMCodeUser->Open();
}

bool TCCMPageDialog::CanFinish() {
  // A data set that failed to open or holds no pages refuses confirmation, so ImportCommonPage
  // never reads from an empty list.
  if (!cdCCMCodeUser->Active() || cdCCMCodeUser->IsEmpty()) {
    SetHintMessage(U("沒有可匯入的常用頁面"));
    return false;
  }
  SetHintMessage(QString());
  return true;
}
