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

QByteArray encode(const QString& text) {
  if (text.isEmpty()) return {};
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

QString decode(const QByteArray& bytes) {
  if (bytes.isEmpty()) return {};
  UConverter* c = converter();
  UErrorCode err = U_ZERO_ERROR;
  std::vector<UChar> out(static_cast<size_t>(bytes.size()) + 8);
  int32_t n = ucnv_toUChars(c, out.data(), static_cast<int32_t>(out.size()), bytes.constData(),
                            static_cast<int32_t>(bytes.size()), &err);
  if (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING) return {};
  return QString(reinterpret_cast<const QChar*>(out.data()), n);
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

}  // namespace cp950
