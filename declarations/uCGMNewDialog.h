#pragma once
// The new-case dialog of the fire-prevention family: which declarations the new case covers
// (manager or re-training, plan or plan during construction, advance or results report of
// the drill). Kind bits of TCGMKind.
#include "declarations/uDeclNewDialog.h"

class TCGMNewDialog : public TDeclNewDialog {
  Q_OBJECT
 public:
  explicit TCGMNewDialog(QWidget* AOwner = nullptr) : TDeclNewDialog(AOwner) {}
  void AfterConstruction() override;
};
