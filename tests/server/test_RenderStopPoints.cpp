// A render given up stops at once wherever it is, in process: the largest documents the server
// prints, in the shapes slowest to render (SlowShapes.h), each rendered on a thread of its own
// whose stop flag is set once that thread has spent a chosen CPU time, a point inside one of
// the long steps of its render (fitting a page's cells, breaking a long text into lines,
// painting a sheet). What is judged is the CPU time the render spends after its flag is set
// until it has stopped: the same on a busy machine as on an idle one, and the same point of its
// work, where a time on the clock would find it elsewhere each run.
#include "inspection/uCCMReport.h"
#include "platform/report/Stop.h"
#include "tests/server/SlowShapes.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <future>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The CPU seconds a render may spend once its flag is set: stopping at its next lines and
// dropping what it built take some hundredths; going on to its next cell, sheet or page, or
// through a long text, takes tenths to seconds.
constexpr double kLateCpu = 0.2;

double cpuSeconds(clockid_t clock) {
  timespec t{};
  if (::clock_gettime(clock, &t) != 0) return -1;
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// What became of a render whose flag was set once it had spent `at` CPU seconds.
struct StoppedRender {
  bool flagged = false;  // the flag was set before the render ended
  bool stopped = false;  // the render raised report::Stopped
  double after = 0;      // its CPU seconds from the flag to its end
};

StoppedRender renderStoppedAt(const TCCMPrintCase& aCase, double at) {
  report::StopFlag stop{false};
  std::atomic<bool> ended{false};
  std::promise<clockid_t> clock;
  StoppedRender out;
  double endCpu = 0;
  std::thread render([&] {
    clockid_t own{};
    pthread_getcpuclockid(pthread_self(), &own);
    clock.set_value(own);
    try {
      (void)CCMDocumentPdf(aCase, TCCMDocumentKind::Declaration, nullptr, &stop);
    } catch (const report::Stopped&) {
      out.stopped = true;
    }
    endCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    ended = true;
  });
  const clockid_t renderClock = clock.get_future().get();
  double flagCpu = 0;
  while (!ended) {
    // (read only while the thread runs: its clock goes with it)
    if (cpuSeconds(renderClock) >= at) {
      stop = true;
      flagCpu = cpuSeconds(renderClock);
      out.flagged = flagCpu > 0;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  render.join();
  out.after = out.flagged ? endCpu - flagCpu : 0;
  return out;
}

// A shape and the points of its render, in CPU seconds, at which it is given up: inside each of
// its long steps, away from their ends (the steps take some tenths more on a busy machine).
struct StopPoints {
  size_t shape;  // in slowshapes::kShapes
  std::vector<double> at;
  const char* where;
};
const StopPoints kStopPoints[] = {
    {0, {0.2, 1.0, 4.0}, "fitting its cell, breaking its lines, painting its sheet"},
    {1, {0.2, 1.0, 4.0}, "fitting its cell, breaking its lines, painting its sheet"},
    {2, {0.3, 4.0}, "breaking the description's lines, painting the cover's second sheet"},
    {3, {0.5, 2.0}, "fitting the page's cells"},
    {4, {0.5, 1.5}, "fitting the cells of a page and the next"},
    {5, {0.5, 1.5}, "fitting the cells of a page and the next"},
    {6, {0.5, 1.0}, "fitting the cells of a page and the next"},
};

void PrintTo(const StopPoints& p, std::ostream* os) { *os << slowshapes::kShapes[p.shape].name << ", " << p.where; }

class RenderStopPoint : public ::testing::TestWithParam<StopPoints> {};

}  // namespace

// Given up at a point inside each of the long steps of its render, the render stops within
// kLateCpu of CPU time, raising report::Stopped.
TEST_P(RenderStopPoint, ARenderGivenUpInsideALongStepStopsAtOnce) {
  const StopPoints& p = GetParam();
  const slowshapes::Shape& shape = slowshapes::kShapes[p.shape];
  SCOPED_TRACE(std::string(shape.what) + ": " + p.where);
  const TCCMPrintCase c = slowshapes::printCase(shape.make(), QStringLiteral("{B0000000-0000-4000-0070-000000000001}"));
  for (const double at : p.at) {
    const std::string when = "given up at " + QString::number(at, 'f', 1).toStdString() + " s of CPU";
    const StoppedRender r = renderStoppedAt(c, at);
    ASSERT_TRUE(r.flagged) << "the render ended before it was " << when;
    EXPECT_TRUE(r.stopped) << when << ", it printed";
    EXPECT_LT(r.after, kLateCpu) << when << ", it went on for " << QString::number(r.after, 'f', 3).toStdString() << " s";
  }
}

INSTANTIATE_TEST_SUITE_P(RenderStop, RenderStopPoint, ::testing::ValuesIn(kStopPoints),
                         [](const ::testing::TestParamInfo<StopPoints>& info) {
                           return std::string(slowshapes::kShapes[info.param.shape].name);
                         });
