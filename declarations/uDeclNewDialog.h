#pragma once
// What the new-case dialogs of the two families share: check boxes of declaration kinds,
// grouped by subject with the statutory notes in blue under each group, three exclusive
// pairs (appointment or re-training, plan or plan during construction, advance report or
// results report), the kind bit set of the ticked boxes and the confirm rule that asks for
// at least one box. TCGMNewDialog and TCHMNewDialog build their groups on it.
#include <QList>
#include <QPair>
#include <QStringList>

#include "lib/uDialog.h"

class TDeclNewDialog : public TAskConfirmDialog {
  Q_OBJECT
 public:
  explicit TDeclNewDialog(QWidget* AOwner = nullptr) : TAskConfirmDialog(AOwner) {}
  // 750 x 580; the family's groups follow in its own AfterConstruction.
  void AfterConstruction() override;

  // The boxes both families have; made by the family's AfterConstruction.
  TevCheckBox* cbMan = nullptr;
  TevCheckBox* cbPln = nullptr;
  TevCheckBox* cbEdu = nullptr;
  TevCheckBox* cbWrk = nullptr;
  TevCheckBox* cbPre = nullptr;
  TevCheckBox* cbRes = nullptr;

  // The kind bit set of the ticked boxes (each box's bit is the family's own).
  int KindBits() const;
  // At least one box ticked: the hint is cleared. None: the hint "請最少選擇一項申請項目".
  bool CanFinish() override;

  // Ticking a box clears its partner; clearing a box changes nothing.
  void cbManChange();
  void cbEduChange();
  void cbPlnChange();
  void cbWrkChange();
  void cbPreChange();
  void cbResChange();

 protected:
  // A group stretched across, and in it the row that holds its boxes at the left.
  TevLayoutGroup* NewKindGroup(const QString& aCaption, TevLayoutGroup** aBoxRow);
  // A box of the kind bit aBit in aRow.
  TevCheckBox* NewKindBox(TevLayoutGroup* aRow, const QString& aCaption, int aBit);
  // One blue label per line, each stretched across; the lines are kept as they are, leading
  // blanks included.
  static void AddNotes(TevLayoutGroup* aGroup, const QStringList& aLines);
  // Hooks the six pair handlers: the manager, re-training, plan and construction boxes on
  // their value change, the two drill boxes on the user's toggle.
  void HookPairs();

 private:
  static void Clear(TevCheckBox* aTicked, TevCheckBox* aPartner);
  QList<QPair<TevCheckBox*, int>> FBoxes;
};
