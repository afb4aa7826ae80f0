/*
 * Checks the decimal text helpers. ParseDecimal reduces text to a canonical form. DecimalRound
 * rounds half away from zero at a given scale, and DecimalCompare orders by value rather than by
 * text. The remaining checks cover conversion from double, padding to a fixed scale, truncation to
 * a 64-bit integer and counting whole digits.
 */
#include "platform/data/Decimal.h"

#include "TestData.h"

using namespace data;

// Canonical form drops the sign of zero, leading and trailing zeros and any exponent. Full-width
// digits and empty text are rejected, and a 39-digit value is kept exactly.
TEST(Decimal, ParseGivesCanonicalForm) {
  struct Case {
    const char* text;
    const char* canonical;  // nullptr: not a number
  } cases[] = {
      {"0", "0"},          {"-0", "0"},           {"000123.4500", "123.45"}, {"+7", "7"},
      {".5", "0.5"},       {"5.", "5"},           {" -12.30 ", "-12.3"},     {"1.5E3", "1500"},
      {"2e-2", "0.02"},    {"-0.000", "0"},       {"1e", nullptr},           {"", nullptr},
      {".", nullptr},      {"1.2.3", nullptr},    {"12a", nullptr},          {"--1", nullptr},
      {"１２", nullptr},   {"123456789012345678901234567890.123456789", "123456789012345678901234567890.123456789"},
  };
  for (const Case& c : cases) {
    QString out;
    const bool ok = ParseDecimal(QString::fromUtf8(c.text), &out);
    EXPECT_EQ(ok, c.canonical != nullptr) << c.text;
    if (c.canonical) {
      EXPECT_EQ(out, QString::fromUtf8(c.canonical)) << c.text;
    }
  }
}

// "9.995" at scale 2 carries to "10" with trailing zeros dropped. "-0.004" rounds to zero, and
// zero has no sign.
TEST(Decimal, RoundsHalfAwayFromZero) {
  struct Case {
    const char* value;
    int scale;
    const char* rounded;
  } cases[] = {
      {"12.345", 2, "12.35"}, {"-12.345", 2, "-12.35"}, {"12.344", 2, "12.34"}, {"9.995", 2, "10"},
      {"-0.004", 2, "0"},     {"0.5", 0, "1"},          {"-0.5", 0, "-1"},      {"1.2", 3, "1.2"},
      {"99999999999999999.995", 2, "100000000000000000"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecimalRound(QString::fromLatin1(c.value), c.scale), QString::fromLatin1(c.rounded))
        << c.value << " to " << c.scale;
}

TEST(Decimal, ComparesByValue) {
  EXPECT_EQ(DecimalCompare("1.5", "1.50"), 0);
  EXPECT_EQ(DecimalCompare("-2", "1"), -1);
  EXPECT_EQ(DecimalCompare("-2", "-10"), 1);
  EXPECT_EQ(DecimalCompare("10", "9.999"), 1);
  EXPECT_EQ(DecimalCompare("0", "-0.1"), 1);
  EXPECT_EQ(DecimalCompare("0.01", "0.1"), -1);
}

// The binary tail of 0.1 + 0.2 does not show. DecimalToInt64 truncates -12.9 to -12 and fails on a
// value too large for 64 bits.
TEST(Decimal, ConvertsWithoutBinaryNoise) {
  EXPECT_EQ(DecimalFromDouble(0.1 + 0.2), "0.3");
  EXPECT_EQ(DecimalFromDouble(-1234.5), "-1234.5");
  EXPECT_EQ(DecimalFromDouble(1e20), "100000000000000000000");
  EXPECT_EQ(DecimalFixed("1.5", 2), "1.50");
  EXPECT_EQ(DecimalFixed("-0.004", 2), "0.00");
  qlonglong n = 0;
  EXPECT_TRUE(DecimalToInt64("-12.9", &n));
  EXPECT_EQ(n, -12);
  EXPECT_FALSE(DecimalToInt64("99999999999999999999", &n));
  EXPECT_EQ(DecimalWholeDigits("0.5"), 0);
  EXPECT_EQ(DecimalWholeDigits("-123.5"), 3);
}
