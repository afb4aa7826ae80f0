#pragma once
// The base of the case editors that fill the tabs of the three case windows, and what a
// window does with the editors on its tabs: find the tab that holds a case, refuse a step on
// a case that is open, ask about pending changes when a tab closes and settle them when the
// window closes.
//
// A tab's key and its editor's case key differ for a case made in the tab (the new case
// gets a key of its own), so every "is this case open" question asks the editors, never the
// tab keys.
#include <QString>

#include "lib/uGenServerCDS.h"
#include "lib/uMDIBase.h"

class TCaseFrame : public TBaseFrame {
  Q_OBJECT
 public:
  using TBaseFrame::TBaseFrame;
  // The key of the case the editor holds; empty while it holds none.
  virtual QString CaseKey() const = 0;
  // The case data set; its nested details travel with it when it is applied.
  virtual TServerGenCDS* CaseDataSet() const = 0;
  // The case as messages name it (its place name).
  virtual QString CaseTitle() const = 0;

 protected:
  // The current record of aCDS shown read-only in aGroup, one line per visible field (label
  // and display text; a memo or a text of several lines in a read-only memo), nested data
  // set fields left out. What the tab shows of a case until its editor takes the tab over.
  static void ShowRecord(TevLayoutGroup* aGroup, TServerGenCDS* aCDS);
};

// The editor on a tab: the tab's first control when that is a case editor, else null.
TCaseFrame* CaseFrameOf(QWidget* aSheet);

// The tab of aPC whose editor holds the case aKey; null when none does (an empty key is
// held by none).
QWidget* FindCaseTab(widgets::PageControl* aPC, const QString& aKey);

// Fails with aMessage when an editor of aPC holds the case aKey.
void CheckCaseNotOpen(widgets::PageControl* aPC, const QString& aKey, const QString& aMessage);

// When the editor's case has pending changes, asks aQuestion (caption "請確認", confirm the
// default) and on yes applies them, no refused row allowed. With aCountUnposted an edit in
// progress counts as a change; without, only the change log does. Returns false when the
// changes could not be stored: the server refused a row (the reconcile dialog showed it) or
// the request failed (its message shown); the tab should then stay open with its changes.
// Answering no drops them with the tab.
bool AskApplyCase(TCaseFrame* aFrame, const QString& aQuestion, bool aCountUnposted);

// Applies, without asking, the pending changes of every editor on the tabs of aPC. An
// editor whose changes cannot be stored makes the user choose between closing anyway,
// which drops that case's changes, and keeping the window open; false means keep it open
// (the editors after that one are left as they are).
bool ApplyCasesOnClose(widgets::PageControl* aPC);
