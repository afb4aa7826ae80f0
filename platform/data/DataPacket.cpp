/*
 * Encodes and decodes three binary messages: data packets (field definitions, then rows with
 * nested row lists), deltas (changed rows with old values, assigned bitmaps and new values) and
 * apply results, each opening with a four-byte tag. Writers append through ByteWriter; reading
 * goes through Reader, which counts the memory a value will take before building it, checks each
 * type byte, bitmap and pad bit, and refuses trailing bytes. Narrow text travels as cp950 bytes
 * and wide text as 16-bit units. Long flat row lists decode on several threads, and a decode that
 * owns its input lets the largest file keep the input's bytes.
 */
#include "platform/data/DataPacket.h"

#include "platform/text/ByteStream.h"
#include "platform/text/Codec950.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <exception>
#include <thread>
#include <cstring>

namespace data {

// Two definitions are equal only if every attribute and, recursively, every child definition is
// equal.
bool TFieldDef::operator==(const TFieldDef& o) const {
  return Name == o.Name && DataType == o.DataType && Size == o.Size && Precision == o.Precision &&
         Scale == o.Scale && Flags == o.Flags && Children == o.Children;
}

namespace {

// Values compare as they travel: doubles bit for bit, text and bytes exactly.
bool sameValue(const QVariant& a, const QVariant& b) {
  // Null equals only null; two doubles compare by their bits, so 0.0 and -0.0 differ while two
  // identical NaNs are equal.
  if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
  if (a.typeId() == QMetaType::Double && b.typeId() == QMetaType::Double) {
    const double x = a.toDouble(), y = b.toDouble();
    return std::memcmp(&x, &y, sizeof x) == 0;
  }
  // Other values must also match in type: an int 1 and a long long 1 differ.
  return a.typeId() == b.typeId() && a == b;
}

bool sameValues(const QList<QVariant>& a, const QList<QVariant>& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (!sameValue(a[i], b[i])) return false;
  return true;
}

}  // namespace

bool TPacketRow::operator==(const TPacketRow& o) const {
  return sameValues(Values, o.Values) && Details == o.Details;
}

bool TDeltaRow::operator==(const TDeltaRow& o) const {
  return RowId == o.RowId && Kind == o.Kind && sameValues(OldValues, o.OldValues) &&
         sameValues(NewValues, o.NewValues) && Assigned == o.Assigned && Details == o.Details;
}

bool TApplyError::operator==(const TApplyError& o) const {
  return RowId == o.RowId && ErrorCode == o.ErrorCode && Message == o.Message &&
         HasCurrent == o.HasCurrent && sameValues(CurrentValues, o.CurrentValues);
}

bool TApplyResult::operator==(const TApplyResult& o) const {
  return ErrorCount == o.ErrorCount && RolledBack == o.RolledBack && Errors == o.Errors;
}

namespace {

// Nesting deeper than this is refused both when writing and when reading.
constexpr int kMaxDepth = 8;
constexpr char kPacketMagic[4] = {'O', 'D', 'P', '1'};
constexpr char kDeltaMagic[4] = {'O', 'D', 'D', '1'};
constexpr char kResultMagic[4] = {'O', 'D', 'R', '1'};

[[noreturn]] void bad(const char* what) {
  throw EDataPacketError(QStringLiteral("資料封包格式錯誤: ") + QString::fromUtf8(what));
}

[[noreturn]] void badValue(const QString& field) {
  throw EDataPacketError(QStringLiteral("欄位 %1 的值與型別不符").arg(field));
}

// Type bytes from 1 up to the value of ftDataSet are accepted; 0 and anything above are refused.
bool validType(uint8_t t) { return t >= 1 && t <= uint8_t(TFieldType::ftDataSet); }

// Exact decimal text: optional "-", digits, optionally "." and digits.
bool validDecimal(const QString& s) {
  // "-12.50" passes; "12.", ".5", "+1", "1e3" and any text over 80 characters are refused, as are
  // digits outside ASCII.
  qsizetype i = 0, n = s.size();
  if (i < n && s[i] == QLatin1Char('-')) ++i;
  const qsizetype intStart = i;
  while (i < n && s[i].isDigit() && s[i].unicode() < 128) ++i;
  if (i == intStart) return false;
  if (i < n && s[i] == QLatin1Char('.')) {
    const qsizetype fracStart = ++i;
    while (i < n && s[i].isDigit() && s[i].unicode() < 128) ++i;
    if (i == fracStart) return false;
  }
  return i == n && n <= 80;
}

// The same of ASCII text.
bool validDecimal(const char* s, qsizetype n) {
  qsizetype i = 0;
  auto digit = [&](qsizetype k) { return s[k] >= '0' && s[k] <= '9'; };
  if (i < n && s[i] == '-') ++i;
  const qsizetype intStart = i;
  while (i < n && digit(i)) ++i;
  if (i == intStart) return false;
  if (i < n && s[i] == '.') {
    const qsizetype fracStart = ++i;
    while (i < n && digit(i)) ++i;
    if (i == fracStart) return false;
  }
  return i == n && n <= 80;
}

// ---- writing

void writeDefs(ByteWriter& w, const QList<TFieldDef>& defs, int depth) {
  // Each definition is written as name, type byte, i32 size, then u16 precision, scale and flags,
  // with a data set's children following it at once; precision and scale are cut to 16 bits.
  if (depth > kMaxDepth) throw EDataPacketError(QStringLiteral("巢狀資料過深"));
  if (defs.size() > 0xFFFF) throw EDataPacketError(QStringLiteral("欄位過多"));
  w.u16(uint16_t(defs.size()));
  for (const TFieldDef& d : defs) {
    if (!validType(uint8_t(d.DataType)))
      throw EDataPacketError(QStringLiteral("欄位 %1 的型別不明").arg(d.Name));
    if (!w.name(d.Name)) throw EDataPacketError(QStringLiteral("欄位名稱過長"));
    w.u8(uint8_t(d.DataType));
    w.i32(d.Size);
    w.u16(uint16_t(d.Precision));
    w.u16(uint16_t(d.Scale));
    w.u16(d.Flags);
    if (d.DataType == TFieldType::ftDataSet) writeDefs(w, d.Children, depth + 1);
  }
}

void writeValue(ByteWriter& w, const TFieldDef& d, const QVariant& v) {
  bool ok = true;
  switch (d.DataType) {
    case TFieldType::ftString:
    case TFieldType::ftMemo: {
      // Length first, known once the text is converted straight into the output.
      const qsizetype at = w.size();
      w.u32(0);
      cp950::encodeAppend(v.typeId() == QMetaType::QString ? *static_cast<const QString*>(v.constData())
                                                           : v.toString(),
                          w.buffer());
      w.patchU32(at, uint32_t(w.size() - at - 4));
      break;
    }
    case TFieldType::ftWideString:
    case TFieldType::ftWideMemo:
      w.wide(v.typeId() == QMetaType::QString ? *static_cast<const QString*>(v.constData()) : v.toString());
      break;
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc: {
      const qlonglong x = v.toLongLong(&ok);
      // Integer types travel as 32 bits, so a value such as 3000000000 is refused instead of being
      // cut.
      if (!ok || x < INT32_MIN || x > INT32_MAX) badValue(d.Name);
      w.i32(int32_t(x));
      break;
    }
    case TFieldType::ftLargeint: {
      const qlonglong x = v.toLongLong(&ok);
      if (!ok) badValue(d.Name);
      w.i64(x);
      break;
    }
    case TFieldType::ftFloat:
    case TFieldType::ftSQLTimeStamp:
    case TFieldType::ftDateTime:
    case TFieldType::ftDate:
    case TFieldType::ftTime: {
      const double x = v.toDouble(&ok);
      if (!ok) badValue(d.Name);
      w.f64(x);
      break;
    }
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd: {
      // A double bound for a decimal is formatted with Scale digits: 1.5 with Scale 2 becomes
      // "1.50".
      const QString s = v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'f', d.Scale)
                                                        : v.toString();
      if (!validDecimal(s)) badValue(d.Name);
      w.name(s);
      break;
    }
    case TFieldType::ftBoolean: w.u8(v.toBool() ? 1 : 0); break;
    case TFieldType::ftBlob: w.bytes(v.toByteArray()); break;
    case TFieldType::ftDataSet:
    case TFieldType::ftUnknown: break;
  }
}

// A value a source gave as it holds it (TPacketRowSource::Cell), by the same rules as writeValue.
void writeCell(ByteWriter& w, const TFieldDef& d, const TPacketRowSource::TCell& c) {
  using Kind = TPacketRowSource::TCell::Kind;
  // Only these pairings of a cell kind and a field type are written; any other, such as a real for
  // an integer field, ends in badValue.
  switch (c.kind) {
    case Kind::Null: return;
    case Kind::Integer:
      switch (d.DataType) {
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftAutoInc:
          if (c.integer < INT32_MIN || c.integer > INT32_MAX) badValue(d.Name);
          w.i32(int32_t(c.integer));
          return;
        case TFieldType::ftLargeint: w.i64(c.integer); return;
        case TFieldType::ftBoolean: w.u8(c.integer != 0 ? 1 : 0); return;
        case TFieldType::ftFloat:
        case TFieldType::ftSQLTimeStamp:
        case TFieldType::ftDateTime:
        case TFieldType::ftDate:
        case TFieldType::ftTime: w.f64(double(c.integer)); return;
        default: break;
      }
      break;
    case Kind::Real:
      switch (d.DataType) {
        case TFieldType::ftFloat:
        case TFieldType::ftSQLTimeStamp:
        case TFieldType::ftDateTime:
        case TFieldType::ftDate:
        case TFieldType::ftTime: w.f64(c.real); return;
        default: break;
      }
      break;
    case Kind::Ascii:
      if ((d.DataType == TFieldType::ftBCD || d.DataType == TFieldType::ftFMTBcd) && c.size <= 80 &&
          validDecimal(c.text, c.size)) {
        // The decimal goes out as a u16 length and its bytes, the layout that skipValue reads
        // back.
        w.u16(uint16_t(c.size));
        w.raw(c.text, size_t(c.size));
        return;
      }
      break;
  }
  badValue(d.Name);
}

// A null bitmap (bit i set: field i is null; ftDataSet fields never are) and the values.
void writeValues(ByteWriter& w, const QList<TFieldDef>& defs, const QList<QVariant>& values,
                 const QBitArray* assigned) {
  // n = 10 takes two bitmap bytes, and a null in field 9 sets bit 1 of the second byte; with
  // assigned, a field not assigned is neither marked nor written.
  const qsizetype n = defs.size();
  if (values.size() != n) throw EDataPacketError(QStringLiteral("資料列的欄位數不符"));
  // The buffer holds 65535 bits, the field count limit writeDefs enforces.
  char nulls[0x10000 / 8] = {};  // at most 65535 fields
  for (qsizetype i = 0; i < n; ++i)
    if (defs[i].DataType != TFieldType::ftDataSet && values[i].isNull() &&
        (!assigned || assigned->testBit(i)))
      nulls[i / 8] = char(nulls[i / 8] | (1 << (i % 8)));
  w.raw(nulls, size_t((n + 7) / 8));
  for (qsizetype i = 0; i < n; ++i) {
    if (assigned && !assigned->testBit(i)) continue;
    if (defs[i].DataType == TFieldType::ftDataSet || values[i].isNull()) continue;
    writeValue(w, defs[i], values[i]);
  }
}

QBitArray bitsFrom(const QByteArray& b, qsizetype n) {
  QBitArray bits(n);
  // Bit i lives in byte i / 8 at position i % 8, lowest bit first, the same layout bytesFrom
  // writes.
  for (qsizetype i = 0; i < n; ++i) bits.setBit(i, (uchar(b[i / 8]) >> (i % 8)) & 1);
  return bits;
}

QByteArray bytesFrom(const QBitArray& bits) {
  QByteArray b((bits.size() + 7) / 8, 0);
  for (qsizetype i = 0; i < bits.size(); ++i)
    if (bits.testBit(i)) b[i / 8] = char(b[i / 8] | (1 << (i % 8)));
  return b;
}

QList<qsizetype> detailIndexes(const QList<TFieldDef>& defs) {
  QList<qsizetype> out;
  for (qsizetype i = 0; i < defs.size(); ++i)
    if (defs[i].DataType == TFieldType::ftDataSet) out << i;
  return out;
}

// Each row is its values followed by one nested row list per data set field, in field order; a row
// with no Details writes an empty list for each.
void writeRows(ByteWriter& w, const QList<TFieldDef>& defs, const std::vector<TPacketRow>& rows) {
  const auto details = detailIndexes(defs);
  w.u32(uint32_t(rows.size()));
  for (const TPacketRow& r : rows) {
    writeValues(w, defs, r.Values, nullptr);
    if (r.Details.size() != size_t(details.size()) && !(r.Details.empty()))
      throw EDataPacketError(QStringLiteral("明細資料數不符"));
    for (qsizetype k = 0; k < details.size(); ++k) {
      static const std::vector<TPacketRow> none;
      writeRows(w, defs[details[k]].Children, r.Details.empty() ? none : r.Details[size_t(k)]);
    }
  }
}

void writeDeltaRows(ByteWriter& w, const QList<TFieldDef>& defs, const std::vector<TDeltaRow>& rows) {
  const auto details = detailIndexes(defs);
  w.u32(uint32_t(rows.size()));
  for (const TDeltaRow& r : rows) {
    w.i32(r.RowId);
    w.u8(uint8_t(r.Kind));
    // An insert has no old values and a delete has no new ones; the reader relies on Kind to know
    // which follow.
    if (r.Kind != TUpdateKind::ukInsert) writeValues(w, defs, r.OldValues, nullptr);
    if (r.Kind != TUpdateKind::ukDelete) {
      if (r.Assigned.size() != defs.size()) throw EDataPacketError(QStringLiteral("資料列的欄位數不符"));
      const QByteArray a = bytesFrom(r.Assigned);
      w.raw(a.constData(), size_t(a.size()));
      writeValues(w, defs, r.NewValues, &r.Assigned);
    }
    if (r.Details.size() != size_t(details.size()) && !r.Details.empty())
      throw EDataPacketError(QStringLiteral("明細資料數不符"));
    for (qsizetype k = 0; k < details.size(); ++k) {
      static const std::vector<TDeltaRow> none;
      writeDeltaRows(w, defs[details[k]].Children, r.Details.empty() ? none : r.Details[size_t(k)]);
    }
  }
}

// Rows of a source: values kept in one reused array, so a row costs no allocations of its own
// beyond the text it converts.
void writeSourceRows(ByteWriter& w, const QList<TFieldDef>& defs, TPacketRowSource& src) {
  // The row count is unknown until the source ends, so 0 is written and patched at the end.
  const auto details = detailIndexes(defs);
  const qsizetype n = defs.size();
  const qsizetype countAt = w.size();
  w.u32(0);
  uint32_t count = 0;
  QList<QVariant> values(n);
  // Text (UTF-8) the source holds in place, and files it reads into the packet (size >= 0).
  std::vector<const char*> text(size_t(n), nullptr);
  std::vector<qsizetype> textSize(size_t(n), 0);
  std::vector<qsizetype> fileSize(size_t(n), -1);
  // Numbers, dates and decimals the source gives as they are (no QVariant).
  std::vector<TPacketRowSource::TCell> cells(static_cast<size_t>(n));
  std::vector<bool> inCell(size_t(n), false);
  char nulls[0x10000 / 8];
  while (src.Next()) {
    // Only the bitmap bytes in use are cleared for each row.
    std::memset(nulls, 0, size_t((n + 7) / 8));
    for (qsizetype i = 0; i < n; ++i) {
      text[size_t(i)] = nullptr;
      fileSize[size_t(i)] = -1;
      inCell[size_t(i)] = false;
      const TFieldType t = defs[i].DataType;
      if (t == TFieldType::ftDataSet) continue;
      if ((t == TFieldType::ftString || t == TFieldType::ftMemo) &&
          src.Utf8Text(int(i), text[size_t(i)], textSize[size_t(i)]))
        continue;
      if (t == TFieldType::ftBlob && src.FileSize(int(i), fileSize[size_t(i)])) continue;
      // Both are reset so a field whose earlier attempts did not succeed is not taken for text or
      // a file below.
      fileSize[size_t(i)] = -1;
      text[size_t(i)] = nullptr;
      if (t != TFieldType::ftString && t != TFieldType::ftMemo && t != TFieldType::ftWideString &&
          t != TFieldType::ftWideMemo && t != TFieldType::ftBlob && src.Cell(int(i), cells[size_t(i)])) {
        inCell[size_t(i)] = true;
        if (cells[size_t(i)].kind == TPacketRowSource::TCell::Kind::Null) nulls[i / 8] = char(nulls[i / 8] | (1 << (i % 8)));
        continue;
      }
      values[i] = src.Value(int(i));
      if (values[i].isNull()) nulls[i / 8] = char(nulls[i / 8] | (1 << (i % 8)));
    }
    w.raw(nulls, size_t((n + 7) / 8));
    for (qsizetype i = 0; i < n; ++i) {
      if (defs[i].DataType == TFieldType::ftDataSet) continue;
      // A file is written as its u32 length, and the source reads its bytes straight into the
      // grown output.
      if (const qsizetype size = fileSize[size_t(i)]; size >= 0) {
        w.u32(uint32_t(size));
        src.ReadFile(int(i), w.grow(size));
      } else if (const char* utf8 = text[size_t(i)]) {
        const qsizetype at = w.size();
        w.u32(0);
        cp950::encodeUtf8Append(utf8, textSize[size_t(i)], w.buffer());
        w.patchU32(at, uint32_t(w.size() - at - 4));
      } else if (inCell[size_t(i)]) {
        writeCell(w, defs[i], cells[size_t(i)]);
      } else if (!values[i].isNull()) {
        writeValue(w, defs[i], values[i]);
      }
    }
    // The nested rows of this row follow its values, from the source's own detail sources.
    for (qsizetype k = 0; k < details.size(); ++k)
      writeSourceRows(w, defs[details[k]].Children, src.Details(int(k)));
    ++count;
  }
  w.patchU32(countAt, count);
}

// ---- reading

// Reads and counts what it builds in memory before building it. Reading bytes that are its
// own (handed over), it leaves the largest file of 64 KiB or more where it lies until the end,
// when that file takes the bytes themselves (adoptLargest): a large file is not held twice.
class Reader : public ByteReader {
 public:
  // own means the input belongs to this decode alone; the cost limit is kPacketDecodeFactor times
  // the input size plus a slack, drawn from the share.
  Reader(const QByteArray& b, MemoryShare* share, bool own)
      : ByteReader(b.constData(), size_t(b.size()), &bad),
        cost_(share, kPacketDecodeFactor * int64_t(b.size()) + kPacketDecodeSlack, &bad),
        shared_(share != nullptr),
        own_(own) {}
  // The rows [p, p + n) of a packet whose reader has counted their cost already.
  Reader(const char* p, size_t n) : ByteReader(p, n, &bad), cost_(nullptr, INT64_MAX, &bad), shared_(false), own_(false) {}
  // Whether what is built is taken from a memory share.
  bool shared() const { return shared_; }
  // A file's bytes into `slot`: copied now, or left in place when they are the largest so far.
  void blob(QVariant& slot) {
    // Cost is counted from the peeked length before reading; the length itself is then consumed by
    // u32 below.
    const uint32_t n = peekU32();
    textCost(n, 1);
    if (!own_ || n < kLeaveInPlace) {
      slot = QVariant(bytes());
      return;
    }
    u32();
    const char* at = take(n);
    // With files of 100 KiB and then 200 KiB, the first is left in place until the second arrives,
    // is then copied into its slot, and only the 200 KiB one stays in place.
    if (largest_.slot && largest_.size >= qsizetype(n)) {
      slot = QVariant(QByteArray(at, qsizetype(n)));
      return;
    }
    if (largest_.slot) *largest_.slot = QVariant(QByteArray(largest_.at, largest_.size));
    largest_ = {&slot, at, qsizetype(n)};
  }
  // Gives the file left in place the bytes it lies in, moved to their front and the rest given
  // back. Called once everything is read and checked.
  void adoptLargest(QByteArray& bytes) {
    // Only the largest file still points into the buffer, every other value having been copied, so
    // overwriting the front with its bytes leaves the rest intact.
    if (!largest_.slot) return;
    char* front = bytes.data();  // the bytes are this reader's own: no copy
    std::memmove(front, largest_.at, size_t(largest_.size));
    bytes.resize(largest_.size);
    bytes.squeeze();
    *largest_.slot = QVariant(std::move(bytes));
    bytes = QByteArray();
  }
  void cost(int64_t n) { cost_.add(n); }
  // The heap block of a text or bytes read from len bytes, taking bytesPerUnit each in memory
  // (lengths past the end are left to the read, which refuses them).
  void textCost(int64_t len, int64_t bytesPerUnit) {
    // len 1000 with 300 bytes left and 2 bytes per unit counts 32 + 600.
    cost(kBlock + bytesPerUnit * std::min<int64_t>(len, int64_t(left())));
  }
  static constexpr int64_t kBlock = 32;
  static constexpr uint32_t kLeaveInPlace = 64 * 1024;
  void magic(const char* m) {
    char got[4];
    get(got, 4);
    if (std::memcmp(got, m, 4) != 0) bad("未知的種類");
  }
  void end() {
    if (left() != 0) bad("資料結尾之後還有多餘的位元組");
  }

 private:
  DecodeCost cost_;
  bool shared_;
  bool own_;
  // The slot stays where it is: rows are moved, never their value lists.
  struct {
    QVariant* slot = nullptr;
    const char* at = nullptr;
    qsizetype size = 0;
  } largest_;
};

QList<TFieldDef> readDefs(Reader& r, int depth) {
  if (depth > kMaxDepth) bad("巢狀層數過多");
  const uint16_t n = r.u16();
  // A definition takes at least 13 bytes (2 name length, 1 type, 4 size, 2 each precision, scale
  // and flags), so a count larger than the remaining bytes allow is refused before reserving.
  if (size_t(n) * 13 > r.left()) bad("欄位個數超出資料結尾");
  r.cost(int64_t(n) * int64_t(sizeof(TFieldDef)));
  QList<TFieldDef> defs;
  defs.reserve(n);
  for (uint16_t i = 0; i < n; ++i) {
    TFieldDef d;
    r.textCost(r.peekU16(), 2);
    d.Name = r.name();
    const uint8_t t = r.u8();
    if (!validType(t)) bad("未知的欄位型別");
    d.DataType = TFieldType(t);
    d.Size = r.i32();
    d.Precision = r.u16();
    d.Scale = r.u16();
    d.Flags = r.u16();
    // A negative size is refused once the rest of its definition has been read.
    if (d.Size < 0) bad("欄位大小為負數");
    if (d.DataType == TFieldType::ftDataSet) d.Children = readDefs(r, depth + 1);
    defs.append(std::move(d));
  }
  return defs;
}

QVariant readValue(Reader& r, TFieldType t) {
  switch (t) {
    case TFieldType::ftString:
    case TFieldType::ftMemo: {
      const uint32_t len = r.u32();
      // Cost is counted before decoding, at 2 bytes per character.
      r.textCost(len, 2);
      return QVariant(cp950::decode(r.take(len), qsizetype(len)));
    }
    case TFieldType::ftWideString:
    case TFieldType::ftWideMemo:
      r.textCost(r.peekU32(), 2);
      return QVariant(r.wide());
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc: return QVariant(qlonglong(r.i32()));
    case TFieldType::ftLargeint: return QVariant(qlonglong(r.i64()));
    case TFieldType::ftFloat:
    case TFieldType::ftSQLTimeStamp:
    case TFieldType::ftDateTime:
    case TFieldType::ftDate:
    case TFieldType::ftTime: return QVariant(r.f64());
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd: {
      r.textCost(r.peekU16(), 2);
      QString s = r.name();
      if (!validDecimal(s)) bad("不是十進位數字");
      return QVariant(s);
    }
    case TFieldType::ftBoolean: {
      const uint8_t b = r.u8();
      // Only 0 and 1 are accepted, so each boolean has one encoding.
      if (b > 1) bad("布林值超出範圍");
      return QVariant(b == 1);
    }
    case TFieldType::ftBlob:
      r.textCost(r.peekU32(), 1);
      return QVariant(r.bytes());
    case TFieldType::ftDataSet:
    case TFieldType::ftUnknown: break;
  }
  bad("未知的欄位型別");
}

QList<QVariant> readValues(Reader& r, const QList<TFieldDef>& defs, const QBitArray* assigned) {
  const qsizetype n = defs.size();
  const qsizetype nbytes = (n + 7) / 8;
  // The bitmap is read first; a data set field marked null, or a field not assigned but marked
  // null, is refused.
  const auto* nulls = reinterpret_cast<const uchar*>(r.take(size_t(nbytes)));
  auto isNull = [nulls](qsizetype i) { return (nulls[i / 8] >> (i % 8)) & 1; };
  r.cost(Reader::kBlock + int64_t(n) * int64_t(sizeof(QVariant)));
  QList<QVariant> values(n);
  for (qsizetype i = 0; i < n; ++i) {
    const bool isSet = defs[i].DataType == TFieldType::ftDataSet;
    if (isSet) {
      if (isNull(i)) bad("巢狀資料集標示為空值");
      continue;
    }
    if (assigned && !assigned->testBit(i)) {
      if (isNull(i)) bad("未指定的欄位標示為空值");
      continue;
    }
    if (isNull(i)) continue;
    // Files go through blob so the largest one may stay in the input.
    if (defs[i].DataType == TFieldType::ftBlob)
      r.blob(values[i]);
    else
      values[i] = readValue(r, defs[i].DataType);
  }
  // Pad bits past the last field must be 0.
  for (qsizetype i = n; i < nbytes * 8; ++i)
    if (isNull(i)) bad("多餘的空值位元");
  return values;
}

// Skips one value of type t, counting what readValue would build from it (readValue checks
// its content).
void skipValue(Reader& r, TFieldType t) {
  switch (t) {
    case TFieldType::ftString:
    case TFieldType::ftMemo: {
      const uint32_t len = r.u32();
      r.textCost(len, 2);
      r.take(len);
      return;
    }
    case TFieldType::ftWideString:
    case TFieldType::ftWideMemo: {
      r.textCost(r.peekU32(), 2);
      const uint32_t count = r.u32();
      // The count is in 16-bit units, checked against the remaining bytes before taking them.
      if (count > r.left() / 2) bad("長度超出資料結尾");
      r.take(size_t(count) * 2);
      return;
    }
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc: r.take(4); return;
    case TFieldType::ftLargeint:
    case TFieldType::ftFloat:
    case TFieldType::ftSQLTimeStamp:
    case TFieldType::ftDateTime:
    case TFieldType::ftDate:
    case TFieldType::ftTime: r.take(8); return;
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd: {
      r.textCost(r.peekU16(), 2);
      r.take(r.u16());
      return;
    }
    case TFieldType::ftBoolean: r.take(1); return;
    case TFieldType::ftBlob:
    case TFieldType::ftDataSet:
    case TFieldType::ftUnknown: break;
  }
  bad("未知的欄位型別");
}

// Many rows without nested rows or files (a list) decode on several threads: one pass finds
// where each row starts and counts what the rows will take (as readValues counts it, before
// anything is built), then each thread reads its share of the rows with readValues. A fault
// anywhere is raised as the one reader would raise it.
constexpr uint32_t kRowsPerThread = 1024;

bool decodesAtOnce(const Reader& r, const QList<TFieldDef>& defs, uint32_t n) {
  // Parallel decoding is used only for unshared input of at least 2048 rows, with two or more
  // hardware threads and no data set or file fields.
  if (r.shared() || n < 2 * kRowsPerThread || std::thread::hardware_concurrency() < 2) return false;
  for (const TFieldDef& d : defs)
    if (d.DataType == TFieldType::ftDataSet || d.DataType == TFieldType::ftBlob) return false;
  return true;
}

std::vector<TPacketRow> readRowsAtOnce(Reader& r, const QList<TFieldDef>& defs, uint32_t n, const char* base,
                                       size_t total) {
  const qsizetype fields = defs.size();
  const size_t nbytes = size_t((fields + 7) / 8);
  // With n = 5000 and 4 hardware threads: threads = min(4, 4) = 4, shares = 4, each = 1250, so the
  // parts start at rows 0, 1250, 2500 and 3750.
  const size_t threads = std::min<size_t>(std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8),
                                          n / kRowsPerThread);
  // Shares of about kRowsPerThread rows, at least as many as threads.
  const size_t shares = std::max<size_t>(threads, n / kRowsPerThread);
  // Where the rows of each thread start, and where the last one ends.
  std::vector<size_t> starts;
  starts.reserve(shares + 1);
  for (uint32_t i = 0; i < n; ++i) {
    // total - left() is the row's offset from base, recorded each time a new share begins.
    if (i % ((n + shares - 1) / shares) == 0) starts.push_back(total - r.left());
    const auto* nulls = reinterpret_cast<const uchar*>(r.take(nbytes));
    // The cost is counted here, as readValues counts it, so the limit is met before any thread
    // builds values; the part readers then count nothing.
    r.cost(Reader::kBlock + int64_t(fields) * int64_t(sizeof(QVariant)));
    for (qsizetype f = 0; f < fields; ++f)
      if (!((nulls[f / 8] >> (f % 8)) & 1)) skipValue(r, defs[f].DataType);
  }
  starts.push_back(total - r.left());
  const size_t parts = starts.size() - 1;
  const uint32_t each = uint32_t((n + shares - 1) / shares);
  std::vector<TPacketRow> rows(n);
  std::vector<std::exception_ptr> faults(parts);
  // The shares are taken in turn by this thread and its helpers (on a busy machine this
  // thread reads what the helpers have not started).
  std::atomic<size_t> next{0};
  auto work = [&] {
    // Threads take parts from one counter until none are left.
    for (size_t k; (k = next.fetch_add(1)) < parts;) {
      try {
        Reader part(base + starts[k], starts[k + 1] - starts[k]);
        const uint32_t last = std::min<uint32_t>(n, uint32_t(k + 1) * each);
        for (uint32_t i = uint32_t(k) * each; i < last; ++i) rows[i].Values = readValues(part, defs, nullptr);
        // end() makes each part finish exactly where the next begins.
        part.end();
      } catch (...) {
        faults[k] = std::current_exception();
      }
    }
  };
  std::vector<std::thread> helpers;
  for (size_t t = 1; t < std::min(threads, parts); ++t) helpers.emplace_back(work);
  work();
  for (auto& t : helpers) t.join();
  // Faults are rethrown in part order, after every thread has joined, so the earliest faulty part
  // is the one reported.
  for (const auto& f : faults)
    if (f) std::rethrow_exception(f);
  return rows;
}

std::vector<TPacketRow> readRows(Reader& r, const QList<TFieldDef>& defs, const char* base = nullptr,
                                 size_t total = 0) {
  const auto details = detailIndexes(defs);
  // Every row takes at least its null bitmap and its detail counts (and a row of no fields
  // counts as one byte), so a hostile count cannot outrun the bytes that remain.
  const uint32_t n = r.count32(std::max<size_t>(1, size_t((defs.size() + 7) / 8) + size_t(details.size()) * 4));
  r.cost(int64_t(n) * int64_t(sizeof(TPacketRow) + size_t(details.size()) * sizeof(std::vector<TPacketRow>)));
  // Only DecodePacket passes base, so nested row lists always decode on this thread.
  if (base && decodesAtOnce(r, defs, n)) return readRowsAtOnce(r, defs, n, base, total);
  std::vector<TPacketRow> rows;
  rows.reserve(n);
  for (uint32_t i = 0; i < n; ++i) {
    TPacketRow row;
    row.Values = readValues(r, defs, nullptr);
    for (qsizetype k : details) row.Details.push_back(readRows(r, defs[k].Children));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<TDeltaRow> readDeltaRows(Reader& r, const QList<TFieldDef>& defs) {
  const auto details = detailIndexes(defs);
  const uint32_t n = r.count32(5);
  r.cost(int64_t(n) * int64_t(sizeof(TDeltaRow) + size_t(details.size()) * sizeof(std::vector<TDeltaRow>)));
  std::vector<TDeltaRow> rows;
  rows.reserve(n);
  for (uint32_t i = 0; i < n; ++i) {
    TDeltaRow row;
    row.RowId = r.i32();
    const uint8_t kind = r.u8();
    // Kind is 1 to 3; an insert carries no old values and a delete no assigned bits or new values.
    if (kind < 1 || kind > 3) bad("未知的變更種類");
    row.Kind = TUpdateKind(kind);
    if (row.Kind != TUpdateKind::ukInsert) row.OldValues = readValues(r, defs, nullptr);
    if (row.Kind != TUpdateKind::ukDelete) {
      r.cost(2 * Reader::kBlock + (defs.size() + 7) / 8 * 2);  // the bytes and the bit array
      QByteArray a((defs.size() + 7) / 8, Qt::Uninitialized);
      r.get(a.data(), size_t(a.size()));
      row.Assigned = bitsFrom(a, defs.size());
      // Pad bits past the last field must be clear.
      for (qsizetype b = defs.size(); b < a.size() * 8; ++b)
        if ((uchar(a[b / 8]) >> (b % 8)) & 1) bad("多餘的指定位元");
      row.NewValues = readValues(r, defs, &row.Assigned);
    }
    for (qsizetype k : details) row.Details.push_back(readDeltaRows(r, defs[k].Children));
    rows.push_back(std::move(row));
  }
  return rows;
}

// Self-describing value for the current values of a refused row: type byte (0 = null).
void writeTagged(ByteWriter& w, const QVariant& v) {
  if (v.isNull()) {
    w.u8(0);
    return;
  }
  TFieldDef d;
  // Every integer travels as ftLargeint and every float as ftFloat; any other type, a date for
  // one, is sent as its wide text.
  switch (v.typeId()) {
    case QMetaType::Bool: d.DataType = TFieldType::ftBoolean; break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: d.DataType = TFieldType::ftLargeint; break;
    case QMetaType::Double:
    case QMetaType::Float: d.DataType = TFieldType::ftFloat; break;
    case QMetaType::QByteArray: d.DataType = TFieldType::ftBlob; break;
    default: d.DataType = TFieldType::ftWideString;
  }
  w.u8(uint8_t(d.DataType));
  writeValue(w, d, v);
}

QVariant readTagged(Reader& r) {
  const uint8_t t = r.u8();
  // Tag 0 is null; a data set tag is refused, and integers come back as qlonglong.
  if (t == 0) return {};
  if (!validType(t) || t == uint8_t(TFieldType::ftDataSet)) bad("未知的值型別");
  return readValue(r, TFieldType(t));
}

// Decodes bytes handed over or shared; only bytes of its own give a file their memory.
template <typename Fn>
auto decodeGuarded(QByteArray& bytes, MemoryShare* share, Fn fn) {
  // isDetached tells whether this QByteArray is the only holder of its bytes; only then may a file
  // take them over, and only after end() has accepted the whole input.
  Reader r(bytes, share, bytes.isDetached());
  auto out = fn(r);
  r.end();
  r.adoptLargest(bytes);
  return out;
}

}  // namespace

QByteArray EncodePacket(const TDataPacket& p) {
  QByteArray out;
  ByteWriter w(out);
  w.raw(kPacketMagic, 4);
  writeDefs(w, p.Fields, 0);
  writeRows(w, p.Fields, p.Rows);
  return out;
}

QByteArray EncodePacket(const QList<TFieldDef>& fields, TPacketRowSource& rows) {
  QByteArray out;
  ByteWriter w(out);
  w.raw(kPacketMagic, 4);
  writeDefs(w, fields, 0);
  writeSourceRows(w, fields, rows);
  // The room a large file's buffer kept for more (an eighth) is given back before the packet
  // is deflated beside itself into its message.
  if (out.capacity() - out.size() >= 64 * 1024) out.squeeze();
  return out;
}

TDataPacket DecodePacket(QByteArray bytes, MemoryShare* share) {
  // base and total are taken before decoding, so parallel reads can address rows by their offset
  // from the input's start.
  const char* base = bytes.constData();
  const size_t total = size_t(bytes.size());
  return decodeGuarded(bytes, share, [base, total](Reader& r) {
    r.magic(kPacketMagic);
    TDataPacket p;
    p.Fields = readDefs(r, 0);
    p.Rows = readRows(r, p.Fields, base, total);
    return p;
  });
}

QByteArray EncodeDelta(const TDelta& d) {
  QByteArray out;
  ByteWriter w(out);
  w.raw(kDeltaMagic, 4);
  writeDefs(w, d.Fields, 0);
  writeDeltaRows(w, d.Fields, d.Rows);
  return out;
}

QList<QByteArray> EncodeDeltaPieces(const TDelta& d) {
  QByteArray part;
  QList<QByteArray> pieces;
  // The same layout as EncodeDelta, written through a writer given the list to fill; cut() ends
  // the last piece.
  ByteWriter w(part, &pieces);
  w.raw(kDeltaMagic, 4);
  writeDefs(w, d.Fields, 0);
  writeDeltaRows(w, d.Fields, d.Rows);
  w.cut();
  return pieces;
}

TDelta DecodeDelta(QByteArray bytes, MemoryShare* share, const TFieldCheck& check) {
  return decodeGuarded(bytes, share, [&check](Reader& r) {
    r.magic(kDeltaMagic);
    TDelta d;
    d.Fields = readDefs(r, 0);
    // The check sees the field definitions before any row is read.
    if (check) check(d.Fields);
    d.Rows = readDeltaRows(r, d.Fields);
    return d;
  });
}

QByteArray EncodeApplyResult(const TApplyResult& res) {
  QByteArray out;
  ByteWriter w(out);
  // Layout: tag, i32 error count, rolled-back byte, u32 entry count, then each entry's row id,
  // code, message, has-current byte and tagged values.
  w.raw(kResultMagic, 4);
  w.i32(res.ErrorCount);
  w.u8(res.RolledBack ? 1 : 0);
  w.u32(uint32_t(res.Errors.size()));
  for (const TApplyError& e : res.Errors) {
    w.i32(e.RowId);
    w.i32(e.ErrorCode);
    w.wide(e.Message);
    w.u8(e.HasCurrent ? 1 : 0);
    if (e.HasCurrent) {
      if (e.CurrentValues.size() > 0xFFFF) throw EDataPacketError(QStringLiteral("欄位過多"));
      w.u16(uint16_t(e.CurrentValues.size()));
      for (const QVariant& v : e.CurrentValues) writeTagged(w, v);
    }
  }
  return out;
}

namespace {
// The bytes writeTagged writes for a value.
qsizetype taggedSize(const QVariant& v) {
  // Mirrors writeTagged: a null takes 1 byte, a boolean 2, a number 9, bytes 5 + n, and text 5 + 2
  // per character.
  if (v.isNull()) return 1;
  switch (v.typeId()) {
    case QMetaType::Bool: return 2;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: return 9;
    case QMetaType::QByteArray: return 5 + static_cast<const QByteArray*>(v.constData())->size();
    case QMetaType::QString: return 5 + 2 * static_cast<const QString*>(v.constData())->size();
    default: return 5 + 2 * v.toString().size();
  }
}
}  // namespace

qsizetype ApplyResultSize(const TApplyResult& res) {
  // 13 header bytes (tag, error count, rolled-back flag, entry count), then per entry 4 + 4 + 4 +
  // 2 per message character + 1, plus 2 and the tagged values when it has current values.
  qsizetype n = 4 + 4 + 1 + 4;
  for (const TApplyError& e : res.Errors) {
    n += 4 + 4 + 4 + 2 * e.Message.size() + 1;
    if (!e.HasCurrent) continue;
    n += 2;
    for (const QVariant& v : e.CurrentValues) n += taggedSize(v);
  }
  return n;
}

TApplyResult DecodeApplyResult(const QByteArray& bytes) {
  // A copy shares its bytes, so isDetached is false and no file ever takes the caller's buffer.
  QByteArray shared = bytes;
  return decodeGuarded(shared, nullptr, [](Reader& r) {
    r.magic(kResultMagic);
    TApplyResult res;
    res.ErrorCount = r.i32();
    const uint8_t rb = r.u8();
    if (rb > 1) bad("布林值超出範圍");
    res.RolledBack = rb == 1;
    const uint32_t n = r.count32(14);
    r.cost(int64_t(n) * int64_t(sizeof(TApplyError)));
    res.Errors.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
      TApplyError e;
      e.RowId = r.i32();
      e.ErrorCode = r.i32();
      e.Message = r.wide();
      const uint8_t hc = r.u8();
      if (hc > 1) bad("布林值超出範圍");
      e.HasCurrent = hc == 1;
      if (e.HasCurrent) {
        const uint16_t c = r.u16();
        // Each tagged value takes at least one byte, so a count above the remaining bytes is
        // refused.
        if (c > r.left()) bad("值的個數超出資料結尾");
        r.cost(Reader::kBlock + int64_t(c) * int64_t(sizeof(QVariant)));
        for (uint16_t k = 0; k < c; ++k) e.CurrentValues.append(readTagged(r));
      }
      res.Errors.push_back(std::move(e));
    }
    // A negative error count is refused after the rest has been read.
    if (res.ErrorCount < 0) bad("錯誤筆數為負數");
    return res;
  });
}

}  // namespace data
