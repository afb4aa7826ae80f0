// Laying out a large inspection page with the recording controller, and storing its values.
#include "bench/inspection/LargePage.h"
#include "inspection/uCCMBook.h"
#include "tests/inspection/RecordingControler.h"

#include <benchmark/benchmark.h>

namespace {

using benchpage::LargePage;
using benchpage::storedValues;

void BM_RecordLargePage(benchmark::State& state) {
  const QString stored = storedValues();
  for (auto _ : state) {
    TEBookRecordingControler c(stored);
    c.LoadEBook(std::make_unique<LargePage>());
    if (c.Seq() != 551) state.SkipWithError("the page does not have 551 editors");
    benchmark::DoNotOptimize(c.Calls().data());
  }
}
BENCHMARK(BM_RecordLargePage)->Unit(benchmark::kMillisecond);

// An inspection page kind from its description (the notation read once, then interpreted
// on every layout), beside the large page made of direct calls above.
void BM_RecordPageKind(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  for (auto _ : state) {
    TEBookRecordingControler c;
    c.LoadEBook(GetCCMBookClass(kind).Create(nullptr, nullptr, nullptr));
    if (c.Seq() != CCMPageKind(kind).EditorCount) state.SkipWithError("wrong editor count");
    benchmark::DoNotOptimize(c.Calls().data());
  }
}
BENCHMARK(BM_RecordPageKind)->Arg(1)->Arg(8)->Arg(26)->Arg(33)->Arg(53)->Arg(59)->Unit(benchmark::kMillisecond);

void BM_StoreLargePage(benchmark::State& state) {
  for (auto _ : state) {
    TEBookControler c;
    for (int seq = 551; seq >= 1; --seq) c.WriteValue(seq, QStringLiteral(" 值%1 ").arg(seq));
    benchmark::DoNotOptimize(c.SortedData());
  }
}
BENCHMARK(BM_StoreLargePage)->Unit(benchmark::kMillisecond);

}  // namespace
