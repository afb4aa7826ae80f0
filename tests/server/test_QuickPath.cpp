// The quick path: what needs no worker is answered on the I/O thread, also while every worker
// is held up; everything else still goes through the bounded worker queue.
//
// - HttpLayer: the HTTP layer alone, one worker held inside its handler, a queue of one.
// - QuickCalls: OrlimMSvr's own operations, in process: which calls the dispatcher answers at
//   once and which it leaves to a worker.
#include "platform/remoting/ROMessageCodec.h"
#include "server/HttpServer.h"
#include "server/Server.h"
#include "tests/support/RawHttp.h"
#include "tests/support/Requests.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }
const char* const kPath = "/OrlimMSvrISAPI.dll/bin";

// The HTTP layer with one worker and a queue of one. The handler holds the body "hold" until
// release(); the quick handler answers bodies that start with "q" and declines the rest.
class OneWorker {
 public:
  OneWorker() : memory_(64 << 20) {
    svr::HttpLimits limits;
    limits.ioThreads = 2;
    limits.workers = 1;
    limits.queue = 1;
    http_ = std::make_unique<svr::HttpServer>(limits, memory_, 16 << 20);
    http_->setRefusal([](const QString& cls, const QString&) { return cls.toLatin1(); });
    http_->post(
        kPath,
        [this](svr::HttpRequest& r) {
          if (r.body == "hold") {
            held_.set_value();
            released_.wait();
          }
          return svr::HttpReply{"worker " + QByteArray::number(r.body.size()), {}};
        },
        [](svr::HttpRequest& r, svr::HttpReply& reply) {
          if (!r.body.startsWith('q')) return false;
          reply.body = "quick " + QByteArray::number(r.body.size());
          return true;
        });
    port_ = http_->listen(U("127.0.0.1"), 0);
    if (port_ > 0) thread_ = std::thread([this] { http_->serve(); });
  }
  ~OneWorker() {
    release();
    stop();
  }
  void stop() {
    if (!thread_.joinable()) return;
    http_->stop();
    thread_.join();
    http_.reset();
  }
  int port() const { return port_; }
  MemoryBudget& memory() { return memory_; }
  // Waits until the worker holds a request (false after ten seconds: it never came).
  bool holding() { return heldSeen_.wait_for(std::chrono::seconds(10)) == std::future_status::ready; }
  void release() {
    if (!releasedOnce_) release_.set_value();
    releasedOnce_ = true;
  }

 private:
  MemoryBudget memory_;
  std::unique_ptr<svr::HttpServer> http_;
  std::promise<void> held_;
  std::future<void> heldSeen_ = held_.get_future();
  std::promise<void> release_;
  std::shared_future<void> released_ = release_.get_future().share();
  bool releasedOnce_ = false;
  int port_ = -1;
  std::thread thread_;
};

// A POST on a connection of its own, answered on another thread.
struct Pending {
  std::future<QByteArray> reply;
  Pending(int port, QByteArray body)
      : reply(std::async(std::launch::async, [port, body] {
          RawHttp c(port);
          QByteArray out;
          return c.post(kPath, body, &out, 20000) == 200 ? out : QByteArray("closed");
        })) {}
  bool answered() const { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
};

QByteArray answer(int port, const QByteArray& body) {
  RawHttp c(port);
  QByteArray out;
  return c.post(kPath, body, &out, 10000) == 200 ? out : QByteArray("closed");
}

}  // namespace

TEST(HttpLayer, QuickCallsAreAnsweredWhileTheWorkerIsHeldAndOthersStillQueue) {
  OneWorker layer;
  ASSERT_GT(layer.port(), 0);
  Pending hold(layer.port(), "hold");
  ASSERT_TRUE(layer.holding());

  // The worker is held: only the I/O threads can answer now.
  EXPECT_EQ(answer(layer.port(), "q").toStdString(), "quick 1");
  EXPECT_EQ(answer(layer.port(), "q" + QByteArray(16 * 1024 - 1, 'x')), "quick 16384");

  // Two calls for a worker: one waits in the queue of one, the other is answered busy. A body
  // past the quick path's size is one of them, whatever it starts with.
  Pending small(layer.port(), "w");
  Pending large(layer.port(), "q" + QByteArray(16 * 1024, 'x'));
  QByteArray first;
  for (int i = 0; i < 2000 && first.isEmpty(); ++i) {
    if (small.answered()) first = small.reply.get();
    else if (large.answered()) first = large.reply.get();
    else std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(first.toStdString(), "EServerBusy");
  EXPECT_EQ(answer(layer.port(), "q2"), "quick 2");

  layer.release();
  EXPECT_EQ(hold.reply.get(), "worker 4");
  const QByteArray second = small.reply.valid() ? small.reply.get() : large.reply.get();
  EXPECT_TRUE(second == "worker 1" || second == "worker 16385") << second.constData();

  // Every request and reply gave its memory back.
  layer.stop();
  EXPECT_EQ(layer.memory().used(), 0);
}

namespace {

using testsupport::Call;

// OrlimMSvr's operations in process, nothing listening; one client signed in.
class QuickCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    svr::ServerOptions o;
    o.dataDir = dir_.path();
    o.testModules = true;
    server_ = std::make_unique<svr::Server>(o);
    ASSERT_EQ(server_->sessions().signIn(signedIn_, {U("6789王大明"), U("王大明")}), svr::Sessions::SignIn::Opened);
  }
  // What the quick path does with the bytes: the class of the exception answered ("ok" for a
  // response), or "worker" when it leaves them to a worker (with what it decoded).
  std::string quick(const svr::Dispatcher& d, const QByteArray& bytes, std::optional<ro::MessageData>* decoded = nullptr) {
    MemoryShare share(&server_->memory(), 16 << 20);
    svr::CallInfo info;
    info.peer = U("127.0.0.1");
    info.memory = &share;
    QByteArray reply;
    std::optional<ro::MessageData> left;
    if (!d.handleQuick(bytes, &info, &reply, &left)) {
      EXPECT_TRUE(reply.isEmpty());
      if (decoded) *decoded = std::move(left);
      return "worker";
    }
    const ro::MessageData m = ro::DecodeMessage(reply);
    EXPECT_EQ(m.kind == ro::MessageKind::Exception ? m.exceptionClass : U("ok"), info.result);
    return info.result.toStdString();
  }
  std::string quick(const svr::Dispatcher& d, const ro::MessageData& m, uint32_t compressFrom = ro::kCompressThreshold) {
    return quick(d, ro::EncodeMessage(m, compressFrom));
  }

  QTemporaryDir dir_;
  std::unique_ptr<svr::Server> server_;
  const QUuid signedIn_ = QUuid::createUuid();
};

}  // namespace

TEST_F(QuickCalls, CallsRefusedBeforeTheirOperationAndMemoryOnlyOperationsAreAnsweredAtOnce) {
  const QUuid stranger = QUuid::createUuid();
  ro::MessageData response = Call(stranger, "CGService", "LogOut");
  response.kind = ro::MessageKind::Response;
  const svr::Dispatcher& cg = server_->declarations();
  const struct {
    const char* what;
    QByteArray bytes;
    const char* expected;
  } cases[] = {
      {"log-out without a session", ro::EncodeMessage(Call(stranger, "CGService", "LogOut")), "ok"},
      {"sign-in challenge", ro::EncodeMessage(Call(stranger, "CGService", "LoginChallenge")), "ok"},
      {"data module without a session", ro::EncodeMessage(Call(stranger, "ITestRM", "GetRecords")), "ENotLogin"},
      {"unknown operation without a session", ro::EncodeMessage(Call(stranger, "CGService", "Nothing")), "ENotLogin"},
      {"unknown operation, signed in", ro::EncodeMessage(Call(signedIn_, "CGService", "Nothing")),
       "EROUnknownOperation"},
      {"not a message", QByteArray("POST me"), "EROInvalidMessage"},
      {"a response sent as a request", ro::EncodeMessage(response), "EROInvalidMessage"},
      {"sign-in (database)", ro::EncodeMessage(Call(stranger, "CGService", "Login")), "worker"},
      {"mail sign-in (database, slowed down)", ro::EncodeMessage(Call(stranger, "CGService", "MailLogin")), "worker"},
      {"data module, signed in", ro::EncodeMessage(Call(signedIn_, "ITestRM", "GetRecords")), "worker"},
      {"document, signed in", ro::EncodeMessage(Call(signedIn_, "CGService", "PrintCCM")), "worker"},
      {"log-out deflated", ro::EncodeMessage(Call(stranger, "CGService", "LogOut"), 0), "worker"},
  };
  for (const auto& c : cases) EXPECT_EQ(quick(cg, c.bytes), c.expected) << c.what;
  EXPECT_EQ(quick(server_->updates(), Call(stranger, "UpdateService", "UpdateCheck")), "worker");

  // A log-out at once ends the session as the worker's would.
  EXPECT_EQ(quick(cg, Call(signedIn_, "CGService", "LogOut")), "ok");
  EXPECT_FALSE(server_->sessions().find(signedIn_));
}

TEST_F(QuickCalls, OnlyLogOutAndTheChallengeOfAllOperationsRunAtOnce) {
  // Every operation of both endpoints, asked by a signed-in client: those the quick path runs
  // are answered (with their result or the refusal they raise), the others go to a worker.
  const QStringList atOnce = {U("CGService.LogOut"), U("CGService.LoginChallenge")};
  for (const svr::Dispatcher* d : {&server_->declarations(), &server_->updates()}) {
    for (const QString& name : d->operations()) {
      const QStringList parts = name.split(QLatin1Char('.'));
      ASSERT_EQ(parts.size(), 2);
      ASSERT_EQ(server_->sessions().signIn(signedIn_, {U("6789王大明"), U("王大明")}), svr::Sessions::SignIn::Opened);
      const std::string got = quick(*d, Call(signedIn_, parts[0].toLatin1().constData(), parts[1].toLatin1().constData()));
      EXPECT_EQ(got != "worker", atOnce.contains(name)) << qPrintable(name) << " answered " << got;
    }
  }
}

TEST_F(QuickCalls, AMessageLeftToAWorkerIsDecodedOnceAndAnsweredFromWhatWasDecoded) {
  const ro::MessageData login = Call(QUuid::createUuid(), "CGService", "Login", {{U("UserID"), ro::Value::ansi(U("9999無此人"))}, {U("UserName"), ro::Value::wide(U("無此人"))}});
  std::optional<ro::MessageData> decoded;
  ASSERT_EQ(quick(server_->declarations(), ro::EncodeMessage(login), &decoded), "worker");
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->operation.toStdString(), "Login");
  svr::CallInfo fromDecoded, fromBytes;
  const ro::MessageData a = ro::DecodeMessage(server_->declarations().handle(std::move(*decoded), &fromDecoded));
  const ro::MessageData b = ro::DecodeMessage(server_->declarations().handle(ro::EncodeMessage(login), &fromBytes));
  EXPECT_EQ(a.exceptionClass.toStdString(), "ELoginError");
  EXPECT_EQ(a.exceptionClass, b.exceptionClass);
  EXPECT_EQ(a.exceptionMessage, b.exceptionMessage);
  EXPECT_EQ(fromDecoded.operation.toStdString(), "CGService.Login");
}
