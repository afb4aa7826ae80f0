/*
 * Works on page-control tabs that each hold a case frame as their first direct child: finding a
 * case's tab by key, refusing to open a case twice, and storing a case's pending changes before it
 * is left or the window closes. Both store paths go through ApplyCase, which turns a refused apply
 * or any exception into message text. Callers then either report the failure or ask the user
 * whether to go on. ShowRecord lays out one record's visible fields as read-only labels or memos.
 */
#include "lib/uCaseFrame.h"

#include <algorithm>

#include "lib/uDialog.h"
#include "platform/data/Field.h"
#include "platform/text/Exception.h"
#include "platform/ui/Application.h"

namespace {

// Applies the case's pending changes; the text of what went wrong, empty when all were
// stored. A refused row has been shown by the reconcile dialog already.
QString ApplyCase(TCaseFrame* aFrame) {
  try {
    // Any non-zero result counts as a failure. Every exception is caught and becomes its message,
    // so no caller sees one thrown.
    if (aFrame->CaseDataSet()->ApplyUpdates(0) == 0) return QString();
    return QStringLiteral("伺服器未接受部分資料");
  } catch (...) {
    return ui::exceptionMessage(std::current_exception());
  }
}

}  // namespace

void TCaseFrame::ShowRecord(TevLayoutGroup* aGroup, TServerGenCDS* aCDS) {
  for (data::TField* f : aCDS->ClientDataSet()->Fields()) {
    if (!f->Visible() || f->DataType() == data::TFieldType::ftDataSet) continue;
    const QString text = aCDS->IsEmpty() ? QString() : f->DisplayText();
    if (f->DataType() == data::TFieldType::ftMemo || text.contains(QLatin1Char('\n'))) {
      TevMemoEdit* memo = aGroup->NewMemoEdit(avTop, ahClient, f->DisplayLabel());
      memo->setReadOnly(true);
      memo->setText(text);
      // The height fits the text's lines, with a floor of two: three lines at a 16-pixel line
      // spacing give 3*16+8 = 56 pixels.
      memo->setFixedHeight(std::max(2, int(SplitLines(text).size())) * memo->fontMetrics().lineSpacing() + 8);
    } else {
      aGroup->NewStaticLabel(avTop, ahClient, f->DisplayLabel(), text);
    }
  }
}

TCaseFrame* CaseFrameOf(QWidget* aSheet) {
  if (!aSheet) return nullptr;
  const QList<QWidget*> controls = aSheet->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  // Only the first direct child is tested. A sheet whose first child is some other widget counts
  // as holding no case.
  return controls.isEmpty() ? nullptr : qobject_cast<TCaseFrame*>(controls.first());
}

QWidget* FindCaseTab(widgets::PageControl* aPC, const QString& aKey) {
  if (aKey.isEmpty()) return nullptr;
  for (int i = 0; i < aPC->pageCount(); ++i) {
    const TCaseFrame* frame = CaseFrameOf(aPC->page(i));
    if (frame && frame->CaseKey() == aKey) return aPC->page(i);
  }
  return nullptr;
}

void CheckCaseNotOpen(widgets::PageControl* aPC, const QString& aKey, const QString& aMessage) {
  if (FindCaseTab(aPC, aKey)) throw Exception(aMessage);
}

bool AskApplyCase(TCaseFrame* aFrame, const QString& aQuestion, bool aCountUnposted) {
  if (!aFrame) return true;
  TServerGenCDS* cds = aFrame->CaseDataSet();
  if (!cds->Active()) return true;
  const bool pending = aCountUnposted ? cds->CheckCanApply() : cds->ChangeCount() > 0;
  // True lets the caller go on. It is returned unchanged when nothing is pending or when the user
  // declines to store.
  if (!pending || !AskConfirm(aQuestion, true, QStringLiteral("請確認"))) return true;
  const QString failure = ApplyCase(aFrame);
  if (failure.isEmpty()) return true;
  ShowMessageMemo(QStringLiteral("案件「%1」的資料未能存檔：\n%2\n未存檔的資料仍留在分頁上。").arg(aFrame->CaseTitle(), failure));
  return false;
}

bool ApplyCasesOnClose(widgets::PageControl* aPC) {
  for (int i = 0; i < aPC->pageCount(); ++i) {
    TCaseFrame* frame = CaseFrameOf(aPC->page(i));
    if (!frame || !frame->CaseDataSet()->Active() || !frame->CaseDataSet()->CheckCanApply()) continue;
    const QString failure = ApplyCase(frame);
    if (failure.isEmpty()) continue;
    const QString question = QStringLiteral("案件「%1」的資料未能存檔：\n%2\n\n仍要關閉視窗並放棄這個案件未存檔的資料 ?")
                                 .arg(frame->CaseTitle(), failure);
    // Declining stops at this page: later pages are neither stored nor asked about, while pages
    // stored earlier stay stored.
    if (!AskConfirm(question, false, QStringLiteral("請確認"))) return false;
  }
  return true;
}
