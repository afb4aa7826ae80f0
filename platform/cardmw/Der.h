#pragma once
// A strict reader for DER encodings. Every length is checked against the bytes that
// are really there; indefinite lengths, multi-byte tags and lengths beyond 2^31 are
// refused. Nothing here allocates except the text conversions.
#include <cstddef>
#include <cstdint>
#include <string>

namespace cardmw::der {

// Universal tags and the class/constructed bits of a tag byte.
enum : uint8_t {
  kBoolean = 0x01,
  kInteger = 0x02,
  kBitString = 0x03,
  kOctetString = 0x04,
  kNull = 0x05,
  kOid = 0x06,
  kUtf8String = 0x0C,
  kNumericString = 0x12,
  kPrintableString = 0x13,
  kTeletexString = 0x14,
  kIa5String = 0x16,
  kUtcTime = 0x17,
  kGeneralizedTime = 0x18,
  kVisibleString = 0x1A,
  kUniversalString = 0x1C,
  kBmpString = 0x1E,
  kSequence = 0x30,
  kSet = 0x31,
  kContext = 0x80,
  kConstructed = 0x20,
};

// One element: its tag byte, its contents, and the whole encoding (tag and length included).
struct Element {
  uint8_t tag = 0;
  const uint8_t* content = nullptr;
  size_t length = 0;
  const uint8_t* encoding = nullptr;
  size_t encodingLength = 0;
};

// Walks the elements that follow each other in a byte range.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  explicit Reader(const Element& e) : Reader(e.content, e.length) {}

  bool atEnd() const { return p_ == end_; }
  // Reads the next element; false at the end or when the encoding is broken
  // (after a failure the reader stays failed).
  bool next(Element& out);
  // Reads the next element and requires its tag.
  bool next(uint8_t tag, Element& out);
  // True when the next element carries this tag (without consuming it).
  bool peek(uint8_t tag) const;
  bool failed() const { return failed_; }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
  bool failed_ = false;
};

// Dotted text of an OBJECT IDENTIFIER's contents ("2.5.4.3"); arcs of any size.
// Empty for a malformed identifier.
std::string oidToText(const uint8_t* content, size_t length);
inline std::string oidToText(const Element& e) { return oidToText(e.content, e.length); }

// A broken-down UTC time as written in a certificate.
struct Time {
  int year = 0;   // full year, e.g. 2025
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// UTCTime (YYMMDDHHMMSSZ, years 50..99 are 19xx) or GeneralizedTime (YYYYMMDDHHMMSSZ).
// Only the forms certificates use are accepted; the date must exist.
bool parseTime(const Element& e, Time& out);

// Day of the week (0 = Sunday) and day of the year (0 = 1 January) of a valid date.
int weekday(int year, int month, int day);
int dayOfYear(int year, int month, int day);

// Appends the UTF-8 form of one code point (refuses surrogates and values past U+10FFFF).
bool appendUtf8(std::string& out, uint32_t cp);
// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool isValidUtf8(const uint8_t* p, size_t n);

}  // namespace cardmw::der
