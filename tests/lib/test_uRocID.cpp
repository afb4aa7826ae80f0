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
