#pragma once
// The tab of one inspection case in the case window (TCCMForm) until the case editor takes
// the tabs over. It does what the editor does with the case, the window's part of it: loads
// the case of its tab's key with its pages and attachment rows over a connection of its own,
// or, when the key finds none, creates a new case with a key of its own and the defaults of a
// new case (nothing applied yet). It shows the case read-only, as it stands when the tab is
// first shown.
#include <QString>

#include "inspection/uCCMRM_CDS.h"
#include "lib/uMDIBase.h"

class TCCMSummaryFrame : public TBaseFrame {
  Q_OBJECT
 public:
  // AOwner: the tab (a TxxTabSheet) whose key is the case to load.
  explicit TCCMSummaryFrame(QWidget* AOwner = nullptr);
  void AfterConstruction() override;

  TCCMRMDataSnapConnection* oCon = nullptr;
  TCCMCDS* cdCCM = nullptr;
  TCCMPageCDSEx* cdCCMPage = nullptr;
  TCCMAttsCDSEx* cdCCMAtts = nullptr;

  // The key of the case the frame holds (a new case has a key of its own).
  QString CaseKey() const;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void CreateNewCase();
  void CreateLayout();
  QString FTabKey;
  bool FLayoutMade = false;
};
