#include "platform/text/Codec950.h"

#include <gtest/gtest.h>

TEST(Codec950, RoundTripsChineseAndCountsTwoBytes) {
  const QString s = QStringLiteral("台北市消防局ABC");
  const QByteArray b = cp950::encode(s);
  EXPECT_EQ(b.size(), 6 * 2 + 3);
  EXPECT_EQ(cp950::decode(b), s);
  // 台 is A5 78 in code page 950: the trail byte is an ASCII letter.
  EXPECT_EQ(cp950::encode(QStringLiteral("台")), QByteArray("\xA5\x78"));
}

TEST(Codec950, UnmappableBecomesQuestionMark) {
  // U+20B9F (a character outside code page 950) and an emoji.
  const QString s = QString::fromUtf8("a\xF0\xA0\xAE\x9F" "b\xF0\x9F\x98\x80");
  EXPECT_EQ(cp950::encode(s), QByteArray("a?b?"));
  EXPECT_FALSE(cp950::canEncode(s));
  EXPECT_TRUE(cp950::canEncode(QStringLiteral("細明體")));
}

TEST(Codec950, TruncateNeverSplitsACharacter) {
  const QString s = QStringLiteral("消防AB");
  EXPECT_EQ(cp950::truncate(s, 3), QStringLiteral("消"));
  EXPECT_EQ(cp950::truncate(s, 4), QStringLiteral("消防"));
  EXPECT_EQ(cp950::truncate(s, 5), QStringLiteral("消防A"));
  EXPECT_EQ(cp950::truncate(s, 0), QString());
  EXPECT_EQ(cp950::truncate(s, 100), s);
}

TEST(Codec950, InvalidBytesDoNotCrash) {
  const QByteArray lone("\xA5", 1);
  EXPECT_EQ(cp950::decode(lone).size(), 1);
  EXPECT_EQ(cp950::decode(QByteArray("\xFF\xFF\x80")).isEmpty(), false);
}
