#pragma once
// The tab of one fire-prevention case in the case window (TCGMQuery). It opens the case of
// the window's current list row over a connection of its own, with its manager, drill and
// attachment records, and shows it read-only; the editing screen of the family builds on
// these data sets.
#include "declarations/uCGMRM_CDS.h"
#include "declarations/uDeclFrame.h"

class TCGMFrame : public TDeclCaseFrame {
  Q_OBJECT
 public:
  explicit TCGMFrame(QWidget* AOwner = nullptr) : TDeclCaseFrame(AOwner) {}
  void AfterConstruction() override;

  TCGMRMDataSnapConnection* oCon = nullptr;
  TCGMCDSEx* cdCGM = nullptr;
  TCGMManCDS* cdCGMMan = nullptr;
  TCGMFire2CDS* cdCGMFire2 = nullptr;
  TCGMAttsCDSEx* cdCGMAtts = nullptr;

  TServerGenCDS* CaseDataSet() const override { return cdCGM; }
};
