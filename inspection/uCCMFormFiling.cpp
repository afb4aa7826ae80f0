// The inspection case window's steps on a case as a whole: filing, the server's documents,
// taking a filing back and the return history (uCCMFiling.h, uCCMHistory.h), each on the
// list's current case.
#include "inspection/uCCMFiling.h"
#include "inspection/uCCMForm.h"
#include "inspection/uCCMHistory.h"
#include "lib/uCaseTabs.h"

void TCCMForm::AcFileExecute(QObject*) {
  if (!NotEmpty()) return;
  const QString key = CurrentKey();
  // the editor's copy may hold changes the filing would not see
  CheckCaseNotOpen<TCCMFrame>(pcCCM, key, kCCMCaseOpenForFiling);
  if (CCMFileCase(key)) AcReloadExecute(nullptr);
}

void TCCMForm::AcPreviewExecute(QObject*) {
  if (NotEmpty()) CCMSaveDocument(TCCMServerDocument::Preview, CurrentKey());
}

void TCCMForm::AcReceiptExecute(QObject*) {
  if (NotEmpty()) CCMSaveDocument(TCCMServerDocument::Receipt, CurrentKey());
}

void TCCMForm::AcCancelFilingExecute(QObject*) {
  if (NotEmpty() && CCMCancelFiling(oCon, CurrentKey())) AcReloadExecute(nullptr);
}

void TCCMForm::AcHistoryExecute(QObject*) {
  if (NotEmpty()) CCMShowHistory(this, CurrentKey());
}
