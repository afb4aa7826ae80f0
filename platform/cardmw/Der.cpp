/*
 * A bounds-checked DER tokenizer, plus helpers that read the value types found in certificates.
 * Reader walks a byte range one tag-length-value at a time, moving p_ past each element. On the
 * first malformed header it sets failed_, and every later call then returns false. A nested range
 * is walked by building a new Reader from an Element. oidToText, parseTime and isValidUtf8 read
 * the contents of an element, and parseTime and dayOfYear share daysInMonth.
 */
#include "platform/cardmw/Der.h"

#include <vector>

namespace cardmw::der {

bool Reader::next(Element& out) {
  // A clean end returns false without setting the failure, so callers tell the two apart with
  // atEnd() and failed().
  if (failed_ || p_ == end_) return false;
  const uint8_t* start = p_;
  size_t avail = static_cast<size_t>(end_ - p_);
  // At least a tag byte and a length byte are needed.
  if (avail < 2) { failed_ = true; return false; }
  uint8_t tag = p_[0];
  // All five low bits set means a multi-byte tag number.
  if ((tag & 0x1F) == 0x1F) { failed_ = true; return false; }  // multi-byte tag numbers
  uint8_t first = p_[1];
  size_t pos = 2;
  size_t len = 0;
  if (first < 0x80) {
    len = first;
  } else {
    // Long form: the low seven bits count the length bytes, 1 to 4. For example, 0x82 0x01 0x00
    // gives n = 2 and len = 256.
    size_t n = first & 0x7F;
    if (n == 0 || n > 4 || avail < 2 + n) { failed_ = true; return false; }
    for (size_t i = 0; i < n; ++i) len = (len << 8) | p_[2 + i];
    // DER: the long form only for 128 and more, without leading zero bytes.
    if (len < 0x80 || p_[2] == 0 || len > 0x7FFFFFFF) { failed_ = true; return false; }
    pos += n;
  }
  // The earlier checks keep pos at or below avail, so avail - pos cannot wrap, whereas pos + len
  // could overflow.
  if (len > avail - pos) { failed_ = true; return false; }
  out.tag = tag;
  out.content = p_ + pos;
  out.length = len;
  out.encoding = start;
  out.encodingLength = pos + len;
  p_ += pos + len;
  return true;
}

bool Reader::next(uint8_t tag, Element& out) {
  if (!next(out)) return false;
  // A wrong tag also marks the reader failed, and the element has already been consumed.
  if (out.tag != tag) { failed_ = true; return false; }
  return true;
}

// Only the tag byte is compared; the length is not checked until next() is called.
bool Reader::peek(uint8_t tag) const {
  return !failed_ && p_ != end_ && *p_ == tag;
}

namespace {

// An unsigned number of any size, as base-10^9 limbs, least significant first.
struct BigDecimal {
  std::vector<uint32_t> limbs{0};

  // Each limb holds 0..999999999. A limb times 128 plus the carry fits in 64 bits, and any carry
  // left at the end becomes new limbs.
  void mulAdd(uint32_t mul, uint32_t add) {
    uint64_t carry = add;
    for (uint32_t& l : limbs) {
      uint64_t v = static_cast<uint64_t>(l) * mul + carry;
      l = static_cast<uint32_t>(v % 1000000000u);
      carry = v / 1000000000u;
    }
    while (carry) {
      limbs.push_back(static_cast<uint32_t>(carry % 1000000000u));
      carry /= 1000000000u;
    }
  }
  // mulAdd never leaves a zero top limb and subtract trims them, so more than one limb means at
  // least 10^9, above any v.
  bool lessThan(uint32_t v) const { return limbs.size() == 1 && limbs[0] < v; }
  // Only called when the value is at least v.
  void subtract(uint32_t v) {
    // For example, {5, 1} (1000000005) minus 40: the low limb becomes 999999965 with a borrow of
    // 1, the high limb becomes 0 and is trimmed away.
    uint64_t borrow = v;
    for (uint32_t& l : limbs) {
      if (borrow == 0) break;
      if (l >= borrow) { l -= static_cast<uint32_t>(borrow); borrow = 0; }
      else { l = static_cast<uint32_t>(l + 1000000000u - borrow); borrow = 1; }
    }
    while (limbs.size() > 1 && limbs.back() == 0) limbs.pop_back();
  }
  std::string text() const {
    // The top limb is printed as it is, and each lower limb is padded to nine digits: {5, 1} gives
    // "1" + "000000005".
    std::string s = std::to_string(limbs.back());
    for (size_t i = limbs.size() - 1; i-- > 0;) {
      std::string part = std::to_string(limbs[i]);
      s.append(9 - part.size(), '0');
      s += part;
    }
    return s;
  }
};

}  // namespace

std::string oidToText(const uint8_t* content, size_t length) {
  if (length == 0) return {};
  std::string out;
  size_t i = 0;
  bool firstArc = true;
  while (i < length) {
    if (content[i] == 0x80) return {};  // a sub-identifier must not start with a zero group
    BigDecimal v;
    bool ended = false;
    while (i < length) {
      uint8_t b = content[i++];
      // Each byte adds seven bits, and a set high bit means more bytes follow: 0x81 0x00 gives
      // 128.
      v.mulAdd(128, b & 0x7F);
      if (!(b & 0x80)) { ended = true; break; }
    }
    // The bytes ran out in the middle of a sub-identifier.
    if (!ended) return {};
    // The first sub-identifier packs two arcs as 40*X+Y, with X at most 2: 0x55 (85) gives 2.5, so
    // 55 04 03 gives 2.5.4.3.
    if (firstArc) {
      if (v.lessThan(40)) { out = "0." + v.text(); }
      else if (v.lessThan(80)) { v.subtract(40); out = "1." + v.text(); }
      else { v.subtract(80); out = "2." + v.text(); }
      firstArc = false;
    } else {
      out += '.';
      out += v.text();
    }
  }
  return out;
}

namespace {

// Reads exactly n ASCII digits, with no sign.
bool digits(const uint8_t* p, int n, int& value) {
  value = 0;
  for (int i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
    value = value * 10 + (p[i] - '0');
  }
  return true;
}

// Gregorian rule: 1900 is not a leap year, 2000 is.
bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m must be 1..12; parseTime checks the month first, and the short-circuit keeps a bad month out
  // of the table.
  return m == 2 && leapYear(y) ? 29 : days[m - 1];
}

}  // namespace

bool parseTime(const Element& e, Time& out) {
  const uint8_t* p = e.content;
  int yearDigits;
  // The exact lengths require seconds and a trailing Z, so fractions and offsets are refused.
  if (e.tag == kUtcTime && e.length == 13) yearDigits = 2;
  else if (e.tag == kGeneralizedTime && e.length == 15) yearDigits = 4;
  else return false;
  if (p[e.length - 1] != 'Z') return false;
  Time t;
  if (!digits(p, yearDigits, t.year)) return false;
  // For example, a UTCTime year of 49 gives 2049 and 50 gives 1950.
  if (yearDigits == 2) t.year += t.year >= 50 ? 1900 : 2000;
  p += yearDigits;
  if (!digits(p, 2, t.month) || !digits(p + 2, 2, t.day) || !digits(p + 4, 2, t.hour) ||
      !digits(p + 6, 2, t.minute) || !digits(p + 8, 2, t.second))
    return false;
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > daysInMonth(t.year, t.month) ||
      t.hour > 23 || t.minute > 59 || t.second > 59)
    return false;
  out = t;
  return true;
}

int weekday(int year, int month, int day) {
  // Sakamoto's method.
  static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // For example, 2000-01-01: y = 1999, and 1999 + 499 - 19 + 4 + 0 + 1 = 2484, and 2484 % 7 = 6, a
  // Saturday.
  int y = month < 3 ? year - 1 : year;
  return (y + y / 4 - y / 100 + y / 400 + offsets[month - 1] + day) % 7;
}

int dayOfYear(int year, int month, int day) {
  // For example, 2024-03-01: 0 + 31 + 29 = 60.
  int n = day - 1;
  for (int m = 1; m < month; ++m) n += daysInMonth(year, m);
  return n;
}

bool appendUtf8(std::string& out, uint32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // For example, U+00E9 gives 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return true;
}

bool isValidUtf8(const uint8_t* p, size_t n) {
  size_t i = 0;
  while (i < n) {
    uint8_t b = p[i];
    if (b < 0x80) { ++i; continue; }
    size_t extra;
    uint32_t cp;
    // The lead byte sets how many continuation bytes follow. A stray continuation byte or a byte
    // from 0xF8 up matches no form and is refused.
    if ((b & 0xE0) == 0xC0) { extra = 1; cp = b & 0x1F; }
    else if ((b & 0xF0) == 0xE0) { extra = 2; cp = b & 0x0F; }
    else if ((b & 0xF8) == 0xF0) { extra = 3; cp = b & 0x07; }
    else return false;
    // Fewer than extra bytes remain after the lead byte.
    if (n - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // The minimum for each length refuses overlong forms: C0 80 decodes to 0, below 0x80.
    static const uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace cardmw::der
