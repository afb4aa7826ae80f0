#include "Codec950.h"

#include <unicode/ucnv.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

namespace cp950 {
namespace {

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// ICU converters are not thread-safe; the server calls the codec from several threads.
UConverter* converter() {
  thread_local ConverterPtr conv = [] {
    UErrorCode err = U_ZERO_ERROR;
    UConverter* c = ucnv_open("windows-950", &err);
    if (U_FAILURE(err) || !c) throw std::runtime_error("windows-950 converter unavailable");
    err = U_ZERO_ERROR;
    ucnv_setSubstChars(c, "?", 1, &err);
    ucnv_setFallback(c, false);
    return ConverterPtr(c);
  }();
  ucnv_reset(conv.get());
  return conv.get();
}

}  // namespace

namespace {

QByteArray icuEncode(const QString& text) {
  UConverter* c = converter();
  UErrorCode err = U_ZERO_ERROR;
  const auto* src = reinterpret_cast<const UChar*>(text.utf16());
  std::vector<char> out(static_cast<size_t>(text.size()) * 2 + 8);
  int32_t n = ucnv_fromUChars(c, out.data(), static_cast<int32_t>(out.size()), src,
                              static_cast<int32_t>(text.size()), &err);
  if (err == U_BUFFER_OVERFLOW_ERROR) {
    out.resize(static_cast<size_t>(n) + 1);
    err = U_ZERO_ERROR;
    ucnv_reset(c);
    n = ucnv_fromUChars(c, out.data(), static_cast<int32_t>(out.size()), src,
                        static_cast<int32_t>(text.size()), &err);
  }
  if (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING) return {};
  return QByteArray(out.data(), n);
}

QString icuDecode(const QByteArray& bytes) {
  UConverter* c = converter();
  UErrorCode err = U_ZERO_ERROR;
  std::vector<UChar> out(static_cast<size_t>(bytes.size()) + 8);
  int32_t n = ucnv_toUChars(c, out.data(), static_cast<int32_t>(out.size()), bytes.constData(),
                            static_cast<int32_t>(bytes.size()), &err);
  if (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING) return {};
  return QString(reinterpret_cast<const QChar*>(out.data()), n);
}

// The code page as two tables, filled once from ICU's converter so that they give exactly its
// results; conversions then cost a table look-up per character. Anything the tables do not
// settle (bytes that are not valid code page 950, characters outside the basic plane) goes
// to ICU itself. The tables are filled by a few bulk conversions whose offsets say which
// input gave which output (the converter keeps no state between characters), not by a call
// per character: a program that needs them early pays well under a millisecond.
struct Tables {
  // Basic-plane character -> bytes: 0 unmappable ("?"), kDropped for the default-ignorable
  // characters ICU leaves out, < 0x100 one byte, else lead << 8 | trail.
  static constexpr uint16_t kDropped = 0xFFFF;
  std::vector<uint16_t> enc;
  // Single bytes and pairs -> character; 0xFFFF marks "not a character of its own".
  uint16_t single[256];
  std::vector<uint16_t> pair;  // (lead-0x80) << 8 | trail

  // Each direction is filled when it is first needed (signing in encodes a name long before
  // anything is decoded).
  enum class Direction { Encode, Decode };
  explicit Tables(Direction d) {
    if (d == Direction::Encode) {
      enc.assign(0x10000, 0);
      fillEncode();
      return;
    }
    pair.assign(0x8000, 0xFFFF);
    for (int b = 0; b < 256; ++b) {
      const QString s = icuDecode(QByteArray(1, char(b)));
      single[b] = (s.size() == 1 && s[0].unicode() != 0xFFFD && s[0].unicode() != 0x1A) ? s[0].unicode()
                                                                                        : 0xFFFF;
    }
    single[0x1A] = 0x1A;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
      if (!fillPairs(lead))
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
          const char two[2] = {char(lead), char(trail)};
          const QString s = icuDecode(QByteArray(two, 2));
          if (s.size() == 1 && s[0].unicode() != 0xFFFD && !s[0].isSurrogate())
            pair[size_t((lead - 0x80) << 8 | trail)] = s[0].unicode();
        }
  }

  // Every basic-plane character but the surrogates in one conversion; the offsets give each
  // output byte's character.
  void fillEncode() {
    std::vector<UChar> src;
    src.reserve(0x10000);
    for (uint32_t c = 1; c < 0x10000; ++c)
      if (c < 0xD800 || c > 0xDFFF) src.push_back(UChar(c));
    std::vector<char> out(src.size() * 2 + 16);
    std::vector<int32_t> offsets(out.size());
    UConverter* c = converter();
    UErrorCode err = U_ZERO_ERROR;
    char* target = out.data();
    const UChar* source = src.data();
    ucnv_fromUnicode(c, &target, out.data() + out.size(), &source, src.data() + src.size(), offsets.data(), true, &err);
    if (U_FAILURE(err) || source != src.data() + src.size()) throw std::runtime_error("windows-950 table unavailable");
    const size_t n = size_t(target - out.data());
    for (const UChar ch : src) enc[ch] = kDropped;  // no output: left out
    for (size_t k = 0; k < n;) {
      const int32_t at = offsets[k];
      size_t len = 1;
      while (k + len < n && offsets[k + len] == at) ++len;
      const uint32_t ch = src[size_t(at)];
      const auto b0 = uchar(out[k]);
      if (len == 1 && (b0 != '?' || ch == '?'))
        enc[ch] = b0;
      else if (len == 2)
        enc[ch] = uint16_t(b0 << 8 | uchar(out[k + 1]));
      else
        enc[ch] = 0;
      k += len;
    }
  }

  // The pairs of one lead byte in one conversion, each pair followed by "a" so that a pair the
  // converter does not take whole cannot draw the next into it: a trail byte it reads on its
  // own (an invalid pair, more than one character alone too) takes at most that "a" along.
  // False when an "a" came out as something else (the caller then converts the row pair by
  // pair).
  bool fillPairs(int lead) {
    constexpr int kFirst = 0x40, kLast = 0xFE;
    std::vector<char> src;
    for (int trail = kFirst; trail <= kLast; ++trail) src.insert(src.end(), {char(lead), char(trail), 'a'});
    std::vector<UChar> out(src.size() + 16);
    std::vector<int32_t> offsets(out.size());
    UConverter* c = converter();
    UErrorCode err = U_ZERO_ERROR;
    UChar* target = out.data();
    const char* source = src.data();
    ucnv_toUnicode(c, &target, out.data() + out.size(), &source, src.data() + src.size(), offsets.data(), true, &err);
    if (U_FAILURE(err) || source != src.data() + src.size()) return false;
    const size_t n = size_t(target - out.data());
    // Per pair: the units that came from its lead byte, and whether anything came from its
    // trail byte alone (then it is no character of its own); the "a" after it must come out
    // as itself.
    std::vector<int> units(size_t(kLast - kFirst + 1), 0);
    std::vector<UChar> first(units.size(), 0);
    std::vector<bool> trailAlone(units.size(), false);
    for (size_t k = 0; k < n; ++k) {
      const int32_t at = offsets[k];
      const size_t i = size_t(at / 3);
      if (at < 0 || i >= units.size()) return false;
      switch (at % 3) {
        case 0:
          if (units[i]++ == 0) first[i] = out[k];
          break;
        case 1: trailAlone[i] = true; break;
        case 2:
          if (out[k] != u'a') return false;
          break;
      }
    }
    for (size_t i = 0; i < units.size(); ++i) {
      if (!trailAlone[i] && units[i] == 1 && first[i] != 0xFFFD && !QChar::isSurrogate(first[i]))
        pair[size_t((lead - 0x80) << 8 | int(kFirst + int(i)))] = first[i];
    }
    return true;
  }
};

const Tables& tables(Tables::Direction d);

// The table of one direction, once texts that need it have come often enough to pay for it:
// the first kIcuFirst texts holding characters past ASCII go to ICU whole (the same results),
// so a program that converts a name or two at its start (signing in) never builds a table.
template <Tables::Direction D>
class LazyTables {
 public:
  bool ready() {
    if (t_) return true;
    static std::atomic<const Tables*> built{nullptr};
    static std::atomic<int> texts{0};
    t_ = built.load(std::memory_order_acquire);
    if (!t_ && texts.fetch_add(1, std::memory_order_relaxed) >= kIcuFirst) {
      t_ = &tables(D);
      built.store(t_, std::memory_order_release);
    }
    return t_ != nullptr;
  }
  // Only after ready() said true.
  const Tables* operator->() const { return t_; }

 private:
  static constexpr int kIcuFirst = 64;
  const Tables* t_ = nullptr;
};
using LazyEncode = LazyTables<Tables::Direction::Encode>;
using LazyDecode = LazyTables<Tables::Direction::Decode>;

const Tables& tables(Tables::Direction d) {
  if (d == Tables::Direction::Encode) {
    static const Tables e(d);
    return e;
  }
  static const Tables t(d);
  return t;
}

}  // namespace

namespace {
// Writes the bytes of text at o (room for 2 bytes a character); returns the end, or nullptr
// when the text holds characters outside the basic plane (ICU must convert it).
char* encodeTo(const QString& text, char* o) {
  LazyEncode t;  // ASCII alone never builds them
  for (QChar ch : text) {
    const char16_t c = ch.unicode();
    if (c < 0x80) {
      *o++ = char(c);
      continue;
    }
    if (QChar::isSurrogate(c) || !t.ready()) return nullptr;
    const uint16_t v = t->enc[c];
    if (v == 0) {
      *o++ = '?';
    } else if (v == Tables::kDropped) {
      continue;
    } else if (v < 0x100) {
      *o++ = char(v);
    } else {
      *o++ = char(v >> 8);
      *o++ = char(v & 0xFF);
    }
  }
  return o;
}
}  // namespace

QByteArray encode(const QString& text) {
  if (text.isEmpty()) return {};
  QByteArray out(text.size() * 2, Qt::Uninitialized);
  char* end = encodeTo(text, out.data());
  if (!end) return icuEncode(text);
  out.truncate(end - out.data());
  return out;
}

void encodeAppend(const QString& text, QByteArray& out) {
  const qsizetype start = out.size();
  out.resize(start + text.size() * 2);
  char* end = encodeTo(text, out.data() + start);
  if (!end) {
    out.truncate(start);
    out.append(icuEncode(text));
    return;
  }
  out.truncate(end - out.constData());
}

void encodeUtf8Append(const char* utf8, qsizetype size, QByteArray& out) {
  LazyEncode t;  // ASCII alone never builds them
  const qsizetype start = out.size();
  out.resize(start + size * 2);
  char* o = out.data() + start;
  const auto* p = reinterpret_cast<const uchar*>(utf8);
  for (qsizetype i = 0; i < size;) {
    const uchar b = p[i];
    if (b < 0x80) {
      *o++ = char(b);
      ++i;
      continue;
    }
    // Two- and three-byte sequences of the basic plane; anything else (four-byte sequences,
    // malformed text) takes the general road.
    char32_t c = 0;
    if ((b & 0xE0) == 0xC0 && i + 1 < size && (p[i + 1] & 0xC0) == 0x80) {
      c = char32_t(b & 0x1F) << 6 | (p[i + 1] & 0x3F);
      if (c < 0x80) c = 0;
      else i += 2;
    } else if ((b & 0xF0) == 0xE0 && i + 2 < size && (p[i + 1] & 0xC0) == 0x80 && (p[i + 2] & 0xC0) == 0x80) {
      c = char32_t(b & 0x0F) << 12 | char32_t(p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F);
      if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) c = 0;
      else i += 3;
    }
    if (c == 0 || !t.ready()) {
      out.truncate(start);
      encodeAppend(QString::fromUtf8(utf8, size), out);
      return;
    }
    const uint16_t v = t->enc[c];
    if (v == 0) {
      *o++ = '?';
    } else if (v == Tables::kDropped) {
      continue;
    } else if (v < 0x100) {
      *o++ = char(v);
    } else {
      *o++ = char(v >> 8);
      *o++ = char(v & 0xFF);
    }
  }
  out.truncate(o - out.constData());
}

QString decode(const QByteArray& bytes) { return decode(bytes.constData(), bytes.size()); }

QString decode(const char* data, qsizetype n) {
  if (n <= 0) return {};
  LazyDecode t;  // ASCII alone never builds them
  QString out(n, Qt::Uninitialized);
  char16_t* o = reinterpret_cast<char16_t*>(out.data());
  const auto* p = reinterpret_cast<const uchar*>(data);
  for (qsizetype i = 0; i < n; ++i) {
    const uchar b = p[i];
    if (b < 0x80) {
      *o++ = b;
      continue;
    }
    if (!t.ready()) return icuDecode(QByteArray(data, n));
    if (i + 1 < n && b >= 0x81 && b <= 0xFE) {
      const uint16_t c = t->pair[size_t((b - 0x80) << 8 | p[i + 1])];
      if (c != 0xFFFF) {
        *o++ = c;
        ++i;
        continue;
      }
    }
    if (t->single[b] == 0xFFFF || (b >= 0x81 && b <= 0xFE))
      return icuDecode(QByteArray(data, n));  // not valid here: ICU decides

    *o++ = t->single[b];
  }
  out.truncate(reinterpret_cast<QChar*>(o) - out.data());
  return out;
}

int byteLength(const QString& text) { return static_cast<int>(encode(text).size()); }

QByteArray truncateBytes(const QByteArray& bytes, int maxBytes) {
  if (maxBytes <= 0) return {};
  if (bytes.size() <= maxBytes) return bytes;
  int i = 0;
  while (i < maxBytes) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const int width = isLeadByte(b) ? 2 : 1;
    if (i + width > maxBytes) break;
    i += width;
  }
  return bytes.left(i);
}

QString truncate(const QString& text, int maxBytes) {
  return decode(truncateBytes(encode(text), maxBytes));
}

bool canEncode(const QString& text) { return decode(encode(text)) == text; }

QString unencodable(const QString& text) {
  QString bad;
  for (qsizetype i = 0; i < text.size();) {
    const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
    const QString ch = text.mid(i, n);
    if (!canEncode(ch) && !bad.contains(ch)) bad += ch;
    i += n;
  }
  return bad;
}

}  // namespace cp950
