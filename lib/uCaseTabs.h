#pragma once
// What the case windows do with the editors on their tabs, whatever the family: find the tab
// whose editor holds a case, refuse a step on a case that is open, ask about pending changes
// when a tab closes, settle them when the window closes.
//
// A tab's key and its editor's case key differ for a case made in the tab (the new case
// gets a key of its own), so every "is this case open" question asks the editors, never the
// tab keys. The editors are of the window's own class TFrame, which tells its case key
// (QString CaseKey() const).
#include <QString>

#include <exception>

#include "lib/uGenServerCDS.h"
#include "lib/uLayOut.h"
#include "platform/text/Exception.h"
#include "platform/widgets/PageControl.h"

// The default error box (the application's exception handler).
void ReportError(std::exception_ptr e);

// Runs a step of an event handler that has no caller to report to (a page change, a tab's
// close button): its error goes to the default error box.
template <class F>
void RunReported(F&& aStep) {
  try {
    aStep();
  } catch (...) {
    ReportError(std::current_exception());
  }
}

// The editor on a tab: the tab's first control when that is a TFrame, else null.
template <class TFrame>
TFrame* CaseFrameOf(QWidget* aSheet) {
  if (!aSheet) return nullptr;
  const QList<QWidget*> controls = aSheet->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  return controls.isEmpty() ? nullptr : qobject_cast<TFrame*>(controls.first());
}

// The tab of aPC whose editor holds the case aKey; null when none does (an empty key is
// held by none).
template <class TFrame>
QWidget* FindCaseTab(widgets::PageControl* aPC, const QString& aKey) {
  if (aKey.isEmpty()) return nullptr;
  for (int i = 0; i < aPC->pageCount(); ++i) {
    const TFrame* frame = CaseFrameOf<TFrame>(aPC->page(i));
    if (frame && frame->CaseKey() == aKey) return aPC->page(i);
  }
  return nullptr;
}

// Fails with aMessage when an editor of aPC holds the case aKey.
template <class TFrame>
void CheckCaseNotOpen(widgets::PageControl* aPC, const QString& aKey, const QString& aMessage) {
  if (FindCaseTab<TFrame>(aPC, aKey)) throw Exception(aMessage);
}

// When aCase has pending changes, asks aQuestion (caption "請確認", confirm the default) and
// on yes applies them, no refused row allowed. With aCountUnposted an edit in progress counts
// as a change; without, only the change log does. Returns false when the changes could not
// be stored: the server refused a row (the reconcile dialog showed it) or the request failed;
// the user is told, naming the case aTitle, and the tab should stay open with its changes.
// Answering no drops them with the tab.
bool AskApplyCase(TServerGenCDS* aCase, const QString& aTitle, const QString& aQuestion, bool aCountUnposted);

// Applies, without asking, the pending changes of aCase (an edit in progress included).
// Changes that cannot be stored make the user choose between dropping them, to close the
// window anyway, and keeping the window open; false means keep it open.
bool ApplyCaseOnClose(TServerGenCDS* aCase, const QString& aTitle);
