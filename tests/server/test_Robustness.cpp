// Hostile bytes in both directions: the server keeps serving, the client raises cleanly.
#include "platform/remoting/ROMessageCodec.h"
#include "shell/CGLibrary_Intf.h"
#include "tests/support/RawHttp.h"
#include "tests/server/SmallBudget.h"
#include "tests/support/ServerProcess.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>
#include <utility>
#include <vector>

namespace {

// Write callback for libcurl: it appends each chunk to the std::string passed as user data and
// returns the full byte count, because any other count makes curl abort the transfer.
size_t collect(char* p, size_t s, size_t n, void* u) {
  static_cast<std::string*>(u)->append(p, s * n);
  return s * n;
}

// A raw POST, outside the remoting layer.
long rawPost(const QString& url, const QByteArray& body, std::string* reply) {
  // Returns the HTTP status, or -1 when curl itself fails, so a 200 here means the server answered
  // in HTTP even when the body was garbage.
  CURL* c = curl_easy_init();
  const QByteArray u = url.toUtf8();
  curl_easy_setopt(c, CURLOPT_URL, u.constData());
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.constData());
  // Setting the size matters: without it curl takes the body's length from strlen, which would
  // stop at a zero byte and send an empty body as nothing.
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, reply);
  // An empty proxy string makes curl ignore any proxy named in the environment, so the request
  // goes straight to the local server.
  curl_easy_setopt(c, CURLOPT_PROXY, "");
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/octet-stream");
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  const CURLcode rc = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(c);
  // The header list is freed only after the handle is cleaned up, because curl refers to it until
  // then.
  curl_slist_free_all(headers);
  return rc == CURLE_OK ? status : -1;
}

}  // namespace

TEST(ServerRobustness, GarbageRequestsGetAnExceptionReplyAndTheServerKeepsServing) {
  ServerProcess server;
  ro::MessageData login;
  login.clientId = QUuid::createUuid();
  login.library = QStringLiteral("CGLibrary");
  login.interfaceName = QStringLiteral("CGService");
  login.operation = QStringLiteral("LogOut");
  const QByteArray good = ro::EncodeMessage(login);
  QByteArray flipped = ro::EncodeMessage([&] {
    auto m = login;
    m.params = {{QStringLiteral("x"), ro::Value::binary(QByteArray(9000, 'q'))}};
    return m;
  }());
  // One byte past the header is flipped in the 9000-byte parameter's encoding, so the header still
  // reads as valid while the body is corrupt.
  flipped[ro::kHeaderSize + 20] = char(flipped[ro::kHeaderSize + 20] ^ 0xFF);
  // Empty, not a message, a cut header, one byte short, one byte extra, a corrupt body and 100000
  // bytes of 0xFF: each must still get HTTP 200 with an EROInvalidMessage exception reply.
  const QByteArray inputs[] = {QByteArray(), QByteArray("hello"), good.left(20), good.left(good.size() - 1),
                               good + "x", flipped, QByteArray(100000, '\xFF')};
  for (const QByteArray& in : inputs) {
    std::string reply;
    ASSERT_EQ(rawPost(server.declarationUrl(), in, &reply), 200);
    const ro::MessageData r = ro::DecodeMessage(QByteArray::fromStdString(reply));
    EXPECT_EQ(r.kind, ro::MessageKind::Exception);
    EXPECT_EQ(r.exceptionClass, QStringLiteral("EROInvalidMessage"));
  }
  // Unknown operations: not signed in on the declaration endpoint, unknown on the update one.
  auto unknown = login;
  unknown.operation = QStringLiteral("FormatDisk");
  std::string reply;
  ASSERT_EQ(rawPost(server.declarationUrl(), ro::EncodeMessage(unknown), &reply), 200);
  EXPECT_EQ(ro::DecodeMessage(QByteArray::fromStdString(reply)).exceptionClass, QStringLiteral("ENotLogin"));
  reply.clear();
  unknown.interfaceName = QStringLiteral("UpdateService");
  ASSERT_EQ(rawPost(server.updateUrl(), ro::EncodeMessage(unknown), &reply), 200);
  EXPECT_EQ(ro::DecodeMessage(QByteArray::fromStdString(reply)).exceptionClass,
            QStringLiteral("EROUnknownOperation"));

  // Still serving, also to many clients at once.
  std::vector<std::thread> threads;
  std::atomic<int> ok{0};
  // Eight threads each log in and out 20 times with their own message and channel, so ok reaches
  // 160 only if every call succeeded under concurrent load.
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      ro::TROBinMessage m;
      ro::TROHTTPChannel ch;
      ch.TargetURL = server.declarationUrl();
      auto svc = CGLibrary::CoCGService::Create(&m, &ch);
      for (int i = 0; i < 20; ++i) {
        auto u = svc->Login(QStringLiteral("4321陳美玲"), QStringLiteral("陳美玲"));
        if (u && u->UserName() == QStringLiteral("陳美玲")) ++ok;
        svc->LogOut();
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok.load(), 160);
  EXPECT_TRUE(server.running());
}

// A request past what the server takes is refused with a message in Chinese that names the
// limit in MiB: a body declared past what one request may take (192 MiB by default, 68 MiB under
// the smallest budget), unread, and a message whose header declares a body past what a message
// may carry (256 MiB), however little of it came: the limit it names is then the smaller one.
TEST(ServerRobustness, ARequestPastTheLimitIsRefusedNamingTheLimit) {
  // requestMiB is the limit named for an unread body whose declared length is too large;
  // messageMiB is the limit named for the 300 MiB header declaration, the smaller of the request
  // limit and 256. With --request-mb 512, for example, messages name 256 and not 512.
  const struct {
    const char* what;
    QStringList args;
    int requestMiB, messageMiB;
  } servers[] = {
      {"the defaults", {}, 192, 192},
      {"the smallest budget", SmallBudgetArgs(), 68, 68},
      {"512 MiB a request",
       {QStringLiteral("--memory-mb"), QStringLiteral("4096"), QStringLiteral("--request-mb"), QStringLiteral("512")},
       512,
       256},
  };
  ro::MessageData logout;
  logout.clientId = QUuid::createUuid();
  logout.library = QStringLiteral("CGLibrary");
  logout.interfaceName = QStringLiteral("CGService");
  logout.operation = QStringLiteral("LogOut");
  // Overwrites bytes 24 to 27 with bodySize, lowest byte first, so the header declares 300 MiB
  // while the message itself stays the few bytes LogOut needs.
  auto declaring = [](QByteArray m, uint32_t bodySize) {
    for (int i = 0; i < 4; ++i) m[24 + i] = char((bodySize >> (8 * i)) & 0xFF);
    return m;
  };
  const struct {
    const char* what;
    QByteArray bytes;
  } messages[] = {
      {"deflated, declaring 300 MiB", declaring(ro::EncodeMessage(logout, 0), 300u << 20)},
      {"plain, declaring 300 MiB", declaring(ro::EncodeMessage(logout), 300u << 20)},
  };
  const char* const path = "/OrlimMSvrISAPI.dll/bin";
  for (const auto& s : servers) {
    SCOPED_TRACE(s.what);
    ServerProcess server({}, s.args);
    std::vector<std::pair<QByteArray, int>> answers;  // a reply and the limit it must name
    {
      RawHttp c(server.port());
      // Only the head is sent, declaring one byte more than the request limit; no body follows, so
      // a reply can come only if the server refuses without waiting for it.
      ASSERT_TRUE(c.send(RawHttp::Head(path, (qint64(s.requestMiB) << 20) + 1)));
      QByteArray reply;
      ASSERT_EQ(c.read(&reply, 60000), 200);  // (a minute guards against a hang)
      answers.emplace_back(reply, s.requestMiB);
    }
    for (const auto& m : messages) {
      QByteArray reply;
      // Each message goes over a fresh connection, after the one left unread above is closed.
      ASSERT_EQ(RawHttp(server.port()).post(path, m.bytes, &reply, 60000), 200) << m.what;
      answers.emplace_back(reply, s.messageMiB);
    }
    // Three answers per server: one for the oversized head and one for each message, each paired
    // with the MiB it must name.
    for (const auto& [reply, mib] : answers) {
      const ro::MessageData r = ro::DecodeMessage(reply);
      EXPECT_EQ(r.exceptionClass.toStdString(), "ERequestTooLarge");
      EXPECT_TRUE(r.exceptionMessage == QStringLiteral("請求的資料超過伺服器一次能接受的 %1 MiB,請減少內容後再試").arg(mib))
          << r.exceptionMessage.toStdString() << " (" << mib << " MiB)";
      // With MiB removed, any two adjacent Latin letters would mark an English word in a message
      // meant to be all Chinese.
      EXPECT_FALSE(QString(r.exceptionMessage).remove(QStringLiteral("MiB")).contains(QRegularExpression(QStringLiteral("[A-Za-z]{2}"))))
          << "an English word: " << r.exceptionMessage.toStdString();
    }
    // The server must still exit with status 0 after refusing all three.
    EXPECT_EQ(server.stop(), 0);
  }
}

namespace {

// A peer that answers with whatever the test puts in `reply`.
class BrokenPeer {
 public:
  BrokenPeer() {
    // The handler keeps the last request body and answers with whatever answer() last set; the
    // status is touched only when it is not 200, since httplib already defaults to 200.
    http_.Post("/bin", [this](const httplib::Request& req, httplib::Response& res) {
      request_ = req.body;
      if (status_ != 200) res.status = status_;
      res.set_content(reply_, "application/octet-stream");
    });
    // Binding to an ephemeral loopback port before the thread starts listening makes port_, and so
    // url(), valid as soon as the constructor returns.
    port_ = http_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { http_.listen_after_bind(); });
  }
  ~BrokenPeer() {
    // stop() must come before join(), because listen_after_bind() blocks the thread until the
    // server is stopped.
    http_.stop();
    thread_.join();
  }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1/bin").arg(port_); }
  // The last request body the peer received.
  QByteArray lastRequest() const { return QByteArray::fromStdString(request_); }
  void answer(QByteArray bytes, int status = 200) {
    reply_ = bytes.toStdString();
    status_ = status;
  }

 private:
  httplib::Server http_;
  std::thread thread_;
  std::string reply_;
  std::string request_;
  int status_ = 200;
  int port_ = 0;
};

}  // namespace

TEST(ClientRobustness, BrokenRepliesRaiseClearExceptions) {
  BrokenPeer peer;
  ro::TROBinMessage message;
  ro::TROHTTPChannel channel;
  channel.TargetURL = peer.url();
  auto svc = CGLibrary::CoCGService::Create(&message, &channel);

  ro::MessageData ok;
  ok.kind = ro::MessageKind::Response;
  ok.params = {{QStringLiteral("Result"), ro::Value::binary(QByteArray(9000, 'p'))}};
  const QByteArray good = ro::EncodeMessage(ok);
  QByteArray badZlib = good;
  // Flipping a byte 30 past the header damages the compressed stream while the header stays whole,
  // so only inflating the body can fail.
  badZlib[ro::kHeaderSize + 30] = char(badZlib[ro::kHeaderSize + 30] ^ 0x33);
  ro::MessageData noResult;
  noResult.kind = ro::MessageKind::Response;

  const struct {
    const char* what;
    QByteArray bytes;
  } invalid[] = {{"empty", {}},
                 {"not a message", "<html>proxy error</html>"},
                 {"broken off", good.left(good.size() / 2)},
                 {"zlib that does not inflate", badZlib},
                 {"result missing", ro::EncodeMessage(noResult)}};
  for (const auto& c : invalid) {
    peer.answer(c.bytes);
    try {
      svc->PrintCCM(QStringLiteral("x"));
      // Reaching this line means PrintCCM returned without raising, which fails the case; a
      // different exception type would escape the loop and fail the test.
      ADD_FAILURE() << c.what << ": no refusal";
    } catch (const ro::EROInvalidMessage& e) {
      // What the user reads is Chinese; a name of the wire format ("Result") may stand in it, no
      // English words.
      EXPECT_FALSE(e.Message().contains(QRegularExpression(QStringLiteral("(^|[^A-Za-z])[a-z]{3,}"))))
          << c.what << ": " << e.Message().toStdString();
    }
  }
  peer.answer(good);
  EXPECT_EQ(svc->PrintCCM(QStringLiteral("x")), QByteArray(9000, 'p'));
  // A 500 status counts as a transport error, not an invalid message, whatever the body holds.
  peer.answer("oops", 500);
  EXPECT_THROW(svc->PrintCCM(QStringLiteral("x")), ro::EROTransportError);
}

TEST(ProxyRequests, OperationsWriteTheirParametersInOrderWithTheirTypes) {
  BrokenPeer peer;
  ro::TROBinMessage message;
  ro::TROHTTPChannel channel;
  channel.TargetURL = peer.url();
  auto svc = CGLibrary::CoCGService::Create(&message, &channel);
  ro::MessageData ok;
  ok.kind = ro::MessageKind::Response;
  ok.params = {{QStringLiteral("Result"), ro::Value::binary("%PDF")}};
  peer.answer(ro::EncodeMessage(ok));

  const QString key = QStringLiteral("{0F3A9C2E-7B41-4D86-A5E0-C2D91B6F8E57}");
  // The three print operations share one shape: a single CCMID parameter as an AnsiString,
  // carrying the key unchanged, with the library, interface and client id of the proxy.
  for (const char* op : {"PrintCCM", "PreViewCCM", "PrintAcceptCCM"}) {
    const QByteArray pdf = QByteArray(op) == "PrintCCM" ? svc->PrintCCM(key)
                           : QByteArray(op) == "PreViewCCM" ? svc->PreViewCCM(key)
                                                            : svc->PrintAcceptCCM(key);
    EXPECT_EQ(pdf, QByteArray("%PDF"));
    const ro::MessageData req = ro::DecodeMessage(peer.lastRequest());
    EXPECT_EQ(req.library, QStringLiteral("CGLibrary"));
    EXPECT_EQ(req.interfaceName, QStringLiteral("CGService"));
    EXPECT_EQ(req.operation, QString::fromLatin1(op));
    EXPECT_EQ(req.clientId, message.ClientID);
    ASSERT_EQ(req.params.size(), 1);
    EXPECT_EQ(req.params[0].name, QStringLiteral("CCMID"));
    EXPECT_EQ(req.params[0].value.type(), ro::ValueType::AnsiString);
    EXPECT_EQ(req.params[0].value.toBytes(), key.toLatin1());  // 38 characters, unchanged
  }

  ro::MessageData empty;
  empty.kind = ro::MessageKind::Response;
  peer.answer(ro::EncodeMessage(empty));
  // LogOut expects no Result, so an empty response is enough, and its request must carry no
  // parameters.
  svc->LogOut();
  EXPECT_TRUE(ro::DecodeMessage(peer.lastRequest()).params.isEmpty());

  ok.params = {{QStringLiteral("Result"), CGLibrary::DCUserInfo(QStringLiteral("1234林"), QStringLiteral("林")).WriteComplex()}};
  peer.answer(ro::EncodeMessage(ok));
  // Login's reply is a complex DCUserInfo value; its request writes UserID as AnsiString and
  // UserName as WideString, in that order.
  auto user = svc->Login(QStringLiteral("1234林"), QStringLiteral("林"));
  EXPECT_EQ(user->UserID(), QStringLiteral("1234林"));
  const ro::MessageData login = ro::DecodeMessage(peer.lastRequest());
  ASSERT_EQ(login.params.size(), 2);
  EXPECT_EQ(login.params[0].name, QStringLiteral("UserID"));
  EXPECT_EQ(login.params[0].value.type(), ro::ValueType::AnsiString);
  EXPECT_EQ(login.params[1].name, QStringLiteral("UserName"));
  EXPECT_EQ(login.params[1].value.type(), ro::ValueType::WideString);
}
