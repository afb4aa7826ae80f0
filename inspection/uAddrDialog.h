#pragma once
// The address entry: the user picks the county, the district, optionally the village, and
// the road from the lists of the postal module, fills in side street, alley, number, floor
// and sub-number, and the dialog composes the address ("甲市乙區丙路5號"). "特殊地址" lets
// the user type an address that does not fit the scheme.
//
// The district and road lists are fetched once per dialog and kept, most recently used first;
// a fetch that fails is not kept, so the next drop-down asks again. The village list is
// fetched at every drop-down, selected by county and district (a district name can exist in
// several counties).
//
// The nine parts typed last are remembered for the whole run and shared by every address
// dialog: the next dialog opens with them, also after a cancelled one.
//
// The composed (or typed) address must fit the field it goes into (MaxAddrBytes bytes of
// code page 950) and hold only characters of that code page; otherwise confirming is refused
// with a hint, rather than the address being cut or turned into "?" on saving.
#include <QString>
#include <QStringList>

#include "inspection/uPostRM_CDS.h"
#include "lib/uDialog.h"

namespace data {
class TField;
}

class TAddrDialog : public TAskConfirmDialog {
  Q_OBJECT
 public:
  explicit TAddrDialog(QWidget* AOwner = nullptr);
  ~TAddrDialog() override;
  void AfterConstruction() override;

  // Shows the dialog with the remembered parts; remembers the parts again whatever the result.
  bool Execute() override;
  bool CanFinish() override;
  // The composed address: the typed address with "特殊地址", else county, district, the
  // village (when asked for), road, then each filled part with its unit.
  QString GenAddr() const;
  // A02 := the district, A03 := the village, Addr := the address (typed or composed), in
  // one edit of A02's data set, posted.
  void SetAddrValue(data::TField* A02, data::TField* A03, data::TField* Addr);
  // The county the next Execute shows.
  void SetA01(const QString& cA01);
  void SetExtraName(const QString& cName);
  bool IsA01() const { return FIsA01; }
  // Whether the county is asked for (its combo enabled).
  void SetIsA01(bool Value);
  bool IsA03() const { return FIsA03; }
  // Whether the village is asked for (its combo shown).
  void SetIsA03(bool Value);

  // Bytes of code page 950 the address may take: the size of the field it goes into.
  int MaxAddrBytes = 60;

  // The nine remembered parts are emptied (as at the start of the program).
  static void ClearRemembered();

  // Keys of the cached district and road lists (most recently used first) and the lists as
  // comma text, in the same order.
  QStringList stPost1;
  QStringList stPost2;

  TPostRMDataSnapConnection* oCon = nullptr;
  TPost1CDS* cdPost1 = nullptr;
  TPost2CDS* cdPost2 = nullptr;
  TPost3CDS* cdPost3 = nullptr;
  TPostLiCDS* cdPostLi = nullptr;

  TevComboBox* eA01 = nullptr;  // 縣市
  TevComboBox* eA02 = nullptr;  // 鄉鎮市區
  TevComboBox* eA03 = nullptr;  // 里
  TevComboBox* eA05 = nullptr;  // 街、路
  TevTextEdit* eA07 = nullptr;  // 巷
  TevTextEdit* eA08 = nullptr;  // 弄
  TevTextEdit* eA09 = nullptr;  // 號
  TevTextEdit* eA10 = nullptr;  // 樓
  TevTextEdit* eA11 = nullptr;  // 之
  TevCheckBox* edExtra = nullptr;
  TevTextEdit* edAddr = nullptr;

  // The drop-downs.
  void LoadCounties();
  void FillPostCombo(const QStringList& aParts, TevComboBox* aCombo);
  bool FindCachedList(const QStringList& aParts, TevComboBox* aCombo);
  void QueryPostList(const QStringList& aParts, TevComboBox* aCombo);
  void LoadVillages(const QString& aCounty, const QString& aDistrict);
  // The cache key of a list: the parts joined, an empty part written "*".
  static QString CacheKey(const QStringList& aParts);

 private:
  bool FIsA01 = true;
  bool FIsA03 = false;
};
