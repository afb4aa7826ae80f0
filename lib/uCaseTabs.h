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

// The rule of every editor that closes (a tab, a case window, the main window, the end of the
// program): first what the user typed goes into the records, then the question. Writes what
// the data-bound editors under aEditors hold (an editor the user changed and has not yet
// left: a tab's close button takes no focus), then posts aCase with its nested records, so
// that a typed change is in the change log. False when a value was refused: its message was
// shown, the editor shows the stored value again, and the caller should stay open. With
// aQuiet nothing is shown and refused values are left out.
bool PostCaseEdits(QWidget* aEditors, TServerGenCDS* aCase, bool aQuiet = false);

// Closing a tab: after PostCaseEdits, when aCase has changes, asks aQuestion (caption
// "請確認", confirm the default) and on yes applies them, no refused row allowed; on no they
// are dropped. Returns false when the tab should stay open with its changes: a value was
// refused, or the changes could not be stored (the server refused a row and the reconcile
// dialog showed it, or the request failed; the user is told, naming the case aTitle).
bool AskApplyCase(QWidget* aEditors, TServerGenCDS* aCase, const QString& aTitle, const QString& aQuestion);

// Closing a case window whose family stores without asking: after PostCaseEdits, applies
// aCase's changes. Changes that cannot be stored make the user choose between dropping
// them, to close the window anyway, and keeping the window open; false means keep it open.
bool ApplyCaseOnClose(QWidget* aEditors, TServerGenCDS* aCase, const QString& aTitle);

// A case window going without its close question (the program ends): what the editors hold
// and the case's pending changes are stored without asking, and nothing is shown; what
// cannot be stored is lost with the window.
void StoreCaseAtEnd(QWidget* aEditors, TServerGenCDS* aCase);
