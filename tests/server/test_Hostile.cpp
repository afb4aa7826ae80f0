// A real OrlimMSvr with small limits under the requests and connections of an attacker: each
// shape is refused within the server's budget, and a legitimate client keeps being served.
#include "platform/data/DataPacket.h"
#include "platform/remoting/RODataModule.h"
#include "platform/remoting/ROMessageCodec.h"
#include "server/HttpServer.h"
#include "shell/CGLibrary_Intf.h"
#include "tests/support/HostileMessages.h"
#include "tests/support/RawHttp.h"
#include "tests/support/ServerSuite.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <vector>

using namespace hostile;

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

constexpr int kBudgetMiB = 256;   // --memory-mb
constexpr int kRequestMiB = 16;   // --request-mb
constexpr int kPerAddress = 8;
constexpr int kSeconds = 1;       // --request-seconds and --idle-seconds
const char* const kPath = "/OrlimMSvrISAPI.dll/bin";
// How long an answer, a close or a line of the request log may take to come from the server: a
// guard against a hang, not a judgement of speed.
constexpr int kPatienceMs = 60000;

class Hostile : public ServerSuite {
 protected:
  static void SetUpTestSuite() {
    StartServer({U("--test-modules"), U("--memory-mb"), QString::number(kBudgetMiB), U("--request-mb"),
                 QString::number(kRequestMiB), U("--per-address"), QString::number(kPerAddress), U("--request-seconds"),
                 QString::number(kSeconds), U("--idle-seconds"), QString::number(kSeconds)});
  }
  // A legitimate client signs in and out through the remoting layer.
  static bool signInWorks() {
    ro::TROBinMessage m;
    ro::TROHTTPChannel ch;
    ch.TargetURL = server->declarationUrl();
    auto svc = CGLibrary::CoCGService::Create(&m, &ch);
    try {
      const bool ok = svc->Login(U("4321陳美玲"), U("陳美玲"))->UserName() == U("陳美玲");
      svc->LogOut();
      return ok;
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
      return false;
    }
  }
};

ro::MessageData call(const char* iface, const char* op, QList<ro::Param> params, const QUuid& client = {}) {
  ro::MessageData m;
  m.clientId = client.isNull() ? QUuid::createUuid() : client;
  m.library = U("CGLibrary");
  m.interfaceName = QString::fromLatin1(iface);
  m.operation = QString::fromLatin1(op);
  m.params = std::move(params);
  return m;
}

// Posts raw bytes on a fresh connection; the exception class of the reply, or "closed".
QString exceptionOf(int port, const QByteArray& bytes, const char* source = "127.0.0.1") {
  RawHttp c(port, source);
  QByteArray reply;
  if (c.post(kPath, bytes, &reply, kPatienceMs) != 200) return U("closed");
  const ro::MessageData m = ro::DecodeMessage(reply);
  return m.kind == ro::MessageKind::Exception ? m.exceptionClass : U("none");
}

}  // namespace

TEST_F(Hostile, SlowIdleAndSurplusConnectionsNeverStopASignIn) {
  // An attacker's address holds as many connections as it may: idle ones, one sending its
  // request line a byte at a time, one whose headers came but whose body trickles.
  std::vector<std::unique_ptr<RawHttp>> held;
  for (int i = 0; i < kPerAddress; ++i) held.push_back(std::make_unique<RawHttp>(server->port(), "127.0.0.2"));
  for (auto& c : held) ASSERT_TRUE(c->connected());
  const QByteArray head = RawHttp::Head(kPath, 100);
  ASSERT_TRUE(held[1]->send(head.left(3)));
  ASSERT_TRUE(held[2]->send(head + "x"));
  // One more from that address is turned away at once; other addresses are served meanwhile.
  RawHttp surplus(server->port(), "127.0.0.2");
  EXPECT_TRUE(surplus.closedWithin(kPatienceMs));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(signInWorks());
  held[1]->send(head.mid(3, 1));
  held[2]->send("y");
  // Each is closed once its deadline has passed, trickling or not (nothing else would close
  // them within the wait: the library's own time-out comes after the reply's two minutes).
  for (auto& c : held) EXPECT_TRUE(c->closedWithin(kPatienceMs));
  // The address is free again once the server has cleaned the closed connections up.
  int status = -1;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
  for (int i = 0; status != 200 && std::chrono::steady_clock::now() < giveUp; ++i) {
    if (i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    RawHttp again(server->port(), "127.0.0.2");
    status = again.post(kPath, ro::EncodeMessage(call("CGService", "LogOut", {})), nullptr, kPatienceMs);
  }
  EXPECT_EQ(status, 200);
}

TEST_F(Hostile, EveryBadShapeIsRefusedWithinTheMemoryBudget) {
  const QUuid client = QUuid::createUuid();
  ro::TROBinMessage m;
  m.ClientID = client;
  ro::TROHTTPChannel ch;
  ch.TargetURL = server->declarationUrl();
  CGLibrary::CoCGService::Create(&m, &ch)->Login(U("6789王大明"), U("王大明"));

  // Deltas of fields nobody declared and empty rows (a few KB deflated): 65,535 fields are
  // more than a request may build; 2,000 are refused by the provider before any row is read.
  // The provider's own fields and half a million empty rows: within the request's bytes, past
  // what it may build.
  const data::TDataPacket own = ro::TRODataModuleClient(&m, &ch, U("ITestRM")).GetRecords(U("pTest"), {ro::StringParam(U("ID"), U("-"))});
  data::TDelta many;
  many.Fields = own.Fields;
  for (int r = 0; r < 500000; ++r) {
    data::TDeltaRow row;
    row.RowId = r + 1;
    row.Kind = data::TUpdateKind::ukDelete;
    row.OldValues = QList<QVariant>(own.Fields.size());
    row.Details.resize(1);
    many.Rows.push_back(std::move(row));
  }
  auto apply = [&](const data::TDelta& d) {
    return ro::EncodeMessage(call("ITestRM", "ApplyUpdates",
                                  {{U("ProviderName"), ro::Value::ansi(U("pTest"))},
                                   {U("Delta"), ro::Value::binary(data::EncodeDelta(d))},
                                   {U("MaxErrors"), ro::Value::integer(-1)}},
                                  client));
  };

  const struct {
    const char* what;
    QByteArray bytes;
    const char* refusedAs;
  } shapes[] = {
      {"64 MiB of one-byte nulls, deflated", DeflatedMessage(NullArrayBody(64 << 20)), "ERequestTooLarge"},
      {"an array of nulls within the request size", DeflatedMessage(NullArrayBody(4 << 20)), "EROInvalidMessage"},
      {"a zlib bomb of 256 MiB", DeflatedMessage(QByteArray(256 << 20, 'z')), "ERequestTooLarge"},
      {"a delta of 65,535 undeclared fields", apply(UndeclaredDelta(0xFFFF, 200)), "ERequestTooLarge"},
      {"a delta of 2,000 undeclared fields", apply(UndeclaredDelta(2000, 200)), "EProviderError"},
      {"a delta of half a million empty rows", apply(many), "ERequestTooLarge"},
  };
  server->resetPeak();
  for (const auto& s : shapes) {
    EXPECT_LT(s.bytes.size(), 1 << 20) << s.what;
    EXPECT_EQ(exceptionOf(server->port(), s.bytes), U(s.refusedAs)) << s.what;
    EXPECT_LT(server->peakResidentMiB(), kBudgetMiB) << s.what;
  }

  // Eight bombs at once, and a chunked body of a gigabyte that would never end.
  std::vector<std::thread> attackers;
  std::atomic<int> refused{0};
  for (int i = 0; i < 8; ++i)
    attackers.emplace_back([&] {
      if (exceptionOf(server->port(), shapes[2].bytes, "127.0.0.3") == U("ERequestTooLarge")) ++refused;
    });
  attackers.emplace_back([&] {
    RawHttp c(server->port(), "127.0.0.4");
    c.send(RawHttp::Head(kPath, -1));
    const QByteArray chunk = QByteArray::number(1 << 20, 16) + "\r\n" + QByteArray(1 << 20, 'c') + "\r\n";
    int sent = 0;
    while (sent < 1024 && c.send(chunk)) ++sent;
    EXPECT_LT(sent, 1024) << "cut off once past the request size";
  });
  for (auto& t : attackers) t.join();
  EXPECT_EQ(refused.load(), 8);
  EXPECT_LT(server->peakResidentMiB(), kBudgetMiB);
  EXPECT_TRUE(server->running());
  EXPECT_TRUE(signInWorks());
}

TEST_F(Hostile, TheRequestLogHoldsOneLinePerRequestAndNoParameterValues) {
  ro::TROBinMessage m;
  ro::TROHTTPChannel ch;
  ch.TargetURL = server->declarationUrl();
  auto svc = CGLibrary::CoCGService::Create(&m, &ch);
  EXPECT_THROW(svc->MailLogin(U("demo@orlim.example"), U("not-the-password-xyz")), ro::EROServerException);
  svc->Login(U("6789王大明"), U("王大明"));
  ro::TRODataModuleClient module(&m, &ch, U("ITestRM"));
  module.GetRecords(U("pTestList"), {ro::StringParam({}, U("M.NAME LIKE '%secret-condition%'"))});
  svc->LogOut();

  // A line is written once its reply has gone out, and lines reach the file a few times a
  // second.
  QByteArray all;
  QList<QByteArray> lines;
  auto find = [&](const char* operation, const char* user, const QByteArray& result) {
    for (const QByteArray& l : lines) {
      const QList<QByteArray> f = l.split('\t');
      if (f.size() == 8 && f[2] == operation && f[3] == QByteArray(user) && f[7] == result) return true;
    }
    return false;
  };
  auto all4 = [&] {
    return find("CGService.MailLogin", "-", "ELoginError") && find("CGService.Login", "6789王大明", "ok unproven CDC " + m.ClientID.toString().toLatin1()) &&
           find("ITestRM.GetRecords", "6789王大明", "ok") && find("CGService.LogOut", "-", "ok");
  };
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
  for (int i = 0; !all4() && std::chrono::steady_clock::now() < giveUp; ++i) {
    if (i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    QFile f(QDir(server->dataDir()).filePath(U("log/requests.log")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    all = f.readAll();
    lines = all.split('\n');
  }
  for (const char* hidden : {"not-the-password-xyz", "demo@orlim.example", "secret-condition", "SELECT"})
    EXPECT_FALSE(all.contains(hidden)) << hidden;
  EXPECT_TRUE(all4());
}

// The HTTP layer alone on 127.0.0.1, with limits a test chooses: each limit is seen to end a
// connection where no shorter one would have ended it already.
namespace {

class Layer {
 public:
  // Without a handler of the test's own, a request is answered "ok" and the size of its body.
  Layer(svr::HttpLimits limits, int64_t budget, int64_t ceiling, svr::HttpServer::Handler handler = nullptr)
      : memory_(budget), http_(limits, memory_, ceiling) {
    http_.setRefusal([](const QString& cls, const QString&) { return cls.toLatin1(); });
    if (!handler)
      handler = [](svr::HttpRequest& r) { return svr::HttpReply{"ok " + QByteArray::number(r.body.size()), {}}; };
    http_.post(kPath, std::move(handler));
    port_ = http_.listen(U("127.0.0.1"), 0);
    if (port_ > 0) thread_ = std::thread([this] { http_.serve(); });
  }
  ~Layer() {
    http_.stop();
    if (thread_.joinable()) thread_.join();
  }
  // Asks the server to stop; it ends (and the port closes) when the requests it runs are answered.
  void stop() { http_.stop(); }
  int port() const { return port_; }
  MemoryBudget& memory() { return memory_; }
  // Waits until the server counts `n` connections; false if it does not within two seconds.
  bool counts(int n) const {
    for (int i = 0; i < 400 && http_.connections() != n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return http_.connections() == n;
  }
  // What a whole POST of `body` from `source` is answered, or "closed".
  QByteArray answer(const QByteArray& body, const char* source = "127.0.0.1") {
    RawHttp c(port_, source);
    return answer(c, body);
  }
  static QByteArray answer(RawHttp& c, const QByteArray& body) {
    QByteArray reply;
    return c.post(kPath, body, &reply, 10000) == 200 ? reply : QByteArray("closed");
  }

 private:
  MemoryBudget memory_;
  svr::HttpServer http_;
  int port_ = -1;
  std::thread thread_;
};

svr::HttpLimits limitsFor(int idle, int request, int perAddress, int maxConnections) {
  svr::HttpLimits l;
  l.ioThreads = 2;
  l.workers = 2;
  l.idleSeconds = idle;
  l.requestSeconds = request;
  l.perAddress = perAddress;
  l.maxConnections = maxConnections;
  return l;
}

}  // namespace

TEST(HttpLayer, EachDeadlineAndConnectionLimitEndsWhatItBounds) {
  constexpr int kIdle = 10, kRequest = 1, kPer = 4;
  Layer layer(limitsFor(kIdle, kRequest, kPer, 64), 64 << 20, 16 << 20);
  ASSERT_GT(layer.port(), 0);

  // A request whose body trickles a byte at a time, each well within the idle time, is cut
  // at the request's deadline (the reply's is far longer).
  {
    RawHttp c(layer.port(), "127.0.0.2");
    ASSERT_TRUE(c.send(RawHttp::Head(kPath, 100)));
    int sent = 0;
    while (sent < 60 && c.send("x") && !c.closedWithin(100)) ++sent;
    EXPECT_LT(sent, 10 * (kRequest + 2)) << "still receiving after " << sent << " bytes";
  }
  // One address opens as many connections as it may, each served; the next from it is closed
  // at once, long before the idle time; another address is served meanwhile.
  {
    std::vector<std::unique_ptr<RawHttp>> held;
    for (int i = 0; i < kPer; ++i) held.push_back(std::make_unique<RawHttp>(layer.port(), "127.0.0.3"));
    for (auto& c : held) EXPECT_EQ(Layer::answer(*c, "a"), "ok 1");
    RawHttp surplus(layer.port(), "127.0.0.3");
    EXPECT_TRUE(surplus.closedWithin(2000));
    EXPECT_EQ(layer.answer("b", "127.0.0.4"), "ok 1");
    for (auto& c : held) EXPECT_EQ(Layer::answer(*c, "cc"), "ok 2");
  }
}

// The idle time is for a connection between its requests: a client that pauses taking a large
// reply for longer still takes it whole afterwards, within the reply's own deadline.
TEST(HttpLayer, AReplyPausedPastTheIdleTimeIsTakenWholeAfterwards) {
  constexpr int kIdle = 1;
  constexpr qsizetype kReply = 8 << 20;  // more than the sockets' buffers hold
  Layer layer(limitsFor(kIdle, 30, 8, 64), 64 << 20, 16 << 20,
              [](svr::HttpRequest&) { return svr::HttpReply{QByteArray(kReply, 'r'), {}}; });
  ASSERT_GT(layer.port(), 0);
  // A small receive window keeps most of the reply with the server until it is read.
  RawHttp taker(layer.port(), "127.0.0.30", 4096);
  ASSERT_TRUE(taker.send(RawHttp::Head(kPath, 1) + "a"));
  ASSERT_EQ(taker.readHead(60000), kReply);
  // The pause lasts until a connection made after it began has been closed for its idle time.
  RawHttp idle(layer.port(), "127.0.0.31");
  ASSERT_TRUE(idle.closedWithin(60000)) << "an idle connection is closed";
  QByteArray reply;
  EXPECT_EQ(taker.read(&reply, 60000), 200);
  EXPECT_EQ(reply.size(), kReply);
}

TEST(HttpLayer, BodiesDeclaredButNotSentHoldNoBudget) {
  // Four connections declare nearly all of the budget and send one byte of it; a 2 MiB upload
  // from elsewhere goes through meanwhile.
  constexpr int64_t kBudget = 64 << 20, kCeiling = 16 << 20;
  Layer layer(limitsFor(30, 30, 8, 64), kBudget, kCeiling);
  ASSERT_GT(layer.port(), 0);
  std::vector<std::unique_ptr<RawHttp>> slow;
  for (int i = 0; i < 4; ++i) {
    slow.push_back(std::make_unique<RawHttp>(layer.port(), "127.0.0.5"));
    ASSERT_TRUE(slow.back()->send(RawHttp::Head(kPath, kBudget / 4 - (1 << 20)) + "x"));
  }
  int64_t seen = -1;
  for (int i = 0; i < 50 && layer.memory().used() != seen; ++i) {
    seen = layer.memory().used();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(layer.answer(QByteArray(2 << 20, 'u'), "127.0.0.6"), "ok 2097152");
  for (auto& c : slow) EXPECT_FALSE(c->closedWithin(0));

  // When the budget runs out part-way through a declared body, the rest is read and the
  // request is answered busy; the budget is whole again afterwards.
  const int64_t before = layer.memory().used();
  layer.memory().force(kBudget - before - (4 << 20));
  EXPECT_EQ(layer.answer(QByteArray(8 << 20, 'v'), "127.0.0.6"), "EServerBusy");
  layer.memory().give(kBudget - before - (4 << 20));
  EXPECT_EQ(layer.answer(QByteArray(8 << 20, 'v'), "127.0.0.6"), "ok 8388608");

  // A body declared past what one request may take is refused before any of it is read.
  RawHttp big(layer.port(), "127.0.0.7");
  ASSERT_TRUE(big.send(RawHttp::Head(kPath, kCeiling + 1)));
  QByteArray reply;
  EXPECT_EQ(big.read(&reply, 5000), 200);
  EXPECT_EQ(reply, "ERequestTooLarge");
}

// A server stops while its connections keep sending: its I/O threads are busy with them at
// that moment, round after round; the process never aborts and the stop ends every connection.
// Only connections made before the stop send (the port may be another server's afterwards).
TEST(HttpLayer, StopsWhileItsConnectionsSend) {
  constexpr int kRounds = 100, kConnections = 16;
  svr::HttpLimits limits = limitsFor(30, 30, kConnections, 64);
  limits.ioThreads = 4;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::unique_ptr<RawHttp>> held;
    std::atomic<bool> stopped{false};
    std::atomic<int> passes{0};
    std::thread sender;
    {
      Layer layer(limits, 64 << 20, 16 << 20);
      ASSERT_GT(layer.port(), 0);
      for (int i = 0; i < kConnections; ++i) {
        held.push_back(std::make_unique<RawHttp>(layer.port()));
        ASSERT_TRUE(held.back()->send(RawHttp::Head(kPath, 1 << 20))) << i;
      }
      sender = std::thread([&] {
        for (; !stopped.load(); ++passes)
          for (auto& c : held) c->send("x");
      });
      while (passes.load() < 2) std::this_thread::yield();  // the stop comes amid the sending
    }
    stopped = true;
    sender.join();
    for (auto& c : held) ASSERT_TRUE(c->closedWithin(2000)) << "round " << round;
  }
}

// Once the server stops, a request its worker runs is still answered, and a connection made
// meanwhile is closed at once rather than left waiting until the server has ended.
TEST(HttpLayer, AtStopARunningRequestIsAnsweredAndNewConnectionsAreClosed) {
  std::promise<void> entered, release;
  const std::shared_future<void> released = release.get_future().share();
  Layer layer(limitsFor(30, 30, 8, 64), 64 << 20, 16 << 20, [&](svr::HttpRequest&) {
    entered.set_value();
    released.wait();
    return svr::HttpReply{"done", {}};
  });
  ASSERT_GT(layer.port(), 0);
  RawHttp running(layer.port());
  EXPECT_TRUE(running.send(RawHttp::Head(kPath, 1) + "a"));
  EXPECT_EQ(entered.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  layer.stop();
  // The server takes the stop on its own thread: a connection that came before is kept until
  // the end, so a few are tried. The port is the server's until the running request ends.
  bool closed = false;
  for (int i = 0; i < 40 && !closed; ++i) closed = RawHttp(layer.port()).closedWithin(250);
  EXPECT_TRUE(closed);
  release.set_value();
  QByteArray reply;
  EXPECT_EQ(running.read(&reply, 10000), 200);
  EXPECT_EQ(reply, "done");
}

TEST(HttpLayer, AtTheConnectionCapConnectionsWithoutARequestGiveWayOldestFirst) {
  constexpr int kCap = 12, kPer = 4;
  // One I/O thread: connections are taken in the order they were made (two would take them
  // in any order, and "oldest" would be whichever was registered first).
  svr::HttpLimits limits = limitsFor(30, 30, kPer, kCap);
  limits.ioThreads = 1;
  Layer layer(limits, 64 << 20, 16 << 20);
  ASSERT_GT(layer.port(), 0);
  // Three addresses fill the cap: the first connection has had a request answered and waits
  // for its next one, the others have sent nothing or part of a request.
  const char* const sources[] = {"127.0.0.10", "127.0.0.11", "127.0.0.12"};
  std::vector<std::unique_ptr<RawHttp>> held;
  // One at a time, each counted before the next: the server's order is the order made here.
  for (int i = 0; i < kCap; ++i) {
    held.push_back(std::make_unique<RawHttp>(layer.port(), sources[i / kPer]));
    ASSERT_TRUE(layer.counts(i + 1)) << i;
  }
  EXPECT_EQ(Layer::answer(*held[0], "k"), "ok 1");
  ASSERT_TRUE(held[2]->send(RawHttp::Head(kPath, 10) + "abc"));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  // A newcomer is served; the oldest connection without a whole request gave way to it.
  RawHttp first(layer.port(), "127.0.0.20");
  EXPECT_EQ(Layer::answer(first, "new"), "ok 3");
  EXPECT_TRUE(held[1]->closedWithin(2000));
  EXPECT_EQ(Layer::answer(*held[0], "kk"), "ok 2");
  // The next newcomer takes the place of the next oldest, the one part-way through its request.
  RawHttp second(layer.port(), "127.0.0.21");
  EXPECT_EQ(Layer::answer(second, "new2"), "ok 4");
  EXPECT_TRUE(held[2]->closedWithin(2000));
  for (int i = 3; i < kCap; ++i) EXPECT_EQ(Layer::answer(*held[i], "z"), "ok 1") << i;
}
