#pragma once
// What the inspection case window does with a case as a whole beyond editing it: filing it,
// saving and opening the documents the server renders (the preview of the declaration, the
// acceptance receipt), and taking a filing back. The window's commands ("申報掛件",
// "申報書預覽", "受理單", "取消掛件") run these on the list's current case and reload the list
// when one returns true. They stand on the main window: its message and channel, its
// signed-in user and its status bar.
//
// Documents are saved where the user chooses, through the save dialog of the modal seam. The
// dialog starts in the program's folder, as the bureau's desktops expect, but only where the
// program may write: otherwise (a program installed for all users) in the user's documents
// folder.
#include <QString>

class TCCMRMDataSnapConnection;

// Messages of the steps.
extern const QString kCCMCaseOpenForFiling;  // "案件開啟中...請先上傳及關閉視窗後再申報"
extern const QString kCCMCancelStatusChanged;  // "單況已改變,無法取消掛件"
extern const QString kCCMCancelWithoutFilingDate;  // "案件沒有申報日期,無法取消掛件,請洽承辦人員"
extern const QString kCCMCancelMemo;  // "取消掛件": the question, and the history row's reason

// The documents the server renders for a case.
enum class TCCMServerDocument {
  Preview,  // "申報書預覽": PreViewCCM, proposed as "檢修申報書.pdf"
  Receipt,  // "受理單": PrintAcceptCCM, proposed as "檢修申報受理單.pdf"
};

// The file name the save dialog proposes for a document.
QString CCMDocumentFileName(TCCMServerDocument aDocument);

// Where the save dialog starts: aProgramFolder when a file can be made there, else the user's
// documents folder (the home folder when there is none).
QString CCMDocumentFolder(const QString& aProgramFolder);

// Files case aCCMID: loads it afresh, checks it and asks (TCCMSignature::DoCheckValid), then
// files it. True when it was filed or its document upload was reported as failed (the list
// shows the outcome either way); false when the checks or the question stopped it. The
// window refuses first, with kCCMCaseOpenForFiling, while a tab of it holds the case.
bool CCMFileCase(const QString& aCCMID);

// Asks for a file (the dialog proposes CCMDocumentFileName in CCMDocumentFolder of the
// program's folder), fetches the document of case aCCMID while the status bar's hint says
// "資料處理中...", saves it there (replacing a file of that name) and opens it with its default
// program. False when the user cancelled the dialog. A failing fetch leaves no file behind.
bool CCMSaveDocument(TCCMServerDocument aDocument, const QString& aCCMID);

// Takes the filing of case aCCMID back after asking twice: loads it over oCon; unless it is
// still "申報中" or "待簽章" fails with kCCMCancelStatusChanged; without the filing date the
// server stamped fails with kCCMCancelWithoutFilingDate; then sets it "編輯中" without a
// filing date and, only once that is stored, records the history row "取消掛件" (the filing
// date, now, the user's name). False when a question was declined; true once the change
// went to the server (a refused change, shown in the reconcile dialog, writes no history row).
bool CCMCancelFiling(TCCMRMDataSnapConnection* oCon, const QString& aCCMID);
