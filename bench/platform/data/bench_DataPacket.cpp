// Encoding and decoding a list of 10,000 rows of 20 fields, the shape of a case list.
#include "platform/data/DataPacket.h"

#include <benchmark/benchmark.h>

using namespace data;

namespace {

// Builds a packet of 20 fields (an ID, 8 strings of size 40, 3 integers, 2 floats, 2 BCD, 3
// date-times, 1 boolean) and 10,000 rows whose values follow the field order one for one.
TDataPacket listPacket() {
  TDataPacket p;
  auto add = [&](const QString& n, TFieldType t, int size = 0) {
    TFieldDef d;
    d.Name = n;
    d.DataType = t;
    d.Size = size;
    // Only BCD fields get a scale; 2 fits the "%1.25" values written to them below.
    d.Scale = t == TFieldType::ftBCD ? 2 : 0;
    p.Fields << d;
  };
  add(QStringLiteral("ID"), TFieldType::ftInteger);
  for (int i = 1; i <= 8; ++i) add(QStringLiteral("S%1").arg(i), TFieldType::ftString, 40);
  for (int i = 1; i <= 3; ++i) add(QStringLiteral("I%1").arg(i), TFieldType::ftInteger);
  for (int i = 1; i <= 2; ++i) add(QStringLiteral("F%1").arg(i), TFieldType::ftFloat);
  for (int i = 1; i <= 2; ++i) add(QStringLiteral("B%1").arg(i), TFieldType::ftBCD);
  for (int i = 1; i <= 3; ++i) add(QStringLiteral("D%1").arg(i), TFieldType::ftDateTime);
  add(QStringLiteral("L1"), TFieldType::ftBoolean);
  for (int r = 0; r < 10000; ++r) {
    TPacketRow row;
    row.Values << qlonglong(r);
    // Every string differs by row and index, so 80,000 distinct strings are encoded.
    for (int i = 0; i < 8; ++i) row.Values << QStringLiteral("台北市消防局第%1號案件 %2").arg(r).arg(i);
    for (int i = 0; i < 3; ++i) row.Values << qlonglong(r * 3 + i);
    for (int i = 0; i < 2; ++i) row.Values << r * 1.5 + i;
    // BCD values go in as decimal strings, "7.25" for row 7, not as numbers.
    for (int i = 0; i < 2; ++i) row.Values << QStringLiteral("%1.25").arg(r);
    // Date-time values are plain doubles, 45007.5 for row 7.
    for (int i = 0; i < 3; ++i) row.Values << 45000.5 + r;
    row.Values << (r % 2 == 0);
    p.Rows.push_back(std::move(row));
  }
  return p;
}

void BM_EncodePacket(benchmark::State& state) {
  const TDataPacket p = listPacket();
  for (auto _ : state) benchmark::DoNotOptimize(EncodePacket(p));
}

void BM_DecodePacket(benchmark::State& state) {
  // Encoded once outside the loop so that only decoding is timed; packet_MB gives the encoded size
  // in millions of bytes.
  const QByteArray bytes = EncodePacket(listPacket());
  for (auto _ : state) benchmark::DoNotOptimize(DecodePacket(bytes));
  state.counters["packet_MB"] = bytes.size() / 1e6;
}

}  // namespace

BENCHMARK(BM_EncodePacket)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePacket)->Unit(benchmark::kMillisecond);
