// Checks of the query conditions a user typed: characters the code page cannot hold and
// periods that end before they start are refused with a message that names them.
#include "lib/uQueryCheck.h"

#include "platform/text/Exception.h"
#include "tests/platform/text/PrintQString.h"

#include <gtest/gtest.h>

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// The message of the check's failure; empty when it passed.
template <class F>
QString Refusal(F&& check) {
  try {
    check();
    return QString();
  } catch (const Exception& e) {
    return e.Message();
  }
}

}  // namespace

TEST(uQueryCheck, TextThatCodePage950HoldsPasses) {
  const char* texts[] = {
      "", "大樓", "O'Neil", "a_b[c]%", "100%", "澄岳市中正區中山路一段100號", "€", "＊全形＊", "\t空白 ",
  };
  for (const char* t : texts) EXPECT_EQ(Refusal([&] { CheckQueryText(U("場所名稱"), U(t)); }), U("")) << t;
}

TEST(uQueryCheck, TheFirstCharacterOutsideCodePage950IsNamedWhole) {
  const struct {
    const char* text;
    const char* named;
  } rows[] = {
      {"大樓😀", "😀"},          // outside the basic plane: two UTF-16 units, named whole
      {"𠀀大樓", "𠀀"},          // a rare ideograph of the supplementary planes
      {"中山路한국", "한"},      // another script; only the first is named
      {"café", "é"},
  };
  for (const auto& r : rows)
    EXPECT_EQ(Refusal([&] { CheckQueryText(U("場所地址"), U(r.text)); }),
              U("場所地址含有無法查詢的字元「%1」，請修改後再讀取資料").arg(U(r.named)))
        << r.text;
}

TEST(uQueryCheck, APeriodMustNotEndBeforeItStarts) {
  const QDate d(2024, 3, 31);
  EXPECT_EQ(Refusal([&] { CheckQueryPeriod(U("受理期間"), d, d); }), U(""));
  EXPECT_EQ(Refusal([&] { CheckQueryPeriod(U("受理期間"), d, d.addDays(1)); }), U(""));
  EXPECT_EQ(Refusal([&] { CheckQueryPeriod(U("受理期間"), QDate(), d); }), U(""));
  EXPECT_EQ(Refusal([&] { CheckQueryPeriod(U("受理期間"), d, QDate()); }), U(""));
  EXPECT_EQ(Refusal([&] { CheckQueryPeriod(U("受理期間"), d, d.addDays(-1)); }),
            U("受理期間的結束日期 2024/03/30 早於開始日期 2024/03/31，請修改後再讀取資料"));
}
