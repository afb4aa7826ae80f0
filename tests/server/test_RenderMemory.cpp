// The memory of a document and its answer, in process: the declaration service over its
// dispatcher, with a real database and the real render threads, the HTTP side replaced by what
// it hands a deferred reply (CallInfo::defer): a sender that notes what the shared memory
// budget holds at the moment the answer leaves. A client that asks again once it has its answer
// finds the memory back only if it was back before the answer; seen from another process, a
// document's memory given back a moment after its answer is all but always back too.
#include "platform/remoting/ROMessageCodec.h"
#include "platform/text/MemoryBudget.h"
#include "server/CCMDocuments.h"
#include "server/CGService.h"
#include "server/Database.h"
#include "server/Dispatcher.h"
#include "server/Sessions.h"
#include "tests/support/Requests.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

const QString kWang = U("6789王大明");

// An answer: "pdf", or the exception's message; and what the shared budget held, besides the
// answer's own bytes, when it left (-1: answered at once, not deferred).
struct Answer {
  QString what;
  int64_t heldBesides = -1;
};

Answer decoded(const QByteArray& body, int64_t heldBesides) {
  const ro::MessageData m = ro::DecodeMessage(body);
  if (m.kind == ro::MessageKind::Exception) return {m.exceptionMessage, heldBesides};
  const ro::Value* v = m.param(U("Result"));
  const bool pdf = v && v->type() == ro::ValueType::Binary && v->toBytes().startsWith("%PDF");
  return {pdf ? U("pdf") : U("response"), heldBesides};
}

// The declaration service of a server with a data folder of its own and a shared budget of
// 192 MiB (a server of 256 MiB), which sign-ins without proof may use.
class Service {
 public:
  Service() : db_(dir_.path()), d_(sessions_, true), budget_(int64_t(192) << 20) {
    policy_.trustUnproven = true;
    svr::RegisterCGService(d_, db_, policy_);
  }
  ~Service() { svr::ForgetCCMRenders(&budget_); }

  QUuid signIn(const QString& user) {
    const QUuid client = QUuid::createUuid();
    const QByteArray reply = d_.handle(testsupport::Request(client, "CGService", "Login",
                                                            {{U("UserID"), ro::Value::ansi(user)},
                                                             {U("UserName"), ro::Value::wide(user.mid(4))}}));
    EXPECT_EQ(ro::DecodeMessage(reply).kind, ro::MessageKind::Response);
    return client;
  }

  // A case of `user` with pages of these kinds and stored values; its key.
  QString storeCase(const QString& user, const std::vector<std::pair<int, QString>>& pages) {
    const QString id = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    std::lock_guard<std::mutex> g(db_.lock());
    auto run = [this](const char* sql, const QList<QByteArray>& values) {
      sqlite3_stmt* st = nullptr;
      ASSERT_EQ(sqlite3_prepare_v2(db_.handle(), sql, -1, &st, nullptr), SQLITE_OK);
      for (int i = 0; i < values.size(); ++i)
        sqlite3_bind_text(st, i + 1, values[i].constData(), int(values[i].size()), SQLITE_TRANSIENT);
      EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(db_.handle());
      sqlite3_finalize(st);
    };
    run("INSERT INTO CCM (CCMID, IBUSERID, IBSTATUS) VALUES (?, ?, ?)", {id.toUtf8(), user.toUtf8(), U("編輯中").toUtf8()});
    for (const auto& [kind, data] : pages)
      run("INSERT INTO CCMPAGE (CCMPAGEGUID, CCMID, CCMCODEID, CCMDATA) VALUES (?, ?, ?, ?)",
          {QUuid::createUuid().toString(QUuid::WithBraces).toUpper().toUtf8(), id.toUtf8(), QByteArray::number(kind),
           data.toUtf8()});
    return id;
  }

  // Asks for the case's declaration and waits for its answer.
  Answer print(const QUuid& client, const QString& caseId) {
    struct Sent {
      std::mutex lock;
      std::condition_variable done;
      QByteArray body;
      int64_t heldBesides = -1;
    };
    const auto sent = std::make_shared<Sent>();
    svr::CallInfo info;
    MemoryShare share(&budget_, budget_.largest());
    info.memory = &share;
    info.defer = [this, sent]() -> svr::ReplySender {
      return [this, sent](QByteArray body, int64_t counted, const QString&) {
        std::lock_guard<std::mutex> g(sent->lock);
        sent->heldBesides = budget_.used() - counted;
        budget_.give(counted);  // sent: the HTTP side gives the answer's bytes back then
        sent->body = std::move(body);
        sent->done.notify_all();
        return true;
      };
    };
    const QByteArray now =
        d_.handle(testsupport::Request(client, "CGService", "PrintCCM", {{U("CCMID"), ro::Value::wide(caseId)}}), &info);
    if (!now.isEmpty()) return decoded(now, -1);
    std::unique_lock<std::mutex> g(sent->lock);
    if (!sent->done.wait_for(g, std::chrono::seconds(120), [&] { return !sent->body.isEmpty(); }))
      return {U("no answer"), -1};
    return decoded(sent->body, sent->heldBesides);
  }

  int64_t used() const { return budget_.used(); }

 private:
  QTemporaryDir dir_;
  svr::Database db_;
  svr::Sessions sessions_;
  svr::Dispatcher d_;
  svr::SignInPolicy policy_;
  MemoryBudget budget_;
};

// Values of 400 ideographs in the page kind with the most editors, on 11 pages: some 7 s to
// render, and some 100 MiB of memory counted for it.
std::vector<std::pair<int, QString>> slowPages() {
  QStringList values;
  for (int k = 1; k <= 430; ++k) values << U("%1=").arg(k) + QString(400, QChar(u'檢'));
  return std::vector<std::pair<int, QString>>(11, {26, values.join(U("\r\n"))});
}

}  // namespace

// Whether its render was given up for its time or it printed, a document's answer leaves only
// once the document's memory is back in the budget: nothing is held then but the answer's own
// bytes.
TEST(RenderMemory, ADocumentIsAnsweredOnlyOnceItsMemoryIsBack) {
  const struct {
    const char* what;
    int seconds;  // the render's time
    bool slow;
    const char* answer;
  } rows[] = {
      {"given up for its time", 1, true, svr::kCCMRenderTimedOut},
      {"printed", 30, false, "pdf"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    svr::CCMRenderLimits limits;
    limits.seconds = r.seconds;
    svr::SetCCMRenderLimits(limits);
    Service service;
    const QString id = service.storeCase(kWang, r.slow ? slowPages() : std::vector<std::pair<int, QString>>{{1, U("1=合格")}});
    const Answer a = service.print(service.signIn(kWang), id);
    EXPECT_EQ(a.what.toStdString(), r.answer);
    EXPECT_EQ(a.heldBesides, 0) << "memory held as the answer left";
    EXPECT_EQ(service.used(), 0);
  }
  svr::SetCCMRenderLimits(svr::CCMRenderLimits());
}
