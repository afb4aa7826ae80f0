#pragma once
// What the case windows of the two declaration families share (TCGMQuery, TCHMQuery): a
// page control whose first page lists the cases under a row of query conditions, with the
// list commands (new case, edit, delete, submit, receipt), and whose further pages each hold
// the editor of one case, keyed by the case key. The two windows differ in their captions,
// field names, the question asked when an editor tab closes and the classes they open; the
// family's subclass supplies those.
//
// Unsaved editor changes: closing a tab asks; closing the window stores every editor's
// changes without asking and, for an editor whose changes cannot be stored, asks whether to
// close anyway. Nothing is stored while the window is being destroyed.
#include <QString>

#include <memory>
#include <type_traits>

#include "declarations/uDeclFrame.h"
#include "declarations/uDeclNewDialog.h"
#include "lib/uCaseTabs.h"
#include "lib/uGenCDS.h"
#include "lib/uMDIBase.h"

struct TDeclQueryTexts {
  QString Caption;        // window caption and first tab caption
  QString Prefix;         // "CGM": CGMID, CGMSTATUS, CGMKIND, CGMNAME, CGMADDR, CGMRESULT
  QString ReceiptDate;    // "CGRDATE"
  QString CloseQuestion;  // asked when an editor tab with unsaved data closes
};

class TDeclQuery : public TMDIBASE {
  Q_OBJECT
 public:
  TDeclQuery(ui::MdiFrame* AOwner, const TDeclQueryTexts& aTexts);
  // Builds the screen and fetches the list.
  void AfterConstruction() override;
  // Unhooks the page change, so that freeing the tabs fetches nothing; stores what the tabs
  // still hold when the window goes without its close step (the program ends).
  void BeforeDestruction() override;

  TevPageControl* pcPage = nullptr;
  TevCheckBox* edIsClosed = nullptr;  // "已受理"
  TevDateEdit* edBDate = nullptr;     // receipt period, first day
  TevDateEdit* edEDate = nullptr;     // last day
  TevTextEdit* edCAMName = nullptr;   // "場所名稱"
  TevTextEdit* edCAMAddr = nullptr;   // "場所地址"
  TevGrid* Grid = nullptr;
  TevRecordGridView* GridView = nullptr;

  TevAction* AcReload = nullptr;   // "讀取資料"
  TevAction* AcDelete = nullptr;   // "刪除案件"
  TevAction* AcNew = nullptr;      // "新案件"
  TevAction* AcEdit = nullptr;     // "編輯案件"
  TevAction* AcApply = nullptr;    // "案件申請"
  TevAction* AcReceipt = nullptr;  // "受理單"

  // The WHERE text of the conditions as they stand. Fails with a message for a condition
  // that no query can use (a period that ends before it starts, a character the code page
  // cannot hold).
  QString WhereText() const;
  // Rebuilds the WHERE text and fetches the list again. Bad conditions fail before the list
  // is touched.
  void AcReloadExecute(QObject* Sender);
  // Deletes the current case at once after the shared question; refused while an editor
  // holds it.
  void AcDeleteExecute(QObject* Sender);
  // Asks for the declarations the new case covers, stores the case and opens its editor;
  // a case the server did not store leaves no row and opens nothing.
  void AcNewExecute(QObject* Sender);
  // Shows the editor of the current case: the tab whose editor holds it, else a new tab.
  void AcEditExecute(QObject* Sender);
  // Submits the current case (uDeclSubmit.h). An editor tab holding the case first stores
  // its pending changes, so that the checks see the case as the user sees it; a refused or
  // failed store stops here. When the case is submitted that tab closes, so that no editor
  // of a submitted case is left to store over it.
  void AcApplyExecute(QObject* Sender);
  // The receipt of the current case in the print preview.
  void AcReceiptExecute(QObject* Sender);

  // The enable rules ("status" is the current row's, empty on an empty list).
  bool CanDelete() const;   // "編輯中" or "已退件"
  bool CanEdit() const;     // the list is not empty
  bool CanApply() const;    // "編輯中" or "已退件"
  bool HasReceipt() const;  // "已收件" or "已受理"

  // Back on the list page: fetches the list again and finds the case that was current.
  void PageChange();
  // Closing the editor tab at aIndex: posts what its editors hold, asks about unsaved changes
  // and stores them on yes; the tab stays when they could not be stored. Then fetches the
  // list and finds the case.
  bool PageCanClose(int aIndex);

  TBaseGenCDS* ListDataSet() const { return FList; }
  TBaseGenRODataSnapConnection* Connection() const { return FCon; }
  const TDeclQueryTexts& Texts() const { return FTexts; }
  // The key of the list's current case; empty on an empty list.
  QString CurrentKey() const;
  // A field of the list by its name after the family prefix ("STATUS" gives CGMSTATUS).
  data::TField* ListField(const QString& aSuffix) const;

 protected:
  // The family's pieces, made once by AfterConstruction in this order.
  virtual TBaseGenRODataSnapConnection* NewConnection() = 0;
  virtual TBaseGenCDS* NewList(TBaseGenRODataSnapConnection* aCon) = 0;
  // Runs the family's new-case dialog; the kind bit set when confirmed.
  virtual bool ExecuteNewDialog(int& aKind) = 0;
  virtual TControlClass EditorClass() const = 0;
  // Shows the family's receipt of case aKey.
  virtual void ShowReceipt(const QString& aKey) = 0;
  // The family's submission of the list's current case; true when it was stored.
  virtual bool SubmitCurrent() = 0;

  // Stores the editors' changes, what they still hold included (asking about those that
  // cannot be stored); a window the user keeps open is not closed.
  void FormClose(ui::CloseAction& action) override;

 private:
  void CreateQueryGroup(TevLayoutGroup* aRoot);
  void CreateListGroup(TevLayoutGroup* aRoot);
  // Fetches the list again and moves to aKey when it is there.
  void ReloadAndLocate(const QString& aKey);
  bool StatusIs(const QString& aStatus) const;

  TDeclQueryTexts FTexts;
  TBaseGenRODataSnapConnection* FCon = nullptr;
  TBaseGenCDS* FList = nullptr;
  QMetaObject::Connection FPageChange;
};

// Runs a new-case dialog of class T, made without owner and freed whatever the outcome;
// the kind bit set of its boxes when the user confirmed.
template <class T>
bool ExecuteKindDialog(int& aKind) {
  static_assert(std::is_base_of_v<TDeclNewDialog, T>, "a new-case dialog");
  struct Deleter {
    void operator()(T* d) const { ui::destroy(d); }
  };
  std::unique_ptr<T, Deleter> dlg(ui::create<T>(nullptr));
  if (!dlg->Execute()) return false;
  aKind = dlg->KindBits();
  return true;
}
