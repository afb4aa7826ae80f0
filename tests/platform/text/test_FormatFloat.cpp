/*
 * Checks FormatFloat, which writes a double through a mask. The mask holds 0 and # placeholders, a
 * thousands comma, a decimal point, exponent markers and quoted text, in up to three ';' sections
 * for positive, negative and zero values. Separators come from a TFormatSettings argument or from
 * the global defaults. NaN and the infinities bypass the mask.
 */
#include "platform/text/FormatFloat.h"

#include "tests/platform/text/PrintQString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// One mask, the value to format and the exact text expected.
struct Case {
  const char* mask;
  double value;
  const char* expected;
};

}  // namespace

// Rounding is decimal and half away from zero: 2.675, stored in binary slightly below, still gives
// 2.68, and -0.125 gives -0.13. The value is rounded before a section is picked, so 0.2 takes the
// zero section and -0.4 prints 0 with no sign. E+ always writes the exponent's sign, E- only a
// minus. The empty mask moves to exponent form past 15 digits, so 1234567890123456 gives
// 1.23456789012346E15.
TEST(FormatFloat, MaskTable) {
  const Case cases[] = {
      {"###,###,##0", 0, "0"},
      {"###,###,##0", 7, "7"},
      {"###,###,##0", 1234567, "1,234,567"},
      {"###,###,##0", 1234567890, "1,234,567,890"},  // more digits than placeholders
      {"###,###,##0", -1234, "-1,234"},
      {"###,###,##0", 999.5, "1,000"},
      {"###,###,##0", 0.4, "0"},
      {"###,###,##0", -0.4, "0"},                       // no "-0"
      {"##,###,##0", 1048576, "1,048,576"},
      {"#,##0", 1000, "1,000"},
      {"000,000", 5, "000,005"},
      {"#,##0.00", 1234.5, "1,234.50"},
      {"#,##0.00", 0.005, "0.01"},
      {"#,##0.00", 1.005, "1.01"},                      // decimal, not binary, rounding
      {"#,##0.00", -0.004, "0.00"},
      {"#,##0.00", 999999.999, "1,000,000.00"},
      {"0.00", 0.125, "0.13"},
      {"0.00", -0.125, "-0.13"},
      {"0.00", 2.675, "2.68"},
      {"0.00", 1e-20, "0.00"},
      {"0.0", 2.25, "2.3"},
      {"0.0", -2.25, "-2.3"},
      {"0.0", 0, "0.0"},
      {"##0", 5, "5"},
      {"##0", 100, "100"},
      {"0000", 42, "0042"},
      {"0000", 2023, "2023"},
      {"0000", 123456, "123456"},
      {"#", 0, ""},
      {"#", 12, "12"},
      {"#.##", 0.5, ".5"},
      {"0.##", 1, "1"},
      {"0.##", 1.5, "1.5"},
      {"0.0#", 1, "1.0"},
      {"0.0#", 1.237, "1.24"},
      {".00", 12.5, "12.50"},
      {"0", 0.5, "1"},
      {"0", -0.5, "-1"},
      {"0", 123456789012345.0, "123456789012345"},
      {"0.00E+00", 1234, "1.23E+03"},
      {"0.00E+00", 0.000123, "1.23E-04"},
      {"0.00E+00", 0, "0.00E+00"},
      {"0.00E+00", -1234, "-1.23E+03"},
      {"0.00E+00", 9.999, "1.00E+01"},
      {"0.0E-0", 1234, "1.2E3"},
      {"0.0E-0", 0.0012, "1.2E-3"},
      {"00.0e+0", 1234, "12.3e+2"},
      {"'$'#,##0", 1234, "$1,234"},
      {"\"NT$\"#,##0", -1234, "-NT$1,234"},
      {"0 'pcs'", 5, "5 pcs"},
      {"0 \"a;b\"", 5, "5 a;b"},                        // ";" inside quotes is text
      {"00-00", 1234, "12-34"},
      {"00-00", 5, "00-05"},
      {"abc", 5, "abc5"},                               // digits never vanish
      {"0;(0);'zero'", 5, "5"},
      {"0;(0);'zero'", -5, "(5)"},
      {"0;(0);'zero'", 0, "zero"},
      {"0;(0);'zero'", 0.2, "zero"},                    // rounds to zero
      {"0;(0);'zero'", -0.2, "zero"},
      {"0;;'zero'", -5, "-5"},                          // empty section: the first one
      {"0;(0)", 0, "0"},
      {"0;(0)", -0.2, "0"},
      {"#,##0.00;-#,##0.00", -1234.5, "-1,234.50"},
      {"", 1.5, "1.5"},
      {"", 0, "0"},
      {"", -0.25, "-0.25"},
      {"", 1e20, "1E20"},
      {"", 1.5e-7, "1.5E-7"},
      {"", 0.00001, "0.00001"},
      {"", 123456789012345.0, "123456789012345"},
      {"", 1234567890123456.0, "1.23456789012346E15"},
      {"0", 1e20, "1E20"},                              // too large for the mask
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatFloat(QString::fromUtf8(c.mask), c.value), QString::fromUtf8(c.expected))
        << "mask " << c.mask << " value " << c.value;
}

// NaN and the infinities ignore the mask and give NAN, INF and -INF.
TEST(FormatFloat, NotANumberAndInfinity) {
  EXPECT_EQ(FormatFloat("0.00", std::numeric_limits<double>::quiet_NaN()), "NAN");
  EXPECT_EQ(FormatFloat("0.00", std::numeric_limits<double>::infinity()), "INF");
  EXPECT_EQ(FormatFloat("0.00", -std::numeric_limits<double>::infinity()), "-INF");
}

// The settings' separators replace the mask's comma and point, in the empty mask's general form
// too. Without settings the defaults give 1,234.50.
TEST(FormatFloat, SeparatorsComeFromTheSettings) {
  TFormatSettings fs;
  fs.DecimalSeparator = QLatin1Char(',');
  fs.ThousandSeparator = QLatin1Char('.');
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, fs), "1.234,50");
  EXPECT_EQ(FormatFloat("", 1.5, fs), "1,5");
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5), "1,234.50");
}
