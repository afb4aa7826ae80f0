// Sign-in, log-out and the not-signed-in answer against a real OrlimMSvr.
#include "shell/CGLibrary_Intf.h"
#include "tests/support/ServerSuite.h"

#include <gtest/gtest.h>

using namespace CGLibrary;

namespace {

class SignIn : public ServerSuite {
 protected:
  void SetUp() override {
    channel.TargetURL = server->declarationUrl();
    service = CoCGService::Create(&message, &channel);
  }
  ro::TROBinMessage message;
  ro::TROHTTPChannel channel;
  std::shared_ptr<ICGService> service;
};

}  // namespace

TEST_F(SignIn, LoginReturnsTheUserAndOpensASessionForThisClientOnly) {
  EXPECT_THROW(service->PrintCCM(QStringLiteral("{00000000-0000-0000-0000-000000000000}")), ENotLogin);
  auto user = service->Login(QStringLiteral("6789王大明"), QStringLiteral("王大明"));
  ASSERT_TRUE(user);
  EXPECT_EQ(user->UserID(), QStringLiteral("6789王大明"));
  EXPECT_EQ(user->UserName(), QStringLiteral("王大明"));

  // Signed in now: the document call gets past the sign-in check.
  try {
    service->PrintCCM(QStringLiteral("{00000000-0000-0000-0000-000000000000}"));
  } catch (const ENotLogin&) {
    FAIL() << "signed-in client was refused";
  } catch (const ro::EROServerException&) {
  }

  // Another client identifier over the same channel is not signed in.
  ro::TROBinMessage other;
  auto otherService = CoCGService::Create(&other, &channel);
  EXPECT_THROW(otherService->PrintCCM(QStringLiteral("x")), ENotLogin);

  service->LogOut();
  EXPECT_THROW(service->PrintCCM(QStringLiteral("x")), ENotLogin);
}

TEST_F(SignIn, AnUnknownUserIsNotToldWhetherHeIsRegistered) {
  // The answer of a failed proof, which names nobody.
  try {
    service->Login(QStringLiteral("0000無此人"), QStringLiteral("無此人"));
    FAIL() << "an unknown user signed in";
  } catch (const ro::EROServerException& e) {
    EXPECT_EQ(e.ServerClassName(), QStringLiteral("ELoginError"));
    EXPECT_EQ(e.Message(), QStringLiteral("身分驗證失敗,無法登入"));
  }
}

TEST_F(SignIn, LogOutWithoutASessionSucceeds) {
  EXPECT_NO_THROW(service->LogOut());
  EXPECT_NO_THROW(service->LogOut());
}

TEST_F(SignIn, MailLoginChecksThePassword) {
  auto user = service->MailLogin(QStringLiteral("demo@orlim.example"), QStringLiteral("demo1234"));
  ASSERT_TRUE(user);
  EXPECT_EQ(user->UserName(), QStringLiteral("張雅婷"));
  service->LogOut();
  for (const auto& [mail, pwd] : {std::pair{"demo@orlim.example", "wrong"}, {"nobody@orlim.example", "demo1234"}}) {
    try {
      service->MailLogin(QString::fromLatin1(mail), QString::fromLatin1(pwd));
      FAIL() << mail;
    } catch (const ro::EROServerException& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("帳號或密碼錯誤"));
    }
  }
}

TEST_F(SignIn, EightBitUserIdLosesCharactersOutsideCodePage950) {
  // The user identifier travels as 8-bit text: a character outside code page 950 turns
  // into "?", so the server signs in the user registered under that form.
  server->addCardUser(QStringLiteral("6789王?明"), QStringLiteral("王?明"));
  const QString odd = QString::fromUtf8("6789王\xF0\xA0\xAE\x9F明");
  auto user = service->Login(odd, odd);
  ASSERT_TRUE(user);
  EXPECT_EQ(user->UserID(), QStringLiteral("6789王?明"));
  service->LogOut();
}

TEST_F(SignIn, ServerExceptionHandlerCanSuppressAndTheRequestIsSentOnceMore) {
  int calls = 0;
  message.OnServerException = [&](const ro::EROServerException& e, bool& raise) {
    ++calls;
    ASSERT_NE(dynamic_cast<const ENotLogin*>(&e), nullptr);
    // What the main window does: sign in again, then let the request go once more.
    ro::TROBinMessage sameClient;
    sameClient.ClientID = message.ClientID;
    CoCGService::Create(&sameClient, &channel)->Login(QStringLiteral("4321陳美玲"), QStringLiteral("陳美玲"));
    raise = false;
  };
  try {
    service->PrintCCM(QStringLiteral("x"));
  } catch (const ENotLogin&) {
    FAIL() << "the repeated request should have passed the sign-in check";
  } catch (const ro::EROServerException&) {
  }
  EXPECT_EQ(calls, 1);
  service->LogOut();

  // A handler that fails to sign in: the caller gets the exception, and no loop.
  calls = 0;
  message.OnServerException = [&](const ro::EROServerException&, bool& raise) {
    ++calls;
    raise = false;
  };
  EXPECT_THROW(service->PrintCCM(QStringLiteral("x")), ENotLogin);
  EXPECT_EQ(calls, 1);
}

TEST_F(SignIn, ChannelReportsProgressInBothDirections) {
  std::vector<std::tuple<ro::TProgressType, ro::TProgressDirection, qint64, qint64>> events;
  channel.OnProgress = [&](ro::TProgressType t, ro::TProgressDirection d, qint64 a, qint64 b) {
    events.emplace_back(t, d, a, b);
  };
  service->LogOut();
  auto has = [&](ro::TProgressType t, ro::TProgressDirection d) {
    return std::any_of(events.begin(), events.end(),
                       [&](const auto& e) { return std::get<0>(e) == t && std::get<1>(e) == d; });
  };
  EXPECT_TRUE(has(ro::TProgressType::Start, ro::TProgressDirection::Send));
  EXPECT_TRUE(has(ro::TProgressType::Start, ro::TProgressDirection::Receive));
  EXPECT_TRUE(has(ro::TProgressType::Done, ro::TProgressDirection::Receive));
  const auto& last = events.back();
  EXPECT_EQ(std::get<0>(last), ro::TProgressType::Done);
  EXPECT_GT(std::get<2>(last), 0);
  EXPECT_EQ(std::get<2>(last), std::get<3>(last));
}

TEST(Transport, UnreachableServerRaisesATransportError) {
  ro::TROBinMessage message;
  ro::TROHTTPChannel channel;
  channel.TargetURL = QStringLiteral("http://127.0.0.1:1/OrlimMSvrISAPI.dll/bin");
  EXPECT_THROW(CoCGService::Create(&message, &channel)->LogOut(), ro::EROTransportError);
}
