// Encode plus decode of a message carrying one 1 MiB binary parameter.
#include "platform/remoting/ROMessageCodec.h"

#include <QRandomGenerator>

#include <benchmark/benchmark.h>

namespace {

ro::MessageData message(bool compressible) {
  QByteArray payload(1 << 20, Qt::Uninitialized);
  if (compressible) {
    // Text-like content: a PDF or a scanned form compresses somewhat.
    for (int i = 0; i < payload.size(); ++i) payload[i] = char('A' + (i * 7 + i / 97) % 23);
  } else {
    QRandomGenerator(1).fillRange(reinterpret_cast<quint32*>(payload.data()), payload.size() / 4);
  }
  ro::MessageData m;
  m.clientId = QUuid::createUuid();
  m.library = QStringLiteral("CGLibrary");
  m.interfaceName = QStringLiteral("CGService");
  m.operation = QStringLiteral("PrintCCM");
  m.params = {{QStringLiteral("Result"), ro::Value::binary(payload)}};
  return m;
}

void run(benchmark::State& state, bool compressible, uint32_t threshold) {
  const ro::MessageData m = message(compressible);
  size_t wire = 0;
  for (auto _ : state) {
    const QByteArray bytes = ro::EncodeMessage(m, threshold);
    wire = size_t(bytes.size());
    const ro::MessageData back = ro::DecodeMessage(bytes);
    benchmark::DoNotOptimize(back.params.size());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * (1 << 20));
  state.counters["wire_bytes"] = double(wire);
}

// The uncompressed path (threshold raised past the body) and the compressed one.
void BM_Uncompressed(benchmark::State& s) { run(s, false, 0xFFFFFFFF); }
void BM_CompressedRandom(benchmark::State& s) { run(s, false, ro::kCompressThreshold); }
void BM_CompressedText(benchmark::State& s) { run(s, true, ro::kCompressThreshold); }

}  // namespace

BENCHMARK(BM_Uncompressed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressedRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressedText)->Unit(benchmark::kMillisecond);
