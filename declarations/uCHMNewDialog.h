#pragma once
// The new-case dialog of the hazardous-materials family: which declarations the new case
// covers (supervisor or re-training, plan or plan during construction, advance or results
// report of the drill, self-inspection). Kind bits of TCHMKind.
#include "declarations/uDeclNewDialog.h"

class TCHMNewDialog : public TDeclNewDialog {
  Q_OBJECT
 public:
  explicit TCHMNewDialog(QWidget* AOwner = nullptr) : TDeclNewDialog(AOwner) {}
  void AfterConstruction() override;

  // "自主檢查": no partner.
  TevCheckBox* cbChk = nullptr;
};
