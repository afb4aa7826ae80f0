// Building the large inspection page with the editing and the viewing controller, offscreen:
// the controls made and placed, values shown; and the edited page shown and painted once.
#include "bench/inspection/LargePage.h"
#include "bench/support/RunBenchmarks.h"
#include "inspection/uCCMBook.h"
#include "inspection/uEBookFrame.h"
#include "platform/ui/Application.h"

#include <QCoreApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

using benchpage::LargePage;
using benchpage::storedValues;

template <class Controler>
void buildPage(benchmark::State& state) {
  const QString stored = storedValues();
  for (auto _ : state) {
    auto c = std::make_unique<Controler>(stored);
    c->LoadEBook(std::make_unique<LargePage>());
    if (c->Seq() != 551) state.SkipWithError("the page does not have 551 editors");
    benchmark::DoNotOptimize(c->EBookFrame());
    state.PauseTiming();
    c.reset();
    state.ResumeTiming();
  }
}

void BM_EditLargePage(benchmark::State& state) { buildPage<TEBookEdtControler>(state); }
BENCHMARK(BM_EditLargePage)->Unit(benchmark::kMillisecond);

void BM_ViewLargePage(benchmark::State& state) { buildPage<TEBookVieControler>(state); }
BENCHMARK(BM_ViewLargePage)->Unit(benchmark::kMillisecond);

// Inspection page kinds from their descriptions: page 8 has the most editors of kinds 1 to
// 20; 26 (551, the most of all), 33 (512), 53 (355) and 59 (331, with its action editors) of
// the later kinds. Goal: each under 35 ms in the editing controller.
template <class Controler>
void buildPageKind(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  for (auto _ : state) {
    auto c = std::make_unique<Controler>(QString());
    c->LoadEBook(GetCCMBookClass(kind).Create(nullptr, nullptr, nullptr));
    if (c->Seq() != CCMPageKind(kind).EditorCount) state.SkipWithError("wrong editor count");
    benchmark::DoNotOptimize(c->EBookFrame());
    state.PauseTiming();
    c.reset();
    state.ResumeTiming();
  }
}

void BM_EditPageKind(benchmark::State& state) { buildPageKind<TEBookEdtControler>(state); }
BENCHMARK(BM_EditPageKind)->Arg(1)->Arg(8)->Arg(26)->Arg(33)->Arg(53)->Arg(59)->Unit(benchmark::kMillisecond);

void BM_ViewPageKind(benchmark::State& state) { buildPageKind<TEBookVieControler>(state); }
BENCHMARK(BM_ViewPageKind)->Arg(1)->Arg(8)->Arg(26)->Arg(33)->Arg(53)->Arg(59)->Unit(benchmark::kMillisecond);

// Every page kind in the editing controller, one after the other, 7 times: the median time of
// the slowest kind (its number beside it) and the median of all kinds. Goal: every page ready
// to edit in under 35 ms.
void BM_EditEveryPageKind(benchmark::State& state) {
  std::vector<std::vector<double>> ms(CCMPageKindCount + 1);
  for (auto _ : state) {
    for (int kind = 1; kind <= CCMPageKindCount; ++kind) {
      const auto start = std::chrono::steady_clock::now();
      auto c = std::make_unique<TEBookEdtControler>(QString());
      c->LoadEBook(GetCCMBookClass(kind).Create(nullptr, nullptr, nullptr));
      benchmark::DoNotOptimize(c->EBookFrame());
      ms[static_cast<size_t>(kind)].push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      state.PauseTiming();
      c.reset();
      state.ResumeTiming();
    }
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  std::vector<double> medians;
  int slowest = 1;
  for (int kind = 1; kind <= CCMPageKindCount; ++kind) {
    medians.push_back(median(ms[static_cast<size_t>(kind)]));
    if (medians.back() > medians[static_cast<size_t>(slowest - 1)]) slowest = kind;
  }
  state.counters["slowest_kind"] = slowest;
  state.counters["slowest_ms"] = medians[static_cast<size_t>(slowest - 1)];
  state.counters["median_ms"] = median(medians);
}
BENCHMARK(BM_EditEveryPageKind)->Iterations(7)->Unit(benchmark::kMillisecond);

// Pages 53 and 59 (judgments and action editors on every row) built inside a window on screen
// (offscreen), shown, their posted events handled and painted once.
void BM_EditPageKindShown(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  QWidget window;
  window.resize(720, 600);
  window.show();
  for (auto _ : state) {
    auto c = std::make_unique<TEBookEdtControler>(QString());
    c->EBookFrame()->setParent(&window);
    c->LoadEBook(GetCCMBookClass(kind).Create(nullptr, nullptr, nullptr));
    c->EBookFrame()->show();
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(window.grab());
    state.PauseTiming();
    c.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_EditPageKindShown)->Arg(53)->Arg(59)->Unit(benchmark::kMillisecond);

// Built inside a window on screen (offscreen), shown and painted once.
void BM_EditLargePageShown(benchmark::State& state) {
  const QString stored = storedValues();
  QWidget window;
  window.resize(720, 600);
  window.show();
  for (auto _ : state) {
    auto c = std::make_unique<TEBookEdtControler>(stored);
    c->EBookFrame()->setParent(&window);
    c->LoadEBook(std::make_unique<LargePage>());
    c->EBookFrame()->show();
    benchmark::DoNotOptimize(window.grab());
    state.PauseTiming();
    c.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_EditLargePageShown)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ui::Application app(argc, argv);
  return benchrun::runBenchmarks(argc, argv);
}
