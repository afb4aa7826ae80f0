/*
 * Checks the string helpers against fixed expected results: comma text turned into a single-quoted
 * list, padding and cutting to a byte width in code page 950, fixed-width number formatting, text
 * laid out one character per line, and removing a set of characters. Most tests run a table of
 * cases; each failure prints the input that caused it.
 */
#include "lib/uStr.h"

#include "platform/text/Codec950.h"
#include "platform/text/FormatSettings.h"
#include "tests/platform/text/PrintQString.h"

#include <gtest/gtest.h>

// Items are split at commas and blanks; double quotes keep commas and blanks inside one item, and
// a doubled double quote stands for one. A single quote in an item is doubled in the output. An
// empty item between two commas stays as '', while empty text gives an empty result.
TEST(uStr, CommaTextToQuotedList) {
  struct Case {
    const char* text;
    const char* expected;
  } const cases[] = {
      {"a, b,\"c d\"", "'a','b','c d'"},
      {"O'Neil", "'O''Neil'"},
      {"", ""},
      {"a,,b", "'a','','b'"},
      {"\"x,y\" z", "'x,y','z'"},
      {"\"say \"\"hi\"\"\"", "'say \"hi\"'"},
      {"消防,栓", "'消防','栓'"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CommaTextToQuotedList(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected))
        << c.text;
}

// Width counts code-page 950 bytes: two for each Chinese character, one for ASCII. Trace for
// "消防AB" at width 3: 消 takes 2 bytes, 防 would need 4, so one blank fills the third byte. A width
// of 0 or less gives empty text.
TEST(uStr, PadAnsiToWidthCutsAtACharacterBoundaryToTheExactWidth) {
  struct Case {
    const char* text;
    int width;
    const char* expected;
  } const cases[] = {
      {"abc", 5, "abc  "},
      {"abc", 3, "abc"},
      {"abcdef", 4, "abcd"},
      {"消防AB", 6, "消防AB"},
      {"消防AB", 8, "消防AB  "},
      {"消防AB", 5, "消防A"},
      {"消防AB", 4, "消防"},
      {"消防AB", 3, "消 "},   // the second character does not fit whole: a blank instead
      {"消防AB", 1, " "},
      {"A消防", 2, "A "},
      {"", 3, "   "},
      {"abc", 0, ""},
      {"abc", -2, ""},
  };
  for (const auto& c : cases) {
    const QString out = PadAnsiToWidth(QString::fromUtf8(c.text), c.width);
    EXPECT_EQ(out, QString::fromUtf8(c.expected)) << c.text << " width " << c.width;
    // Every result must be exactly the asked width in bytes, or 0 when the width is not positive.
    EXPECT_EQ(cp950::byteLength(out), c.width > 0 ? c.width : 0) << c.text << " " << c.width;
  }
  // a character the code page cannot hold counts one byte, as "?"
  EXPECT_EQ(PadAnsiToWidth(QString::fromUtf8("a\xF0\x9F\x98\x80"), 3), "a? ");
}

TEST(uStr, FloatToWidthStrAndIntToZeroStr) {
  // The number is right-aligned in the width with the given decimals and is never cut when it is
  // wider. 2.5 with no decimals rounds to "3", and negative decimals print no fraction.
  EXPECT_EQ(FloatToWidthStr(3.14159, 8, 2), "    3.14");
  EXPECT_EQ(FloatToWidthStr(-3.14159, 8, 3), "  -3.142");
  EXPECT_EQ(FloatToWidthStr(1234567.5, 4, 1), "1234567.5");  // never cut, no separators
  EXPECT_EQ(FloatToWidthStr(2.5, 0, 0), "3");
  EXPECT_EQ(FloatToWidthStr(7, 3, -1), "  7");
  // The global format settings are restored before the check runs, so other tests see them
  // unchanged even when this check fails.
  TFormatSettings& fs = FormatSettings();
  const TFormatSettings saved = fs;
  fs.DecimalSeparator = QLatin1Char(',');
  const QString withComma = FloatToWidthStr(1.5, 0, 2);
  fs = saved;
  EXPECT_EQ(withComma, "1.50");  // always "."

  // Zeros are added on the left up to the width and never cut; the minus sign stays where it is,
  // so -5 at width 4 gives "00-5".
  struct Case {
    int value, width;
    const char* expected;
  } const cases[] = {
      {42, 6, "000042"}, {7, 3, "007"}, {12345, 3, "12345"}, {-5, 4, "00-5"},
      {0, 2, "00"},      {0, 0, "0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IntToZeroStr(c.value, c.width), c.expected) << c.value << " " << c.width;
}

TEST(uStr, ToVerticalText) {
  // Each character is followed by a line break, and the parentheses come out as other characters.
  EXPECT_EQ(ToVerticalText(QString::fromUtf8("消防(栓)")),
            QString::fromUtf8("消\n防\n\xEF\xB8\xB5\n栓\n\xEF\xB8\xB6\n"));
  EXPECT_EQ(ToVerticalText("A"), "A\n");
  EXPECT_EQ(ToVerticalText(""), "");
  // a character beyond the basic plane stays on one line
  EXPECT_EQ(ToVerticalText(QString::fromUtf8("\xF0\xA0\xAE\x9F" "b")),
            QString::fromUtf8("\xF0\xA0\xAE\x9F\nb\n"));
}

TEST(uStr, RemoveCharSetKeepsOrderAndWideCharacters) {
  // Every character of the set is removed wherever it stands and the rest keeps its order; an
  // empty set changes nothing.
  QString s = QString::fromUtf8("a-b c/消-防\xC3\xA9");
  RemoveCharSet(s, CharSetOf("- /\xE9"));
  EXPECT_EQ(s, QString::fromUtf8("abc消防"));
  QString t = QStringLiteral("abc");
  RemoveCharSet(t, TCharSet());
  EXPECT_EQ(t, "abc");
  // U+5F0D has low byte 0x0D; only its full code counts
  QString u = QString::fromUtf8("\xE5\xBC\x8D\r");
  RemoveCharSet(u, CharSetOf("\r"));
  EXPECT_EQ(u, QString::fromUtf8("\xE5\xBC\x8D"));
}
