#pragma once
// The return history of an inspection case ("退件記錄"): the bureau's returns and the user's
// cancelled filings, in a dialog with a grid, and printed in a report built in code.
#include <QString>

#include "inspection/uCCMRM_CDS.h"
#include "lib/uDialog.h"

class TCodeRep;
class TevGrid;
class TevRecordGridView;

class THistoryDialog : public TEvDialog {
  Q_OBJECT
 public:
  // aCCMID: the case whose history to show (the case window's current case).
  THistoryDialog(QWidget* AOwner, const QString& aCCMID);
  // As large as the screen, at most 1024 x 800; the history loaded; the group "退件記錄"
  // with the buttons "印表" (while there is a row) and the grid's export, and the grid.
  void AfterConstruction() override;

  TCCMRMDataSnapConnection* oCon = nullptr;
  TCCMHistoryCDS* cdCCMHistory = nullptr;
  TevAction* AcPrint = nullptr;
  TevGrid* Grid = nullptr;
  TevRecordGridView* GridView = nullptr;

  // Builds the printout and shows it in the report preview; the report is freed afterwards.
  void AcPrintExecute(QObject* Sender);
  // The printout of the history as AcPrintExecute shows it: on an A4 portrait page a title
  // row and a row per record of four cells 5 mm high (style "1": 10 points, framed), at
  // 0, 20, 40 and 56 mm, 20, 20, 16 and 134 mm wide. The caller frees it.
  TCodeRep* NewPrintout();

 private:
  QString FCCMID;
};

// "退件記錄": the history of case aCCMID in a dialog owned by aOwner, shown modally and freed.
void CCMShowHistory(QWidget* aOwner, const QString& aCCMID);
