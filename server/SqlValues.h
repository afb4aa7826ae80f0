#pragma once
// How the providers keep packet values in SQLite, and the text comparison and LIKE matching
// that the provider conditions use.
//
// Storage by field type:
//   text kinds              TEXT
//   integer kinds, boolean  INTEGER (boolean 0 or 1)
//   ftFloat                 REAL
//   ftBCD, ftFMTBcd         TEXT, the exact decimal ("-123.45", no exponent)
//   ftDate                  TEXT "YYYY-MM-DD"
//   ftTime                  TEXT "HH:MM:SS.SSS"
//   ftDateTime, ftSQLTimeStamp  TEXT "YYYY-MM-DD HH:MM:SS.SSS"
//   ftBlob                  BLOB
// Readers are lenient about what an administrator may have stored (a REAL day count for a
// date, an INTEGER for a decimal, "Y"/"N" for a boolean); a stored value that cannot be read
// as its field's type reads as null.
#include "platform/data/DataPacket.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct sqlite3;

namespace svr {

// The stored text of a date or time value of the field type.
QString DateTimeToStored(data::TFieldType type, double value);
// A date or time read back from storage: the texts above (also with "/" as date
// separator, without seconds or milliseconds), or a day count.
std::optional<double> StoredToDateTime(const QVariant& stored);

// The exact decimal as canonical text: optional "-", digits without leading zeros, and a
// fraction without trailing zeros ("1.50" gives "1.5", "-0" gives "0"). Nothing for text
// that is not a decimal number.
std::optional<QString> CanonicalDecimal(const QString& text);
std::optional<QString> CanonicalDecimal(const char* text, qsizetype length);
// The same into buf (room for kCanonicalDecimalMax characters): its length, or -1.
constexpr int kCanonicalDecimalMax = 72;
int CanonicalDecimalTo(const char* text, qsizetype length, char* buf);

// A stored value as the packet value of a field of the type (null when unreadable).
QVariant StoredToPacket(const QVariant& stored, data::TFieldType type);
// A packet value as the value to bind for storage. Nothing when the value does not suit
// the type (a decimal that is not a number, a date out of range).
std::optional<QVariant> PacketToStored(const QVariant& value, data::TFieldType type);
// True when two packet values of the type are the same value: dates to the millisecond,
// decimals by value, texts exactly, null only equal to null.
bool SamePacketValue(const QVariant& a, const QVariant& b, data::TFieldType type);

bool IsTextType(data::TFieldType t);
bool IsIntegerType(data::TFieldType t);
bool IsDateTimeType(data::TFieldType t);
bool IsDecimalType(data::TFieldType t);

// LIKE patterns as the client writes them: "%" any run of characters, "_" any one
// character, "[...]" one character of the set (ranges "a-z", "^" first for the
// complement; the first character after "[" or "[^" is always a member, so "[]]" is "]"),
// a "[" that is never closed stands for itself. Characters are compared one by one,
// letters A to Z without regard to case. Matching takes one pass over the value for each run
// of characters between "%"s, bit-parallel: its time grows with the value's length, not with
// the pattern's times the value's.
class LikePattern {
 public:
  // How often matching asks whether to stop: every so many characters of the value.
  static constexpr size_t kStopEvery = 16384;

  explicit LikePattern(const QString& pattern);
  bool matches(const QString& value) const;
  // The value as UTF-8 (a broken sequence is one character a byte); nothing when `stop`
  // (asked every kStopEvery characters) said to stop first.
  std::optional<bool> matches(const char* utf8, size_t bytes, const std::function<bool()>& stop) const;
  // The characters a matching value has at least: one for each token but "%".
  int length() const { return length_; }

 private:
  struct Token {
    enum Kind : uint8_t { Any, One, Char, Set };
    explicit Token(Kind k, char32_t c = 0, bool neg = false) : kind(k), negate(neg), ch(c) {}
    Kind kind;
    bool negate;
    char32_t ch;
    std::vector<std::pair<char32_t, char32_t>> ranges;
  };
  // The tokens between two "%"s, and for each character below 128 its mask: bit i set when
  // token first + i takes the character (words 64-bit words a character).
  struct Run {
    size_t first = 0, count = 0, words = 0;
    std::vector<uint64_t> ascii;
  };
  bool matchOne(const Token& t, char32_t c) const;
  void computeMask(const Run& r, char32_t c, uint64_t* out) const;
  std::vector<Token> tokens_;
  std::vector<Run> runs_;
  bool anyFirst_ = false, anyLast_ = false;
  int length_ = 0;
};

// Text comparison of the provider conditions: trailing blanks ignored, letters A to Z
// without regard to case, otherwise in code page 950 order. Returns <0, 0 or >0.
int CompareCp950Text(const QString& a, const QString& b);

// Registers on the connection the collation "CP950" (CompareCp950Text) and the function
// ORLIM_LIKE(pattern, value): 1 when the value matches the pattern, 0 when not, null when
// either is null; a value so long that matching passes the statement's budget
// (server/Database.h) fails the statement as SQLite's own interruption does.
void RegisterSqlFunctions(sqlite3* db);

}  // namespace svr
