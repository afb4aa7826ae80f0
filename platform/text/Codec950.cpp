#include "Codec950.h"

#include <unicode/ucnv.h>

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
// to ICU itself.
struct Tables {
  // Basic-plane character -> bytes: 0 unmappable ("?"), kDropped for the default-ignorable
  // characters ICU leaves out, < 0x100 one byte, else lead << 8 | trail.
  static constexpr uint16_t kDropped = 0xFFFF;
  std::vector<uint16_t> enc = std::vector<uint16_t>(0x10000, 0);
  // Single bytes and pairs -> character; 0xFFFF marks "not a character of its own".
  uint16_t single[256];
  std::vector<uint16_t> pair = std::vector<uint16_t>(0x8000, 0xFFFF);  // (lead-0x80) << 8 | trail

  Tables() {
    for (int b = 0; b < 256; ++b) {
      const QString s = icuDecode(QByteArray(1, char(b)));
      single[b] = (s.size() == 1 && s[0].unicode() != 0xFFFD && s[0].unicode() != 0x1A) ? s[0].unicode()
                                                                                        : 0xFFFF;
    }
    single[0x1A] = 0x1A;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
      for (int trail = 0x40; trail <= 0xFE; ++trail) {
        const char two[2] = {char(lead), char(trail)};
        const QString s = icuDecode(QByteArray(two, 2));
        if (s.size() == 1 && s[0].unicode() != 0xFFFD && !s[0].isSurrogate())
          pair[size_t((lead - 0x80) << 8 | trail)] = s[0].unicode();
      }
    for (uint32_t c = 1; c < 0x10000; ++c) {
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      const QByteArray b = icuEncode(QString(QChar(char16_t(c))));
      if (b.isEmpty()) enc[c] = kDropped;
      else if (b.size() == 1 && (b[0] != '?' || c == '?')) enc[c] = uchar(b[0]);
      else if (b.size() == 2) enc[c] = uint16_t(uchar(b[0]) << 8 | uchar(b[1]));
    }
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

}  // namespace

namespace {
// Writes the bytes of text at o (room for 2 bytes a character); returns the end, or nullptr
// when the text holds characters outside the basic plane (ICU must convert it).
char* encodeTo(const QString& text, char* o) {
  const Tables& t = tables();
  for (QChar ch : text) {
    const char16_t c = ch.unicode();
    if (c < 0x80) {
      *o++ = char(c);
      continue;
    }
    if (QChar::isSurrogate(c)) return nullptr;
    const uint16_t v = t.enc[c];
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
  const Tables& t = tables();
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
    if (c == 0) {
      out.truncate(start);
      encodeAppend(QString::fromUtf8(utf8, size), out);
      return;
    }
    const uint16_t v = t.enc[c];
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
  const Tables& t = tables();
  QString out(n, Qt::Uninitialized);
  char16_t* o = reinterpret_cast<char16_t*>(out.data());
  const auto* p = reinterpret_cast<const uchar*>(data);
  for (qsizetype i = 0; i < n; ++i) {
    const uchar b = p[i];
    if (b < 0x80) {
      *o++ = b;
      continue;
    }
    if (i + 1 < n && b >= 0x81 && b <= 0xFE) {
      const uint16_t c = t.pair[size_t((b - 0x80) << 8 | p[i + 1])];
      if (c != 0xFFFF) {
        *o++ = c;
        ++i;
        continue;
      }
    }
    if (t.single[b] == 0xFFFF || (b >= 0x81 && b <= 0xFE))
      return icuDecode(QByteArray(data, n));  // not valid here: ICU decides

    *o++ = t.single[b];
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
