#include "platform/data/DataPacket.h"
#include "platform/text/Codec950.h"

#include <QRandomGenerator>

#include <QDateTime>

#include <gtest/gtest.h>

using namespace data;

namespace {

TFieldDef def(const char* name, TFieldType t, int size = 0, uint16_t flags = pfInUpdate | pfInWhere) {
  TFieldDef d;
  d.Name = QString::fromLatin1(name);
  d.DataType = t;
  d.Size = size;
  d.Flags = flags;
  if (t == TFieldType::ftBCD) {
    d.Precision = 18;
    d.Scale = 2;
  }
  return d;
}

// A case with one nested page list, as an inspection case carries its pages.
TDataPacket samplePacket() {
  TDataPacket p;
  TFieldDef pages = def("qPages", TFieldType::ftDataSet);
  pages.Children = {def("CCMID", TFieldType::ftString, 38, pfInKey | pfInWhere | pfInUpdate),
                    def("PAGENO", TFieldType::ftInteger), def("CCMDATA", TFieldType::ftMemo)};
  p.Fields = {def("CCMID", TFieldType::ftString, 38, pfInKey | pfInWhere | pfInUpdate),
              def("NAME", TFieldType::ftWideString, 100),
              def("AMOUNT", TFieldType::ftBCD),
              def("RATE", TFieldType::ftFloat),
              def("CREATED", TFieldType::ftSQLTimeStamp),
              def("OK", TFieldType::ftBoolean),
              def("BIG", TFieldType::ftLargeint),
              def("PIC", TFieldType::ftBlob),
              pages};
  TPacketRow r1;
  r1.Values = {QStringLiteral("{A}"), QString::fromUtf8("消防\xF0\xA0\xAE\x9F"), QStringLiteral("-1234567890123456.78"),
               0.1, 45254.375, true, qlonglong(1) << 40, QByteArray("\x00\x01\xFF", 3), QVariant()};
  TPacketRow page;
  page.Values = {QStringLiteral("{A}"), qlonglong(1), QStringLiteral("1=台北\r\n")};
  r1.Details = {{page, page}};
  TPacketRow r2;  // nulls everywhere, and empty text distinct from null
  r2.Values = {QStringLiteral(""), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
               QVariant(), QVariant(), QVariant()};
  r2.Details = {{}};
  p.Rows = {r1, r2};
  return p;
}

TDelta sampleDelta() {
  const TDataPacket p = samplePacket();
  TDelta d;
  d.Fields = p.Fields;
  const qsizetype n = d.Fields.size();
  TDeltaRow mod;
  mod.RowId = 1;
  mod.Kind = TUpdateKind::ukModify;
  mod.OldValues = p.Rows[0].Values;
  mod.NewValues = QList<QVariant>(n);
  mod.Assigned = QBitArray(n);
  mod.Assigned.setBit(1);
  mod.NewValues[1] = QStringLiteral("新名稱");
  mod.Assigned.setBit(3);  // assigned null: the value is cleared
  TDeltaRow pageIns;
  pageIns.RowId = 2;
  pageIns.Kind = TUpdateKind::ukInsert;
  pageIns.NewValues = {QVariant(), qlonglong(3), QStringLiteral("5=Y\r\n")};
  pageIns.Assigned = QBitArray(3, true);
  pageIns.Assigned.clearBit(0);  // the parent key is left to the server
  mod.Details = {{pageIns}};
  TDeltaRow del;
  del.RowId = 3;
  del.Kind = TUpdateKind::ukDelete;
  del.OldValues = p.Rows[1].Values;
  del.Details = {{}};
  d.Rows = {mod, del};
  return d;
}

}  // namespace

TEST(DataPacket, PacketRoundTripKeepsTypesNullsAndNestedRows) {
  const TDataPacket p = samplePacket();
  const TDataPacket back = DecodePacket(EncodePacket(p));
  EXPECT_EQ(back, p);
  EXPECT_TRUE(back.Rows[1].Values[1].isNull());
  EXPECT_FALSE(back.Rows[1].Values[0].isNull());  // empty, not null
  // 8-bit fields carry code page 950: the character outside it is lost only there.
  EXPECT_EQ(back.Rows[0].Values[1].toString(), p.Rows[0].Values[1].toString());
  EXPECT_EQ(back.Rows[0].Details[0][0].Values[2].toString(), QStringLiteral("1=台北\r\n"));
  EXPECT_EQ(back.Rows[0].Values[2].toString(), QStringLiteral("-1234567890123456.78"));  // exact
}

TEST(DataPacket, DeltaRoundTripKeepsAssignedNullsAndNestedChanges) {
  const TDelta d = sampleDelta();
  const TDelta back = DecodeDelta(EncodeDelta(d));
  EXPECT_EQ(back, d);
  EXPECT_TRUE(back.Rows[0].Assigned.testBit(3));
  EXPECT_TRUE(back.Rows[0].NewValues[3].isNull());
  EXPECT_FALSE(back.Rows[0].Assigned.testBit(2));
  EXPECT_EQ(back.Rows[0].Details[0][0].Kind, TUpdateKind::ukInsert);
}

TEST(DataPacket, ApplyResultRoundTrip) {
  TApplyResult r;
  r.ErrorCount = 2;
  r.RolledBack = true;
  TApplyError e1;
  e1.RowId = 7;
  e1.ErrorCode = 1;
  e1.Message = QStringLiteral("資料已被其他使用者修改");
  e1.HasCurrent = true;
  e1.CurrentValues = {QStringLiteral("x"), QVariant(), qlonglong(5), 2.5, true, QByteArray("b")};
  TApplyError e2;
  e2.RowId = 9;
  e2.Message = QStringLiteral("找不到資料");
  r.Errors = {e1, e2};
  EXPECT_EQ(DecodeApplyResult(EncodeApplyResult(r)), r);
  // Its size is known before it is encoded (the server counts a reply before it builds it),
  // with current values of every kind, Chinese text among them, or none.
  EXPECT_EQ(ApplyResultSize(r), EncodeApplyResult(r).size());
  r.Errors[0].CurrentValues << QStringLiteral("中文的值") << int(3) << QDateTime(QDate(2026, 12, 13), QTime(9, 5));
  EXPECT_EQ(ApplyResultSize(r), EncodeApplyResult(r).size());
  EXPECT_EQ(ApplyResultSize(TApplyResult{}), EncodeApplyResult(TApplyResult{}).size());
}

TEST(DataPacket, ValuesThatDoNotFitTheirFieldAreRefusedWhenEncoding) {
  TDataPacket p;
  p.Fields = {def("N", TFieldType::ftInteger)};
  TPacketRow r;
  for (const QVariant& v : {QVariant(QStringLiteral("abc")), QVariant(qlonglong(1) << 33)}) {
    r.Values = {v};
    p.Rows = {r};
    EXPECT_THROW(EncodePacket(p), EDataPacketError);
  }
  p.Fields = {def("D", TFieldType::ftBCD)};
  r.Values = {QStringLiteral("1e5")};
  p.Rows = {r};
  EXPECT_THROW(EncodePacket(p), EDataPacketError);
  r.Values = {QVariant(1.5), QVariant()};  // wrong number of values
  p.Rows = {r};
  EXPECT_THROW(EncodePacket(p), EDataPacketError);
}

TEST(DataPacket, EveryTruncationAndStrayByteIsRefused) {
  const QByteArray encoded[] = {EncodePacket(samplePacket()), EncodeDelta(sampleDelta())};
  for (int k = 0; k < 2; ++k) {
    const QByteArray& full = encoded[k];
    auto decode = [k](const QByteArray& b) {
      if (k == 0) DecodePacket(b);
      else DecodeDelta(b);
    };
    for (int n = 0; n < full.size(); ++n) EXPECT_THROW(decode(full.left(n)), EDataPacketError) << n;
    EXPECT_THROW(decode(full + "x"), EDataPacketError);
  }
  EXPECT_THROW(DecodeDelta(encoded[0]), EDataPacketError);  // a packet is not a delta
}

TEST(DataPacket, HostileCountsAndRandomDamageNeverCrash) {
  // A packet of no fields claiming four billion rows.
  QByteArray p("ODP1\x00\x00\xFF\xFF\xFF\xFF", 10);
  EXPECT_THROW(DecodePacket(p), EDataPacketError);
  QRandomGenerator rng(3);
  const QByteArray good = EncodeDelta(sampleDelta());
  for (int i = 0; i < 5000; ++i) {
    QByteArray b = good;
    for (int k = 0, n = 1 + int(rng.bounded(3)); k < n; ++k) b[int(rng.bounded(b.size()))] = char(rng.bounded(256));
    try {
      DecodeDelta(b);
    } catch (const EDataPacketError&) {
    }
  }
  SUCCEED();
}


namespace {
// Rows of a built packet handed out one at a time, text fields as UTF-8 in place.
class VectorSource : public TPacketRowSource {
 public:
  VectorSource(const QList<TFieldDef>& defs, const std::vector<TPacketRow>& rows) : defs_(defs), rows_(rows) {}
  bool Next() override {
    if (++at_ >= int(rows_.size())) return false;
    utf8_.clear();
    for (const QVariant& v : rows_[size_t(at_)].Values) utf8_.push_back(v.toString().toUtf8());
    return true;
  }
  QVariant Value(int field) override { return rows_[size_t(at_)].Values[field]; }
  bool Utf8Text(int field, const char*& data, qsizetype& size) override {
    if (rows_[size_t(at_)].Values[field].isNull()) return false;
    data = utf8_[size_t(field)].constData();
    size = utf8_[size_t(field)].size();
    return true;
  }
  TPacketRowSource& Details(int k) override {
    QList<TFieldDef> childDefs;
    for (qsizetype i = 0, seen = 0; i < defs_.size(); ++i)
      if (defs_[i].DataType == TFieldType::ftDataSet && seen++ == k) childDefs = defs_[i].Children;
    child_ = std::make_unique<VectorSource>(childDefs, rows_[size_t(at_)].Details[size_t(k)]);
    return *child_;
  }

 private:
  QList<TFieldDef> defs_;
  const std::vector<TPacketRow>& rows_;
  int at_ = -1;
  std::vector<QByteArray> utf8_;
  std::unique_ptr<VectorSource> child_;
};
}  // namespace

TEST(DataPacket, RowsFromASourceEncodeExactlyAsABuiltPacket) {
  TDataPacket p = samplePacket();
  // Text outside the basic plane and text that is not code page 950 take the general road.
  p.Rows[1].Values[0] = QString::fromUtf8("A\xF0\xA0\xAE\x9F" "B\xC2\xAD" "é台");
  VectorSource source(p.Fields, p.Rows);
  EXPECT_EQ(EncodePacket(p.Fields, source), EncodePacket(p));
}

TEST(DataPacket, DeltaFieldsAreCheckedBeforeAnyRowIsRead) {
  // Many fields and rows of nulls: the caller's check sees the fields first and refuses.
  TDelta d;
  for (int i = 0; i < 2000; ++i) d.Fields << def(qPrintable(QStringLiteral("F%1").arg(i)), TFieldType::ftInteger);
  for (int r = 0; r < 50; ++r) {
    TDeltaRow row;
    row.RowId = r + 1;
    row.Kind = TUpdateKind::ukInsert;
    row.NewValues = QList<QVariant>(d.Fields.size());
    row.Assigned = QBitArray(d.Fields.size());
    d.Rows.push_back(row);
  }
  const QByteArray bytes = EncodeDelta(d);
  int checked = 0;
  auto atMost = [&](qsizetype n) {
    return [&checked, n](const QList<TFieldDef>& fields) {
      ++checked;
      if (fields.size() > n) throw EDataPacketError(QStringLiteral("欄位過多"));
    };
  };
  EXPECT_THROW(DecodeDelta(bytes, nullptr, atMost(20)), EDataPacketError);
  EXPECT_EQ(checked, 1);
  EXPECT_EQ(DecodeDelta(bytes, nullptr, atMost(2000)).Rows.size(), 50u);

  // Within a share: the rows' values (32 bytes a field, two lists a row) pass its ceiling, and
  // the request is refused as larger than one request may take.
  MemoryBudget budget(1 << 30);
  {
    MemoryShare share(&budget, 2 << 20);
    EXPECT_THROW(DecodeDelta(bytes, &share), ERequestTooLarge);
    EXPECT_LE(share.taken(), 2 << 20);
  }
  EXPECT_EQ(budget.used(), 0);
  MemoryShare share(&budget, 16 << 20);
  EXPECT_EQ(DecodeDelta(bytes, &share).Rows.size(), 50u);
}

TEST(DataPacket, SharedBudgetRunningOutRaisesServerBusy) {
  const QByteArray bytes = EncodeDelta(sampleDelta());
  MemoryBudget budget(100);  // less than the field definitions take
  MemoryShare share(&budget, 1 << 20);
  EXPECT_THROW(DecodeDelta(bytes, &share), EServerBusy);
  EXPECT_EQ(budget.used(), 0);
}

TEST(DataPacket, LargeFilesTravelWithoutCopiesAndArriveExactly) {
  // Encoded as pieces, the delta's files are the data set's own bytes; decoded from bytes
  // handed over, the largest file keeps those bytes; whatever stands around them arrives as
  // it was.
  auto file = [](qsizetype n, char seed) {
    QByteArray b(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i) b[i] = char(seed + i * 7 + (i >> 9));
    return b;
  };
  TDelta d;
  d.Fields = {def("ID", TFieldType::ftString, 10), def("DATA", TFieldType::ftBlob), def("NOTE", TFieldType::ftString, 10)};
  const qsizetype sizes[] = {100, 16384, 65535, 65536, 300000, 200000};
  for (int i = 0; i < int(std::size(sizes)); ++i) {
    TDeltaRow r;
    r.RowId = i + 1;
    r.Kind = i % 2 ? TUpdateKind::ukInsert : TUpdateKind::ukModify;
    if (r.Kind == TUpdateKind::ukModify) r.OldValues = {QStringLiteral("k%1").arg(i), file(sizes[i] / 3, 'o'), QVariant()};
    r.NewValues = {QStringLiteral("k%1").arg(i), file(sizes[i], char('a' + i)), QStringLiteral("後")};
    r.Assigned = QBitArray(3, true);
    d.Rows.push_back(r);
  }
  const QByteArray whole = EncodeDelta(d);
  const QList<QByteArray> pieces = EncodeDeltaPieces(d);
  QByteArray joined;
  for (const QByteArray& b : pieces) joined += b;
  EXPECT_EQ(joined, whole);
  for (const TDeltaRow& r : d.Rows) {
    const QByteArray f = r.NewValues[1].toByteArray();
    const bool shared = std::any_of(pieces.begin(), pieces.end(), [&](const QByteArray& b) { return b.constData() == f.constData(); });
    EXPECT_EQ(shared, f.size() >= 16384) << f.size();
  }
  EXPECT_EQ(DecodeDelta(whole), d);
  QByteArray handedOver = whole;
  handedOver.detach();
  const TDelta back = DecodeDelta(std::move(handedOver));
  EXPECT_EQ(back, d);
  const QByteArray largest = back.Rows[4].NewValues[1].toByteArray();
  EXPECT_EQ(largest.size(), 300000);
  EXPECT_LE(largest.capacity(), largest.size() + 64) << "no room of the delta kept";

  TDataPacket p;
  p.Fields = d.Fields;
  for (const TDeltaRow& r : d.Rows) p.Rows.push_back(TPacketRow{r.NewValues, {}});
  QByteArray packet = EncodePacket(p);
  EXPECT_EQ(DecodePacket(packet), p);
  EXPECT_EQ(DecodePacket(std::move(packet)), p);
}

namespace {

// A list of many flat rows of every kind a list holds (nulls among them), as the server sends
// a data set's rows: enough of them to be read on several threads.
TDataPacket longList(int rows) {
  TDataPacket p;
  p.Fields = {def("ID", TFieldType::ftInteger, 0, pfInKey | pfInWhere | pfInUpdate),
              def("NAME", TFieldType::ftString, 40),
              def("NOTE", TFieldType::ftWideMemo),
              def("AMOUNT", TFieldType::ftBCD),
              def("RATE", TFieldType::ftFloat),
              def("SINCE", TFieldType::ftDateTime),
              def("OK", TFieldType::ftBoolean),
              def("BIG", TFieldType::ftLargeint),
              def("MEMO", TFieldType::ftMemo)};
  for (int i = 0; i < rows; ++i) {
    TPacketRow r;
    r.Values = {qlonglong(i), QString::fromUtf8("臺北市信義區%1號").arg(i),
                i % 7 ? QVariant(QString::fromUtf8("備註 %1").arg(i)) : QVariant(),
                QStringLiteral("%1.%2").arg(i).arg(i % 100, 2, 10, QLatin1Char('0')), i / 8.0,
                i % 5 ? QVariant(45000.0 + i) : QVariant(), i % 2 == 0, qlonglong(i) << 33,
                i % 3 ? QVariant(QString(i % 50, QChar(0x6D88))) : QVariant()};
    p.Rows.push_back(r);
  }
  return p;
}

}  // namespace

TEST(DataPacket, LongListsDecodeOnSeveralThreadsExactlyAsOneByOne) {
  for (int rows : {2047, 2048, 3000, 10000, 20001}) {
    const TDataPacket p = longList(rows);
    const QByteArray bytes = EncodePacket(p);
    EXPECT_EQ(DecodePacket(bytes), p) << rows;
    // A budget makes the reader count as it goes, one row after the other: the same rows.
    MemoryBudget budget(int64_t(1) << 32);
    MemoryShare share(&budget, int64_t(1) << 31);
    EXPECT_EQ(DecodePacket(bytes, &share), p) << rows;
  }
}

TEST(DataPacket, ALongListDamagedAnywhereIsRefused) {
  const TDataPacket p = longList(10000);
  const QByteArray bytes = EncodePacket(p);
  // Where the last row's values start, and a decimal far into the list.
  const qsizetype lastName = bytes.lastIndexOf(cp950::encode(QString::fromUtf8("臺北市信義區9999號")));
  const qsizetype decimal = bytes.indexOf("7000.00");
  ASSERT_GT(lastName, 0);
  ASSERT_GT(decimal, 0);
  auto patched = [&bytes](qsizetype at, const QByteArray& with) { return QByteArray(bytes).replace(at, with.size(), with); };
  // Each refusal says in Chinese what is wrong: the texts are read as UTF-8, the source's own.
  const struct {
    const char* what;
    QByteArray bytes;
    const char* message;
  } cases[] = {
      {"cut inside the last row", bytes.left(bytes.size() - 3), "資料封包格式錯誤: 長度超出資料結尾"},
      {"a byte after the last row", bytes + "x", "資料封包格式錯誤: 資料結尾之後還有多餘的位元組"},
      {"a decimal that is no number, far into the list", patched(decimal, "7x00.00"),
       "資料封包格式錯誤: 不是十進位數字"},
      {"the last row's text longer than what follows", patched(lastName - 4, QByteArray("\xFF\xFF\x00\x00", 4)),
       "資料封包格式錯誤: 長度超出資料結尾"},
      // The last row ends with its boolean and large integer (its memo is null).
      {"a boolean out of range", patched(bytes.size() - 9, QByteArray(1, 7)), "資料封包格式錯誤: 布林值超出範圍"},
      {"a delta's kind where a packet's is", EncodeDelta(TDelta{}), "資料封包格式錯誤: 未知的種類"},
  };
  for (const auto& c : cases) {
    QString message;
    try {
      DecodePacket(c.bytes);
    } catch (const EDataPacketError& e) {
      message = e.Message();
    }
    EXPECT_EQ(message.toStdString(), c.message) << c.what;
  }
}
