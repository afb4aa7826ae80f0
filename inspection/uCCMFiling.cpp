/*
 * Carries out the case-wide steps using the main window's service and the case datasets. Filing is
 * handed to TCCMSignature. A document goes from the service into a file that is replaced only once
 * it is fully written. A cancellation changes the case row before its history row is sent.
 * CanWriteIn and BusyHint serve only the document step.
 */
#include "inspection/uCCMFiling.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "inspection/uCCMStatus.h"
#include "inspection/uCCMRM_CDS.h"
#include "inspection/uCCMSignature.h"
#include "lib/uDateUtil.h"
#include "lib/uDialog.h"
#include "lib/uFileUtil.h"
#include "platform/os/ProgramPath.h"
#include "platform/text/Exception.h"
#include "platform/ui/ModalSeam.h"
#include "shell/uMain.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }


// Whether a file can be made in aFolder (tried, not guessed from permission bits).
bool CanWriteIn(const QString& aFolder) {
  if (aFolder.isEmpty() || !QFileInfo(aFolder).isDir()) return false;
  // QTemporaryFile replaces the XXXXXX part with unique characters, and the probe file is removed
  // when it goes out of scope, so nothing stays behind in aFolder.
  QTemporaryFile probe(QDir(aFolder).filePath(QStringLiteral("orlim-XXXXXX.tmp")));
  return probe.open();
}

// The hint panel says what is going on while the step runs, and is cleared afterwards.
class BusyHint {
 public:
  BusyHint() {
    if (bar()) bar()->SetHint(U("資料處理中..."));
  }
  ~BusyHint() {
    if (bar()) bar()->ClearHint();
  }
  // Copying is refused so that exactly one ClearHint follows each SetHint.
  BusyHint(const BusyHint&) = delete;
  BusyHint& operator=(const BusyHint&) = delete;

 private:
  // With MainForm null the hint is skipped.
  static TStatusBar* bar() { return MainForm ? MainForm->StatusBar : nullptr; }
};

}  // namespace

const QString kCCMCaseOpenForFiling = U("案件開啟中...請先上傳及關閉視窗後再申報");
const QString kCCMCancelStatusChanged = U("單況已改變,無法取消掛件");
const QString kCCMCancelWithoutFilingDate = U("案件沒有申報日期,無法取消掛件,請洽承辦人員");
const QString kCCMCancelMemo = U("取消掛件");

QString CCMDocumentFileName(TCCMServerDocument aDocument) {
  return aDocument == TCCMServerDocument::Preview ? U("檢修申報書.pdf") : U("檢修申報受理單.pdf");
}

QString CCMDocumentFolder(const QString& aProgramFolder) {
  if (CanWriteIn(aProgramFolder)) return aProgramFolder;
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return documents.isEmpty() ? QDir::homePath() : documents;
}

bool CCMFileCase(const QString& aCCMID) {
  ui::Owned<TCCMSignature> signature(ui::create<TCCMSignature>(aCCMID));
  if (!signature->DoCheckValid()) return false;
  return signature->Execute();
}

bool CCMSaveDocument(TCCMServerDocument aDocument, const QString& aCCMID) {
  if (!MainForm) throw Exception(U("尚未登入,無法取得文件"));
  ui::FileDialogOptions o;
  o.filter = U("PDF檔 (*.pdf)|*.pdf");
  o.defaultExt = QStringLiteral("pdf");
  o.fileName = CCMDocumentFileName(aDocument);
  o.initialDir = CCMDocumentFolder(os::programFolder());
  o.mustExist = false;
  const QString path = ui::saveFileDialog(o);
  if (path.isEmpty()) return false;
  {
    BusyHint hint;
    // A service proxy is made for each call, on the main window's message and channel.
    const auto service = CGLibrary::CoCGService::Create(MainForm->ROMessage.get(), MainForm->ROChannel.get());
    const QByteArray pdf =
        aDocument == TCCMServerDocument::Preview ? service->PreViewCCM(aCCMID) : service->PrintAcceptCCM(aCCMID);
    // written whole or not at all: a failure leaves an existing file as it was
    QSaveFile file(path);
    // A short write is caught by comparing the byte count. An empty reply still yields an empty
    // PDF file.
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit())
      throw Exception(U("無法寫入檔案:") + QDir::toNativeSeparators(path));
    // Opened only after commit, when the file at path holds the whole document.
    OpenWithDefaultProgram(path);
  }
  return true;
}

bool CCMCancelFiling(TCCMRMDataSnapConnection* oCon, const QString& aCCMID) {
  // Both questions come before the login check and any loading, so declining costs no server call.
  if (!AskTwice(kCCMCancelMemo)) return false;
  if (!MainForm) throw Exception(U("尚未登入,無法取消掛件"));
  const QString userName = MainForm->SignedInUser().UserName();
  ui::Owned<TCCMCDS> cds(ui::create<TCCMCDS>(oCon));
  ui::Owned<TCCMHistoryCDS> history(ui::create<TCCMHistoryCDS>(oCon));
  cds->ParamCCMID->SetAsString(aCCMID);
  // The case is read afresh here rather than taken from the list, whose row may be out of date.
  cds->Open();
  if (!decl::StatusIs(cds->IBSTATUS, ccm::kStatusFiled) && !decl::StatusIs(cds->IBSTATUS, ccm::kStatusAwaitingSignature))
    throw Exception(kCCMCancelStatusChanged);
  // The history row keeps the filing date, which the server stamps when a case is filed.
  if (cds->CDATE->IsNull()) throw Exception(kCCMCancelWithoutFilingDate);

  history->ParamCCMID->SetAsString(aCCMID);
  history->Open();
  // The history row is built and posted before the case row's CDATE is cleared below, because
  // SENDDATE copies that date.
  history->Append();
  history->CCMID->SetAsString(aCCMID);
  history->BACKDATE->SetAsDateTime(LocalNow());
  history->SENDDATE->SetValue(cds->CDATE->Value());
  history->BACKUSER->SetAsString(userName);
  history->BACKMEMO->SetAsString(kCCMCancelMemo);
  history->Post();

  cds->Edit();
  cds->IBSTATUS->SetAsString(ccm::kStatusEditing);
  cds->CDATE->Clear();
  cds->Post();
  // a refused change (the reconcile dialog showed it) writes no history
  if (cds->ApplyUpdates(0) == 0) history->ApplyUpdates(0);
  return true;
}
