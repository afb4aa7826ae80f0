/*
 * Converts field values between their packet form, chosen by TFieldType, and what SQLite stores:
 * texts as strings, integers range-checked, decimals as canonical digit strings, dates as text
 * read back to doubles, and booleans as 0 or 1. Unreadable stored values become null, while packet
 * values that do not fit are refused. RegisterSqlFunctions adds two SQL functions to a connection.
 * The CP950 collation folds ASCII letters and otherwise orders by code page 950 bytes. ORLIM_LIKE
 * compiles its pattern once per statement into a LikePattern and checks the statement's deadline
 * while it matches.
 */
#include "server/SqlValues.h"

#include "platform/text/Codec950.h"
#include "platform/text/DateTime.h"
#include "server/Database.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace svr {

using data::TFieldType;

bool IsTextType(TFieldType t) {
  return t == TFieldType::ftString || t == TFieldType::ftWideString || t == TFieldType::ftMemo ||
         t == TFieldType::ftWideMemo;
}
bool IsIntegerType(TFieldType t) {
  return t == TFieldType::ftSmallint || t == TFieldType::ftInteger ||
         t == TFieldType::ftLargeint || t == TFieldType::ftAutoInc;
}
bool IsDateTimeType(TFieldType t) {
  return t == TFieldType::ftDate || t == TFieldType::ftTime || t == TFieldType::ftDateTime ||
         t == TFieldType::ftSQLTimeStamp;
}
bool IsDecimalType(TFieldType t) { return t == TFieldType::ftBCD || t == TFieldType::ftFMTBcd; }

// ---------------------------------------------------------------------------------------
// Dates

QString DateTimeToStored(TFieldType type, double value) {
  // A date-only field writes no time, and a time-only field writes no date, so the other part is
  // lost in storage.
  const TDateTimeParts p = DecodeDateTime(value);
  char buf[40];
  if (type == TFieldType::ftDate) {
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.Year, p.Month, p.Day);
  } else if (type == TFieldType::ftTime) {
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", p.Hour, p.Minute, p.Second, p.MSec);
  } else {
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", p.Year, p.Month, p.Day,
                  p.Hour, p.Minute, p.Second, p.MSec);
  }
  return QString::fromLatin1(buf);
}

namespace {

// Reads "YYYY-MM-DD[ HH:MM[:SS[.SSS]]]" (also with "/"), or "HH:MM[:SS[.SSS]]".
std::optional<double> parseStoredText(const QString& s) {
  // Static, so the expression is compiled once and shared by every call.
  static const QRegularExpression re(QStringLiteral(
      R"(^\s*(?:(\d{4})[-/](\d{1,2})[-/](\d{1,2}))?(?:(?:^|[ T]+)(\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d{1,3}))?)?)?\s*$)"));
  const auto m = re.match(s);
  // The expression also matches a blank string, with neither group set; at least a date or a time
  // is required.
  if (!m.hasMatch() || (m.capturedLength(1) == 0 && m.capturedLength(4) == 0)) return std::nullopt;
  // A throw of Exception from EncodeDate or EncodeTime, for example for an impossible date,
  // becomes no value.
  try {
    double date = 0;
    if (m.capturedLength(1) > 0)
      date = EncodeDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    double time = 0;
    if (m.capturedLength(4) > 0) {
      const int h = m.captured(4).toInt(), n = m.captured(5).toInt(), sec = m.captured(6).toInt();
      QString ms = m.captured(7);
      while (ms.size() > 0 && ms.size() < 3) ms += QLatin1Char('0');
      // The expression lets each part reach 99; out-of-range parts are refused here.
      if (h > 23 || n > 59 || sec > 59) return std::nullopt;
      time = EncodeTime(h, n, sec, ms.toInt());
    }
    // Before 1899-12-30 the whole part is negative and the time still counts forwards.
    return date < 0 ? date - time : date + time;
  } catch (const Exception&) {
    return std::nullopt;
  }
}

}  // namespace

// A number is kept as it is if IsValidDateTime accepts it, a text goes through parseStoredText,
// and any other type, such as a blob, gives no value.
std::optional<double> StoredToDateTime(const QVariant& stored) {
  if (stored.isNull()) return std::nullopt;
  switch (stored.typeId()) {
    case QMetaType::Double:
    case QMetaType::LongLong:
    case QMetaType::Int: {
      const double v = stored.toDouble();
      if (!IsValidDateTime(v)) return std::nullopt;
      return v;
    }
    case QMetaType::QString: return parseStoredText(stored.toString());
    default: return std::nullopt;
  }
}

// ---------------------------------------------------------------------------------------
// Decimals

std::optional<QString> CanonicalDecimal(const char* p, qsizetype n) {
  char buf[kCanonicalDecimalMax];
  const int k = CanonicalDecimalTo(p, n, buf);
  if (k < 0) return std::nullopt;
  return QString::fromLatin1(buf, k);
}

// Writes one canonical form into buf and returns its length, or -1. Blanks and tabs are trimmed,
// leading zeros and trailing fraction zeros are dropped, a missing whole part becomes 0, and minus
// is kept only for non-zero. For example, " -007.500 " gives "-7.5", "+.50" gives "0.5" and "-0.0"
// gives "0".
int CanonicalDecimalTo(const char* p, qsizetype n, char* buf) {
  qsizetype i = 0;
  while (i < n && (p[i] == ' ' || p[i] == '\t')) ++i;
  while (n > i && (p[n - 1] == ' ' || p[n - 1] == '\t')) --n;
  bool negative = false;
  if (i < n && (p[i] == '-' || p[i] == '+')) negative = p[i++] == '-';
  auto digit = [&](qsizetype k) { return k < n && p[k] >= '0' && p[k] <= '9'; };
  const qsizetype wholeStart = i;
  while (digit(i)) ++i;
  qsizetype wholeEnd = i, fracStart = i, fracEnd = i;
  if (i < n && p[i] == '.') {
    fracStart = ++i;
    while (digit(i)) ++i;
    fracEnd = i;
  }
  // Refused are: text with no digits at all (".", "-"), any other character, and more than 62
  // characters after the sign.
  if (i != n || (wholeEnd == wholeStart && fracEnd == fracStart) || n - wholeStart > 62) return -1;
  qsizetype w = wholeStart;
  while (w + 1 < wholeEnd && p[w] == '0') ++w;
  while (fracEnd > fracStart && p[fracEnd - 1] == '0') --fracEnd;
  int k = 0;
  const bool zero = (wholeEnd == w || (wholeEnd - w == 1 && p[w] == '0')) && fracEnd == fracStart;
  if (negative && !zero) buf[k++] = '-';
  if (wholeEnd == w) buf[k++] = '0';
  for (qsizetype j = w; j < wholeEnd; ++j) buf[k++] = p[j];
  if (fracEnd > fracStart) {
    buf[k++] = '.';
    for (qsizetype j = fracStart; j < fracEnd; ++j) buf[k++] = p[j];
  }
  return k;
}

std::optional<QString> CanonicalDecimal(const QString& text) {
  // Characters outside Latin-1 turn into '?' in toLatin1, so such text is refused.
  const QByteArray b = text.toLatin1();
  return CanonicalDecimal(b.constData(), b.size());
}

namespace {

std::optional<QString> decimalOf(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int: return QString::number(v.toLongLong());
    case QMetaType::Double: {
      // fifteen significant digits: what a binary64 holds without noise
      const double d = v.toDouble();
      if (!std::isfinite(d)) return std::nullopt;
      // Digits before the point decide the decimals printed: 1234.5678 has 4, so 11 decimals are
      // printed, and 0.05 counts as -1, so 16 are printed; CanonicalDecimal then drops the
      // trailing zeros.
      const int digits = d == 0 ? 1 : int(std::floor(std::log10(std::fabs(d)))) + 1;
      return CanonicalDecimal(QString::number(d, 'f', std::max(0, 15 - digits)));
    }
    // Strings and any other type are read through their text form.
    default: return CanonicalDecimal(v.toString());
  }
}

// Numbers are true when non-zero; texts Y, T, TRUE, 1 and N, F, FALSE, 0 are accepted in any case
// around blanks; everything else gives no answer.
std::optional<bool> boolOf(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double: return v.toDouble() != 0;
    case QMetaType::QString: {
      const QString s = v.toString().trimmed().toUpper();
      if (s == QLatin1String("Y") || s == QLatin1String("T") || s == QLatin1String("TRUE") || s == QLatin1String("1"))
        return true;
      if (s == QLatin1String("N") || s == QLatin1String("F") || s == QLatin1String("FALSE") || s == QLatin1String("0"))
        return false;
      return std::nullopt;
    }
    default: return std::nullopt;
  }
}

}  // namespace

QVariant StoredToPacket(const QVariant& stored, TFieldType type) {
  if (stored.isNull()) return {};
  switch (type) {
    case TFieldType::ftString:
    case TFieldType::ftWideString:
    case TFieldType::ftMemo:
    case TFieldType::ftWideMemo:
      // Blob-typed storage under a text field is read as UTF-8.
      if (stored.typeId() == QMetaType::QByteArray) return QString::fromUtf8(stored.toByteArray());
      return stored.toString();
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftAutoInc: {
      bool ok = false;
      // A stored double is rounded to the nearest integer (2.5 gives 3); other types must convert
      // to an integer or the result is null.
      const qlonglong v = stored.typeId() == QMetaType::Double
                              ? qlonglong(std::llround(stored.toDouble()))
                              : stored.toLongLong(&ok);
      if (stored.typeId() != QMetaType::Double && !ok) return {};
      return QVariant(v);
    }
    case TFieldType::ftFloat: {
      bool ok = false;
      const double d = stored.toDouble(&ok);
      return ok ? QVariant(d) : QVariant();
    }
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd: {
      const auto d = decimalOf(stored);
      return d ? QVariant(*d) : QVariant();
    }
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
    case TFieldType::ftSQLTimeStamp: {
      const auto d = StoredToDateTime(stored);
      return d ? QVariant(*d) : QVariant();
    }
    case TFieldType::ftBoolean: {
      const auto b = boolOf(stored);
      return b ? QVariant(*b) : QVariant();
    }
    case TFieldType::ftBlob:
      // A blob held as another type becomes the UTF-8 bytes of its text.
      return stored.typeId() == QMetaType::QByteArray ? stored : QVariant(stored.toString().toUtf8());
    default: return {};
  }
}

// A null value yields an engaged optional holding a null QVariant, which stores NULL; an empty
// optional means the value does not fit the field.
std::optional<QVariant> PacketToStored(const QVariant& value, TFieldType type) {
  if (value.isNull()) return QVariant();
  switch (type) {
    case TFieldType::ftString:
    case TFieldType::ftWideString:
    case TFieldType::ftMemo:
    case TFieldType::ftWideMemo:
      // A byte array is not accepted as text.
      if (value.typeId() == QMetaType::QByteArray) return std::nullopt;
      return QVariant(value.toString());
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftAutoInc: {
      bool ok = false;
      const qlonglong v = value.toLongLong(&ok);
      if (!ok) return std::nullopt;
      // ftSmallint and ftInteger/ftAutoInc are held to 16 and 32 bits; ftLargeint takes any 64-bit
      // value.
      if (type == TFieldType::ftSmallint && (v < -32768 || v > 32767)) return std::nullopt;
      if ((type == TFieldType::ftInteger || type == TFieldType::ftAutoInc) &&
          (v < INT32_MIN || v > INT32_MAX))
        return std::nullopt;
      return QVariant(v);
    }
    case TFieldType::ftFloat: {
      bool ok = false;
      const double d = value.toDouble(&ok);
      if (!ok || !std::isfinite(d)) return std::nullopt;
      return QVariant(d);
    }
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd: {
      const auto d = decimalOf(value);
      if (!d) return std::nullopt;
      return QVariant(*d);
    }
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
    case TFieldType::ftSQLTimeStamp: {
      bool ok = false;
      const double d = value.toDouble(&ok);
      if (!ok || !IsValidDateTime(d)) return std::nullopt;
      // The text that DateTimeToStored writes is what parseStoredText reads back.
      return QVariant(DateTimeToStored(type, d));
    }
    case TFieldType::ftBoolean: {
      const auto b = boolOf(value);
      if (!b) return std::nullopt;
      return QVariant(qlonglong(*b ? 1 : 0));
    }
    case TFieldType::ftBlob:
      if (value.typeId() != QMetaType::QByteArray) return std::nullopt;
      return value;
    default: return std::nullopt;
  }
}

// Two nulls are equal, and a null never equals a value; otherwise values compare in the form their
// type is stored in. So decimals "1.50" and "1.5" match, and two date-times that print the same to
// the millisecond match.
bool SamePacketValue(const QVariant& a, const QVariant& b, TFieldType type) {
  if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
  if (IsTextType(type)) return a.toString() == b.toString();
  if (IsDateTimeType(type)) {
    const auto x = PacketToStored(a, type), y = PacketToStored(b, type);
    return x && y && *x == *y;
  }
  if (IsDecimalType(type)) {
    const auto x = decimalOf(a), y = decimalOf(b);
    return x && y && *x == *y;
  }
  if (IsIntegerType(type)) return a.toLongLong() == b.toLongLong();
  if (type == TFieldType::ftFloat) return a.toDouble() == b.toDouble();
  if (type == TFieldType::ftBoolean) return boolOf(a) == boolOf(b);
  if (type == TFieldType::ftBlob) return a.toByteArray() == b.toByteArray();
  return a == b;
}

// ---------------------------------------------------------------------------------------
// LIKE

namespace {

// Only ASCII letters are case-folded: 'a' matches 'A', but 'é' does not match 'É'.
inline char32_t fold(char32_t c) { return (c >= U'a' && c <= U'z') ? c - 32 : c; }

// Joins surrogate pairs into code points; a lone surrogate is kept as its own unit.
std::u32string toU32(const QString& s) {
  std::u32string out;
  out.reserve(size_t(s.size()));
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
      out.push_back(QChar::surrogateToUcs4(c, s[i + 1]));
      ++i;
    } else {
      out.push_back(c.unicode());
    }
  }
  return out;
}

// The characters of UTF-8 text as SQLite hands it over (well formed for text it stored), one
// at a time; a broken sequence gives U+FFFD for its first byte.
class Utf8Reader {
 public:
  Utf8Reader(const unsigned char* p, size_t n) : p_(p), end_(p + n) {}
  bool atEnd() const { return p_ == end_; }
  // Must not be called at the end. For example, bytes C3 A9 give 0x03, then (0x03 << 6) | 0x29 =
  // 0xE9.
  char32_t next() {
    const unsigned char b = *p_;
    char32_t c;
    int len;
    if (b < 0x80) { ++p_; return b; }
    if ((b & 0xE0) == 0xC0) { c = b & 0x1F; len = 2; }
    else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; len = 3; }
    else if ((b & 0xF8) == 0xF0) { c = b & 0x07; len = 4; }
    else { ++p_; return 0xFFFD; }
    // A truncated or broken sequence advances by one byte only, so each following continuation
    // byte also reads as U+FFFD.
    if (end_ - p_ < len) { ++p_; return 0xFFFD; }
    for (int k = 1; k < len; ++k) {
      if ((p_[k] & 0xC0) != 0x80) { ++p_; return 0xFFFD; }
      c = (c << 6) | (p_[k] & 0x3F);
    }
    p_ += len;
    return c;
  }

 private:
  const unsigned char* p_;
  const unsigned char* end_;
};

}  // namespace

// Compiles the pattern into tokens: Any for "%" (a run of "%"s becomes one), One for "_", Set for
// "[...]" or "[^...]", and Char for everything else, since no escape character is recognized. The
// tokens between "%"s are then grouped into runs with precomputed masks.
LikePattern::LikePattern(const QString& pattern) {
  const std::u32string p = toU32(pattern);
  const size_t n = p.size();
  size_t i = 0;
  auto push = [&](Token t) { tokens_.push_back(std::move(t)); };
  while (i < n) {
    const char32_t c = p[i];
    if (c == U'%') {
      if (tokens_.empty() || tokens_.back().kind != Token::Any) push(Token(Token::Any));
      ++i;
    } else if (c == U'_') {
      push(Token(Token::One));
      ++i;
    } else if (c == U'[') {
      size_t j = i + 1;
      bool negate = false;
      if (j < n && p[j] == U'^') {
        negate = true;
        ++j;
      }
      // the first member may be "]"; the set closes at the next "]" after it
      size_t close = j < n ? j + 1 : n;
      while (close < n && p[close] != U']') ++close;
      if (j >= n || close >= n) {
        push(Token(Token::Char, U'['));
        ++i;
        continue;
      }
      Token t(Token::Set, 0, negate);
      for (size_t k = j; k < close;) {
        // "[a-c]" covers a to c; a leading or trailing "-" is a member itself. Bounds are folded,
        // so "[a-z]" is held as A to Z and matches either case.
        if (k + 2 < close && p[k + 1] == U'-') {
          t.ranges.emplace_back(fold(p[k]), fold(p[k + 2]));
          k += 3;
        } else {
          t.ranges.emplace_back(fold(p[k]), fold(p[k]));
          ++k;
        }
      }
      push(std::move(t));
      i = close + 1;
    } else {
      push(Token(Token::Char, fold(c)));
      ++i;
    }
  }
  // The runs between the "%"s, each with the masks of the characters below 128.
  for (size_t k = 0; k < tokens_.size();) {
    if (tokens_[k].kind == Token::Any) {
      ++k;
      continue;
    }
    Run r;
    r.first = k;
    while (k < tokens_.size() && tokens_[k].kind != Token::Any) ++k;
    r.count = k - r.first;
    r.words = (r.count + 63) / 64;
    r.ascii.assign(128 * r.words, 0);
    for (char32_t c = 0; c < 128; ++c) computeMask(r, c, r.ascii.data() + c * r.words);
    length_ += int(r.count);
    runs_.push_back(std::move(r));
  }
  anyFirst_ = !tokens_.empty() && tokens_.front().kind == Token::Any;
  anyLast_ = !tokens_.empty() && tokens_.back().kind == Token::Any;
}

bool LikePattern::matchOne(const Token& t, char32_t c) const {
  switch (t.kind) {
    case Token::One: return true;
    case Token::Char: return fold(c) == t.ch;
    case Token::Set: {
      const char32_t f = fold(c);
      bool in = false;
      for (const auto& [lo, hi] : t.ranges)
        if (f >= lo && f <= hi) {
          in = true;
          break;
        }
      // Membership in any range is flipped for "[^...]".
      return in != t.negate;
    }
    case Token::Any: break;
  }
  return false;
}

// Bit i is set when token i of the run accepts c.
void LikePattern::computeMask(const Run& r, char32_t c, uint64_t* out) const {
  std::fill(out, out + r.words, uint64_t(0));
  for (size_t i = 0; i < r.count; ++i)
    if (matchOne(tokens_[r.first + i], c)) out[i / 64] |= uint64_t(1) << (i % 64);
}

// Returns no value once stop answers true; stop is asked every kStopEvery characters. Otherwise
// the result says whether the whole value matches.
std::optional<bool> LikePattern::matches(const char* utf8, size_t bytes, const std::function<bool()>& stop) const {
  Utf8Reader in(reinterpret_cast<const unsigned char*>(utf8), bytes);
  size_t read = 0;  // characters taken so far, for asking `stop` now and then
  auto stopNow = [&] { return ++read % kStopEvery == 0 && stop && stop(); };

  // The tokens of run r, one character each, at the reader's place.
  auto takeRun = [&](const Run& r) -> std::optional<bool> {
    for (size_t i = 0; i < r.count; ++i) {
      if (in.atEnd() || !matchOne(tokens_[r.first + i], in.next())) return false;
      if (stopNow()) return std::nullopt;
    }
    return true;
  };

  // Without "%" the single run must use up the value exactly; an empty pattern matches only an
  // empty value.
  if (!anyFirst_ && !anyLast_ && runs_.size() <= 1) {  // no "%": the whole value, one by one
    if (!runs_.empty()) {
      const auto whole = takeRun(runs_[0]);
      if (!whole || !*whole) return whole;
    }
    return in.atEnd();
  }

  // Between "%"s the leftmost place of each run leaves the most room for the rest, so the runs
  // are found in order, each by one pass of a bit-parallel search (bit i of the state: the
  // last characters match tokens 0..i of the run).
  size_t from = 0, to = runs_.size();
  // Without a leading "%" the first run must sit at the very start.
  if (!anyFirst_) {
    const auto head = takeRun(runs_[from++]);
    if (!head || !*head) return head;
  }
  // Without a trailing "%" the last run is left out of the search, because it must take the
  // value's end and is checked after the loop.
  if (!anyLast_) --to;
  std::vector<uint64_t> state, mask;
  std::unordered_map<char32_t, std::vector<uint64_t>> masks;  // of the characters from 128 up
  for (size_t k = from; k < to; ++k) {
    const Run& r = runs_[k];
    state.assign(r.words, 0);
    mask.resize(r.words);
    masks.clear();
    // The bit of the run's final token in its top word: for 70 tokens, bit 5 of word 1.
    const uint64_t last = uint64_t(1) << ((r.count - 1) % 64);
    for (;;) {
      if (in.atEnd()) return false;
      const char32_t c = in.next();
      const uint64_t* m;
      if (c < 128) {
        m = r.ascii.data() + c * r.words;
      } else {
        auto it = masks.find(c);
        if (it == masks.end()) {
          it = masks.emplace(c, std::vector<uint64_t>(r.words)).first;
          computeMask(r, c, it->second.data());
        }
        m = it->second.data();
      }
      // Each character shifts the state on by one token, with carry starting a new try at token 0
      // and crossing word borders, and keeps only the bits that the character fits. For run "AB"
      // over "xAB", the state goes 0, then bit 0, then bit 1, which means found.
      uint64_t carry = 1;
      for (size_t w = 0; w < r.words; ++w) {
        const uint64_t next = state[w] >> 63;
        state[w] = ((state[w] << 1) | carry) & m[w];
        carry = next;
      }
      if (stopNow()) return std::nullopt;
      if (state[r.words - 1] & last) break;
    }
  }
  // With a trailing "%", whatever is left of the value matches.
  if (anyLast_) return true;

  // The last run takes the value's last characters, after what the others took.
  const Run& tail = runs_.back();
  // The ring keeps only the last tail.count characters read. With a tail of 3 and 5 characters
  // read, characters 2, 3 and 4 sit at ring slots 2, 0 and 1.
  std::vector<char32_t> ring(tail.count);
  size_t seen = 0;
  while (!in.atEnd()) {
    ring[seen++ % tail.count] = in.next();
    if (stopNow()) return std::nullopt;
  }
  // A value with fewer characters left than the tail needs cannot match.
  if (seen < tail.count) return false;
  for (size_t i = 0; i < tail.count; ++i)
    if (!matchOne(tokens_[tail.first + i], ring[(seen - tail.count + i) % tail.count])) return false;
  return true;
}

bool LikePattern::matches(const QString& value) const {
  const QByteArray utf8 = value.toUtf8();
  // With no stop function matches() always gives a value, so the dereference holds.
  return *matches(utf8.constData(), size_t(utf8.size()), {});
}

// ---------------------------------------------------------------------------------------
// Text comparison

namespace {

// Orders two characters by their code page 950 bytes; when one encoding is a prefix of the other,
// the shorter comes first.
int compareChars(const QString& a, const QString& b) {
  const QByteArray x = cp950::encode(a), y = cp950::encode(b);
  const int n = int(std::min(x.size(), y.size()));
  const int c = std::memcmp(x.constData(), y.constData(), size_t(n));
  if (c != 0) return c;
  return int(x.size()) - int(y.size());
}

// Only trailing spaces are ignored, not tabs, so "ab" and "ab  " are equal.
QStringView rtrimBlanks(QStringView s) {
  while (!s.isEmpty() && s.back() == QLatin1Char(' ')) s.chop(1);
  return s;
}

int charLen(QStringView s, qsizetype i) {
  return (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) ? 2 : 1;
}

}  // namespace

// Walks both texts a character at a time, surrogate pairs counting as one. Single-unit characters
// that are equal after ASCII folding pass at once; other differing characters are ordered by their
// code page 950 encodings. When one trimmed text is a prefix of the other, the longer one is
// greater.
int CompareCp950Text(const QString& aIn, const QString& bIn) {
  const QStringView a = rtrimBlanks(aIn), b = rtrimBlanks(bIn);
  qsizetype i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const int la = charLen(a, i), lb = charLen(b, j);
    if (la == 1 && lb == 1 && fold(a[i].unicode()) == fold(b[j].unicode())) {
      ++i;
      ++j;
      continue;
    }
    const QStringView ca = a.mid(i, la), cb = b.mid(j, lb);
    // Identical characters skip the encoding.
    if (ca != cb) {
      const int c = compareChars(ca.toString(), cb.toString());
      if (c != 0) return c;
    }
    i += la;
    j += lb;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

namespace {

// SQLite collation over UTF-8 texts; like CompareCp950Text, it ignores trailing spaces.
int collateCp950(void*, int na, const void* pa, int nb, const void* pb) {
  auto trimmed = [](const char* p, int n) {
    while (n > 0 && p[n - 1] == ' ') --n;
    return n;
  };
  const char* a = static_cast<const char*>(pa);
  const char* b = static_cast<const char*>(pb);
  na = trimmed(a, na);
  nb = trimmed(b, nb);
  // ASCII on both sides: letters folded, bytes compared; code page 950 orders ASCII alike.
  int k = 0;
  for (; k < na && k < nb; ++k) {
    const unsigned char x = static_cast<unsigned char>(a[k]), y = static_cast<unsigned char>(b[k]);
    // The fast path stops at the first non-ASCII byte on either side.
    if (x >= 0x80 || y >= 0x80) break;
    const int fx = fold(x), fy = fold(y);
    if (fx != fy) return fx - fy;
  }
  // One side ended inside the ASCII prefix: "ab" against "abc" gives -1, and equal lengths give 0.
  if (k == na || k == nb) return (na > nb) - (na < nb);
  // bytes before k are ASCII: a character starts at k on both sides
  return CompareCp950Text(QString::fromUtf8(a + k, na - k), QString::fromUtf8(b + k, nb - k));
}

void likeFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  // Slot 0 holds a pattern compiled for an earlier row of the same statement; if it is missing,
  // the pattern is compiled for this call only.
  const auto* kept = static_cast<const LikePattern*>(sqlite3_get_auxdata(ctx, 0));
  std::unique_ptr<LikePattern> made;
  if (!kept) {
    made = std::make_unique<LikePattern>(QString::fromUtf8(
        reinterpret_cast<const char*>(sqlite3_value_text(argv[0])), sqlite3_value_bytes(argv[0])));
    kept = made.get();
  }
  const char* value = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
  // One call over a long value is beyond SQLite's progress checks: the statement's budget is
  // kept here.
  const std::optional<bool> m = kept->matches(value, size_t(sqlite3_value_bytes(argv[1])), StatementPastDeadline);
  if (!m) {
    // Past the statement's deadline the call fails as interrupted, rather than running on past the
    // budget.
    sqlite3_result_error_code(ctx, SQLITE_INTERRUPT);
    return;
  }
  sqlite3_result_int(ctx, *m ? 1 : 0);
  // Kept for the next rows while the pattern is a bound constant; SQLite may free it at once.
  if (made) sqlite3_set_auxdata(ctx, 0, made.release(), [](void* x) { delete static_cast<LikePattern*>(x); });
}

}  // namespace

// Adds the CP950 collation and the two-argument ORLIM_LIKE to one connection; SQLITE_DETERMINISTIC
// tells SQLite that equal arguments give equal results.
void RegisterSqlFunctions(sqlite3* db) {
  sqlite3_create_collation_v2(db, "CP950", SQLITE_UTF8, nullptr, collateCp950, nullptr);
  sqlite3_create_function_v2(db, "ORLIM_LIKE", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                             likeFunction, nullptr, nullptr, nullptr);
}

}  // namespace svr
