#pragma once
// Filing an inspection case with the bureau. TCCMSignature loads the case afresh from the
// server (its own connection and data sets: the checks and the filing never work on an open
// editor's copy), checks that it may be filed and is complete, fetches the declaration the
// server renders (CGService.PrintCCM), stores it as the case's attachment with sequence
// number 0, and sets the status "申報中".
//
// A case may be filed only while its freshly loaded status is "編輯中" or "已退件": the list
// the user chose it from may be out of date (the bureau, or another window, may have moved
// it on), so DoCheckValid fails with kCCMFilingStatusChanged for any other status, and for a
// case that is no longer there.
//
// Made with ui::create<TCCMSignature>(aCCMID) (AfterConstruction loads the case) and freed by
// its caller; it stands on the main window's message and channel and its signed-in user.
#include <QObject>
#include <QString>
#include <QStringList>

#include "inspection/uCCMRM_CDS.h"
#include "platform/ui/TwoPhase.h"

// Messages of the filing.
extern const QString kCCMFilingStatusChanged;  // "單況已改變,無法申報掛件"
extern const QString kCCMDeclarationMissing;   // "檢修申報申請書未產生,請重新簽章"
extern const QString kCCMDeclarationUploadFailed;  // "檢修申報書上傳失敗,請重新申報簽章"
// The question asked before filing a complete case.
extern const QString kCCMFilingQuestion;
extern const QString kCCMFilingQuestionCaption;  // "申報前確認事項"

// The filed declaration document's attachment row.
extern const QString kCCMDeclarationKind;      // "00"
extern const QString kCCMDeclarationFileName;  // "檢修申報申請書"
extern const QString kCCMDeclarationExt;       // "pdf"

class TCCMSignature : public QObject, public ui::TwoPhase {
 public:
  // aCCMID: the case to file (the case window's current case).
  explicit TCCMSignature(const QString& aCCMID);
  // Creates the connection and the data sets and loads the case.
  void AfterConstruction() override;

  TCCMRMDataSnapConnection* oCon = nullptr;
  TCCMCDS* cdCCM = nullptr;
  TCCMPageCDSEx* cdCCMPage = nullptr;
  TCCMATTSCDS* cdCCMAtts = nullptr;
  TCCMFilesCDS* cdCCMFiles = nullptr;

  // Fails with kCCMFilingStatusChanged unless the loaded case is "編輯中" or "已退件".
  void CheckStatus() const;
  // The problems that keep the case from being filed, one line each, in the order they are
  // checked (the holder rule against the signed-in user aUserID); empty for a complete case.
  // The page data set is back on its first row afterwards.
  QStringList Problems(const QString& aUserID) const;
  // True when the case may be filed and the user confirmed: checks the status, shows every
  // problem at once in the program's message box (false), else asks kCCMFilingQuestion.
  bool DoCheckValid();
  // Files the case (always true when it returns): FileDeclaration.
  bool Execute();

 protected:
  // Stores the declaration, then the status; the case is applied only once the document is.
  void FileDeclaration();
  // Fetches the declaration and puts it into the sequence-0 attachment (made when missing).
  void AttachDeclarationPdf();

 private:
  QString FCCMID;
};
