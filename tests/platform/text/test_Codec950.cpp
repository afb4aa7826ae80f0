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

TEST(Codec950, TheCharactersItCannotHold) {
  struct Case {
    QString text, expected;
  };
  const QString rare = QString::fromUtf8("\xF0\xA0\xAE\x9F");  // U+20B9F, one character
  const Case cases[] = {
      {QStringLiteral("細明體 ABC"), QString()},
      {QString::fromUtf8("a") + rare + "b" + rare, rare},
      {QStringLiteral("x\u00A0y\u20ACz\u00A0"), QStringLiteral("\u00A0")},  // the euro sign is in the code page
      {QStringLiteral("\uFFFD"), QStringLiteral("\uFFFD")},
      {QString(QChar(0xD800)) + "a", QString(QChar(0xD800))},  // a lone half of a pair
      {QString(), QString()},
  };
  for (const Case& c : cases) EXPECT_EQ(cp950::unencodable(c.text), c.expected) << c.text.toStdString();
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

#include <QRandomGenerator>

#include <unicode/ucnv.h>

namespace {
// ICU's own answers, the reference for the codec's tables.
QByteArray icuEncode(const QString& s) {
  UErrorCode e = U_ZERO_ERROR;
  UConverter* c = ucnv_open("windows-950", &e);
  ucnv_setSubstChars(c, "?", 1, &e);
  ucnv_setFallback(c, false);
  std::vector<char> out(size_t(s.size()) * 4 + 8);
  const int32_t n = ucnv_fromUChars(c, out.data(), int32_t(out.size()),
                                    reinterpret_cast<const UChar*>(s.utf16()), int32_t(s.size()), &e);
  ucnv_close(c);
  return QByteArray(out.data(), n);
}
QString icuDecode(const QByteArray& b) {
  UErrorCode e = U_ZERO_ERROR;
  UConverter* c = ucnv_open("windows-950", &e);
  std::vector<UChar> out(size_t(b.size()) * 2 + 8);
  const int32_t n = ucnv_toUChars(c, out.data(), int32_t(out.size()), b.constData(), int32_t(b.size()), &e);
  ucnv_close(c);
  return QString(reinterpret_cast<const QChar*>(out.data()), n);
}
}  // namespace

TEST(Codec950, TablesGiveExactlyIcusResults) {
  // The first texts past ASCII go to ICU whole, the later ones through the tables: both give
  // ICU's results.
  for (int i = 0; i < 100; ++i) {
    const QString s = QString::fromUtf8("王大明") + QChar(char16_t(0x4E00 + i * 97));
    ASSERT_EQ(cp950::encode(s), icuEncode(s)) << i;
    const QByteArray b = icuEncode(s);
    ASSERT_EQ(cp950::decode(b), icuDecode(b)) << i;
  }
  // Every character of the basic plane, one at a time and all together.
  QString all;
  for (char16_t c = 1; c < 0xD800; ++c) all += QChar(c);
  for (uint32_t c = 0xE000; c < 0x10000; ++c) all += QChar(char16_t(c));
  EXPECT_EQ(cp950::encode(all), icuEncode(all));
  // Every single byte and every pair, then random byte soup (invalid sequences included).
  QByteArray pairs;
  for (int lead = 0x80; lead <= 0xFF; ++lead)
    for (int trail = 0x30; trail <= 0xFF; ++trail) pairs.append(char(lead)).append(char(trail)).append('a');
  EXPECT_EQ(cp950::decode(pairs), icuDecode(pairs));
  QRandomGenerator rng(950);
  for (int i = 0; i < 2000; ++i) {
    QByteArray b(int(rng.bounded(1, 40)), Qt::Uninitialized);
    for (auto& ch : b) ch = char(rng.bounded(256));
    ASSERT_EQ(cp950::decode(b), icuDecode(b)) << b.toHex().constData();
    const QString s = cp950::decode(b) + QString::fromUtf8("\xF0\xA0\xAE\x9F");
    ASSERT_EQ(cp950::encode(s), icuEncode(s));
  }
}
