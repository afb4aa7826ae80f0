/*
 * Implements one case's editor inside a case tab. It uses its own connection, with datasets for
 * the case, its pages, its attachments and the attachment files. The layout is built once, for
 * either editing or viewing, together with the commands behind its buttons. AfterConstruction
 * fixes the order: build the datasets, load the case by the tab key, start the attachment
 * numbering, create a case when none was found, then build the layout. Pages and attachments are
 * nested in the case dataset, while file contents go to separate file datasets that follow the
 * current attachment.
 */
#include "inspection/uCCMFrame.h"

#include <QDate>

#include <algorithm>
#include <memory>

#include "inspection/uCCMDialogs.h"
#include "inspection/uCCMPageSelect.h"
#include "inspection/uUploadFileDialog.h"
#include "lib/uDataSetLink.h"
#include "lib/uFileUtil.h"
#include "lib/uGUID.h"
#include "platform/text/Exception.h"
#include "shell/uMain.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

const QString kEditing = QStringLiteral("編輯中");

// Runs aStep with aCDS open and closes it afterwards, also when the step fails.
template <class F>
void WithOpen(TServerGenCDS* aCDS, F&& aStep) {
  // Each use opens the dataset anew, so it reads the file rows for whichever attachment is current
  // at that moment.
  aCDS->Open();
  try {
    aStep();
  } catch (...) {
    aCDS->Close();
    throw;
  }
  aCDS->Close();
}

}  // namespace

// FTabKey is read from the owning tab sheet at construction, and every open of cdCCM loads the
// case with this id.
TCCMFrame::TCCMFrame(QWidget* AOwner) : TBaseFrame(AOwner), FOwner(AOwner), FTabKey(GetTabSheetID(AOwner)) {}

QString TCCMFrame::CaseKey() const { return cdCCM && cdCCM->Active() ? cdCCM->CCMID->AsString() : QString(); }

int TCCMFrame::MaxAttachmentSeq(TCCMATTSCDS* aAtts) {
  data::TClientDataSet* ds = aAtts->ClientDataSet();
  int top = 0;
  if (!ds->Active()) return top;
  // Scans every loaded attachment row for the largest CCMSEQ; a closed dataset gives 0.
  for (int i = 0; i < ds->RecordCount(); ++i) top = std::max(top, ds->RecordValue(i, aAtts->CCMSEQ).toInt());
  return top;
}

void TCCMFrame::AfterConstruction() {
  TBaseFrame::AfterConstruction();
  if (!MainForm) throw Exception(U("尚未登入,無法開啟案件"));
  MainForm->SignedInUser();  // nobody signed in (a new sign-in was given up): asks again
  CreateDataSets();
  // BeforeOpen supplies FTabKey as the case parameter.
  cdCCM->Open();
  // The attachments opened with the case; their numbering starts from the largest present.
  nCCMSeq = MaxAttachmentSeq(cdCCMAtts);
  // A tab key with no stored case gets a fresh case row here. The row is only posted to the local
  // change log, not applied.
  if (cdCCM->IsEmpty()) CreateNewCase();
  // The layout comes last because its editable or read-only form depends on the loaded case's
  // status.
  CreateLayout();
}

void TCCMFrame::CreateDataSets() {
  oCon = ui::create<TCCMRMDataSnapConnection>(this, MainForm->ROMessage.get(), MainForm->ROChannel.get());
  cdS103 = ui::create<TCCMS103CDS>(oCon);
  // The squad list is opened now, for the lookup combo and for the read-only squad label.
  cdS103->Open();
  cdCCM = ui::create<TCCMCDS>(oCon);
  // Set before any open, so each open and reopen of the case uses this tab's key.
  cdCCM->ClientDataSet()->BeforeOpen = [this](data::TClientDataSet*) { cdCCM->ParamCCMID->SetAsString(FTabKey); };
  cdCCMAttsKind = ui::create<TCCMAttsKindCDS>(oCon);
  cdCCMAttsKind->Open();
  // The tab caption follows the site name whenever SBMNAME changes.
  cdCCM->SBMNAME->OnChange = [this](data::TField* f) { SetTabCaption(U("案件:") + f->AsString()); };

  cdCCMPage = ui::create<TCCMPageCDSEx>(static_cast<TBaseGenCDS*>(cdCCM), cdCCM->qCCMPage);
  cdCCMPage->ClientDataSet()->BeforePost = [this](data::TClientDataSet*) {
    // An empty page note is stored as null rather than as an empty string.
    if (!cdCCMPage->CCMPAGENOTE->IsNull() && cdCCMPage->CCMPAGENOTE->AsString().isEmpty())
      cdCCMPage->CCMPAGENOTE->Clear();
  };
  cdCCMPage->ClientDataSet()->OnNewRecord = [this](data::TClientDataSet*) {
    cdCCMPage->CCMPAGEGUID->SetAsString(NewGUIDString());
  };

  cdCCMAtts = ui::create<TCCMAttsCDSEx>(static_cast<TBaseGenCDS*>(cdCCM), cdCCM->qCCMATTS);
  // A display-only lookup of the attachment kind name. The kinds dataset has to be open first, and
  // by this point it is.
  CCMATTSKINDNAME = cdCCMAtts->NewLookupField(cdCCMAttsKind, cdCCMAtts->CCMATTSKIND, cdCCMAttsKind->CCMATTSKIND,
                                              cdCCMAttsKind->CCMATTSKINDNAME);
  CCMATTSKINDNAME->SetDisplayLabel(U("附件類別"));
  // Reopening the attachments restarts the numbering from the largest CCMSEQ present.
  cdCCMAtts->ClientDataSet()->AfterOpen = [this](data::TClientDataSet*) { nCCMSeq = MaxAttachmentSeq(cdCCMAtts); };
  cdCCMAtts->ClientDataSet()->OnNewRecord = [this](data::TClientDataSet*) {
    cdCCMAtts->CCMATTSID->SetAsString(NewGUIDString());
    // For example, with CCMSEQ 1, 2 and 5 loaded, the next new attachment gets 6, then 7.
    cdCCMAtts->CCMSEQ->SetAsInteger(++nCCMSeq);
  };

  cdCCMFiles = ui::create<TCCMFilesCDS>(oCon);
  cd_CCMFiles = ui::create<T_CCMFilesCDS>(oCon);
  // Both file datasets follow the current attachment: its CCMATTSID is matched against their
  // CCMGUID.
  for (TCCMFilesCDS* files : {static_cast<TCCMFilesCDS*>(cdCCMFiles), static_cast<TCCMFilesCDS*>(cd_CCMFiles)})
    files->LinkToMaster(cdCCMAtts->NewDataSource(), {cdCCMAtts->CCMATTSID}, {files->CCMGUID}, 0);
}

void TCCMFrame::CreateNewCase() {
  cdCCM->Append();
  // The case's CCMID is a new GUID of its own, not the tab key.
  cdCCM->CCMID->SetAsString(NewGUIDString());
  cdCCM->IBSTATUS->SetAsString(kEditing);
  cdCCM->MCIDKIND->SetAsString(U("身分證號"));
  const CGLibrary::DCUserInfo& user = MainForm->SignedInUser();
  cdCCM->IBUSERID->SetAsString(user.UserID());
  cdCCM->MNAME->SetAsString(user.UserName());
  cdCCM->ISSIM3->SetAsInteger(1);
  cdCCM->Post();
}

void TCCMFrame::SetTabCaption(const QString& aCaption) {
  // The nearest tab sheet among the parents gets the caption. FOwner is the fallback while the
  // frame is not yet placed under one.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* tab = qobject_cast<widgets::TabSheet*>(w)) {
      tab->setCaption(aCaption);
      return;
    }
  if (auto* tab = qobject_cast<widgets::TabSheet*>(FOwner.data())) tab->setCaption(aCaption);
}

void TCCMFrame::CheckCanModify() {
  const QString status = cdCCM->IBSTATUS->AsString();
  // Read when the layout is built; a later status change is not reflected by the layout built from
  // it.
  CanModify = status != U("申報中") && status != U("已受理") && status != U("待簽章");
}

// --- the screen -------------------------------------------------------------------------------

TevAction* TCCMFrame::AddCommand(TevLayoutGroup* aGroup, const QString& aGroupName, const QString& aCaption,
                                 ui::NotifyEvent aExec, ui::NotifyEvent aUpd, widgets::AlignH aHorz) {
  auto* lc = aGroup->LayOutControl();
  TevAction* a = lc->NewAction(aCaption, std::move(aExec), std::move(aUpd));
  aGroup->NewButton(a, aHorz, avTop);
  // Each command is recorded with its group name, so that Command can find it again by group and
  // caption.
  FCommands.append({aGroupName, a});
  return a;
}

QAction* TCCMFrame::Command(const QString& aGroup, const QString& aCaption) const {
  for (const auto& [group, action] : FCommands)
    if (group == aGroup && action->text() == aCaption) return action;
  return nullptr;
}

void TCCMFrame::CreateLayout() {
  CheckCanModify();
  pcMain = TevPageControl::CreateByOwner(this);
  pcMain->SetMaxActiveCloseIndex(1);
  TevLayOutControl* lc = pcMain->NewLayOutControl(U("檢修申報"));
  lc->DataSource = EditSourceOf(cdCCM->NewDataSource());
  auto F = [this](data::TField* f) { return EditFieldOf(cdCCM->NewDataSource(), f); };
  TevLayoutGroup* root = lc->Group();
  // kHeader is an empty group name, used for the upload command.
  const QString kHeader, kPages = U("消防設備檢查表"), kAtts = U("附件");
  const auto always = [](QObject*) {};

  // Row 1: the user's own number (for every case), the contact, and the upload.
  TevLayoutGroup* r1 = root->NewSubHoriGroup(avTop, ahClient, QString(), false);
  r1->NewDBTextEdit(avTop, ahLeft, F(cdCCM->USERCCMID))
      ->setToolTip(U("可自行輸入編號方便自行管理，本編號與申報流程無關"));
  for (data::TField* f : {static_cast<data::TField*>(cdCCM->USERMAN), static_cast<data::TField*>(cdCCM->USERTEL)}) {
    // The contact fields are editable only while the case may be modified; otherwise they are
    // shown as labels.
    if (CanModify)
      r1->NewDBTextEdit(avTop, ahLeft, F(f));
    else
      r1->NewDBLabel(avTop, ahLeft, F(f), true);
  }
  AddCommand(r1, kHeader, U("上  傳"), [this](QObject* s) { AcUploadExecute(s); },
             [this](QObject* s) { qobject_cast<QAction*>(s)->setEnabled(CanUpload()); }, ahRight);

  // Row 2: the holder and the site, each with its dialog.
  TevLayoutGroup* r2 = root->NewSubHoriGroup(avTop, ahClient, QString(), false);
  TevLayoutGroup* man = r2->NewSubHoriGroup(avTop, ahLeft, U("管理權人"), false);
  man->NewDBLabel(avTop, ahLeft, F(cdCCM->MNAME), false);
  TevLayoutGroup* sbm = r2->NewSubHoriGroup(avTop, ahClient, U("場所概要"), false);
  sbm->NewDBLabel(avTop, ahClient, F(cdCCM->SBMNAME), false);
  // Editable cases get the header dialogs that change the case. The others get viewing dialogs
  // under the same group names.
  if (CanModify) {
    AddCommand(man, U("管理權人"), U("編輯"), [this](QObject* s) { AcEditManExecute(s); }, always);
    AddCommand(sbm, U("場所概要"), U("編輯"), [this](QObject* s) { AcEditSBMExecute(s); }, always);
  } else {
    AddCommand(man, U("管理權人"), U("查詢"), [this](QObject* s) { AcViewManExecute(s); }, always);
    AddCommand(sbm, U("場所概要"), U("查詢"), [this](QObject* s) { AcViewSBMExecute(s); }, always);
  }

  // Row 3: the inspection period and the squad.
  TevLayoutGroup* r3 = root->NewSubHoriGroup(avTop, ahClient, U("檢修內容"), false);
  if (CanModify) {
    const int year = QDate::currentDate().year();
    // Offers the previous and the current year; a current year Y gives Y-1 and Y.
    r3->NewDBComboBox(avTop, ahLeft, F(cdCCM->IYEAR), {QString::number(year - 1), QString::number(year)}, false);
    r3->NewDBComboBox(avTop, ahLeft, F(cdCCM->ISEQ), U("上半年,下半年,全年度"));
    r3->NewDBDateEdit(avTop, ahLeft, F(cdCCM->BDATE));
    r3->NewDBDateEdit(avTop, ahLeft, F(cdCCM->EDATE));
    TevDBLookupComboBox* squad = r3->NewDBLookupComboBox(avTop, ahLeft, F(cdCCM->S103), nullptr);
    squad->resize(108, squad->height());
    squad->setProperties(cdS103->NewLookupProperties(cdS103->S103, {cdS103->S103NAME, cdS103->TEL, cdS103->ADDR}, 0)
                             ->Properties);
    squad->reload();
  } else {
    for (data::TField* f : {static_cast<data::TField*>(cdCCM->IYEAR), static_cast<data::TField*>(cdCCM->ISEQ),
                            static_cast<data::TField*>(cdCCM->BDATE), static_cast<data::TField*>(cdCCM->EDATE)})
      r3->NewDBLabel(avTop, ahLeft, F(f), true);
    // The squad label appears only when S103 is set and found in the squad list, which moves
    // cdS103's cursor to it.
    if (!cdCCM->S103->IsNull() && cdS103->Locate(QStringLiteral("S103"), cdCCM->S103->AsString()))
      r3->NewLabel(avTop, ahLeft, cdCCM->S103->DisplayLabel() + QLatin1Char(':') + cdS103->S103NAME->AsString(), 0, 0);
  }

  // Row 4: the pages and the attachments side by side.
  TevLayoutGroup* r4 = root->NewSubHoriGroup(avClient, ahClient, QString(), false);
  TevLayoutGroup* pages = r4->NewSubGroup(avClient, ahClient, kPages, false);
  TevLayoutGroup* pageButtons = pages->NewSubHoriGroup(avTop, ahClient, QString(), false);
  const auto pagesNotEmpty = [this](QObject* s) { cdCCMPage->AcNotEmpty(s); };
  if (CanModify) {
    AddCommand(pageButtons, kPages, U("刪除"), [this](QObject* s) { cdCCMPage->AcDeleteExecute(s); }, pagesNotEmpty);
    AddCommand(pageButtons, kPages, U("新增"), [this](QObject* s) { AcAddPageExecute(s); }, always, ahRight);
    AddCommand(pageButtons, kPages, U("編輯"), [this](QObject* s) { AcEditPageExecute(s); }, pagesNotEmpty, ahRight);
    AddCommand(pageButtons, kPages, U("複製"), [this](QObject* s) { AcCopyPageExecute(s); }, pagesNotEmpty, ahRight);
  } else {
    AddCommand(pageButtons, kPages, U("查詢"), [this](QObject* s) { AcViewPageExecute(s); }, pagesNotEmpty, ahRight);
  }
  PageGrid = pages->NewGrid(avClient, ahClient, 0, 0);
  PageView = PageGrid->NewRecordView(cdCCMPage->NewDataSource(), true);
  // Command finds the button made above, so this must follow the AddCommand calls. A double click
  // edits or views according to the case's mode.
  PageView->SetDblClickAction(Command(kPages, CanModify ? U("編輯") : U("查詢")));
  r4->NewSpliterItem();

  TevLayoutGroup* atts = r4->NewSubGroup(avClient, ahClient, kAtts, false);
  TevLayoutGroup* attButtons = atts->NewSubHoriGroup(avTop, ahClient, QString(), false);
  const auto attsNotEmpty = [this](QObject* s) { cdCCMAtts->AcNotEmpty(s); };
  if (CanModify) {
    AddCommand(attButtons, kAtts, U("刪除"), [this](QObject* s) { cdCCMAtts->AcDeleteExecute(s); }, attsNotEmpty);
    AddCommand(attButtons, kAtts, U("新增"), [this](QObject* s) { AcAddFileExecute(s); }, always, ahRight);
  }
  AddCommand(attButtons, kAtts, U("查看檔案"), [this](QObject* s) { AcViewFileExecute(s); },
             [this](QObject* s) { qobject_cast<QAction*>(s)->setEnabled(CanViewFile()); }, ahRight);
  if (CanModify) attButtons->NewLabelRed(avCenter, ahLeft, U("請使用右鍵設定附件類別"), 0, 0);
  AttsGrid = atts->NewGrid(avClient, ahClient, 0, 0);
  AttsView = AttsGrid->NewRecordView(cdCCMAtts->NewDataSource(), true);
  // The kind rows from the second one on each get a popup command named after the kind. The first
  // row gets none, and with fewer than two rows there is no popup at all.
  if (CanModify && cdCCMAttsKind->RecordCount() > 1) {
    for (int i = 1; i < cdCCMAttsKind->RecordCount(); ++i) {
      const QString name = cdCCMAttsKind->ClientDataSet()->RecordValue(i, cdCCMAttsKind->CCMATTSKINDNAME).toString();
      FKindCommands << lc->NewAction(name, [this](QObject* s) { SetAttachmentKind(s); }, nullptr);
    }
    NewGridPopupMenu(AttsView, FKindCommands, {gvhtCell});
  }

  // Row 5: the result and the description.
  root->NewSpliterItem();
  TevLayoutGroup* r5 = root->NewSubGroup(avBottom, ahClient, U("檢修結果"), false);
  TevLayoutGroup* result = r5->NewSubHoriGroup(avTop, ahClient, QString(), false);
  if (CanModify) {
    result->NewDBComboBox(avTop, ahLeft, F(cdCCM->STATUS), QStringList{U("符合")}, false);
    result->NewLabelBlue(avCenter, ahLeft, U("簡易三件式只能合格申報"), 0, 0);
    r5->NewDBMemoEdit(avTop, ahClient, F(cdCCM->FMETHOD), true);
  } else {
    result->NewDBLabel(avTop, ahLeft, F(cdCCM->STATUS), true);
    r5->NewDBStaticMemo(avTop, ahClient, F(cdCCM->FMETHOD), true, true);
  }
}

// --- enable rules -----------------------------------------------------------------------------

bool TCCMFrame::CanUpload() const {
  // Upload is enabled while the case, its pages or its attachments have something to apply.
  return cdCCM->CheckCanApply() || cdCCMPage->CheckCanApply() || cdCCMAtts->CheckCanApply();
}

bool TCCMFrame::CanViewFile() const {
  if (cdCCMAtts->IsEmpty()) return false;
  // An attachment with CCMSEQ 0 can be viewed only once the case is 已受理.
  return cdCCMAtts->CCMSEQ->AsInteger() != 0 || cdCCM->IBSTATUS->AsString() == U("已受理");
}

// --- commands -----------------------------------------------------------------------------

void TCCMFrame::AcUploadExecute(QObject*) { cdCCM->ApplyUpdates(0); }

template <class T>
void TCCMFrame::RunHeaderDialog() {
  ui::Owned<T> dlg(ui::create<T>(this));
  // The dialog edits cdCCM directly. OK posts only a real change, and any other close cancels the
  // edit buffer.
  if (dlg->Execute()) {
    if (cdCCM->Modified()) cdCCM->Post();
  } else {
    cdCCM->Cancel();
  }
}

void TCCMFrame::AcEditManExecute(QObject*) { RunHeaderDialog<TCCMEditManDialog>(); }
void TCCMFrame::AcEditSBMExecute(QObject*) { RunHeaderDialog<TCCMEditSBMDialog>(); }

template <class T>
void TCCMFrame::ShowDialog() {
  ui::Owned<T> dlg(ui::create<T>(this));
  dlg->Execute();
}

void TCCMFrame::AcViewManExecute(QObject*) { ShowDialog<TCCMViewManDialog>(); }
void TCCMFrame::AcViewSBMExecute(QObject*) { ShowDialog<TCCMViewSBMDialog>(); }
void TCCMFrame::AcViewPageExecute(QObject*) { ShowDialog<TCCMPageViewDialog>(); }

void TCCMFrame::AppendPage(int aKind, int aDisp, int aSubDisp, const QVariant& aValues, const QVariant& aNote) {
  cdCCMPage->Append();
  cdCCMPage->CCMCODEID->SetAsInteger(aKind);
  cdCCMPage->CCMDISP->SetAsInteger(aDisp);
  cdCCMPage->CCMSUBDISP->SetAsInteger(aSubDisp);
  cdCCMPage->CCMDATA->SetValue(aValues);
  cdCCMPage->CCMPAGENOTE->SetValue(aNote);
  cdCCMPage->Post();
}

void TCCMFrame::AcAddPageExecute(QObject*) {
  ui::Owned<TCCMPageSelectDialog> dlg(ui::create<TCCMPageSelectDialog>(nullptr));
  if (!dlg->Execute()) return;
  for (int i = 0; i < dlg->Count(); ++i) {
    const TPageSelectData& entry = dlg->Entry(i);
    // Each page is sent to the server right after it is posted, so the pages before a refused one
    // stay stored.
    AppendPage(entry.ID, entry.MainSeq, entry.SubSeq, entry.PageData, QVariant());
    // A page the server refused (the reconcile dialog showed why) ends the adding.
    if (cdCCMPage->ApplyUpdates(0) > 0) return;
  }
}

void TCCMFrame::AcEditPageExecute(QObject*) {
  ui::Owned<TCCMPageEditDialog> dlg(ui::create<TCCMPageEditDialog>(this));
  if (!dlg->Execute()) return;
  const QString stored = dlg->StoredData();
  // Page data is written only when the dialog's stored text differs, so an unchanged page adds no
  // change.
  if (cdCCMPage->CCMDATA->AsString() != stored) {
    cdCCMPage->Edit();
    cdCCMPage->CCMDATA->SetAsString(stored);
    cdCCMPage->Post();
    cdCCMPage->ApplyUpdates(0);
  }
  // A changed page note is in the page's edit buffer or its change log.
  if (cdCCMPage->CheckCanApply()) cdCCMPage->ApplyUpdates(0);
}

void TCCMFrame::AcCopyPageExecute(QObject*) {
  if (!AskConfirm(U("複製本") + cdCCMPage->CCMPAGENAME->AsString() + U("資料 ?"), true, U("請確認"))) return;
  // The arguments are read from the current page before AppendPage appends, so the copy takes that
  // page's values. It is not sent until the next upload.
  AppendPage(cdCCMPage->CCMCODEID->AsInteger(), cdCCMPage->CCMDISP->AsInteger(), cdCCMPage->CCMSUBDISP->AsInteger(),
             cdCCMPage->CCMDATA->Value(), cdCCMPage->CCMPAGENOTE->Value());
}

void TCCMFrame::AcAddFileExecute(QObject*) {
  ui::Owned<TUploadFileDialog> dlg(ui::create<TUploadFileDialog>(nullptr));
  if (!dlg->Execute()) return;
  QStringList files;
  for (int i = 0; i < dlg->lbFiles->count(); ++i) files << dlg->lbFiles->item(i)->text();
  TStatusBar* bar = MainForm ? MainForm->StatusBar : nullptr;
  // Progress counts every chosen file, including those that ProcessFile turns into nothing.
  if (bar) bar->BeginProgress(static_cast<int>(files.size()), U("資料處理中..."));
  try {
    for (const QString& path : files) {
      QString cFile = path;
      // ProcessFile may change cFile, whose name and extension are used below. An empty result
      // skips the file without making an attachment row.
      const QByteArray stream = dlg->ProcessFile(cFile);
      if (!stream.isEmpty()) {
        // The attachment row is appended first, so its OnNewRecord id and sequence exist while the
        // linked file dataset stores the bytes.
        cdCCMAtts->Append();
        try {
          WithOpen(cdCCMFiles, [&] {
            cdCCMFiles->Append();
            cdCCMFiles->CCMFILE->SetAsBytes(stream);
            cdCCMFiles->Post();
            // Thrown inside WithOpen, so the file dataset closes and the attachment append is
            // cancelled below.
            if (cdCCMFiles->ApplyUpdates(0) > 0) throw Exception(U("檔案:") + path + U("上傳失敗"));
          });
          cdCCMAtts->FILENAME->SetAsString(FileNameWithoutExt(cFile));
          // The whole extension, so that the file opens again with the program of its kind.
          cdCCMAtts->EXT->SetAsString(FileExtNoDot(cFile));
          cdCCMAtts->XSIZE->SetAsLargeInt(stream.size());
          cdCCMAtts->Post();
          // Each attachment is applied through the case as soon as its file is stored.
          cdCCM->ApplyUpdates(0);
        } catch (...) {
          cdCCMAtts->Cancel();
          throw;
        }
      }
      if (bar) bar->StepProgress(QString());
    }
  } catch (...) {
    // A failure stops the remaining files. Files already handled stay applied, and the progress
    // bar is ended either way.
    if (bar) bar->EndProgress();
    throw;
  }
  if (bar) bar->EndProgress();
}

void TCCMFrame::AcViewFileExecute(QObject*) {
  // ISHISTORY 1 reads the file through cd_CCMFiles, otherwise through cdCCMFiles; both follow the
  // current attachment.
  TCCMFilesCDS* files = cdCCM->ISHISTORY->AsInteger() == 1 ? static_cast<TCCMFilesCDS*>(cd_CCMFiles) : cdCCMFiles;
  // The attachment id prefix keeps two attachments with the same file name apart.
  const QString name = cdCCMAtts->CCMATTSID->AsString() + QLatin1Char('-') + cdCCMAtts->FILENAME->AsString() +
                       QLatin1Char('.') + cdCCMAtts->EXT->AsString();
  WithOpen(files, [&] {
    if (files->IsEmpty()) throw Exception(U("找不到附件檔案:") + cdCCMAtts->FILENAME->AsString());
    OpenBlobAsTempFile(files->CCMFILE, name);
  });
}

void TCCMFrame::SetAttachmentKind(QObject* Sender) {
  auto* action = qobject_cast<QAction*>(Sender);
  // Attachments with CCMSEQ 0 keep their kind, and a command whose caption matches no kind does
  // nothing.
  if (!action || cdCCMAtts->IsEmpty() || cdCCMAtts->CCMSEQ->AsInteger() == 0) return;
  if (!cdCCMAttsKind->Locate(QStringLiteral("CCMATTSKINDNAME"), action->text())) return;
  cdCCMAtts->Edit();
  // The first kind whose name equals the command's caption supplies the stored code.
  cdCCMAtts->CCMATTSKIND->SetAsString(cdCCMAttsKind->CCMATTSKIND->AsString());
  cdCCMAtts->Post();
}
