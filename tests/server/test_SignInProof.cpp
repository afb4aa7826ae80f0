// Certificate card sign-ins that the server verifies, sign-ins it trusts only when told to,
// and sessions that stay with the user who opened them; against a real OrlimMSvr. The card's
// key signs here with OpenSSL (the middleware's own signing is tested with SoftHSM2).
#include "CardFixture.h"
#include "platform/remoting/ROMessageCodec.h"
#include "platform/text/Codec950.h"
#include "server/CardProof.h"
#include "server/Challenges.h"
#include "shell/CGLibrary_Intf.h"
#include "shell/uCardHolder.h"
#include "tests/platform/text/PrintQString.h"
#include "tests/support/RawHttp.h"
#include "tests/support/ServerProcess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

using namespace CGLibrary;

namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One client: its own identifier over its own channel.
struct Client {
  explicit Client(const QString& url) {
    channel.TargetURL = url;
    service = CoCGService::Create(&message, &channel);
  }
  // True when the server holds a session for this client.
  bool signedIn() {
    try {
      service->PrintCCM(QStringLiteral("{00000000-0000-0000-0000-000000000000}"));
    } catch (const ENotLogin&) {
      return false;
    } catch (const ro::EROServerException&) {
    }
    return true;
  }
  // The refusal's message of a call that must be refused; "" when it was not.
  template <typename F>
  QString refusal(F&& f) {
    try {
      f();
    } catch (const ro::EROServerException& e) {
      EXPECT_EQ(e.ServerClassName(), QStringLiteral("ELoginError")) << qPrintable(e.Message());
      return e.Message();
    }
    return QString();
  }
  ro::TROBinMessage message;
  ro::TROHTTPChannel channel;
  std::shared_ptr<ICGService> service;
};

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

// Asks for a challenge over `conn` as a client of a new identifier would: "" when one was
// given, else the refusal's message.
QString askChallenge(RawHttp& conn) {
  ro::MessageData m;
  m.clientId = QUuid::createUuid();
  m.library = QStringLiteral("CGLibrary");
  m.interfaceName = QStringLiteral("CGService");
  m.operation = QStringLiteral("LoginChallenge");
  QByteArray reply;
  // (a minute guards against a hang)
  if (conn.post("/OrlimMSvrISAPI.dll/bin", ro::EncodeMessage(m), &reply, 60000) != 200)
    return QStringLiteral("no reply");
  const ro::MessageData r = ro::DecodeMessage(reply);
  return r.kind == ro::MessageKind::Exception ? r.exceptionMessage : QString();
}

// Certificates and authorities made once for the whole suite.
struct Cards {
  QTemporaryDir dir;
  QString trusted, other;  // authorities (PEM)
  QString card, lin, expired, foreign, stranger, encryption, oddName;

  Cards() {
    if (!dir.isValid()) throw std::runtime_error("no temporary folder");
    const QString d = dir.path();
    trusted = cardtest::makeAuthority(d, QStringLiteral("trusted"));
    other = cardtest::makeAuthority(d, QStringLiteral("other"));
    auto make = [&](const QString& name, const QString& holder, const QString& tail, auto&& change) {
      cardtest::CertSpec spec;
      spec.issuer = trusted;
      spec.subject = QStringLiteral("/C=TW/CN=%1/serialNumber=00000000112233445566").arg(holder);
      spec.tail = tail;
      spec.notBefore = QStringLiteral("20240101000000Z");
      spec.notAfter = QStringLiteral("20991231235959Z");
      change(spec);
      return cardtest::makeCertificate(d, name, spec);
    };
    auto same = [](cardtest::CertSpec&) {};
    card = make(QStringLiteral("card"), text("王大明"), QStringLiteral("6789"), same);
    lin = make(QStringLiteral("lin"), text("林志豪"), QStringLiteral("0002"), same);
    expired = make(QStringLiteral("expired"), text("王大明"), QStringLiteral("6789"),
                   [](cardtest::CertSpec& s) { s.notAfter = QStringLiteral("20241231235959Z"); });
    foreign = make(QStringLiteral("foreign"), text("王大明"), QStringLiteral("6789"),
                   [&](cardtest::CertSpec& s) { s.issuer = other; });
    stranger = make(QStringLiteral("stranger"), text("林小華"), QStringLiteral("0000"), same);
    encryption = make(QStringLiteral("encryption"), text("王大明"), QStringLiteral("6789"),
                      [](cardtest::CertSpec& s) { s.keyUsage = QStringLiteral("critical, keyEncipherment"); });
    oddName = make(QStringLiteral("odd"), text("王堃明"), QStringLiteral("6789"), same);
  }
};

class SignInProof : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    cards = new Cards();
    ServerProcess::Options o;
    o.trustUnprovenSignIn = false;
    o.authorities = {cards->trusted};
    server = new ServerProcess(o);
  }
  static void TearDownTestSuite() {
    delete server;
    delete cards;
    server = nullptr;
    cards = nullptr;
  }
  // Login with a proof: `certificate` presented, `signer`'s key signing `challenge`.
  static std::unique_ptr<DCUserInfo> proven(Client& c, const QString& userId, const QString& certificate,
                                            const QString& signer, const QByteArray& challenge) {
    return c.service->Login(userId, userId.mid(4), readAll(certificate),
                            cardtest::signWithKeyOf(signer, cdc::SignInProofData(challenge)));
  }
  static Cards* cards;
  static ServerProcess* server;
};
Cards* SignInProof::cards = nullptr;
ServerProcess* SignInProof::server = nullptr;

}  // namespace

TEST_F(SignInProof, TheCardSigningItsChallengeSignsItsHolderIn) {
  Client c(server->declarationUrl());
  const QByteArray challenge = c.service->LoginChallenge();
  EXPECT_EQ(challenge.size(), 32);
  auto user = proven(c, text("6789王大明"), cards->card, cards->card, challenge);
  ASSERT_TRUE(user);
  EXPECT_EQ(user->UserID(), text("6789王大明"));
  EXPECT_EQ(user->UserName(), text("王大明"));
  EXPECT_TRUE(c.signedIn());
  // Each challenge is new.
  EXPECT_NE(c.service->LoginChallenge(), challenge);
}

TEST_F(SignInProof, EveryFailedProofIsRefusedAndOpensNoSession) {
  struct Case {
    const char* what;
    const char* userId;
    QString certificate;
    QString signer;
    const char* message;
  };
  const QString proofFailed = QString::fromUtf8(svr::kProofFailed);
  const Case cases[] = {
      {"a signature of another key", "6789王大明", cards->card, cards->stranger, svr::kProofFailed},
      {"a certificate of an untrusted authority", "6789王大明", cards->foreign, cards->foreign,
       svr::kCertificateUntrusted},
      {"an expired certificate", "6789王大明", cards->expired, cards->expired, svr::kCertificateOutOfDate},
      {"a user identifier that is not the certificate's", "4321陳美玲", cards->card, cards->card, svr::kProofFailed},
      {"a holder who is not registered", "0000林小華", cards->stranger, cards->stranger, svr::kProofFailed},
      {"a certificate that may not sign", "6789王大明", cards->encryption, cards->encryption,
       svr::kCertificateNotForSignIn},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Client c(server->declarationUrl());
    const QByteArray challenge = c.service->LoginChallenge();
    EXPECT_EQ(c.refusal([&] { proven(c, text(k.userId), k.certificate, k.signer, challenge); }), text(k.message));
    EXPECT_FALSE(c.signedIn());
  }
  // An unregistered holder hears what a failed proof hears.
  EXPECT_EQ(text(cases[0].message), text(cases[4].message));

  Client c(server->declarationUrl());
  const QByteArray challenge = c.service->LoginChallenge();
  // Not a certificate at all; a certificate without its signature.
  EXPECT_EQ(c.refusal([&] { c.service->Login(text("6789王大明"), text("王大明"), "junk", "junk"); }),
            text(svr::kCertificateUnreadable));
  c.service->LoginChallenge();
  EXPECT_EQ(c.refusal([&] {
                c.service->Login(text("6789王大明"), text("王大明"), readAll(cards->card), QByteArray());
            }),
            proofFailed);
  EXPECT_FALSE(c.signedIn());
}

TEST_F(SignInProof, AChallengeServesOnceAndOnlyTheClientItWasGivenTo) {
  const QString usedOrLate = text("登入驗證碼無效或已逾時,請重新登入");
  Client a(server->declarationUrl());
  Client b(server->declarationUrl());

  // No challenge asked for.
  EXPECT_EQ(a.refusal([&] { proven(a, text("6789王大明"), cards->card, cards->card, QByteArray(32, 'x')); }),
            usedOrLate);
  // B's challenge signed and sent by A, who has one of its own: the signature is not over A's.
  const QByteArray forB = b.service->LoginChallenge();
  a.service->LoginChallenge();
  EXPECT_EQ(a.refusal([&] { proven(a, text("6789王大明"), cards->card, cards->card, forB); }),
            text(svr::kProofFailed));
  EXPECT_FALSE(a.signedIn());
  // A's failed attempt used up A's challenge, and left B's alone.
  ASSERT_TRUE(proven(b, text("6789王大明"), cards->card, cards->card, forB));
  EXPECT_TRUE(b.signedIn());

  // The same proof again (a replay), after B logged out: the challenge is gone.
  b.service->LogOut();
  EXPECT_EQ(b.refusal([&] { proven(b, text("6789王大明"), cards->card, cards->card, forB); }), usedOrLate);
  // Or with a fresh challenge asked for but the old signature sent.
  b.service->LoginChallenge();
  EXPECT_EQ(b.refusal([&] { proven(b, text("6789王大明"), cards->card, cards->card, forB); }),
            text(svr::kProofFailed));
  EXPECT_FALSE(b.signedIn());
}

TEST_F(SignInProof, SignInsWithoutProofAreRefusedUnlessTheServerTrustsThem) {
  const QString refusedText = text("伺服器只接受能驗證身分的登入,請以自然人憑證登入");
  Client nhi(server->declarationUrl());
  EXPECT_EQ(nhi.refusal([&] { nhi.service->Login(text("4321陳美玲"), text("陳美玲")); }), refusedText);
  EXPECT_FALSE(nhi.signedIn());
  Client token(server->declarationUrl());
  token.message.ClientID = QUuid(QStringLiteral("{0F3A9C2E-7B41-4D86-A5E0-C2D91B6F8E57}"));
  EXPECT_EQ(token.refusal([&] { token.service->Login(text("6789王大明"), text("王大明")); }), refusedText);
  EXPECT_FALSE(token.signedIn());

  ServerProcess trusting;  // started with the option
  Client nhi2(trusting.declarationUrl());
  ASSERT_TRUE(nhi2.service->Login(text("4321陳美玲"), text("陳美玲")));
  EXPECT_TRUE(nhi2.signedIn());
  Client token2(trusting.declarationUrl());
  token2.message.ClientID = token.message.ClientID;
  ASSERT_TRUE(token2.service->Login(text("6789王大明"), text("王大明")));
  EXPECT_TRUE(token2.signedIn());
  // Each trusted sign-in is noted in the request log's line of its Login, with the kind of
  // card the user registered with and the client identifier.
  const QString nhiNote = text("4321陳美玲 ok unproven NHI ") + nhi2.message.ClientID.toString();
  const QString tokenNote = text("6789王大明 ok unproven CDC ") + token2.message.ClientID.toString();
  QStringList notes;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (int i = 0; notes.size() < 2 && std::chrono::steady_clock::now() < giveUp; ++i) {
    if (i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    QFile log(QDir(trusting.dataDir()).filePath(QStringLiteral("log/requests.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    notes.clear();
    for (const QByteArray& line : log.readAll().split('\n'))
      if (line.split('\t').value(2) == "CGService.Login")
        notes << QString::fromUtf8(line.split('\t').value(3) + ' ' + line.split('\t').value(7));
  }
  EXPECT_EQ(notes, (QStringList{nhiNote, tokenNote}));
  // Trusted or not, an unknown user hears what a failed proof hears.
  Client stranger(trusting.declarationUrl());
  EXPECT_EQ(stranger.refusal([&] { stranger.service->Login(text("0000林小華"), text("林小華")); }),
            text(svr::kProofFailed));
  // A trusting server still checks a proof that is sent.
  const QByteArray challenge = stranger.service->LoginChallenge();
  EXPECT_EQ(stranger.refusal([&] { proven(stranger, text("6789王大明"), cards->card, cards->stranger, challenge); }),
            text(svr::kCertificateUntrusted));  // no authority configured there
}

TEST_F(SignInProof, ASessionStaysWithTheUserWhoOpenedIt) {
  ServerProcess trusting;
  Client first(trusting.declarationUrl());
  ASSERT_TRUE(first.service->Login(text("6789王大明"), text("王大明")));
  // A second client sending the same identifier (as every access-token client does).
  Client second(trusting.declarationUrl());
  second.message.ClientID = first.message.ClientID;
  EXPECT_EQ(second.refusal([&] { second.service->Login(text("4321陳美玲"), text("陳美玲")); }),
            text("此用戶端識別碼已有其他使用者登入中,無法登入"));
  EXPECT_TRUE(first.signedIn());
  // The same user signs in again on it; after a log-out the identifier is free for another.
  auto again = first.service->Login(text("6789王大明"), text("王大明"));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->UserID(), text("6789王大明"));
  first.service->LogOut();
  auto other = second.service->Login(text("4321陳美玲"), text("陳美玲"));
  ASSERT_TRUE(other);
  EXPECT_EQ(other->UserID(), text("4321陳美玲"));
  // A proven sign-in is held to the same rule: another registered holder's good proof on
  // the identifier is refused too.
  Client proving(server->declarationUrl());
  ASSERT_TRUE(proven(proving, text("6789王大明"), cards->card, cards->card, proving.service->LoginChallenge()));
  Client intruder(server->declarationUrl());
  intruder.message.ClientID = proving.message.ClientID;
  EXPECT_EQ(intruder.refusal([&] {
              proven(intruder, text("0002林志豪"), cards->lin, cards->lin, intruder.service->LoginChallenge());
            }),
            text("此用戶端識別碼已有其他使用者登入中,無法登入"));
  EXPECT_TRUE(proving.signedIn());
  // While the holder of another client proves himself as usual.
  Client lin(server->declarationUrl());
  ASSERT_TRUE(proven(lin, text("0002林志豪"), cards->lin, cards->lin, lin.service->LoginChallenge()));
}

TEST_F(SignInProof, AHolderNameOutsideTheCodePageIsComparedAsTheClientSendsIt) {
  // The user identifier travels as 8-bit text, so 王堃明 arrives as 王?明; the server
  // compares the certificate's holder in the same form.
  ASSERT_FALSE(cp950::canEncode(text("堃")));
  server->addCardUser(text("6789王?明"), text("王?明"));
  Client c(server->declarationUrl());
  auto user = proven(c, text("6789王堃明"), cards->oddName, cards->oddName, c.service->LoginChallenge());
  ASSERT_TRUE(user);
  EXPECT_EQ(user->UserID(), text("6789王?明"));
}

TEST_F(SignInProof, AChallengeFloodFromOneAddressLeavesEveryOtherAddressItsSignIn) {
  // Each request a client identifier of its own, as a flood without sign-in sends them.
  RawHttp flood(server->port(), "127.0.0.2");
  int given = 0;
  QString refused;
  for (int i = 0; i < 3 * svr::Challenges::kMaxPerSource; ++i) {
    const QString answer = askChallenge(flood);
    if (answer.isEmpty()) ++given;
    else refused = answer;
  }
  EXPECT_EQ(given, svr::Challenges::kMaxPerSource);
  EXPECT_EQ(refused, text("伺服器忙碌中,請稍後再登入"));
  // Another address of the flood's network, and the card holder's own, are served.
  RawHttp neighbour(server->port(), "127.0.0.3");
  EXPECT_EQ(askChallenge(neighbour), QString());
  Client c(server->declarationUrl());
  ASSERT_TRUE(proven(c, text("6789王大明"), cards->card, cards->card, c.service->LoginChallenge()));
  EXPECT_TRUE(c.signedIn());
}
