/*
 * Implements the address entry dialog. AfterConstruction builds the county, district, village and
 * road combos and the unit edits, and hooks each combo's popup to a fetch over the dialog's own
 * postal connection. Counties load once, district and road lists go through a keyed cache, and
 * villages are fetched every time. Execute fills the controls from the run-wide remembered parts
 * and writes them back afterwards. CanFinish validates before confirming, and GenAddr composes the
 * text that SetAddrValue stores.
 */
#include "inspection/uAddrDialog.h"

#include "lib/uStr.h"
#include "platform/data/Field.h"
#include "platform/text/Codec950.h"
#include "platform/text/StringList.h"
#include "platform/text/Exception.h"
#include "shell/uMain.h"

#include <array>

namespace {

// Turns this file's UTF-8 literals into QString.
QString U(const char* s) { return QString::fromUtf8(s); }

// The nine parts typed last: county, district, village, road, side street, alley, number,
// floor and sub-number.
std::array<QString, 9>& Remembered() {
  // Indexes 0–3 hold the four combos and 4–8 the five edits, in the order Execute reads and writes
  // them. Because the array is a function-local static, every dialog of the run shares it.
  static std::array<QString, 9> parts;
  return parts;
}

// Runs aStep on an open data set and closes it afterwards, also when the step or the fetch
// fails.
template <class F>
void WithOpen(TServerGenCDS* aCDS, F&& aStep) {
  // The data set is closed both in the handler and after it, so it never stays open between
  // drop-downs. The exception still reaches the caller.
  try {
    aCDS->Open();
    aStep();
  } catch (...) {
    aCDS->Close();
    throw;
  }
  aCDS->Close();
}

// Reads aField of every row, first to end, into a list; for example, three county rows give three
// items. The data set is closed again before the list is returned.
QStringList ColumnOf(TServerGenCDS* aCDS, data::TField* aField) {
  QStringList items;
  WithOpen(aCDS, [&] {
    for (aCDS->First(); !aCDS->Eof(); aCDS->Next()) items << aField->AsString();
  });
  return items;
}

}  // namespace

TAddrDialog::TAddrDialog(QWidget* AOwner) : TAskConfirmDialog(AOwner) {}

TAddrDialog::~TAddrDialog() = default;

void TAddrDialog::ClearRemembered() { Remembered().fill(QString()); }

void TAddrDialog::AfterConstruction() {
  TAskConfirmDialog::AfterConstruction();
  setWindowTitle(U("地址資料輸入"));
  SetWidth(700);
  SetHeight(220);
  // The postal connection borrows the main window's message and channel, so it cannot be built
  // before that window exists.
  if (!MainForm) throw Exception(U("主視窗尚未建立,無法讀取郵遞資料"));
  oCon = ui::create<TPostRMDataSnapConnection>(this, MainForm->ROMessage.get(), MainForm->ROChannel.get());
  // The four postal data sets are created on the connection, so every list fetch goes over it.
  cdPost1 = ui::create<TPost1CDS>(oCon);
  cdPost2 = ui::create<TPost2CDS>(oCon);
  cdPost3 = ui::create<TPost3CDS>(oCon);
  cdPostLi = ui::create<TPostLiCDS>(oCon);

  TevLayoutGroup* g = lcDialog->Group()->NewSubHoriGroup(avTop, ahClient, U("地址"), false);
  auto combo = [g](const char* aCaption, int nWidth) {
    TevComboBox* c = g->NewComboBox(avTop, ahLeft, U(aCaption), nWidth);
    c->LayoutItem->CaptionLayout(U(aCaption), clBottom);
    c->LayoutItem->CaptionAlignHorz(U(aCaption), ahCenter);
    return c;
  };
  eA01 = combo("縣市", 6);
  eA02 = combo("鄉鎮市區", 6);
  eA03 = combo("里", 6);
  eA05 = combo("街、路", 16);
  auto unit = [g](const char* aCaption, int nWidth) {
    TevTextEdit* e = g->NewTextEdit(avTop, ahLeft, U(aCaption), nWidth);
    e->LayoutItem->CaptionLayout(U(aCaption), clRight);
    return e;
  };
  eA07 = unit("巷", 5);
  eA08 = unit("弄", 5);
  eA09 = unit("號", 6);
  eA10 = unit("樓", 4);
  eA11 = g->NewTextEdit(avTop, ahLeft, U("之"), 4);

  TevLayoutGroup* g2 = lcDialog->Group()->NewSubHoriGroup(avTop, ahClient, QString(), false);
  edExtra = g2->NewCheckBox(U("特殊地址"), ahLeft, avTop);
  edAddr = g2->NewTextEdit(avTop, ahClient, QString(), 0);
  edAddr->setEnabled(false);

  eA01->setObjectName(QStringLiteral("eA01"));
  eA02->setObjectName(QStringLiteral("eA02"));
  eA03->setObjectName(QStringLiteral("eA03"));
  eA05->setObjectName(QStringLiteral("eA05"));
  edExtra->setObjectName(QStringLiteral("edExtra"));
  edAddr->setObjectName(QStringLiteral("edAddr"));

  // Each list is fetched when its drop-down opens, from the current texts of the combos above it.
  // Districts are selected by county, roads by county and district.
  eA01->OnInitPopup = [this] { LoadCounties(); };
  eA02->OnInitPopup = [this] { FillPostCombo({eA01->text()}, eA02); };
  eA05->OnInitPopup = [this] { FillPostCombo({eA01->text(), eA02->text()}, eA05); };
  eA03->OnInitPopup = [this] { LoadVillages(eA01->text(), eA02->text()); };
  // The typed address can be edited only while "特殊地址" is ticked; it starts disabled.
  connect(edExtra, &QCheckBox::toggled, this, [this](bool on) { edAddr->setEnabled(on); });

  // These setters touch eA01 and eA03, so they must run after the combos exist. The county starts
  // asked for and the village hidden.
  SetIsA01(true);
  SetIsA03(false);
}

bool TAddrDialog::Execute() {
  std::array<QString, 9>& parts = Remembered();
  const std::array<TevComboBox*, 4> combos{eA01, eA02, eA03, eA05};
  const std::array<TevTextEdit*, 5> edits{eA07, eA08, eA09, eA10, eA11};
  // Combos take remembered parts 0–3 and edits take parts 4–8.
  for (size_t i = 0; i < combos.size(); ++i) combos[i]->setText(parts[i]);
  for (size_t i = 0; i < edits.size(); ++i) edits[i]->setText(parts[combos.size() + i]);
  auto remember = [&] {
    for (size_t i = 0; i < combos.size(); ++i) parts[i] = combos[i]->text();
    for (size_t i = 0; i < edits.size(); ++i) parts[combos.size() + i] = edits[i]->text();
  };
  bool result = false;
  // The parts are written back on every exit, including when showing raises.
  try {
    result = TAskConfirmDialog::Execute();
  } catch (...) {
    remember();
    throw;
  }
  remember();
  return result;
}

bool TAddrDialog::CanFinish() {
  // With "特殊地址" the three presence checks are skipped, but the encoding and length checks below
  // still apply to the typed text.
  const bool extra = edExtra->isChecked();
  if (!extra && FIsA01 && eA01->text().trimmed().isEmpty()) {
    SetHintMessage(U("請輸入縣市"));
    return false;
  }
  if (!extra && eA02->text().trimmed().isEmpty()) {
    SetHintMessage(U("請輸入行政區"));
    return false;
  }
  if (!extra && FIsA03 && eA03->text().trimmed().isEmpty()) {
    SetHintMessage(U("請輸入里別"));
    return false;
  }
  const QString addr = GenAddr();
  if (const QString bad = cp950::unencodable(addr); !bad.isEmpty()) {
    SetHintMessage(U("地址含有無法儲存的字:") + bad);
    return false;
  }
  // Chinese characters take two bytes. With MaxAddrBytes 60, thirty of them fit and a thirty-first
  // is refused.
  if (cp950::byteLength(addr) > MaxAddrBytes) {
    SetHintMessage(U("地址過長:最多%1個半形字(中文字算2個)").arg(MaxAddrBytes));
    return false;
  }
  SetHintMessage(QString());
  return true;
}

// Example: county "甲市", district "乙區", road "丙路", number "5" and the rest empty give "甲市乙區丙路5號".
// The sub-number comes after its unit, so "3" adds "之3".
QString TAddrDialog::GenAddr() const {
  if (edExtra->isChecked()) return edAddr->text();
  QString r = eA01->text() + eA02->text();
  // The village goes in only while it is asked for, even if its hidden combo holds text.
  if (FIsA03) r += eA03->text();
  r += eA05->text();
  if (!eA07->text().isEmpty()) r += eA07->text() + U("巷");
  if (!eA08->text().isEmpty()) r += eA08->text() + U("弄");
  if (!eA09->text().isEmpty()) r += eA09->text() + U("號");
  if (!eA10->text().isEmpty()) r += eA10->text() + U("樓");
  if (!eA11->text().isEmpty()) r += U("之") + eA11->text();
  return r;
}

void TAddrDialog::SetAddrValue(data::TField* A02, data::TField* A03, data::TField* Addr) {
  data::TClientDataSet* ds = A02->DataSet();
  ds->Edit();
  A02->SetAsString(eA02->text());
  A03->SetAsString(eA03->text());
  Addr->SetAsString(edExtra->isChecked() ? edAddr->text() : GenAddr());
  ds->Post();
}

// Writes slot 0 of the shared parts. It takes effect when Execute next fills the combos, in this
// or any other address dialog.
void TAddrDialog::SetA01(const QString& cA01) { Remembered()[0] = cA01; }

void TAddrDialog::SetExtraName(const QString& cName) { edExtra->setText(cName); }

void TAddrDialog::SetIsA01(bool Value) {
  FIsA01 = Value;
  eA01->setEnabled(Value);
}

void TAddrDialog::SetIsA03(bool Value) {
  FIsA03 = Value;
  eA03->LayoutItem->setVisible(Value);
}

// --- the lists -----------------------------------------------------------------------------

void TAddrDialog::LoadCounties() {
  // Counties are fetched once per dialog: a filled combo is left as it is. The drop-down is made
  // as tall as the list.
  if (eA01->count() > 0) return;
  const QStringList counties = ColumnOf(cdPost1, cdPost1->A1);
  eA01->addItems(counties);
  eA01->setDropDownRows(static_cast<int>(counties.size()));
}

QString TAddrDialog::CacheKey(const QStringList& aParts) {
  QString key;
  // Example: {"甲市", ""} gives "甲市*". The parts are joined without a separator.
  for (const QString& p : aParts) key += p.isEmpty() ? QStringLiteral("*") : p;
  return key;
}

void TAddrDialog::FillPostCombo(const QStringList& aParts, TevComboBox* aCombo) {
  // A cache hit refills the combo from the stored comma text; a miss fetches from the server.
  aCombo->setDropDownRows(15);
  if (!FindCachedList(aParts, aCombo)) QueryPostList(aParts, aCombo);
  aCombo->setListStyle(lsEditFixedList);
}

bool TAddrDialog::FindCachedList(const QStringList& aParts, TevComboBox* aCombo) {
  const QString key = CacheKey(aParts);
  qsizetype at = -1;
  // Keys are compared without regard to case, and the first match is used.
  for (qsizetype i = 0; i < stPost1.size() && at < 0; ++i)
    if (stPost1[i].compare(key, Qt::CaseInsensitive) == 0) at = i;
  if (at < 0) return false;
  // The hit moves to the front of both lists together, which keeps them index-aligned and most
  // recent first.
  stPost1.move(at, 0);
  stPost2.move(at, 0);
  TStringList items;
  items.SetCommaText(stPost2.first());
  aCombo->clear();
  aCombo->addItems(items.ToStringList());
  return true;
}

void TAddrDialog::QueryPostList(const QStringList& aParts, TevComboBox* aCombo) {
  aCombo->clear();
  QStringList items;
  // One part asks for the districts of a county. Two parts ask for the roads of a county and
  // district, with the district trimmed.
  if (aParts.size() == 1) {
    cdPost2->ParamA1->SetAsString(aParts[0]);
    items = ColumnOf(cdPost2, cdPost2->A2);
  } else {
    cdPost3->ParamA1->SetAsString(aParts[0]);
    cdPost3->ParamA2->SetAsString(aParts[1].trimmed());
    items = ColumnOf(cdPost3, cdPost3->A3);
  }
  aCombo->addItems(items);
  // Only a list that came back is kept: a failed fetch (raised above) is asked again.
  stPost1.prepend(CacheKey(aParts));
  stPost2.prepend(TStringList(items).CommaText());
}

void TAddrDialog::LoadVillages(const QString& aCounty, const QString& aDistrict) {
  eA03->setDropDownRows(15);
  eA03->clear();
  // Both names are quoted with QuotedStr and joined by AND, so only villages matching county and
  // district come back.
  cdPostLi->SetParamCondition(QStringLiteral("A1 = ") + QuotedStr(aCounty) + QStringLiteral(" AND A2 = ") +
                              QuotedStr(aDistrict));
  eA03->addItems(ColumnOf(cdPostLi, cdPostLi->B3));
  eA03->setListStyle(lsEditFixedList);
}
