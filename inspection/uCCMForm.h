#pragma once
// The case window of the inspection declarations ("檢修申報案件"): the user's cases in a grid
// under a row of query conditions, the case commands as buttons, and each case in a tab of
// its own holding its editor. One window exists at a time; CCMForm points to it while it
// exists.
//
// The steps on a case as a whole ("申報掛件", "申報書預覽", "受理單", "取消掛件", "退件記錄")
// are those of uCCMFiling.h and uCCMHistory.h, run on the list's current case
// (uCCMFormFiling.cpp).
//
// Unsaved editor changes: closing a tab first posts what its editors hold (a field still being
// typed counts), then asks about a non-empty change log; closing the window asks the same
// question of every tab in turn, so that no typed change is dropped unasked. A window that
// goes without its close question (the program ends) stores what its tabs hold.
#include <QDate>
#include <QString>

#include "inspection/uCCMRM_CDS.h"
#include "inspection/uCCMFrame.h"
#include "lib/uLayOut.h"
#include "lib/uMDIBase.h"

class TCCMForm : public TMDIBASE {
  Q_OBJECT
 public:
  explicit TCCMForm(ui::MdiFrame* AOwner = nullptr);
  ~TCCMForm() override;
  // Builds the screen and loads the list.
  void AfterConstruction() override;
  // Clears CCMForm first, then stores what the tabs still hold (uCaseTabs StoreCaseAtEnd).
  void BeforeDestruction() override;
  // Before the window goes: every tab's pending changes are asked about as closing the tab
  // asks; the window stays open when changes the user chose to store could not be stored.
  void FormClose(ui::CloseAction& action) override;

  TCCMRMDataSnapConnection* oCon = nullptr;
  TCCMListCDS* cdCCMList = nullptr;
  TevPageControl* pcCCM = nullptr;
  TevCheckBox* ed6 = nullptr;       // "已受理"
  TevDateEdit* ed61 = nullptr;      // acceptance period, first day
  TevDateEdit* ed62 = nullptr;      // last day
  TevTextEdit* edSBMName = nullptr;  // "場所名稱"
  TevTextEdit* edSBMAddr = nullptr;  // "地址"
  TevGrid* Grid = nullptr;
  TevRecordGridView* GridView = nullptr;

  TevAction* AcReload = nullptr;         // "重新讀取"
  TevAction* AcDelete = nullptr;         // "刪除案件"
  TevAction* AcCopyCase = nullptr;       // "另存新案件"
  TevAction* AcNew = nullptr;            // "新案件"
  TevAction* AcEdit = nullptr;           // "編輯案件"
  TevAction* AcFile = nullptr;           // "申報掛件"
  TevAction* AcReceipt = nullptr;        // "受理單"
  TevAction* AcPreview = nullptr;        // "申報書預覽"
  TevAction* AcHistory = nullptr;        // "退件記錄"
  TevAction* AcCancelFiling = nullptr;   // "取消掛件"

  // The first day of the acceptance period when the window opens: the same day one calendar
  // month before aToday, or the last day of that month when it is shorter (2024/03/31 gives
  // 2024/02/29).
  static QDate PeriodStart(const QDate& aToday);

  // The WHERE text of the conditions as they stand. Fails with a message for a condition
  // that no query can use (a period that ends before it starts, a character the code page
  // cannot hold).
  QString WhereText() const;
  // Rebuilds the WHERE text and loads the list again; bad conditions fail before the list
  // is touched. Also called after a filing step changed a case.
  void AcReloadExecute(QObject* Sender);
  // Deletes the current case at once after the shared question; refused while an editor
  // holds it.
  void AcDeleteExecute(QObject* Sender);
  // A tab keyed by a new key whose editor creates the new case.
  void AcNewExecute(QObject* Sender);
  // The tab whose editor holds the current case, else a new tab keyed by it.
  void AcEditExecute(QObject* Sender);
  // Copies the current case with its pages into a new case, in a tab of its own; nothing is
  // applied. Refused while an editor holds the case.
  void AcCopyCaseExecute(QObject* Sender);

  // The steps on the current case as a whole (uCCMFormFiling.cpp). Filing is refused while a
  // tab holds the case; the list loads again after a filing and a cancelled filing.
  void AcFileExecute(QObject* Sender);
  void AcPreviewExecute(QObject* Sender);
  void AcReceiptExecute(QObject* Sender);
  void AcCancelFilingExecute(QObject* Sender);
  void AcHistoryExecute(QObject* Sender);

  // The enable rules ("status" is the current row's IBSTATUS, empty on an empty list).
  bool CanDelete() const;        // not empty, status none of "已受理", "待簽章", "申報中"
  bool NotEmpty() const;         // "另存新案件", "編輯案件", "退件記錄"
  bool CanFile() const;          // "申報掛件", "申報書預覽": "編輯中" or "已退件"
  bool HasReceipt() const;       // "受理單": "已受理"
  bool CanCancelFiling() const;  // the row's MNAME is the user's name, status "申報中" or "待簽章"

  // Closing the case tab at aIndex: posts what its editors hold, asks about a non-empty change
  // log and stores it on yes, drops it on no (the tab stays when it could not be stored); then
  // loads the list and finds the case.
  bool PageCanClose(int aIndex);

  // The key of the list's current case; empty on an empty list.
  QString CurrentKey() const;
  // The editor on a tab, null for the list tab.
  TCCMFrame* FrameOf(QWidget* aSheet) const;

 private:
  void CreateListPage();
  bool StatusIs(const QString& aStatus) const;
};

// The open inspection case window; null while none is open.
extern TCCMForm* CCMForm;
