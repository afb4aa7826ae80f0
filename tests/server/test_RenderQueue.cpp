// Documents (CGService.PrintCCM and PreViewCCM) against a real OrlimMSvr: they wait for the
// two render threads without holding a request worker, and past the queue's bounds, a user's
// share, a document's memory or its time they are refused with a message.
#include "server/CCMDocuments.h"
#include "server/Server.h"
#include "tests/server/CCMPrints.h"
#include "tests/server/ServerThreads.h"
#include "tests/server/SmallBudget.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ccmprints;

// A case of `user` with every page kind, each page holding `lines` value lines of a short
// text: a document of some seconds to render with many lines, a quick one with few; with none
// (kTiny), one page of one value, which renders in some hundredths of a second.
QString putCase(const ServerProcess& server, const QString& user, int lines) {
  if (lines == 0) return storeCase(server, user, {{1, U("1=合格"), QString()}});
  QStringList data;
  for (int k = 1; k <= lines; ++k) data << U("%1=外觀良好無異狀,第%1項").arg(k);
  std::vector<StoredPage> pages;
  for (int kind = 1; kind <= 61; ++kind) pages.push_back({kind, data.join(U("\r\n")) + U("\r\n"), U("1樓-區域")});
  return storeCase(server, user, pages, U("澄岳大樓"));
}

// Cases of `user` as large as a document may be when one request may take `ceiling` bytes
// (svr::CCMPrintable), and one character larger: three pages of the first kind, whose values
// the page does not show (their number is past its editors), in letters (a byte each as stored)
// or ideographs (three), quick to render however large. Their keys, and the first as printed.
struct AtTheLimit {
  QString at, past;
  TCCMPrintCase printed;
};
AtTheLimit putCasesAtTheLimit(const ServerProcess& server, const QString& user, int64_t ceiling, bool letters) {
  std::vector<StoredPage> pages(3, {1, U("9999="), QString()});
  const QChar c = letters ? QChar(u'a') : QChar(u'中');
  // (a key is as long as any other)
  TCCMPrintCase printed = asPrinted(server, QUuid().toString(QUuid::WithBraces), pages);
  qsizetype fits = 0, over = qsizetype(1) << 24;  // characters more that fit, and that do not
  while (over - fits > 1) {
    const qsizetype mid = (fits + over) / 2;
    printed.Pages.back().Data = pages.back().data + QString(mid, c);
    (svr::CCMPrintable(printed, ceiling) ? fits : over) = mid;
  }
  AtTheLimit out;
  for (const qsizetype more : {fits, over}) {
    std::vector<StoredPage> sized = pages;
    sized.back().data += QString(more, c);
    (more == fits ? out.at : out.past) = storeCase(server, user, sized);
    if (more == fits) out.printed = asPrinted(server, out.at, sized);
  }
  return out;
}

constexpr int kSlow = 400;  // value lines per page: a document of a second or more
constexpr int kSlower = 2 * kSlow;  // two seconds or more
constexpr int kQuick = 1;
constexpr int kTiny = 0;

// Documents have time enough to render on a busy machine where what a test judges is not time.
const QStringList kNoTimeLimit{U("--render-seconds"), U("600")};

// Sends the requests at once, each from a thread of its own, the first `ahead` of them before
// the others: those go once a document of the first is being rendered (a render thread of the
// server's is there) or they are all answered, so that they are queued first however busy the
// machine. Their answers in order.
std::vector<Answer> callAtOnce(const ServerProcess& server, const std::vector<QByteArray>& requests, size_t ahead = 0) {
  std::vector<Answer> answers(requests.size());
  std::atomic<size_t> answeredAhead{0};
  auto ask = [&](size_t i) {
    answers[i] = call(server.port(), requests[i]);
    if (i < ahead) ++answeredAhead;
  };
  std::vector<std::thread> threads;
  for (size_t i = 0; i < ahead; ++i) threads.emplace_back(ask, i);
  if (ahead > 0)
    serverthreads::waitForThreads(server.processId(), serverthreads::kRenderThread, 1,
                                  [&] { return answeredAhead == ahead; });
  for (size_t i = ahead; i < requests.size(); ++i) threads.emplace_back(ask, i);
  for (auto& t : threads) t.join();
  return answers;
}

}  // namespace

// Two workers, four documents of a second or more: a sign-in sent once both render threads
// render is answered before any of them, as the documents wait without holding a worker.
TEST(RenderQueue, ASignInIsAnsweredWhileDocumentsWaitForTheirTurn) {
  ServerProcess server({}, QStringList{U("--workers"), U("2")} + kNoTimeLimit);
  const QString slow = putCase(server, kWang, kSlow);
  const QUuid wang = signIn(server, kWang);
  std::atomic<int> done{0};
  std::vector<Answer> answers(4);
  std::vector<std::thread> printers;
  for (size_t i = 0; i < answers.size(); ++i)
    printers.emplace_back([&, i] {
      answers[i] = call(server.port(), print(wang, slow));
      ++done;
    });
  ASSERT_TRUE(serverthreads::waitForThreads(server.processId(), serverthreads::kRenderThread, 2,
                                            [&] { return done > 0; }))
      << "two documents were not rendered at once";
  signIn(server, kChen);
  EXPECT_EQ(done.load(), 0) << "documents answered before the sign-in";
  for (auto& t : printers) t.join();
  for (const Answer& a : answers) EXPECT_EQ(a.what, U("pdf")) << a.message.toStdString();
}

namespace {

// Each bound of the render queue, passed by documents asked for at once: those past it are
// refused with its message, the others come whole, and no other answer comes. Where a user's
// documents were refused, that user's next document comes once the render threads are free:
// a refused document leaves its user's share. Each row is a test of its own, with its server.
struct Ask {
  const QString& user;
  int lines;
  bool comes = false;  // must come whole whatever the others do
};
struct QueueBound {
  const char* name;  // of the test
  const char* what;
  QStringList args;
  std::vector<Ask> asks;
  const char* refusal;
  size_t ahead = 0;  // asks sent first
  const QString* thenPrints = nullptr;  // a user who then prints again, and gets a document
  // A user whose long document is printed alone first, and comes: what it took is given back
  // before the row's documents are asked for, once (were it given back twice, the budget would
  // count less than is held and let too many documents in).
  const QString* before = nullptr;
};
const QueueBound kQueueBounds[] = {
    {"Queue", "one document may wait: two are rendered, one waits, the rest are refused",
     QStringList{U("--render-queue"), U("1")} + kNoTimeLimit,
     {{kWang, kSlow}, {kWang, kSlow}, {kChen, kSlow}, {kChen, kSlow}, {kWang, kSlow}, {kChen, kSlow}},
     svr::kCCMRenderQueueFull},
    {"UserShare", "two documents of a user at once: the user's third is refused, another user's comes",
     QStringList{U("--renders-per-user"), U("2")} + kNoTimeLimit,
     {{kWang, kSlow}, {kWang, kSlow}, {kWang, kSlow}, {kWang, kSlow}, {kChen, kQuick, true}},
     svr::kCCMRenderUserBusy},
    {"Time", "two seconds for a document: a tiny one sent first comes, those behind two long ones are refused",
     {U("--render-seconds"), U("2")},
     {{kChen, kTiny, true}, {kWang, kSlower}, {kWang, kSlower}, {kWang, kSlower}, {kWang, kSlower}},
     svr::kCCMRenderTimedOut, 1},
    {"RequestMemory", "56 MiB for a request: the document of many lines is refused, the short one comes",
     QStringList{U("--request-mb"), U("56")} + kNoTimeLimit,
     {{kWang, kSlow}, {kWang, kQuick, true}},
     svr::kCCMRenderTooLarge},
    {"RefusedForMemoryLeaveTheShare", "a budget of 160 MiB, one of a user at once: a document finds no memory beside another",
     QStringList{U("--memory-mb"), U("160"), U("--renders-per-user"), U("1")} + kNoTimeLimit,
     {{kChen, kSlow, true}, {kWang, kSlow}},
     "伺服器忙碌中,請稍後再試", 1, &kWang, &kChen},
};

void PrintTo(const QueueBound& b, std::ostream* os) { *os << b.what; }

class RenderQueueBound : public ::testing::TestWithParam<QueueBound> {};

}  // namespace

TEST_P(RenderQueueBound, DocumentsPastItAreRefusedWithItsMessage) {
  const QueueBound& r = GetParam();
  SCOPED_TRACE(r.what);
  ServerProcess server({}, r.args);
  if (r.before) {
    const Answer a = call(server.port(), print(signIn(server, *r.before), putCase(server, *r.before, kSlow)));
    ASSERT_EQ(a.what, U("pdf")) << "the document printed alone first: " << a.message.toStdString();
  }
  std::vector<QByteArray> requests;
  for (const Ask& a : r.asks) requests.push_back(print(signIn(server, a.user), putCase(server, a.user, a.lines)));
  int pdfs = 0, refused = 0;
  const std::vector<Answer> answers = callAtOnce(server, requests, r.ahead);
  for (size_t i = 0; i < answers.size(); ++i) {
    const Answer& a = answers[i];
    if (r.asks[i].comes) {
      EXPECT_EQ(a.what, U("pdf")) << i << ": " << a.message.toStdString();
    }
    if (a.what == U("pdf")) ++pdfs;
    else if (a.message == U(r.refusal)) ++refused;
    else ADD_FAILURE() << a.what.toStdString() << ": " << a.message.toStdString();
  }
  if (r.thenPrints) {
    // Asked again while the render threads may still be busy with the long documents of the
    // row: refused with the row's own refusal until they are free, never for the user's share.
    const QByteArray again = print(signIn(server, *r.thenPrints), putCase(server, *r.thenPrints, kQuick));
    Answer a;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    do {
      a = call(server.port(), again);
      if (a.message != U(r.refusal)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } while (std::chrono::steady_clock::now() < giveUp);
    EXPECT_EQ(a.what, U("pdf")) << "the next document: " << a.message.toStdString();
    pdfs += a.what == U("pdf");
  }
  EXPECT_GE(pdfs, 1);
  EXPECT_GE(refused, 1);
}

INSTANTIATE_TEST_SUITE_P(RenderQueue, RenderQueueBound, ::testing::ValuesIn(kQueueBounds),
                         [](const ::testing::TestParamInfo<QueueBound>& info) { return std::string(info.param.name); });

namespace {

// Asks for a document of a user's again and again, each ask from a thread of its own a tenth of
// a second after the last, until one is refused because the user's documents fill their share
// of `share`, and then until every ask but `share` of them is refused so: the user then has
// exactly their share of documents waiting or being rendered, and no ask is left on its way,
// however fast the server reads them. The asks let in are answered later.
class AsksUntilTheShareIsFull {
 public:
  AsksUntilTheShareIsFull(int port, QByteArray request, size_t share) {
    std::unique_lock<std::mutex> g(lock_);
    for (int n = 0; n < 100 && refused() == 0; ++n) {
      auto ask = std::make_shared<Ask>();
      asks_.push_back(ask);
      threads_.emplace_back([this, port, request, ask] {
        const Answer a = call(port, request);
        std::lock_guard<std::mutex> held(lock_);
        ask->answer = a;
        ask->answered = true;
        answered_.notify_all();
      });
      answered_.wait_for(g, std::chrono::milliseconds(100), [&] { return refused() > 0; });
    }
    if (!answered_.wait_for(g, std::chrono::seconds(60), [&] { return refused() + share == asks_.size(); }))
      ADD_FAILURE() << asks_.size() << " asks, " << refused() << " refused for the user's share";
  }
  ~AsksUntilTheShareIsFull() { join(); }

  // The answers of the asks let in, once they have come.
  std::vector<Answer> admitted() {
    join();
    std::vector<Answer> out;
    for (const auto& a : asks_)
      if (!busy(*a)) out.push_back(a->answer);
    return out;
  }

 private:
  struct Ask {
    bool answered = false;
    Answer answer;
  };
  static bool busy(const Ask& a) { return a.answered && a.answer.message == U(svr::kCCMRenderUserBusy); }
  size_t refused() const {
    return size_t(std::count_if(asks_.begin(), asks_.end(), [](const std::shared_ptr<Ask>& a) { return busy(*a); }));
  }
  void join() {
    for (std::thread& t : threads_)
      if (t.joinable()) t.join();
  }

  std::mutex lock_;
  std::condition_variable answered_;
  std::vector<std::shared_ptr<Ask>> asks_;
  std::vector<std::thread> threads_;
};

// The server's process frozen (SIGSTOP) while it lives, and going on (SIGCONT) as it goes.
class Frozen {
 public:
  explicit Frozen(const ServerProcess& server) : pid_(pid_t(server.processId())) {
    EXPECT_EQ(::kill(pid_, SIGSTOP), 0);
  }
  ~Frozen() { ::kill(pid_, SIGCONT); }
  Frozen(const Frozen&) = delete;
  Frozen& operator=(const Frozen&) = delete;

 private:
  pid_t pid_;
};

}  // namespace

// Documents whose time passes while they wait leave their user's share: the user prints again
// and gets the document. For documents to time out while they wait, and not be rendered once
// the documents before them are given up, the server is frozen (SIGSTOP) past every deadline:
// when it goes on, its timer finds the waiting ones late and answers them in the same pass in
// which it gives up those being rendered. Before, both render threads render another user's
// long documents (some 12 s each, against a time of 4 s) and the user's two short ones wait
// behind them, each side known to fill its share of two.
TEST(RenderQueue, DocumentsThatTimeOutWhileTheyWaitLeaveTheirUsersShare) {
  // The long documents must still be rendered once both sides are known to fill their shares:
  // where setting that up took longer than their time (a busy machine), the test starts again
  // with twice the time.
  for (int seconds = 4;; seconds *= 2) {
    SCOPED_TRACE(std::to_string(seconds) + " s for a document");
    ServerProcess server({}, {U("--render-seconds"), QString::number(seconds), U("--renders-per-user"), U("2")});
    const QString longCase = storeCase(server, kChen, {{1, U("257=") + shortLines(1'900'000, 6), QString()}});
    const QString shortCase = storeCase(server, kWang, {{1, U("1=合格"), QString()}});
    const QUuid chen = signIn(server, kChen), wang = signIn(server, kWang);
    const auto asked = std::chrono::steady_clock::now();
    AsksUntilTheShareIsFull longOnes(server.port(), print(chen, longCase), 2);
    AsksUntilTheShareIsFull waiting(server.port(), print(wang, shortCase), 2);
    // The long documents' time has not passed yet: they are still being rendered.
    if (std::chrono::steady_clock::now() - asked >= std::chrono::milliseconds(seconds * 1000 - 500)) {
      ASSERT_LT(seconds, 64) << "too slow to set the server up";
      continue;
    }
    {
      const Frozen frozen(server);
      std::this_thread::sleep_for(std::chrono::seconds(seconds + 1));
    }

    const std::vector<Answer> rendered = longOnes.admitted();
    EXPECT_EQ(rendered.size(), 2u);
    for (const Answer& a : rendered)
      EXPECT_EQ(a.message.toStdString(), svr::kCCMRenderTimedOut) << "a long one: " << a.what.toStdString();
    const std::vector<Answer> waited = waiting.admitted();
    EXPECT_EQ(waited.size(), 2u);
    for (const Answer& a : waited)
      EXPECT_EQ(a.message.toStdString(), svr::kCCMRenderTimedOut) << "a short one: " << a.what.toStdString();
    const Answer again = call(server.port(), print(wang, shortCase));
    EXPECT_EQ(again.what.toStdString(), "pdf") << "the user's next document: " << again.message.toStdString();
    return;
  }
}

// Documents waiting when the server stops are answered busy; the server ends by itself. The
// user asks until their share of four is known to be full: two documents are rendered, two
// wait.
TEST(RenderQueue, DocumentsWaitingAtStopAreAnsweredBusy) {
  ServerProcess server({}, QStringList{U("--renders-per-user"), U("4")} + kNoTimeLimit);
  const QString slow = putCase(server, kWang, kSlower);
  const QUuid wang = signIn(server, kWang);
  AsksUntilTheShareIsFull printers(server.port(), print(wang, slow), 4);
  EXPECT_EQ(server.stop(), 0);
  int busy = 0;
  for (const Answer& a : printers.admitted()) {
    if (a.what == U("EServerBusy")) ++busy;
    else EXPECT_EQ(a.what, U("pdf")) << a.message.toStdString();
  }
  EXPECT_GE(busy, 2);
}


// What a document may print: its size, the case's characters with 2,000 for each page, within
// what renders well within its time (CCMRenderLimits::size) and what its render may take of one
// request's memory. A case just past it is refused at once as too large; one at it prints on
// every try of an idle server: the render's memory is all a request may take, and the request's
// own (its decoded key) is given back first. Letters take a byte each as stored, so a case of
// letters past the limit is known only once it is read: measured again then, it is refused too.
TEST(RenderQueue, ACaseAtWhatADocumentMayPrintPrintsAndOneJustPastItIsRefusedAtOnce) {
  const struct {
    const char* what;
    int64_t memoryMb;  // 0: the default
    bool letters;
    bool byTime;  // the bound is that of the render's time (its size), not of its memory
  } rows[] = {
      {"default options, ideographs", 0, false, true},
      {"default options, letters", 0, true, true},
      {"the smallest budget, ideographs", SmallBudgetMiB(), false, false},
      {"the smallest budget, letters", SmallBudgetMiB(), true, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    svr::ServerOptions options;
    QStringList args = kNoTimeLimit;
    if (r.memoryMb) {
      options.memoryBudget = r.memoryMb << 20;
      args << U("--memory-mb") << QString::number(r.memoryMb);
    }
    const int64_t ceiling = svr::RequestCeiling(options);
    ServerProcess server({}, args);
    const QUuid wang = signIn(server, kWang);
    const AtTheLimit cases = putCasesAtTheLimit(server, kWang, ceiling, r.letters);
    if (r.byTime) {
      EXPECT_EQ(svr::CCMPrintSize(cases.printed), svr::CCMRenderLimits().size);
    } else {
      EXPECT_GT(svr::CCMRenderMemory(cases.printed) + svr::CCMRenderLimits().bytesPerCharacter, ceiling);
    }
    for (int round = 0; round < 3; ++round) {
      const Answer a = call(server.port(), print(wang, cases.at));
      EXPECT_EQ(a.what, U("pdf")) << "at the limit, round " << round << ": " << a.message.toStdString();
      const Answer b = call(server.port(), print(wang, cases.past));
      EXPECT_EQ(b.message.toStdString(), svr::kCCMRenderTooLarge) << "past the limit, round " << round << ": " << b.what.toStdString();
    }
  }
}

// Every glyph a document draws is counted in its memory, wherever its character is: in the
// case's own fields (its description, its site's name) as in its pages. Under the smallest
// budget a case whose description or site name holds 20,000 different ideographs (some 70 MiB
// of glyphs loaded, drawn and embedded) is refused at once as too large for one request, while
// the same case holding one ideograph 20,000 times prints.
TEST(RenderQueue, TheGlyphsOfTheCasesOwnFieldsAreCountedInItsMemory) {
  const int kBudgetMiB = SmallBudgetMiB();
  ServerProcess server({}, QStringList{U("--memory-mb"), QString::number(kBudgetMiB)} + kNoTimeLimit);
  const QUuid wang = signIn(server, kWang);
  QString different(20000, Qt::Uninitialized);
  for (qsizetype i = 0; i < different.size(); ++i) different[i] = QChar(char16_t(0x4E00 + i));
  const QString same(20000, QChar(u'檢'));
  const std::vector<StoredPage> page{{1, U("1=合格"), QString()}};
  const struct {
    const char* what;
    QString site, method;
    const char* answer;
  } rows[] = {
      {"a description of different ideographs", QString(), different, svr::kCCMRenderTooLarge},
      {"a site's name of different ideographs", different, QString(), svr::kCCMRenderTooLarge},
      {"a description of one ideograph", QString(), same, "pdf"},
      {"a site's name of one ideograph", same, QString(), "pdf"},
  };
  for (const auto& r : rows) {
    const Answer a = call(server.port(), print(wang, storeCase(server, kWang, page, r.site, r.method)));
    EXPECT_EQ((a.what == U("pdf") ? a.what : a.message).toStdString(), r.answer) << r.what;
  }
}

// A document's memory counts its pages, not only its characters: a sheet laid out and drawn takes
// memory whatever it holds. Under the smallest budget, a case of empty pages of the kind that
// takes the most prints at the most pages its memory allows, the server staying within its
// budget, and one of a page more is refused at once as too large.
TEST(RenderQueue, ACaseOfManyEmptyPagesPrintsWithinTheBudgetOrIsRefusedAtOnce) {
  const int kBudgetMiB = SmallBudgetMiB();
  constexpr int kKind = 26;  // the page kind whose sheets take the most memory
  svr::ServerOptions options;
  options.memoryBudget = int64_t(kBudgetMiB) << 20;
  const int64_t ceiling = svr::RequestCeiling(options);
  ServerProcess server({}, QStringList{U("--memory-mb"), QString::number(kBudgetMiB)} + kNoTimeLimit);
  const QUuid wang = signIn(server, kWang);
  TCCMPrintCase printed = asPrinted(server, QUuid().toString(QUuid::WithBraces), {{kKind, QString(), QString()}});
  while (svr::CCMPrintable(printed, ceiling)) printed.Pages.push_back(printed.Pages.front());
  const size_t fits = printed.Pages.size() - 1;
  ASSERT_GE(fits, 10u);
  const QString at = storeCase(server, kWang, std::vector<StoredPage>(fits, {kKind, QString(), QString()}));
  const QString past = storeCase(server, kWang, std::vector<StoredPage>(fits + 1, {kKind, QString(), QString()}));
  server.resetPeak();
  const Answer a = call(server.port(), print(wang, at));
  EXPECT_EQ(a.what, U("pdf")) << fits << " pages: " << a.message.toStdString();
  EXPECT_LT(server.peakResidentMiB(), kBudgetMiB) << fits << " pages";
  const Answer b = call(server.port(), print(wang, past));
  EXPECT_EQ(b.message.toStdString(), svr::kCCMRenderTooLarge) << fits + 1 << " pages: " << b.what.toStdString();
}

// A document given up for its time stops and gives its memory back before it is answered:
// under a budget in which two such documents do not fit, the same document asked for again
// right after its answer is given up for its time again, never refused as busy, and then a
// document of one small page prints. The long document renders for seconds past its time
// (some 7 s on an idle machine, against 2 s), the small one in a few hundredths of a second:
// what is judged is where the memory is, not how fast the machine renders. (That it is back
// before the answer leaves, not a moment after, only a test in process can see:
// test_RenderMemory.cpp.)
TEST(RenderQueue, ADocumentGivenUpForItsTimeGivesItsMemoryBackBeforeItsAnswer) {
  svr::ServerOptions options;
  options.memoryBudget = int64_t(256) << 20;
  ServerProcess server({}, {U("--memory-mb"), U("256"), U("--render-seconds"), U("2")});
  // Values of 400 ideographs in the page kind with the most editors: seconds to render.
  QStringList values;
  for (int k = 1; k <= 430; ++k) values << U("%1=").arg(k) + QString(400, QChar(u'檢'));
  const std::vector<StoredPage> pages(11, {26, values.join(U("\r\n")), QString()});
  const QString slow = storeCase(server, kWang, pages);
  const TCCMPrintCase printed = asPrinted(server, slow, pages);
  ASSERT_TRUE(svr::CCMPrintable(printed, svr::RequestCeiling(options)));
  ASSERT_GT(2 * svr::CCMRenderMemory(printed), svr::RequestCeiling(options)) << "two such documents fit";
  const QString small = storeCase(server, kWang, {{1, U("1=合格"), QString()}});
  const QUuid wang = signIn(server, kWang);
  for (int round = 0; round < 3; ++round) {
    const Answer a = call(server.port(), print(wang, slow));
    EXPECT_EQ(a.message.toStdString(), svr::kCCMRenderTimedOut) << "round " << round << ": " << a.what.toStdString();
  }
  const Answer quick = call(server.port(), print(wang, small));
  EXPECT_EQ(quick.what, U("pdf")) << quick.message.toStdString();
}

// What a document's render left in the heap goes back to the system before it is answered:
// after a document of 61 pages, the server's anonymous resident memory is within a few MiB of
// what it was after two small ones (which load what every document needs for good): some
// 1.5 MiB more, busy machine or not (the reply's memory, freed after the answer, stays in the
// heap). Left in the heap, the render's memory kept some 7 MiB more resident past what the
// budget counts, a larger document more.
TEST(RenderQueue, WhatADocumentLeftInTheHeapGoesBackToTheSystem) {
  constexpr double kLeftMiB = 4;
  ServerProcess server({}, kNoTimeLimit);
  const QUuid wang = signIn(server, kWang);
  const QString small = putCase(server, kWang, kTiny);
  const QString pages = putCase(server, kWang, kSlow);
  for (int i = 0; i < 2; ++i) ASSERT_EQ(call(server.port(), print(wang, small)).what, U("pdf"));
  const double before = server.anonymousResidentMiB();
  ASSERT_GT(before, 0);
  const Answer a = call(server.port(), print(wang, pages));
  ASSERT_EQ(a.what, U("pdf")) << a.message.toStdString();
  const double after = server.anonymousResidentMiB();
  std::printf("anonymous resident memory: %.1f MiB before, %.1f MiB after\n", before, after);
  EXPECT_LT(after - before, kLeftMiB) << after - before << " MiB more after the document";
}

