/*
 * Validates a national ID number by a weighted sum over its ten characters.
 */
#include "uRocID.h"

namespace {

// Codes of the letters A to Z.
constexpr int kLetterCode[26] = {10, 11, 12, 13, 14, 15, 16, 17, 34, 18, 19, 20, 21,
                                 22, 35, 23, 24, 25, 26, 27, 28, 29, 32, 30, 31, 33};

int letterCode(char16_t c) {
  if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return c >= u'A' && c <= u'Z' ? kLetterCode[c - u'A'] : -1;
}

int digit(char16_t c) { return c >= u'0' && c <= u'9' ? c - u'0' : -1; }

}  // namespace

bool CheckRocID(const QString& aID) {
  if (aID.size() != 10) return false;
  const int c = letterCode(aID[0].unicode());
  if (c < 0) return false;
  int d2 = digit(aID[1].unicode());
  if (d2 < 0) d2 = letterCode(aID[1].unicode());
  if (d2 < 0) return false;
  // The letter's code adds its tens digit times 1 and its units digit times 9. The second
  // character adds 8 times its value, places 2 to 8 weigh 7 down to 1, the last place weighs 1,
  // and the sum must end in 0.
  int sum = c / 10 + c % 10 * 9 + d2 * 8;
  for (int i = 2; i < 10; ++i) {
    const int d = digit(aID[i].unicode());
    if (d < 0) return false;
    sum += d * (i < 9 ? 9 - i : 1);
  }
  return sum % 10 == 0;
}
