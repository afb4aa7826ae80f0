#include "platform/remoting/ROMessageCodec.h"

#include "platform/remoting/ROException.h"
#include "platform/text/ByteStream.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace ro {
namespace {

constexpr char kMagic[4] = {'O', 'R', 'L', 'M'};
constexpr uint8_t kVersion = 1;
constexpr uint8_t kFlagCompressed = 0x01;

[[noreturn]] void bad(const char* what) {
  throw EROInvalidMessage(QStringLiteral("訊息格式錯誤: ") + QString::fromUtf8(what));
}

// Writes a body as pieces: the small fields gathered in order, and every large binary or
// text value kept as the piece it already is (shared, not copied), so that a reply carrying a
// large data packet is compressed or sent straight from the packet. Names longer than a u16
// length can say are refused.
class Writer : public ByteWriter {
 public:
  Writer() : ByteWriter(current_, &pieces_) { current_.reserve(256); }
  void name(const QString& s) {
    if (!ByteWriter::name(s)) throw EROException(QStringLiteral("名稱過長"));
  }
  void bytes(const QByteArray& b) {
    if (uint64_t(b.size()) > kMaxBodySize) throw EROException(QStringLiteral("資料過大"));
    ByteWriter::bytes(b);
  }
  // A value held as consecutive pieces, written as one.
  void bytes(const QList<QByteArray>& chain) {
    qint64 total = 0;
    for (const QByteArray& b : chain) total += b.size();
    if (uint64_t(total) > kMaxBodySize) throw EROException(QStringLiteral("資料過大"));
    u32(uint32_t(total));
    for (const QByteArray& b : chain) {
      if (b.size() < kPiece) {
        raw(b.constData(), size_t(b.size()));
        continue;
      }
      cut();
      pieces_.append(b);
      chained_ += b.size();
    }
  }
  // The body's pieces, in order.
  const QList<QByteArray>& pieces() {
    cut();
    return pieces_;
  }
  qint64 bodySize() const { return written() + chained_; }

 private:
  QByteArray current_;
  QList<QByteArray> pieces_;
  qint64 chained_ = 0;
};

// Reads values and counts what they take in memory before they are built.
class Reader : public ByteReader {
 public:
  Reader(const char* p, size_t n, DecodeCost* cost = nullptr) : ByteReader(p, n, &bad), cost_(cost) {}
  void cost(int64_t n) {
    if (cost_) cost_->add(n);
  }
  // Texts and bytes cost their heap block: the characters or bytes and a header.
  // (A length past the end is left to the read, which refuses it.)
  QString name() {
    cost(kBlock + 2 * int64_t(std::min<size_t>(peekU16(), left())));
    return ByteReader::name();
  }
  QString wide() {
    cost(kBlock + 2 * int64_t(std::min<size_t>(peekU32(), left())));
    return ByteReader::wide();
  }
  QByteArray bytes() {
    cost(kBlock + int64_t(std::min<size_t>(peekU32(), left())));
    return ByteReader::bytes();
  }

 private:
  static constexpr int64_t kBlock = 32;
  DecodeCost* cost_;
};

void writeValue(Writer& w, const Value& v, int depth);

void writeParams(Writer& w, const QList<Param>& params, int depth) {
  if (params.size() > 0xFFFF) throw EROException(QStringLiteral("參數過多"));
  w.u16(uint16_t(params.size()));
  for (const Param& p : params) {
    w.name(p.name);
    writeValue(w, p.value, depth);
  }
}

void writeValue(Writer& w, const Value& v, int depth) {
  if (depth > kMaxNesting) throw EROException(QStringLiteral("資料巢狀過深"));
  w.u8(uint8_t(v.type()));
  switch (v.type()) {
    case ValueType::Null: break;
    case ValueType::AnsiString:
    case ValueType::Binary:
      if (const QList<QByteArray>* chain = v.pieces())
        w.bytes(*chain);
      else
        w.bytes(v.toBytes());
      break;
    case ValueType::WideString: w.wide(v.toString()); break;
    case ValueType::Integer: w.i32(v.toInt()); break;
    case ValueType::Int64: w.i64(v.toInt64()); break;
    case ValueType::Double:
    case ValueType::DateTime: w.f64(v.toDouble()); break;
    case ValueType::Boolean: w.u8(v.toBool() ? 1 : 0); break;
    case ValueType::Complex:
      w.name(v.toComplex().typeName);
      writeParams(w, v.toComplex().fields, depth + 1);
      break;
    case ValueType::Array: {
      const auto& items = v.toArray();
      w.u32(uint32_t(items.size()));
      for (const Value& item : items) writeValue(w, item, depth + 1);
      break;
    }
  }
}

Value readValue(Reader& r, int depth);

// A large binary parameter of the message left where it lies in the inflated body until the
// whole message has been read (see adoptLargest).
struct LeftInPlace {
  qsizetype param;
  const char* at;
  qsizetype size;
};
constexpr qsizetype kLeaveInPlace = 64 * 1024;

// The parameters; with `inPlace`, binary values of kLeaveInPlace bytes or more are noted there
// and left null for now (only the parameters of the message itself, never nested values).
QList<Param> readParams(Reader& r, int depth, std::vector<LeftInPlace>* inPlace = nullptr) {
  const uint16_t count = r.u16();
  QList<Param> out;
  // Every parameter takes at least three bytes: keeps a hostile count from reserving memory.
  if (size_t(count) * 3 > r.left()) bad("參數個數超出資料結尾");
  r.cost(int64_t(count) * int64_t(sizeof(Param)));
  out.reserve(count);
  for (uint16_t i = 0; i < count; ++i) {
    Param p;
    p.name = r.name();
    if (inPlace && r.left() >= 5 && r.peekU8() == uint8_t(ValueType::Binary) && r.peekU32At(1) >= kLeaveInPlace) {
      r.u8();
      const qsizetype n = qsizetype(r.peekU32());
      r.cost(32 + int64_t(std::min<size_t>(size_t(n), r.left())));  // as a copy would
      r.u32();
      inPlace->push_back({out.size(), r.take(size_t(n)), n});
    } else {
      p.value = readValue(r, depth);
    }
    out.append(std::move(p));
  }
  return out;
}

// Gives the parameters left in place their bytes: the largest takes the inflated body itself,
// its bytes moved to the front and the rest given back, so that it is never held twice; any
// other is copied out first.
void adoptLargest(QList<Param>& params, std::vector<LeftInPlace>& inPlace, QByteArray& body) {
  if (inPlace.empty()) return;
  const auto largest = std::max_element(inPlace.begin(), inPlace.end(),
                                        [](const LeftInPlace& a, const LeftInPlace& b) { return a.size < b.size; });
  for (auto it = inPlace.begin(); it != inPlace.end(); ++it)
    if (it != largest) params[it->param].value = Value::binary(QByteArray(it->at, it->size));
  const qsizetype from = largest->at - body.constData();
  char* front = body.data();  // the body is this function's own: no copy
  std::memmove(front, front + from, size_t(largest->size));
  body.resize(largest->size);
  body.squeeze();
  params[largest->param].value = Value::binary(std::move(body));
  body = QByteArray();
}

Value readValue(Reader& r, int depth) {
  if (depth > kMaxNesting) bad("巢狀層數過多");
  const uint8_t t = r.u8();
  switch (ValueType(t)) {
    case ValueType::Null: return {};
    case ValueType::AnsiString: return Value::ansiBytes(r.bytes());
    case ValueType::WideString: return Value::wide(r.wide());
    case ValueType::Integer: return Value::integer(r.i32());
    case ValueType::Int64: return Value::int64(r.i64());
    case ValueType::Double: return Value::real(r.f64());
    case ValueType::DateTime: return Value::dateTime(r.f64());
    case ValueType::Boolean: {
      const uint8_t b = r.u8();
      if (b > 1) bad("布林值超出範圍");
      return Value::boolean(b == 1);
    }
    case ValueType::Binary: return Value::binary(r.bytes());
    case ValueType::Complex: {
      r.cost(int64_t(sizeof(Complex)) + 32);  // the record and its shared block
      QString typeName = r.name();
      return Value::complex(typeName, readParams(r, depth + 1));
    }
    case ValueType::Array: {
      const uint32_t count = r.u32();
      if (count > r.left()) bad("陣列個數超出資料結尾");
      r.cost(32 + int64_t(count) * int64_t(sizeof(Value)));
      QList<Value> items;
      items.reserve(qsizetype(count));
      for (uint32_t i = 0; i < count; ++i) items.append(readValue(r, depth + 1));
      return Value::array(std::move(items));
    }
  }
  bad("未知的值型別");
}

// A stretch of the body: spans of its pieces, in order.
struct Stretch {
  std::vector<std::pair<const char*, size_t>> spans;
  size_t size = 0;
};

// Cuts the pieces into stretches of about `each` bytes.
std::vector<Stretch> stretches(const QList<QByteArray>& pieces, size_t each) {
  std::vector<Stretch> out(1);
  for (const QByteArray& piece : pieces) {
    const char* p = piece.constData();
    size_t left = size_t(piece.size());
    while (left > 0) {
      if (out.back().size == each) out.emplace_back();
      const size_t n = std::min(left, each - out.back().size);
      out.back().spans.emplace_back(p, n);
      out.back().size += n;
      p += n;
      left -= n;
    }
  }
  return out;
}

// Raw deflate of one stretch into [out, out + room), ended on a byte boundary by an empty
// stored block (or, for the last, with the final block). The stretches' outputs, one after
// another, are one deflate stream; no stretch refers back into the one before, so each can be
// inflated on its own.
struct Deflated {
  char* out = nullptr;
  size_t room = 0;
  size_t size = 0;
  uLong adler = 1;
  bool ok = false;
};

void deflateStretch(const Stretch& s, bool last, Deflated& out) {
  z_stream zs{};
  if (deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
  zs.next_out = reinterpret_cast<Bytef*>(out.out);
  zs.avail_out = uInt(out.room);
  bool ok = true;
  for (size_t i = 0; i < s.spans.size() && ok; ++i) {
    const auto& [p, n] = s.spans[i];
    out.adler = adler32_z(out.adler, reinterpret_cast<const Bytef*>(p), n);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(p));
    zs.avail_in = uInt(n);
    const bool end = i + 1 == s.spans.size();
    const int rc = deflate(&zs, end ? (last ? Z_FINISH : Z_SYNC_FLUSH) : Z_NO_FLUSH);
    ok = rc == (end && last ? Z_STREAM_END : Z_OK) && zs.avail_in == 0;
  }
  out.size = out.room - size_t(zs.avail_out);
  deflateEnd(&zs);
  out.ok = ok;
}

// Whether a stretch looks like bytes deflate cannot shrink (a picture, a PDF's compressed
// streams, an archive): the bytes of a sample spread over it are nearly evenly spread over
// all 256 values. Such a stretch is stored rather than deflated: the same stream, no deflate
// state (about 256 KiB each) and no time spent. Text and data packets are far from even.
bool looksIncompressible(const Stretch& s) {
  constexpr size_t kChunks = 16, kChunk = 256, kSample = kChunks * kChunk;
  if (s.size < 4 * kSample) return false;
  uint32_t count[256] = {};
  size_t span = 0, offset = 0, at = 0;  // position of the sample's next byte
  for (size_t c = 0; c < kChunks; ++c) {
    const size_t start = c * (s.size - kChunk) / (kChunks - 1);
    for (; at + (s.spans[span].second - offset) <= start; ++span) {
      at += s.spans[span].second - offset;
      offset = 0;
    }
    offset += start - at;
    at = start;
    for (size_t k = 0; k < kChunk; ++k) {
      if (offset == s.spans[span].second) {
        ++span;
        offset = 0;
      }
      ++count[uint8_t(s.spans[span].first[offset])];
      ++offset;
      ++at;
    }
  }
  double bits = 0;
  for (const uint32_t n : count)
    if (n) bits -= double(n) * std::log2(double(n) / double(kSample));
  return bits / double(kSample) > 7.7;  // bits a byte; even bytes give about 7.95 in a sample this size
}

// The room a stretch stored as it is takes: a block header of five bytes for each 65535 bytes,
// and the empty block that ends it.
size_t storedRoom(size_t n) { return n + 5 * (n / 65535 + 2); }

// A stretch written as stored blocks (RFC 1951, 3.2.4), each header on a byte of its own
// (0x00, or 0x01 on the stream's last block), and, unless it is the last, ended like a
// deflated stretch by an empty stored block (00 00 00 FF FF).
void storeStretch(const Stretch& s, bool last, Deflated& out) {
  auto* o = reinterpret_cast<uint8_t*>(out.out);
  size_t left = s.size, span = 0, offset = 0;
  auto header = [&o](bool final, size_t n) {
    *o++ = final ? 1 : 0;
    *o++ = uint8_t(n & 0xFF);
    *o++ = uint8_t(n >> 8);
    *o++ = uint8_t(~n & 0xFF);
    *o++ = uint8_t((~n >> 8) & 0xFF);
  };
  while (left > 0) {
    const size_t n = std::min<size_t>(left, 65535);
    left -= n;
    header(last && left == 0, n);
    for (size_t k = n; k > 0;) {
      const size_t take = std::min(k, s.spans[span].second - offset);
      std::memcpy(o, s.spans[span].first + offset, take);
      out.adler = adler32_z(out.adler, reinterpret_cast<const Bytef*>(s.spans[span].first + offset), take);
      o += take;
      k -= take;
      offset += take;
      if (offset == s.spans[span].second) {
        ++span;
        offset = 0;
      }
    }
  }
  if (!last || s.size == 0) header(last, 0);
  out.size = size_t(o - reinterpret_cast<uint8_t*>(out.out));
  out.ok = out.size <= out.room;
}

// Appends the pieces, deflated as one zlib stream (RFC 1950), to out. A large body is
// deflated in stretches at once on several threads, each into its own stretch of `out`
// (as long as deflate may need), which are then moved together: the deflated body is held
// once. The stream is the same kind either way.
void deflatePieces(const QList<QByteArray>& pieces, qint64 total, QByteArray& out) {
  // As many stretches of at least 256 KiB as there are threads for (each thread holds about
  // 256 KiB of its own while it deflates), all of one size but the last.
  constexpr size_t kStretch = 64 * 1024;
  const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
  const size_t count = std::clamp<size_t>(size_t(total) / kStretch, 1, threads);
  const std::vector<Stretch> parts = stretches(pieces, size_t(total) / count + 1);
  std::vector<Deflated> done(parts.size());
  std::vector<bool> store(parts.size());
  {
    z_stream zs{};
    if (deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throw EROException(QStringLiteral("訊息壓縮失敗"));
    for (size_t k = 0; k < parts.size(); ++k) {
      store[k] = looksIncompressible(parts[k]);
      done[k].room = store[k] ? storedRoom(parts[k].size) : size_t(deflateBound(&zs, uLong(parts[k].size))) + 16;
    }
    deflateEnd(&zs);
  }
  auto run = [&](size_t k) {
    const bool last = k + 1 == parts.size();
    if (store[k])
      storeStretch(parts[k], last, done[k]);
    else
      deflateStretch(parts[k], last, done[k]);
  };
  const qsizetype start = out.size() + 2;
  qsizetype end = start;
  for (const Deflated& d : done) end += qsizetype(d.room);
  out.reserve(end + 4);
  out.resize(end + 4);
  out[start - 2] = char(0x78);  // deflate, 32 KiB window,
  out[start - 1] = char(0x01);  // fastest level
  char* at = out.data() + start;
  for (Deflated& d : done) {
    d.out = at;
    at += d.room;
  }
  // The stretches to deflate are taken in turn by this thread and its helpers: on a busy
  // machine, where a helper may wait long for a processor, this thread does what the helpers
  // have not started. (Stored stretches are copies: this thread makes them.)
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t k; (k = next.fetch_add(1)) < parts.size();)
      if (!store[k]) run(k);
  };
  size_t toDeflate = 0;
  for (size_t k = 0; k < parts.size(); ++k) toDeflate += store[k] ? 0 : 1;
  std::vector<std::thread> helpers;
  for (size_t t = 1; t < toDeflate; ++t) helpers.emplace_back(work);
  work();
  for (size_t k = 0; k < parts.size(); ++k)
    if (store[k]) run(k);
  for (auto& t : helpers) t.join();

  uLong adler = done[0].adler;
  for (size_t k = 1; k < parts.size(); ++k) adler = adler32_combine(adler, done[k].adler, z_off_t(parts[k].size));
  char* to = out.data() + start;
  for (const Deflated& d : done) {
    if (!d.ok) throw EROException(QStringLiteral("訊息壓縮失敗"));
    std::memmove(to, d.out, d.size);
    to += d.size;
  }
  const char trailer[4] = {char(adler >> 24), char(adler >> 16), char(adler >> 8), char(adler)};
  std::memcpy(to, trailer, 4);
  out.resize(to + 4 - out.constData());
  out.squeeze();
}

// A large body deflated in stretches that stand alone (deflatePieces) inflates on several
// threads, straight into the body: the stream is cut after each empty stored block
// (00 00 FF FF) and the first part inflated alone; every other part must then give as many
// bytes as the first (the last part what remains, no more than that) and is inflated at its
// place in the body. The parts together must end the stream and give the stream's checksum.
// Any other stream (or a cut that fell inside a block) fails one of these and is inflated
// whole instead. Nothing is written outside the body.
constexpr size_t kParallelInflate = 128 << 10;  // bodies from this size
constexpr size_t kMaxParts = 64;

struct InflatedPart {
  const char* in = nullptr;
  size_t inSize = 0;
  char* out = nullptr;
  size_t outSize = 0;  // what the part must give (for the first part: at most this much)
  size_t given = 0;
  uLong adler = 1;
  bool ok = false;
};

void inflatePart(bool last, InflatedPart& part) {
  z_stream zs{};
  if (inflateInit2(&zs, -15) != Z_OK) return;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(part.in));
  zs.avail_in = uInt(part.inSize);
  zs.next_out = reinterpret_cast<Bytef*>(part.out);
  zs.avail_out = uInt(part.outSize);
  int rc = inflate(&zs, Z_NO_FLUSH);
  part.given = part.outSize - size_t(zs.avail_out);
  // Its room full with input left: what is left may only close blocks, never give a byte more.
  while ((rc == Z_OK || rc == Z_BUF_ERROR) && zs.avail_out == 0 && zs.avail_in > 0) {
    char extra;
    const uInt before = zs.avail_in;
    zs.next_out = reinterpret_cast<Bytef*>(&extra);
    zs.avail_out = 1;
    rc = inflate(&zs, Z_NO_FLUSH);
    if (zs.avail_out == 0 || zs.avail_in == before) {
      rc = Z_DATA_ERROR;
      break;
    }
    zs.avail_out = 0;
  }
  inflateEnd(&zs);
  part.ok = zs.avail_in == 0 && (last ? rc == Z_STREAM_END : rc == Z_OK || rc == Z_BUF_ERROR);
  if (part.ok) part.adler = adler32_z(1, reinterpret_cast<const Bytef*>(part.out), part.given);
}

bool inflateInParts(const char* p, size_t n, QByteArray& body) {
  const size_t expected = size_t(body.size());
  if (expected < kParallelInflate || n < 6) return false;
  const auto* u = reinterpret_cast<const uint8_t*>(p);
  if ((u[0] & 0x0F) != Z_DEFLATED || (u[0] * 256 + u[1]) % 31 != 0 || (u[1] & 0x20)) return false;
  const char* const end = p + n - 4;  // the checksum follows the deflate data
  std::vector<const char*> starts{p + 2};
  static const char kMark[4] = {0, 0, char(0xFF), char(0xFF)};
  for (const char* q = starts[0]; starts.size() < kMaxParts;) {
    q = static_cast<const char*>(memmem(q, size_t(end - q), kMark, 4));
    if (!q || q + 4 >= end) break;
    q += 4;
    starts.push_back(q);
  }
  if (starts.size() < 2) return false;
  starts.push_back(end);
  const size_t parts = starts.size() - 1;
  std::vector<InflatedPart> done(parts);
  for (size_t k = 0; k < parts; ++k) {
    done[k].in = starts[k];
    done[k].inSize = size_t(starts[k + 1] - starts[k]);
  }
  char* const out = body.data();
  done[0].out = out;
  done[0].outSize = expected;
  inflatePart(false, done[0]);
  const size_t each = done[0].given;
  if (!done[0].ok || each == 0 || each * (parts - 1) >= expected || each * parts < expected) return false;
  for (size_t k = 1; k < parts; ++k) {
    done[k].out = out + k * each;
    done[k].outSize = k + 1 == parts ? expected - k * each : each;
  }
  const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
  std::atomic<size_t> next{1};
  auto work = [&] {
    for (size_t k; (k = next.fetch_add(1)) < parts;) inflatePart(k + 1 == parts, done[k]);
  };
  std::vector<std::thread> helpers;
  for (size_t t = 1; t < std::min(threads, parts - 1); ++t) helpers.emplace_back(work);
  work();
  for (auto& t : helpers) t.join();

  uLong adler = 1;
  for (const InflatedPart& d : done) {
    if (!d.ok || d.given != d.outSize) return false;
    adler = adler32_combine(adler, d.adler, z_off_t(d.given));
  }
  const uLong stated = uLong(uint8_t(end[0])) << 24 | uLong(uint8_t(end[1])) << 16 | uLong(uint8_t(end[2])) << 8 |
                       uLong(uint8_t(end[3]));
  return adler == stated;
}

// A stream made of stored blocks alone, each header on a byte of its own (what our encoder
// writes for bytes deflate cannot shrink), is copied straight into the body: no inflate
// state, no window. Anything else (other blocks, headers that share a byte, sizes that do not
// add up to the body, a wrong checksum, bytes after the end) is left to inflate.
bool copyStoredBlocks(const char* p, size_t n, QByteArray& body) {
  const auto* u = reinterpret_cast<const uint8_t*>(p);
  if (n < 2 + 5 + 4 || (u[0] & 0x0F) != Z_DEFLATED || (u[0] >> 4) > 7 || (u[0] * 256 + u[1]) % 31 != 0 ||
      (u[1] & 0x20))
    return false;
  const size_t expected = size_t(body.size());
  char* const out = body.data();
  size_t at = 2, given = 0;
  uLong adler = 1;
  for (bool final = false; !final;) {
    if (n - at < 5) return false;
    const uint8_t head = u[at];
    if (head > 1) return false;
    final = head == 1;
    const size_t len = size_t(u[at + 1]) | size_t(u[at + 2]) << 8;
    const size_t nlen = size_t(u[at + 3]) | size_t(u[at + 4]) << 8;
    if ((len ^ nlen) != 0xFFFF) return false;
    at += 5;
    if (len > n - at || len > expected - given) return false;
    std::memcpy(out + given, p + at, len);
    adler = adler32_z(adler, u + at, len);
    at += len;
    given += len;
  }
  if (n - at != 4 || given != expected) return false;
  const uLong stated = uLong(u[at]) << 24 | uLong(u[at + 1]) << 16 | uLong(u[at + 2]) << 8 | uLong(u[at + 3]);
  return adler == stated;
}

QByteArray inflateBody(const char* p, size_t n, uint32_t expected, MemoryShare* share) {
  if (share) {
    switch (share->take(expected)) {
      case MemoryShare::Result::Taken: break;
      case MemoryShare::Result::OverCeiling: throw ERequestTooLarge(share->ceiling());
      case MemoryShare::Result::SharedExhausted:
        throw EServerBusy(QStringLiteral("伺服器忙碌中,請稍後再試"));
    }
  }
  QByteArray out(qsizetype(expected), Qt::Uninitialized);
  if (copyStoredBlocks(p, n, out) || inflateInParts(p, n, out)) return out;
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) bad("無法解壓縮");
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(p));
  zs.avail_in = uInt(n);
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = uInt(expected);
  const int rc = inflate(&zs, Z_FINISH);
  const bool ok = rc == Z_STREAM_END && zs.avail_out == 0 && zs.avail_in == 0;
  inflateEnd(&zs);
  if (!ok) bad("壓縮內容解壓後的大小與宣告不符");
  return out;
}

}  // namespace

const Value* MessageData::param(const QString& name) const {
  for (const Param& p : params)
    if (p.name.compare(name, Qt::CaseInsensitive) == 0) return &p.value;
  return nullptr;
}

QByteArray EncodeMessage(const MessageData& msg, uint32_t compressThreshold) {
  Writer b;
  b.u8(uint8_t(msg.kind));
  b.name(msg.library);
  b.name(msg.interfaceName);
  b.name(msg.operation);
  if (msg.kind == MessageKind::Exception) {
    b.name(msg.exceptionClass);
    b.wide(msg.exceptionMessage);
  } else {
    writeParams(b, msg.params, 0);
  }
  const qint64 bodySize = b.bodySize();
  if (uint64_t(bodySize) > kMaxBodySize) throw EROException(QStringLiteral("訊息過大"));
  const QList<QByteArray>& pieces = b.pieces();
  const bool compressed = uint64_t(bodySize) >= compressThreshold;

  QByteArray out;
  out.reserve(kHeaderSize + (compressed ? 0 : qsizetype(bodySize)));
  ByteWriter h(out);
  h.raw(kMagic, 4);
  h.u8(kVersion);
  h.u8(compressed ? kFlagCompressed : 0);
  h.u16(0);
  const QByteArray id = msg.clientId.toRfc4122();
  h.raw(id.constData(), 16);
  h.u32(uint32_t(bodySize));
  h.u32(0);  // the stored size, known below
  if (compressed) {
    deflatePieces(pieces, bodySize, out);
  } else {
    for (const QByteArray& piece : pieces) out.append(piece);
  }
  h.patchU32(28, uint32_t(out.size() - kHeaderSize));
  return out;
}

MessageData DecodeMessage(QByteArray bytes, MemoryShare* share) {
  Reader h(bytes.constData(), size_t(bytes.size()));
  if (bytes.size() < kHeaderSize) bad("訊息比標頭還短");
  char magic[4];
  h.get(magic, 4);
  if (std::memcmp(magic, kMagic, 4) != 0) bad("不是本系統的訊息");
  if (h.u8() != kVersion) bad("未知的版本");
  const uint8_t flags = h.u8();
  if (flags & ~kFlagCompressed) bad("未知的旗標");
  if (h.u16() != 0) bad("保留位元組不為零");
  char id[16];
  h.get(id, 16);
  const uint32_t bodySize = h.u32();
  const uint32_t storedSize = h.u32();
  // A body past what any message may carry. A request (decoded within its share) is refused
  // as one past the request's own memory is, naming the smaller of the two limits: no retry
  // gets it through. Elsewhere (a reply) it is no valid message.
  if (bodySize > kMaxBodySize) {
    if (share) throw ERequestTooLarge(std::min<int64_t>(share->ceiling(), kMaxBodySize));
    throw EROInvalidMessage(QStringLiteral("訊息格式錯誤: 訊息內容超過 %1 MiB").arg(kMaxBodySize >> 20));
  }
  if (storedSize != h.left()) bad("儲存大小與訊息長度不符");
  const char* stored = bytes.constData() + kHeaderSize;

  QByteArray inflated;
  const char* bp = stored;
  if (flags & kFlagCompressed) {
    inflated = inflateBody(stored, storedSize, bodySize, share);
    bp = inflated.constData();
    bytes = QByteArray();  // the compressed message is done with (when it was handed over)
  } else if (bodySize != storedSize) {
    bad("訊息內容大小不符");
  }

  MessageData msg;
  msg.clientId = QUuid::fromRfc4122(QByteArrayView(id, 16));
  DecodeCost cost(share, kDecodeFactor * int64_t(bodySize) + kDecodeSlack, &bad);
  Reader r(bp, bodySize, &cost);
  const uint8_t kind = r.u8();
  if (kind < 1 || kind > 3) bad("未知的訊息種類");
  msg.kind = MessageKind(kind);
  msg.library = r.name();
  msg.interfaceName = r.name();
  msg.operation = r.name();
  if (msg.kind == MessageKind::Exception) {
    msg.exceptionClass = r.name();
    msg.exceptionMessage = r.wide();
  } else {
    // A large binary parameter of an inflated body takes the body's own bytes.
    std::vector<LeftInPlace> inPlace;
    msg.params = readParams(r, 0, inflated.isEmpty() ? nullptr : &inPlace);
    if (r.left() != 0) bad("訊息內容之後還有多餘的位元組");
    adoptLargest(msg.params, inPlace, inflated);
    return msg;
  }
  if (r.left() != 0) bad("訊息內容之後還有多餘的位元組");
  return msg;
}

void SetMessageClientId(QByteArray& message, const QUuid& id) {
  if (message.size() < kHeaderSize) return;
  const QByteArray rfc = id.toRfc4122();
  std::memcpy(message.data() + 8, rfc.constData(), 16);
}

}  // namespace ro
