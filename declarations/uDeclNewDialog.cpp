/*
 * Shared base of the new-case dialogs. Each family builds its groups with NewKindGroup, NewKindBox
 * and AddNotes. HookPairs connects the exclusive pairs once the boxes exist. NewKindBox records
 * every box with its bit in FBoxes; KindBits ORs the bits of the ticked ones, and CanFinish
 * refuses a result of zero. A pair handler unticks the partner of a box that has just been ticked.
 */
#include "declarations/uDeclNewDialog.h"

void TDeclNewDialog::AfterConstruction() {
  TAskConfirmDialog::AfterConstruction();
  SetWidth(750);
  SetHeight(580);
}

int TDeclNewDialog::KindBits() const {
  int bits = 0;
  for (const auto& [box, bit] : FBoxes)
    if (box->isChecked()) bits |= bit;
  return bits;
}

bool TDeclNewDialog::CanFinish() {
  if (KindBits() != 0) {
    // Clearing the hint on success removes a message left by an earlier refusal.
    SetHintMessage(QString());
    return true;
  }
  SetHintMessage(QStringLiteral("請最少選擇一項申請項目"));
  return false;
}

void TDeclNewDialog::Clear(TevCheckBox* aTicked, TevCheckBox* aPartner) {
  // This acts only when both boxes are ticked, so unticking a box never ticks its partner.
  if (aTicked->isChecked() && aPartner->isChecked()) aPartner->setChecked(false);
}

void TDeclNewDialog::cbManChange() { Clear(cbMan, cbEdu); }
void TDeclNewDialog::cbEduChange() { Clear(cbEdu, cbMan); }
void TDeclNewDialog::cbPlnChange() { Clear(cbPln, cbWrk); }
void TDeclNewDialog::cbWrkChange() { Clear(cbWrk, cbPln); }
void TDeclNewDialog::cbPreChange() { Clear(cbPre, cbRes); }
void TDeclNewDialog::cbResChange() { Clear(cbRes, cbPre); }

TevLayoutGroup* TDeclNewDialog::NewKindGroup(const QString& aCaption, TevLayoutGroup** aBoxRow) {
  TevLayoutGroup* g = lcDialog->NewGroup(avTop, ahClient, aCaption);
  *aBoxRow = g->NewSubHoriGroup(avTop, ahLeft, QString(), false);
  return g;
}

TevCheckBox* TDeclNewDialog::NewKindBox(TevLayoutGroup* aRow, const QString& aCaption, int aBit) {
  TevCheckBox* box = aRow->NewCheckBox(aCaption, ahLeft, avTop);
  // Only boxes made here count toward KindBits.
  FBoxes.append({box, aBit});
  return box;
}

void TDeclNewDialog::AddNotes(TevLayoutGroup* aGroup, const QStringList& aLines) {
  for (const QString& line : aLines) aGroup->NewLabelBlue(avTop, ahClient, line, 0, 0);
}

void TDeclNewDialog::HookPairs() {
  connect(cbMan, &widgets::CheckBox::valueChanged, this, &TDeclNewDialog::cbManChange);
  connect(cbEdu, &widgets::CheckBox::valueChanged, this, &TDeclNewDialog::cbEduChange);
  connect(cbPln, &widgets::CheckBox::valueChanged, this, &TDeclNewDialog::cbPlnChange);
  connect(cbWrk, &widgets::CheckBox::valueChanged, this, &TDeclNewDialog::cbWrkChange);
  connect(cbPre, &widgets::CheckBox::changed, this, &TDeclNewDialog::cbPreChange);
  connect(cbRes, &widgets::CheckBox::changed, this, &TDeclNewDialog::cbResChange);
}
