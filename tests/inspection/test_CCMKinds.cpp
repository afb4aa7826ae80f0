// The catalogue of page kinds: numbers, class names, titles and editor counts.
#include "inspection/uCCMKinds.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

// Walks the whole range 1..CCMPageKindCount; the class names go into a set, so the count of 61
// fails when two kinds share a class name, not only when one is missing.
TEST(CCMKinds, NamesEveryKindByItsTwoDigitClass) {
  std::set<QString> names;
  for (int k = 1; k <= CCMPageKindCount; ++k) {
    const TCCMPageKind& kind = CCMPageKind(k);
    EXPECT_EQ(kind.Kind, k);
    EXPECT_FALSE(kind.Title.isEmpty()) << k;
    EXPECT_GT(kind.EditorCount, 0) << k;
    names.insert(kind.ClassName);
  }
  EXPECT_EQ(names.size(), 61u);
  // Numbers below 10 are padded, so kind 9 gives TCCM09Frame, and kind 61, the last, keeps its two
  // digits.
  EXPECT_EQ(CCMPageKind(1).ClassName, QStringLiteral("TCCM01Frame"));
  EXPECT_EQ(CCMPageKind(9).ClassName, QStringLiteral("TCCM09Frame"));
  EXPECT_EQ(CCMPageKind(61).ClassName, QStringLiteral("TCCM61Frame"));
}

TEST(CCMKinds, KeepsTitlesCharacterForCharacter) {
  struct Case {
    int kind;
    const char16_t* title;
    int editors;
    bool script;
  };
  // Titles must match these literals exactly, runs of spaces and full-width brackets included; of
  // these seven, only kinds 54 and 55 are marked TitleIsScript.
  const Case cases[] = {
      {1, u"滅      火      器      檢      查      表", 281, false},
      {7, u"二 氧 化 碳 滅 火 設 備", 389, false},
      {28, u"瓦斯漏氣火警自動警報設備檢查表(附表一)", 121, false},
      {47, u"避難器具檢查表(附表）", 115, false},  // a full-width closing bracket
      {54, u"惰 性 氣 體 (______) 滅 火 設 備 檢 查 表   (設備方式:□全區□局部□移動式)", 413, true},
      {55, u"惰 性 氣 體 (________) 滅 火 設 備 檢 查 表(附表一)", 371, true},
      {61, u"緊 急 照 明 設 備 檢 查 表", 37, false},
  };
  for (const Case& c : cases) {
    const TCCMPageKind& kind = CCMPageKind(c.kind);
    EXPECT_EQ(kind.Title, QString::fromUtf16(c.title)) << c.kind;
    EXPECT_EQ(CCMPageTitle(c.kind), kind.Title) << c.kind;
    EXPECT_EQ(kind.EditorCount, c.editors) << c.kind;
    EXPECT_EQ(kind.TitleIsScript, c.script) << c.kind;
  }
  // Kinds with the same title are different kinds all the same.
  EXPECT_EQ(CCMPageTitle(2), CCMPageTitle(48));
  // Kinds 2 and 48 share a title but not an editor count, so a title alone cannot identify a kind.
  EXPECT_NE(CCMPageKind(2).EditorCount, CCMPageKind(48).EditorCount);
}

TEST(CCMKinds, RefusesNumbersOutsideTheCatalogue) {
  // 0 and 62 sit just outside the range 1..61; each number is refused three ways: false from
  // IsCCMPageKind, std::out_of_range from CCMPageKind, and an empty title.
  for (int k : {-1, 0, 62, 100}) {
    EXPECT_FALSE(IsCCMPageKind(k)) << k;
    EXPECT_THROW(CCMPageKind(k), std::out_of_range) << k;
    EXPECT_TRUE(CCMPageTitle(k).isEmpty()) << k;
  }
  EXPECT_TRUE(IsCCMPageKind(1));
  EXPECT_TRUE(IsCCMPageKind(61));
}
