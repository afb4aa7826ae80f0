#pragma once
// The case window of the fire-prevention management declarations ("申請案件"): the list of
// the user's cases under the query conditions, the list commands, and one editor tab per
// case. One window exists at a time; CGMQuery points to it while it exists. A fire-
// prevention editor that submitted its case posts the window kCaseSubmittedEvent, on which
// the window closes that editor's tab and fetches the list again.
#include <QEvent>

#include "declarations/uCGMRM_CDS.h"
#include "declarations/uDeclQuery.h"

// WM_USER+1 of the desktop platform, as this program's own event type.
constexpr QEvent::Type kCaseSubmittedEvent = QEvent::Type(QEvent::User + 1);

class TCGMQuery : public TDeclQuery {
  Q_OBJECT
 public:
  explicit TCGMQuery(ui::MdiFrame* AOwner = nullptr);
  ~TCGMQuery() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TCGMRMDataSnapConnection* oCon = nullptr;
  // The list; its current row is the case the editors, the submit checks and the receipt
  // work on.
  TCGMListCDSEx* cdCGMList = nullptr;
  TevGrid* gdCGM = nullptr;
  TevRecordGridView* gvCGM = nullptr;

  // After an editor submitted: back to the list page, the active editor tab closed without
  // a question (its case was just stored), the list fetched again.
  void WMCaseSubmitted();

 protected:
  bool event(QEvent* e) override;
  TBaseGenRODataSnapConnection* NewConnection() override;
  TBaseGenCDS* NewList(TBaseGenRODataSnapConnection* aCon) override;
  bool ExecuteNewDialog(int& aKind) override;
  TControlClass EditorClass() const override;
  void ShowReceipt(const QString& aKey) override;
  bool SubmitCurrent() override;
};

// The open fire-prevention window; null while none is open.
extern TCGMQuery* CGMQuery;

// Posts kCaseSubmittedEvent to CGMQuery (when one is open): handled after the caller returns.
void PostCaseSubmitted();
