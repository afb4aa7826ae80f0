#include "lib/uCaseTabs.h"

#include <algorithm>

#include "lib/uDialog.h"
#include "lib/uGenCDS.h"
#include "platform/widgets/Editor.h"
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

namespace {

// Writes what the editors under aRoot hold; false at the first value refused.
bool PostEditors(QWidget* aRoot, bool aQuiet) {
  if (!aRoot) return true;
  for (QWidget* w : aRoot->findChildren<QWidget*>()) {
    widgets::Editor* e = dynamic_cast<widgets::Editor*>(w);
    if (!e || e->editorWidget() != w || !e->isModified() || !e->isBound()) continue;
    try {
      e->postEditValue();
    } catch (...) {
      if (!aQuiet) ReportError(std::current_exception());
      e->reload();
      if (!aQuiet) {
        w->setFocus();
        return false;
      }
    }
  }
  return true;
}

}  // namespace

bool PostCaseEdits(QWidget* aEditors, TServerGenCDS* aCase, bool aQuiet) {
  if (!PostEditors(aEditors, aQuiet)) return false;
  if (!aCase || !aCase->Active()) return true;
  try {
    aCase->ClientDataSet()->CheckBrowseMode();
  } catch (...) {
    if (aQuiet) return true;
    ReportError(std::current_exception());
    return false;
  }
  return true;
}

bool AskApplyCase(QWidget* aEditors, TServerGenCDS* aCase, const QString& aTitle, const QString& aQuestion) {
  if (!PostCaseEdits(aEditors, aCase)) return false;
  if (!aCase || !aCase->Active() || aCase->ChangeCount() == 0) return true;
  if (!AskConfirm(aQuestion, true, QStringLiteral("請確認"))) {
    // Dropped with the tab: nothing is left for the window's end to store.
    aCase->CancelUpdates();
    return true;
  }
  const QString failure = ApplyCase(aCase);
  if (failure.isEmpty()) return true;
  ShowMessageMemo(QStringLiteral("案件「%1」的資料未能存檔：\n%2\n未存檔的資料仍留在分頁上。").arg(aTitle, failure));
  return false;
}

bool ApplyCaseOnClose(QWidget* aEditors, TServerGenCDS* aCase, const QString& aTitle) {
  if (!PostCaseEdits(aEditors, aCase)) return false;
  if (!aCase || !aCase->Active() || aCase->ChangeCount() == 0) return true;
  const QString failure = ApplyCase(aCase);
  if (failure.isEmpty()) return true;
  if (!AskConfirm(
          QStringLiteral("案件「%1」的資料未能存檔：\n%2\n\n仍要關閉視窗並放棄這個案件未存檔的資料 ?").arg(aTitle, failure),
          false, QStringLiteral("請確認")))
    return false;
  aCase->CancelUpdates();
  return true;
}

void StoreCaseAtEnd(QWidget* aEditors, TServerGenCDS* aCase) {
  PostCaseEdits(aEditors, aCase, true);
  if (!aCase || !aCase->Active() || aCase->ChangeCount() == 0) return;
  // Nobody is asked any more: a refused row is cancelled without the reconcile dialog.
  auto* bound = dynamic_cast<TBaseGenCDS*>(aCase);
  const bool wasAuto = bound && bound->AutoCancelReconcileError;
  if (bound) bound->AutoCancelReconcileError = true;
  try {
    aCase->ApplyUpdates(0);
  } catch (...) {
    // The server is gone or the session ended: the changes go with the window.
  }
  if (bound) bound->AutoCancelReconcileError = wasAuto;
}
