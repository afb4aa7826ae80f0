// A document given up, for its time or because its server stops, stops at once whatever its
// shape, against a real OrlimMSvr: the largest cases the server prints, in the shapes slowest to
// render, each rendering for many seconds when nothing stops it.
#include "server/CCMDocuments.h"
#include "server/Server.h"
#include "tests/server/CCMPrints.h"

#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace ccmprints;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Letters, with a blank after every `word` of them (none when 0).
QString letters(qsizetype n, int word) {
  QString s(n, QLatin1Char('a'));
  if (word > 0)
    for (qsizetype i = word; i < n; i += word + 1) s[i] = QLatin1Char(' ');
  return s;
}

// A page of a kind of many editors with each of its first `values` values of this text: kind 26
// has the most (551, 500 of them in cells 25 pixels wide), kind 33 the next most (512, in cells
// 40 pixels wide, which take longest to fit a long text into).
StoredPage manyCells(int values, const QString& value, int kind = 26) {
  QStringList lines;
  for (int k = 1; k <= values; ++k) lines << U("%1=").arg(k) + value;
  return {kind, lines.join(U("\r\n")), QString()};
}

constexpr int kMemo = 257;  // the memo of page kind 1, across the page

struct Shape {
  std::vector<StoredPage> pages;
  QString method;  // the case's description, which the cover prints
};

// A shape of the largest document, and the seconds it renders when nothing stops it (its case
// rendered in-process on an idle machine; less than the time limit's default, more than the
// limit of these tests by far). Where the time goes is said for each.
struct SlowShape {
  const char* name;  // of the test
  const char* what;
  Shape (*make)();
};
const SlowShape kSlowShapes[] = {
    {"OneValueOfVariedIdeographs",
     "one shown value of 1.9 million ideographs drawn at random (9.5 s: its cell fitted 0.5 s, its "
     "lines broken 1.3 s, its sheet painted with the lines it cuts off 5.6 s)",
     [] { return Shape{{{1, U("%1=").arg(kMemo) + variedIdeographs(1'900'000, 1), QString()}}, {}}; }},
    {"OneValueOfShortLines",
     "one shown value of 380,000 short lines (11.8 s: its lines broken 3.2 s, its sheet painted 5.6 s)",
     [] { return Shape{{{1, U("%1=").arg(kMemo) + shortLines(1'900'000, 2), QString()}}, {}}; }},
    {"TheCaseDescription",
     "the case's description on the cover, 1.9 million ideographs drawn at random (9.2 s: its "
     "lines broken 1.4 s, the cover's second sheet painted 5.9 s)",
     [] { return Shape{{{1, QString(), QString()}}, variedIdeographs(1'900'000, 3)}; }},
    {"APageOfManyCells",
     "one page of 512 values of 3,670 ideographs drawn at random (7.2 s: its cells fitted 2.9 s, "
     "its 41 sheets laid out 1.4 s and painted 2.6 s)",
     [] { return Shape{{manyCells(512, variedIdeographs(3670, 4), 33)}, {}}; }},
    {"ManyPagesOfManyCells",
     "11 pages of 551 values of 300 ideographs drawn at random (8 s: each page's cells fitted "
     "0.4 s, 300 sheets laid out 1.4 s and painted 2.3 s)",
     [] { return Shape{std::vector<StoredPage>(11, manyCells(551, variedIdeographs(300, 5))), {}}; }},
    {"WordsLongerThanTheirCells",
     "10 pages of 300 values of 600 letters without a blank (5.2 s: each page's cells fitted 0.33 s)",
     [] { return Shape{std::vector<StoredPage>(10, manyCells(300, letters(600, 0))), {}}; }},
    {"WordsOfSevenLetters",
     "10 pages of 300 values of 600 letters in words of seven (4 s: each page's cells fitted 0.26 s)",
     [] { return Shape{std::vector<StoredPage>(10, manyCells(300, letters(600, 7))), {}}; }},
};

void PrintTo(const SlowShape& s, std::ostream* os) { *os << s.what; }

// The time limit of these tests, and how late after it the answer may come: the case is read
// before its time starts and the answer travels after it, some hundredths of a second, a tenth
// or two on a busy machine; a render that went on to its next sheet, page or cell answers a
// second or seconds late.
constexpr int kLimitSeconds = 1;
constexpr double kLate = 0.5;

class RenderStopShape : public ::testing::TestWithParam<SlowShape> {};

}  // namespace

// Given up for its time, the document is answered that its time passed within half a second
// of it, wherever its render was: fitting a page's cells, breaking the lines of a value, laying out or
// painting a sheet.
TEST_P(RenderStopShape, ADocumentGivenUpForItsTimeIsAnsweredAtOnce) {
  const SlowShape& r = GetParam();
  SCOPED_TRACE(r.what);
  ServerProcess server({}, {U("--render-seconds"), QString::number(kLimitSeconds)});
  const Shape shape = r.make();
  const QString id = storeCase(server, kWang, shape.pages, QString(), shape.method);
  const TCCMPrintCase printed = asPrinted(server, id, shape.pages, shape.method);
  ASSERT_TRUE(svr::CCMPrintable(printed, svr::RequestCeiling(svr::ServerOptions())))
      << "a case the server prints: " << svr::CCMPrintSize(printed) << " in size, "
      << svr::CCMRenderMemory(printed) << " bytes of memory";
  ASSERT_GT(svr::CCMPrintSize(printed), svr::CCMRenderLimits().size * 9 / 10) << "the largest documents";
  const QUuid wang = signIn(server, kWang);
  const Clock::time_point asked = Clock::now();
  const Answer a = call(server.port(), print(wang, id));
  const double seconds = secondsSince(asked);
  EXPECT_EQ(a.message.toStdString(), svr::kCCMRenderTimedOut) << a.what.toStdString();
  EXPECT_LT(seconds, kLimitSeconds + kLate) << "answered " << seconds - kLimitSeconds << " s after its time";
}

INSTANTIATE_TEST_SUITE_P(RenderStop, RenderStopShape, ::testing::ValuesIn(kSlowShapes),
                         [](const ::testing::TestParamInfo<SlowShape>& info) { return std::string(info.param.name); });

// A server asked to stop (SIGTERM) while it renders such a document ends by itself within a
// second (a tenth on an idle machine): the render stops at its next line and drops its PDF
// under way, and only then does the server end.
TEST(RenderStop, AServerAskedToStopWhileItRendersEndsWithinASecond) {
  ServerProcess server;
  const Shape shape = kSlowShapes[0].make();
  const QString id = storeCase(server, kWang, shape.pages);
  ASSERT_TRUE(svr::CCMPrintable(asPrinted(server, id, shape.pages), svr::RequestCeiling(svr::ServerOptions())))
      << "a case the server prints";
  const QUuid wang = signIn(server, kWang);
  Answer a;
  std::thread printer([&] { a = call(server.port(), print(wang, id)); });
  // Past its first seconds (its cell fitted and its lines broken on an idle machine) the
  // render paints the sheet of that value, its PDF holding thousands of different glyphs.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const Clock::time_point asked = Clock::now();
  const int code = server.stop();
  const double seconds = secondsSince(asked);
  printer.join();
  EXPECT_EQ(code, 0) << "the server did not end by itself within 10 s";
  EXPECT_LT(seconds, 1.0) << "the server ended " << seconds << " s after it was asked to stop";
  EXPECT_NE(a.what, U("pdf")) << "the document was not given up";
}
