#include "lib/uRocID.h"

#include <gtest/gtest.h>

TEST(uRocID, CheckRocIDTable) {
  struct Case {
    const char* id;
    bool ok;
  } const cases[] = {
      {"A123456789", true},
      {"A123456788", false},
      {"a123456789", true},    // lower case is upper-cased
      {"A12345678", false},    // 9 characters
      {"A1234567890", false},  // 11 characters
      {"", false},
      {"1123456789", false},   // begins with a digit
      {"AB23456789", true},    // letter second: B counts with its whole code, 11 x 8
      {"AB23456781", false},
      {"ab23456789", true},
      {"A1234567A9", false},   // letter where a digit must be
      {"A12345678 ", false},
      {"A-23456789", false},
      {"F131104093", true},
      {"I123456781", true},    // I is 34, out of alphabetical order
      {"I123456780", false},
      {"\xEF\xBC\xA1" "123456789", false},  // full-width A
      {"A\xEF\xBC\x91" "23456789", false},  // full-width 1
  };
  for (const auto& c : cases) EXPECT_EQ(CheckRocID(QString::fromUtf8(c.id)), c.ok) << c.id;
}

// Every letter of the code table, first and second place: one valid number each (check
// digits worked out by hand from the table, not by this code), refused again once the
// check digit is off by one. No two letters agree in both places, so a swapped pair of
// codes fails here.
TEST(uRocID, EveryLetterCountsWithItsOwnCode) {
  const char* const valid[] = {
      "A123456789", "AA23456787", "B123456780", "AB23456789", "C123456781", "AC23456781",
      "D123456782", "AD23456783", "E123456783", "AE23456785", "F123456784", "AF23456787",
      "G123456785", "AG23456789", "H123456786", "AH23456781", "I123456781", "AI23456785",
      "J123456787", "AJ23456783", "K123456788", "AK23456785", "L123456788", "AL23456787",
      "M123456789", "AM23456789", "N123456780", "AN23456781", "O123456782", "AO23456787",
      "P123456781", "AP23456783", "Q123456782", "AQ23456785", "R123456783", "AR23456787",
      "S123456784", "AS23456789", "T123456785", "AT23456781", "U123456786", "AU23456783",
      "V123456787", "AV23456785", "W123456789", "AW23456781", "X123456787", "AX23456787",
      "Y123456788", "AY23456789", "Z123456780", "AZ23456783",
  };
  for (const char* id : valid) {
    QString s = QString::fromLatin1(id);
    EXPECT_TRUE(CheckRocID(s)) << id;
    s[9] = QChar(u'0' + (s[9].unicode() - u'0' + 1) % 10);
    EXPECT_FALSE(CheckRocID(s)) << qPrintable(s);
  }
}
