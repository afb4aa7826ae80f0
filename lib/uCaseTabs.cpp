#include "lib/uCaseTabs.h"

#include <algorithm>

#include "lib/uDialog.h"
#include "platform/data/Field.h"
#include "platform/ui/Application.h"

namespace {

// Applies the case's pending changes; the text of what went wrong, empty when all were
// stored. A refused row has been shown by the reconcile step already.
QString ApplyCase(TServerGenCDS* aCase) {
  try {
    if (aCase->ApplyUpdates(0) == 0) return QString();
    return QStringLiteral("伺服器未接受部分資料");
  } catch (...) {
    return ui::exceptionMessage(std::current_exception());
  }
}

}  // namespace

void ReportError(std::exception_ptr e) { ui::handleException(e); }

bool AskApplyCase(TServerGenCDS* aCase, const QString& aTitle, const QString& aQuestion, bool aCountUnposted) {
  if (!aCase || !aCase->Active()) return true;
  const bool pending = aCountUnposted ? aCase->CheckCanApply() : aCase->ChangeCount() > 0;
  if (!pending || !AskConfirm(aQuestion, true, QStringLiteral("請確認"))) return true;
  const QString failure = ApplyCase(aCase);
  if (failure.isEmpty()) return true;
  ShowMessageMemo(QStringLiteral("案件「%1」的資料未能存檔：\n%2\n未存檔的資料仍留在分頁上。").arg(aTitle, failure));
  return false;
}

bool ApplyCaseOnClose(TServerGenCDS* aCase, const QString& aTitle) {
  if (!aCase || !aCase->Active() || !aCase->CheckCanApply()) return true;
  const QString failure = ApplyCase(aCase);
  if (failure.isEmpty()) return true;
  return AskConfirm(
      QStringLiteral("案件「%1」的資料未能存檔：\n%2\n\n仍要關閉視窗並放棄這個案件未存檔的資料 ?").arg(aTitle, failure),
      false, QStringLiteral("請確認"));
}
