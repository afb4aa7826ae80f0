#pragma once
// The tab of one hazardous-materials case in the case window (TCHMQuery). It opens the case
// of the window's current list row over a connection of its own, with its supervisor and
// attachment records, and shows it read-only; the editing screen of the family builds on
// these data sets.
#include "declarations/uCHMRM_CDS.h"
#include "declarations/uDeclFrame.h"

class TCHMFrame : public TDeclCaseFrame {
  Q_OBJECT
 public:
  explicit TCHMFrame(QWidget* AOwner = nullptr) : TDeclCaseFrame(AOwner) {}
  void AfterConstruction() override;

  TCHMRMDataSnapConnection* oCon = nullptr;
  TCHMCDSEx* cdCHM = nullptr;
  TCHMManCDS* cdCHMMan = nullptr;
  TCHMAttsCDS* cdCHMAtts = nullptr;

  TServerGenCDS* CaseDataSet() const override { return cdCHM; }
};
