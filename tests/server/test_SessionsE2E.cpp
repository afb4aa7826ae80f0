// Sessions that end and a bounded number of them, and failed e-mail sign-ins slowed down,
// against a real OrlimMSvr.
#include "platform/remoting/RODataModule.h"
#include "shell/CGLibrary_Intf.h"
#include "tests/support/ServerSuite.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace CGLibrary;
using Clock = std::chrono::steady_clock;

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

class SessionLimitsE2E : public ServerSuite {
 protected:
  static void SetUpTestSuite() {
    StartServer({U("--test-modules"), U("--session-idle-seconds"), U("1"), U("--max-sessions"), U("4")});
  }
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

}  // namespace

TEST_F(SessionLimitsE2E, ASessionWithoutRequestsForItsIdleTimeEnds) {
  Client c(*server);
  c.service->Login(U("6789王大明"), U("王大明"));
  for (int i = 0; i < 3; ++i) {  // requests keep it
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_NO_THROW(c.list()) << i;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  EXPECT_THROW(c.list(), ENotLogin);
}

TEST_F(SessionLimitsE2E, TheServerHoldsABoundedNumberOfSessions) {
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
