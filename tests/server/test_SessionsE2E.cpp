// Sessions that end and a bounded number of them, and failed e-mail sign-ins slowed down,
// against a real OrlimMSvr.
#include "platform/remoting/RODataModule.h"
#include "shell/CGLibrary_Intf.h"
#include "tests/support/ServerSuite.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace CGLibrary;
using Clock = std::chrono::steady_clock;

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

constexpr std::chrono::seconds kIdle{1};  // --session-idle-seconds

class SessionLimitsE2E : public ServerSuite {
 protected:
  static void SetUpTestSuite() {
    StartServer({U("--test-modules"), U("--session-idle-seconds"), QString::number(kIdle.count()), U("--max-sessions"),
                 U("4")});
  }
};

// The bound alone: sessions keep their default idle time, so that none ends while the test runs
// however slowly it runs.
class SessionBoundE2E : public ServerSuite {
 protected:
  static void SetUpTestSuite() { StartServer({U("--test-modules"), U("--max-sessions"), U("4")}); }
};

// A client of its own: message (client identifier), channel and the declaration service.
struct Client {
  ro::TROBinMessage message;
  ro::TROHTTPChannel channel;
  std::shared_ptr<ICGService> service;
  explicit Client(const ServerProcess& s) {
    channel.TargetURL = s.declarationUrl();
    service = CoCGService::Create(&message, &channel);
  }
  // A call that needs a signed-in client.
  void list() { ro::TRODataModuleClient(&message, &channel, U("ITestRM")).GetRecords(U("pTestKinds"), {}); }
};

// When a request was sent and when its answer came. The server saw it in between: two requests
// were at most from the first's sending to the second's answer apart, at least from the first's
// answer to the second's sending.
struct Span {
  Clock::time_point sent, answered;
};

}  // namespace

TEST_F(SessionLimitsE2E, ASessionWithoutRequestsForItsIdleTimeEnds) {
  Client c(*server);
  auto timed = [](const std::function<void()>& call) {
    Span s{Clock::now(), {}};
    call();
    s.answered = Clock::now();
    return s;
  };
  // Requests keep it: a chain of them, each within the idle time of the one before as the server
  // saw them, keeps the session for twice its idle time. A gap that the machine stretched past the
  // idle time proves nothing either way: the chain starts again from that request (and with a
  // new sign-in when the session ended in it).
  Span first = timed([&] { c.service->Login(U("6789王大明"), U("王大明")); });
  Span last = first;
  const auto giveUp = Clock::now() + std::chrono::minutes(2);
  while (last.sent - first.answered < 2 * kIdle && Clock::now() < giveUp) {
    std::this_thread::sleep_for(kIdle / 4);
    bool kept = true;
    const Span next = timed([&] {
      try {
        c.list();
      } catch (const ENotLogin&) {
        kept = false;
      }
    });
    if (next.answered - last.sent < kIdle) {
      ASSERT_TRUE(kept) << "ended after a request within its idle time, "
                        << std::chrono::duration<double>(next.sent - first.answered).count() << " s into the chain";
      last = next;
    } else if (kept) {
      first = last = next;
    } else {
      first = last = timed([&] { c.service->Login(U("6789王大明"), U("王大明")); });
    }
  }
  ASSERT_GE(last.sent - first.answered, 2 * kIdle) << "no chain of requests within the idle time in two minutes";
  // Past the idle time without a request, as the server saw it, it has ended.
  std::this_thread::sleep_until(last.answered + kIdle + std::chrono::milliseconds(100));
  EXPECT_THROW(c.list(), ENotLogin);
}

TEST_F(SessionLimitsE2E, FailedMailSignInsHoldTheNextRepliesBack) {
  Client c(*server);
  auto attempt = [&](const char* pwd) {
    const auto t0 = Clock::now();
    bool ok = true;
    try {
      c.service->MailLogin(U("demo@orlim.example"), U(pwd));
    } catch (const ro::EROServerException& e) {
      EXPECT_EQ(e.Message(), U("帳號或密碼錯誤"));
      ok = false;
    }
    return std::make_pair(ok, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  };
  // Three failures are free; then every reply, right or wrong, waits, longer each time.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(attempt("wrong").first);
  const auto [wrong, firstHold] = attempt("wrong");
  EXPECT_FALSE(wrong);
  EXPECT_GE(firstHold, 450);
  const auto [right, secondHold] = attempt("demo1234");
  EXPECT_TRUE(right) << "the right password still signs in";
  EXPECT_GE(secondHold, 950);
  c.service->LogOut();
}

TEST_F(SessionBoundE2E, TheServerHoldsABoundedNumberOfSessions) {
  std::vector<std::unique_ptr<Client>> in;
  for (const char* user : {"6789王大明", "4321陳美玲", "0002林志豪", "6789王大明"}) {
    in.push_back(std::make_unique<Client>(*server));
    in.back()->service->Login(U(user), U(user).mid(4));
  }
  Client late(*server);
  try {
    late.service->Login(U("4321陳美玲"), U("陳美玲"));
    FAIL() << "a fifth session was opened";
  } catch (const ro::EROServerException& e) {
    EXPECT_EQ(e.ServerClassName(), U("ELoginError"));
    EXPECT_EQ(e.Message(), U("伺服器目前登入的使用者已滿,請稍後再試"));
  }
  for (auto& c : in) EXPECT_NO_THROW(c->list()) << "nobody was put out";
  in[1]->service->LogOut();
  EXPECT_NO_THROW(late.service->Login(U("4321陳美玲"), U("陳美玲")));
  for (auto& c : in) c->service->LogOut();
  late.service->LogOut();
}
