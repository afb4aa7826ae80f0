// A document given up, for its time or because its server stops, stops at once whatever its
// shape, against a real OrlimMSvr: the largest cases the server prints, in the shapes slowest to
// render (SlowShapes.h), each rendering for many seconds when nothing stops it. What is judged
// is the work the server does after the moment it is to stop, its CPU time: the same on a busy
// machine as on an idle one, where the time its answer takes is not. (Where inside a render a
// stop is seen, at points of its work chosen in CPU time, test_RenderStopPoints.cpp tests in
// process.)
#include "server/CCMDocuments.h"
#include "server/Server.h"
#include "tests/server/CCMPrints.h"
#include "tests/server/ServerThreads.h"
#include "tests/server/SlowShapes.h"

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

using namespace ccmprints;
using serverthreads::kRenderThread;
using Clock = std::chrono::steady_clock;

// The time limit of these tests.
constexpr int kLimitSeconds = 1;
// The CPU seconds a server may spend from the moment a render is to stop until it has answered
// or ended: stopping at the next lines, dropping what the render built, ending its thread and
// answering take some hundredths; a render that goes on to its next cell, sheet or page, or
// through a long text, spends a second or more.
constexpr double kLateCpu = 0.3;

struct StoredShape {
  std::vector<StoredPage> pages;
  QString method;
};
StoredShape stored(const slowshapes::Shape& s) {
  const slowshapes::Case c = s.make();
  StoredShape out{{}, c.method};
  for (const slowshapes::Page& p : c.pages) out.pages.push_back({p.kind, p.data, QString()});
  return out;
}

class RenderStopShape : public ::testing::TestWithParam<slowshapes::Shape> {};

}  // namespace

namespace slowshapes {
void PrintTo(const Shape& s, std::ostream* os) { *os << s.what; }
}  // namespace slowshapes

// Given up for its time, the document is answered that its time passed, and the server spends
// no more than a few hundredths of a second of CPU after that time, wherever its render was:
// fitting a page's cells, breaking the lines of a value, laying out or painting a sheet. A
// document's time runs from when its request is queued, before its render thread is made: it
// has passed once its seconds have passed since that thread was first seen. (Where a machine so
// busy that the time passed before the render thread started leaves nothing to judge, the test
// starts again with twice the time.)
TEST_P(RenderStopShape, ADocumentGivenUpForItsTimeIsAnsweredAtOnce) {
  const slowshapes::Shape& r = GetParam();
  SCOPED_TRACE(r.what);
  const StoredShape shape = stored(r);
  for (int seconds = kLimitSeconds;; seconds *= 2) {
    ServerProcess server({}, {U("--render-seconds"), QString::number(seconds)});
    const QString id = storeCase(server, kWang, shape.pages, QString(), shape.method);
    const TCCMPrintCase printed = asPrinted(server, id, shape.pages, shape.method);
    ASSERT_TRUE(svr::CCMPrintable(printed, svr::RequestCeiling(svr::ServerOptions())))
        << "a case the server prints: " << svr::CCMPrintSize(printed) << " in size, "
        << svr::CCMRenderMemory(printed) << " bytes of memory";
    ASSERT_GT(svr::CCMPrintSize(printed), svr::CCMRenderLimits().size * 9 / 10) << "the largest documents";
    const QUuid wang = signIn(server, kWang);
    const qint64 pid = server.processId();
    Answer a;
    double cpuAnswered = 0;
    std::atomic<bool> answered{false};
    std::thread caller([&] {
      a = call(server.port(), print(wang, id));
      cpuAnswered = server.cpuSeconds();
      answered = true;
    });
    const bool rendering =
        serverthreads::waitForThreads(pid, kRenderThread, 1, [&] { return answered.load(); });
    std::this_thread::sleep_until(Clock::now() + std::chrono::seconds(seconds));
    const double cpuAtItsTime = server.cpuSeconds();
    caller.join();
    if (!rendering && seconds < 8 * kLimitSeconds && a.message == U(svr::kCCMRenderTimedOut)) continue;
    std::printf("CPU after the document's time: %.3f s\n", cpuAnswered - cpuAtItsTime);
    ASSERT_TRUE(rendering) << "no render thread came: " << a.what.toStdString() << " " << a.message.toStdString();
    EXPECT_EQ(a.message.toStdString(), svr::kCCMRenderTimedOut) << a.what.toStdString();
    EXPECT_LT(cpuAnswered - cpuAtItsTime, kLateCpu)
        << "the server spent " << cpuAnswered - cpuAtItsTime << " s of CPU after the document's time";
    return;
  }
}

INSTANTIATE_TEST_SUITE_P(RenderStop, RenderStopShape, ::testing::ValuesIn(slowshapes::kShapes),
                         [](const ::testing::TestParamInfo<slowshapes::Shape>& info) {
                           return std::string(info.param.name);
                         });

namespace {
double childrenCpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_CHILDREN, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
}  // namespace

// A server asked to stop (SIGTERM) while it renders such a document ends by itself, and spends
// no more than a few hundredths of a second of CPU after it was asked: the render stops at its
// next line and drops its PDF under way, and only then does the server end. It is asked once
// its render has spent three seconds of CPU (past fitting the value's cell and breaking its
// lines: painting the sheet of that value, its PDF holding thousands of different glyphs).
TEST(RenderStop, AServerAskedToStopWhileItRendersEndsAtOnce) {
  const double childrenBefore = childrenCpuSeconds();
  // (time enough for the render to get there on a busy machine)
  ServerProcess server({}, {U("--render-seconds"), U("600")});
  const StoredShape shape = stored(slowshapes::kShapes[0]);
  const QString id = storeCase(server, kWang, shape.pages);
  ASSERT_TRUE(svr::CCMPrintable(asPrinted(server, id, shape.pages), svr::RequestCeiling(svr::ServerOptions())))
      << "a case the server prints";
  const QUuid wang = signIn(server, kWang);
  const qint64 pid = server.processId();
  Answer a;
  std::atomic<bool> answered{false};
  std::thread printer([&] {
    a = call(server.port(), print(wang, id));
    answered = true;
  });
  ASSERT_TRUE(serverthreads::waitForThreads(pid, kRenderThread, 1, [&] { return answered.load(); }));
  const qint64 render = serverthreads::threadsNamed(pid, kRenderThread).front();
  while (!answered && serverthreads::threadCpuSeconds(pid, render) < 3.0)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const double cpuAsked = server.cpuSeconds();
  const int code = server.stop();
  // The server's CPU time in all, now that it has ended and the test program waited for it.
  const double cpuEnded = childrenCpuSeconds() - childrenBefore;
  printer.join();
  std::printf("CPU after the server was asked to stop: %.3f s (%.3f s in all)\n", cpuEnded - cpuAsked, cpuEnded);
  EXPECT_EQ(code, 0) << "the server did not end by itself within a minute";
  EXPECT_NE(a.what, U("pdf")) << "the document was not given up";
  EXPECT_LT(cpuEnded - cpuAsked, kLateCpu)
      << "the server spent " << cpuEnded - cpuAsked << " s of CPU after it was asked to stop";
}
