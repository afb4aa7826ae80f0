#pragma once
// Little-endian byte writer and bounds-checked reader, for the binary formats of the
// program (messages, data packets). The reader checks every length against the bytes that
// remain and reports a violation through the caller's fail function, which must throw.
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <cstring>

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the binary formats are written little-endian");

class ByteWriter {
 public:
  explicit ByteWriter(QByteArray& out) : out_(out) {}
  // With `pieces`, every byte value of kPiece bytes or more is kept as the piece it already is
  // (shared, not copied): what was written before it goes to the list, then the value, and
  // writing goes on in `out` afresh (cut() sends the rest). Offsets (size, patchU32) count from
  // the last cut.
  ByteWriter(QByteArray& out, QList<QByteArray>* pieces) : out_(out), pieces_(pieces) {}
  static constexpr qsizetype kPiece = 16 * 1024;
  void u8(uint8_t v) { out_.append(char(v)); }
  void u16(uint16_t v) { raw(&v, 2); }
  void u32(uint32_t v) { raw(&v, 4); }
  void i32(int32_t v) { raw(&v, 4); }
  void i64(int64_t v) { raw(&v, 8); }
  void f64(double v) { raw(&v, 8); }
  void raw(const void* p, size_t n) { out_.append(static_cast<const char*>(p), qsizetype(n)); }
  // u16 byte length + UTF-8; false when longer than 65535 bytes.
  bool name(const QString& s) {
    const QByteArray b = s.toUtf8();
    if (b.size() > 0xFFFF) return false;
    u16(uint16_t(b.size()));
    out_.append(b);
    return true;
  }
  // Overwrites 4 bytes written earlier at offset `at` (a length known only afterwards).
  void patchU32(qsizetype at, uint32_t v) { std::memcpy(out_.data() + at, &v, 4); }
  QByteArray& buffer() { return out_; }
  // u32 byte length + bytes.
  void bytes(const QByteArray& b) {
    u32(uint32_t(b.size()));
    if (pieces_ && b.size() >= kPiece) {
      cut();
      pieces_->append(b);
      cutBytes_ += b.size();
      return;
    }
    room(b.size());
    out_.append(b);
  }
  // n more bytes for the caller to fill in place (valid until the next write).
  char* grow(qsizetype n) {
    room(n);
    const qsizetype at = out_.size();
    out_.resize(at + n);
    return out_.data() + at;
  }
  // Sends what was written since the last cut to the pieces (with pieces only).
  void cut() {
    if (!pieces_ || out_.isEmpty()) return;
    cutBytes_ += out_.size();
    pieces_->append(std::move(out_));
    out_ = QByteArray();
  }
  // Everything written, pieces included.
  qint64 written() const { return cutBytes_ + out_.size(); }
  // Room for n more bytes. For a large value the buffer grows by an eighth more than it then
  // holds, not to the next power of two: a large file is not held in a buffer twice its size.
  void room(qsizetype n) {
    const qsizetype need = out_.size() + n;
    if (n >= 64 * 1024 && need > out_.capacity()) out_.reserve(need + need / 8);
  }
  // u32 count of UTF-16 code units + UTF-16LE.
  void wide(const QString& s) {
    u32(uint32_t(s.size()));
    raw(s.utf16(), size_t(s.size()) * 2);
  }
  qsizetype size() const { return out_.size(); }

 private:
  QByteArray& out_;
  QList<QByteArray>* pieces_ = nullptr;
  qint64 cutBytes_ = 0;
};

class ByteReader {
 public:
  using Fail = void (*)(const char* what);  // must throw
  ByteReader(const char* p, size_t n, Fail fail) : p_(p), n_(n), fail_(fail) {}
  size_t left() const { return n_ - pos_; }
  void need(size_t k) const {
    if (k > left()) failed("長度超出資料結尾");
  }
  uint8_t u8() {
    need(1);
    return uint8_t(p_[pos_++]);
  }
  uint16_t u16() { uint16_t v; get(&v, 2); return v; }
  // The next u16 or u32 without reading it; 0 when the bytes are not there (the read that
  // follows fails).
  uint16_t peekU16() const {
    uint16_t v = 0;
    if (left() >= 2) std::memcpy(&v, p_ + pos_, 2);
    return v;
  }
  uint32_t peekU32() const {
    uint32_t v = 0;
    if (left() >= 4) std::memcpy(&v, p_ + pos_, 4);
    return v;
  }
  uint8_t peekU8() const { return left() >= 1 ? uint8_t(p_[pos_]) : 0; }
  // The u32 `at` bytes ahead, or 0 when the bytes are not there.
  uint32_t peekU32At(size_t at) const {
    uint32_t v = 0;
    if (left() >= at + 4) std::memcpy(&v, p_ + pos_ + at, 4);
    return v;
  }
  uint32_t u32() { uint32_t v; get(&v, 4); return v; }
  int32_t i32() { int32_t v; get(&v, 4); return v; }
  int64_t i64() { int64_t v; get(&v, 8); return v; }
  double f64() { double v; get(&v, 8); return v; }
  void get(void* dst, size_t k) {
    need(k);
    std::memcpy(dst, p_ + pos_, k);
    pos_ += k;
  }
  // The next k bytes in place (valid while the source lives).
  const char* take(size_t k) {
    need(k);
    const char* at = p_ + pos_;
    pos_ += k;
    return at;
  }
  QString name() {
    const uint16_t len = u16();
    need(len);
    QString s = QString::fromUtf8(p_ + pos_, len);
    pos_ += len;
    return s;
  }
  QByteArray bytes() {
    const uint32_t len = u32();
    need(len);
    QByteArray b(p_ + pos_, qsizetype(len));
    pos_ += len;
    return b;
  }
  QString wide() {
    const uint32_t count = u32();
    if (count > left() / 2) failed("長度超出資料結尾");
    QString s(qsizetype(count), Qt::Uninitialized);
    std::memcpy(s.data(), p_ + pos_, size_t(count) * 2);
    pos_ += size_t(count) * 2;
    return s;
  }
  // A count of items that each take at least minBytes: refused when the rest cannot hold it.
  uint32_t count32(size_t minBytes) {
    const uint32_t c = u32();
    if (minBytes && c > left() / minBytes) failed("個數超出資料結尾");
    return c;
  }
  [[noreturn]] void failed(const char* what) const {
    fail_(what);
    std::abort();  // fail must throw
  }

 private:
  const char* p_;
  size_t n_;
  size_t pos_ = 0;
  Fail fail_;
};
