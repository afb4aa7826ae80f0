// The address entry against the postal module of a real OrlimMSvr: the cascading lists, the
// composed text, the list cache, a fetch that fails, the villages of a district name two
// counties share, the remembered parts, and addresses that would not survive being stored.
#include "inspection/uAddrDialog.h"
#include "platform/data/Fields.h"
#include "platform/ui/ModalSeam.h"
#include "tests/inspection/EditorSession.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Source literals are UTF-8; this makes the Chinese texts compare equal as QStrings.
QString U(const char* s) { return QString::fromUtf8(s); }

// The combo's item texts in list order, so whole lists can be compared in one expectation.
QStringList Items(const QComboBox* c) {
  QStringList l;
  for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
  return l;
}

// Drops the list down as the user does and picks aText from it.
void Pick(TevComboBox* c, const QString& aText) {
  // The list is filled when it drops down, so findText only sees the items after showPopup.
  c->showPopup();
  const int i = c->findText(aText);
  // An ASSERT inside this void helper returns from Pick only, not from the calling test.
  ASSERT_GE(i, 0) << aText.toStdString() << " not in " << Items(c).join(',').toStdString();
  c->setCurrentIndex(i);
  // setCurrentIndex alone does not emit activated, which is the signal a user's choice sends.
  emit c->activated(i);
  c->hidePopup();
}

// Dialogs made by ui::create are released with ui::destroy, so unique_ptr takes this deleter.
struct DialogDeleter {
  void operator()(ui::Dialog* d) const { ui::destroy(d); }
};

class AddrDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // Parts are remembered from one dialog to the next (see the last tests), so each test clears
    // them before creating its dialog.
    TAddrDialog::ClearRemembered();
    d.reset(ui::create<TAddrDialog>(nullptr));
  }
  // Runs the dialog with aSteps done while it is shown, then the button aButton clicked.
  bool Run(const std::function<void()>& aSteps, const char* aButton = "bnFinish") {
    // The script's step runs when Execute raises its modal request. keep() leaves the dialog
    // running, so the button click is what ends it, and Execute's result tells whether it
    // finished.
    ui::ModalScript script;
    script.then([&](const ui::ModalRequest&) {
      aSteps();
      ui::Application::instance()->idle();
      QTest::mouseClick(d->findChild<QWidget*>(QString::fromLatin1(aButton)), Qt::LeftButton);
      return ui::ModalAnswer::keep();
    });
    const bool ok = d->Execute();
    // unexpected lists any modal request the script had no step for.
    EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join('|').toStdString();
    return ok;
  }
  void Type(QWidget* w, const QString& text) { QTest::keyClicks(w, text); }

  // The session counts server replies and can cut the connection; the list-cache and failed-fetch
  // tests use both.
  ccmtest::Session s;
  std::unique_ptr<TAddrDialog, DialogDeleter> d;
};

}  // namespace

TEST_F(AddrDialog, AddressBuiltFromTheCascadingLists) {
  EXPECT_EQ(d->windowTitle(), U("地址資料輸入"));
  EXPECT_EQ(d->Width(), 700);
  EXPECT_EQ(d->Height(), 220);
  const bool ok = Run([&] {
    Pick(d->eA01, U("澄岳市"));
    // Checked after Pick, since Pick's showPopup is what fetched the list.
    EXPECT_EQ(Items(d->eA01), (QStringList{U("澄岳市"), U("青川縣")}));
    Pick(d->eA02, U("北辰區"));
    EXPECT_EQ(Items(d->eA02), (QStringList{U("中正區"), U("北辰區"), U("南嶺區"), U("東湖區"), U("西山區")}));
    Pick(d->eA05, U("光明路"));
    EXPECT_EQ(Items(d->eA05), (QStringList{U("北辰大道"), U("光明路"), U("文昌街"), U("自強路")}));
    Type(d->eA07, "3");
    Type(d->eA09, "5");
    Type(d->eA10, "2");
    Type(d->eA11, "1");
  });
  EXPECT_TRUE(ok);
  // a side street of 3 and no alley: 3巷 straight before the number; 之1 at the very end
  EXPECT_EQ(d->GenAddr(), U("澄岳市北辰區光明路3巷5號2樓之1"));
}

// Parts are set straight into the combos and edits, with no list fetched. The first four go to
// county, district, village and road, the other five to the numbered edits.
TEST_F(AddrDialog, ComposedText) {
  struct Case {
    const char* name;
    QStringList parts;  // county, district, village, road, side street, alley, number, floor, sub-number
    bool villageAsked;
    const char* expected;
  };
  const Case cases[] = {
      {"the example: county, district, road and number", {"甲市", "乙區", "", "丙路", "", "", "5", "", ""}, false,
       "甲市乙區丙路5號"},
      {"every part", {"甲市", "乙區", "丁里", "丙路", "3", "4", "5", "6", "7"}, true, "甲市乙區丁里丙路3巷4弄5號6樓之7"},
      {"a village not asked for is left out", {"甲市", "乙區", "丁里", "丙路", "", "", "5", "", ""}, false,
       "甲市乙區丙路5號"},
      {"nothing trimmed", {"甲市 ", "乙區", "", "丙路", " 3", "", "", "", ""}, false, "甲市 乙區丙路 3巷"},
      {"sub-number alone", {"甲市", "乙區", "", "", "", "", "", "", "1"}, false, "甲市乙區之1"},
  };
  for (const Case& c : cases) {
    // Whether the village is asked for decides if it enters the text; the third case sets one that
    // is left out.
    d->SetIsA03(c.villageAsked);
    TevComboBox* combos[] = {d->eA01, d->eA02, d->eA03, d->eA05};
    TevTextEdit* edits[] = {d->eA07, d->eA08, d->eA09, d->eA10, d->eA11};
    for (int i = 0; i < 4; ++i) combos[i]->setText(c.parts[i]);
    for (int i = 0; i < 5; ++i) edits[i]->setText(c.parts[4 + i]);
    EXPECT_EQ(d->GenAddr(), U(c.expected)) << c.name;
  }
  // "特殊地址" gives exactly the typed text, whatever the scheme's parts hold
  d->edExtra->setChecked(true);
  EXPECT_TRUE(d->edAddr->isEnabled());
  d->edAddr->setText(U("  澄岳市 某處 "));
  EXPECT_EQ(d->GenAddr(), U("  澄岳市 某處 "));
}

TEST_F(AddrDialog, ListsAreAskedOnceMostRecentFirst) {
  d->eA01->setText(U("澄岳市"));
  // The reply count shows server round trips. The second drop-down of the same county must reuse
  // the cached list.
  const int before = s.replies;
  d->eA02->showPopup();
  d->eA02->hidePopup();
  d->eA02->showPopup();
  d->eA02->hidePopup();
  EXPECT_EQ(s.replies, before + 1);
  d->eA01->setText(U("青川縣"));
  d->eA02->showPopup();
  d->eA02->hidePopup();
  EXPECT_EQ(Items(d->eA02), (QStringList{U("青川市"), U("溪口鄉"), U("玉泉鎮"), U("中正區")}));
  d->eA01->setText(U("澄岳市"));
  d->eA02->showPopup();
  d->eA02->hidePopup();
  // Coming back to 澄岳市 costs no new reply; only 青川縣 added one. The cache keys list the most
  // recently used first.
  EXPECT_EQ(s.replies, before + 2);
  EXPECT_EQ(d->stPost1, (QStringList{U("澄岳市"), U("青川縣")}));
  EXPECT_EQ(Items(d->eA02).size(), 5);
  // the road list of a district is kept under county and district
  d->eA02->setText(U("中正區"));
  d->eA05->showPopup();
  d->eA05->hidePopup();
  EXPECT_EQ(d->stPost1.first(), U("澄岳市中正區"));
  // an empty county asks for the districts of the empty county, kept under "*"
  d->eA01->setText(QString());
  d->eA02->showPopup();
  d->eA02->hidePopup();
  EXPECT_EQ(d->stPost1.first(), U("*"));
  EXPECT_TRUE(Items(d->eA02).isEmpty());
}

TEST_F(AddrDialog, AFailedFetchIsNotKept) {
  d->eA01->setText(U("澄岳市"));
  // With the connection cut, the fetch error comes up as a message box, answered OK here, and the
  // list does not open.
  s.cutOff(true);
  {
    ui::ModalScript script;
    script.answer(ui::mrOk);  // the error's message box
    d->eA02->showPopup();
    ASSERT_EQ(script.requests().size(), 1);
    EXPECT_EQ(script.requests()[0].kind, ui::ModalRequest::Kind::MessageBox);
    EXPECT_FALSE(d->eA02->isPopupOpen());
  }
  // Nothing is cached for the failed fetch and its data set stays closed, so after reconnecting
  // the list is fetched again and recorded.
  EXPECT_TRUE(d->stPost1.isEmpty());
  EXPECT_FALSE(d->cdPost2->Active());
  s.cutOff(false);
  d->eA02->showPopup();
  d->eA02->hidePopup();
  EXPECT_EQ(Items(d->eA02).size(), 5);
  EXPECT_EQ(d->stPost1, QStringList{U("澄岳市")});
}

// 中正區 exists under both counties; the villages differ, so they are fetched per county and
// district.
TEST_F(AddrDialog, VillagesOfTheDistrictInItsCounty) {
  d->SetIsA03(true);
  d->eA01->setText(U("青川縣"));
  d->eA02->setText(U("中正區"));
  d->eA03->showPopup();
  d->eA03->hidePopup();
  EXPECT_EQ(Items(d->eA03), (QStringList{U("中正里"), U("忠孝里")}));
  d->eA01->setText(U("澄岳市"));
  d->eA03->showPopup();
  d->eA03->hidePopup();
  EXPECT_EQ(Items(d->eA03), (QStringList{U("文昌里"), U("光復里"), U("博愛里")}));
  // a district with a quote in its name travels quoted
  d->eA02->setText(U("O'Neil"));
  d->eA03->showPopup();
  d->eA03->hidePopup();
  EXPECT_TRUE(Items(d->eA03).isEmpty());
}

TEST_F(AddrDialog, ConfirmRule) {
  struct Case {
    const char* name;
    bool extra, villageAsked, countyAsked;
    QStringList parts;  // county, district, village, number
    QString free;
    const char* hint;  // empty: confirm allowed
  };
  // 29 characters at two bytes each; with "乙" the composed address is exactly 60 bytes.
  const QString longName = QString(29, QChar(0x4E2D));  // 58 bytes
  const Case cases[] = {
      {"no county", false, false, true, {" ", "乙區", "", ""}, "", "請輸入縣市"},
      {"county not asked for", false, false, false, {"", "乙區", "", ""}, "", ""},
      {"no district", false, false, true, {"甲市", " ", "", ""}, "", "請輸入行政區"},
      {"no village while asked for", false, true, true, {"甲市", "乙區", "", ""}, "", "請輸入里別"},
      {"village not asked for", false, false, true, {"甲市", "乙區", "", ""}, "", ""},
      {"free address may be empty", true, true, true, {"", "", "", ""}, "", ""},
      {"60 bytes fit", false, false, true, {longName, "乙", "", ""}, "", ""},
      {"61 bytes do not", false, false, true, {longName, "乙", "", "1"}, "",
       "地址過長:最多60個半形字(中文字算2個)"},
      {"a free address too long", true, false, true, {"", "", "", ""}, QString(31, QChar(0x4E2D)),
       "地址過長:最多60個半形字(中文字算2個)"},
      {"a character outside the code page", false, false, true, {"甲市", "乙區", "", "5\u00A0\u00A0"}, "",
       "地址含有無法儲存的字:\u00A0"},
      {"a rare character in a free address", true, false, true, {"", "", "", ""}, QString::fromUtf8("甲市𠀋路"),
       "地址含有無法儲存的字:𠀋"},
  };
  for (const Case& c : cases) {
    d->edExtra->setChecked(c.extra);
    d->SetIsA03(c.villageAsked);
    d->SetIsA01(c.countyAsked);
    d->eA01->setText(c.parts[0]);
    d->eA02->setText(c.parts[1]);
    d->eA03->setText(c.parts[2]);
    d->eA09->setText(c.parts[3]);
    d->edAddr->setText(c.free);
    // CanFinish holds exactly when the hint is empty.
    EXPECT_EQ(d->CanFinish(), QString::fromUtf8(c.hint).isEmpty()) << c.name;
    EXPECT_EQ(d->HintMessage(), U(c.hint)) << c.name;
    // Whether the county is asked for also enables or disables its combo.
    EXPECT_EQ(d->eA01->isEnabled(), c.countyAsked) << c.name;
  }
}

TEST_F(AddrDialog, PartsAreRememberedForTheNextDialog) {
  d->SetA01(U("青川縣"));
  // The dialog is cancelled through the button as it is named ("bnCancle"), yet the parts are
  // still remembered.
  const bool ok = Run(
      [&] {
        EXPECT_EQ(d->eA01->text(), U("青川縣"));
        d->eA02->setText(U("溪口鄉"));
        Type(d->eA09, "12");
        d->edExtra->setChecked(true);
        d->edAddr->setText(U("自由地址"));
      },
      "bnCancle");
  EXPECT_FALSE(ok);
  // A dialog created after the first has ended starts from the remembered county, district and
  // number.
  std::unique_ptr<TAddrDialog, DialogDeleter> next(ui::create<TAddrDialog>(nullptr));
  ui::ModalScript script;
  script.then([&](const ui::ModalRequest&) {
    EXPECT_EQ(next->eA01->text(), U("青川縣"));
    EXPECT_EQ(next->eA02->text(), U("溪口鄉"));
    EXPECT_EQ(next->eA09->text(), U("12"));
    // "特殊地址" and its text start afresh
    EXPECT_FALSE(next->edExtra->isChecked());
    EXPECT_TRUE(next->edAddr->text().isEmpty());
    EXPECT_FALSE(next->edAddr->isEnabled());
    // the village is not asked for: hidden
    EXPECT_FALSE(next->eA03->isVisible());
    return ui::ModalAnswer::of(ui::mrCancel);
  });
  EXPECT_FALSE(next->Execute());
}

TEST_F(AddrDialog, SetAddrValueWritesDistrictVillageAndAddressInOneEdit) {
  data::TClientDataSet ds;
  auto make = [&](const char* name) {
    auto* f = new data::TStringField(&ds);
    f->SetFieldName(QString::fromLatin1(name));
    f->SetSize(60);
    f->SetDataSet(&ds);
    return f;
  };
  data::TStringField* a02 = make("A02");
  data::TStringField* a03 = make("A03");
  data::TStringField* addr = make("ADDR");
  // One posted row, so the data set is in browse state before SetAddrValue.
  ds.CreateDataSet();
  ds.Append();
  ds.Post();
  d->eA01->setText(U("澄岳市"));
  d->eA02->setText(U("北辰區"));
  d->eA03->setText(U("星光里"));
  d->eA05->setText(U("光明路"));
  d->eA09->setText(QStringLiteral("8"));
  d->SetAddrValue(a02, a03, addr);
  // Back in browse state afterwards: the method makes its edit and posts it.
  EXPECT_EQ(ds.State(), data::dsBrowse);
  EXPECT_EQ(a02->AsString(), U("北辰區"));
  EXPECT_EQ(a03->AsString(), U("星光里"));
  // The village is still written to A03, though left out of the composed address.
  EXPECT_EQ(addr->AsString(), U("澄岳市北辰區光明路8號"));  // the village is not asked for
  d->edExtra->setChecked(true);
  d->edAddr->setText(U("自由地址"));
  // With "特殊地址" checked, the typed text is written as the address.
  d->SetAddrValue(a02, a03, addr);
  EXPECT_EQ(addr->AsString(), U("自由地址"));
}
