// Replies take their memory from the server's budget: a real OrlimMSvr with a small budget
// answers many large replies at once either whole or with EServerBusy, and stays under its
// resident memory limit.
#include "platform/remoting/ROMessageCodec.h"
#include "server/UpdateService.h"
#include "tests/server/DeltaLevel.h"
#include "tests/server/SignedInModule.h"
#include "tests/server/SmallBudget.h"
#include "tests/support/RawHttp.h"
#include "tests/support/Requests.h"
#include "tests/support/ServerSuite.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

using testsupport::Request;

QString U(const char* s) { return QString::fromUtf8(s); }

const int kBudgetMiB = SmallBudgetMiB();  // --memory-mb: the smallest budget the server keeps
const char* const kDeclarations = "/OrlimMSvrISAPI.dll/bin";
const char* const kUpdates = "/RenovixISAPI.dll/bin";
const QString kOwner = U("6789王大明");
const char* const kMemoCase = "{0C5E0D1A-0000-4000-8000-00000000BEEF}";
// How long a reply may take to come: a guard against a hang, not a judgement of speed.
constexpr int kAnswerMs = 180000;

// What one call came back with.
struct Outcome {
  QString exception;  // class of an exception reply; empty for a response
  QString message;
  qsizetype resultSize = -1;  // the byte size of a response's "Result"
};

Outcome post(int port, const char* path, const QByteArray& bytes) {
  RawHttp c(port);
  QByteArray reply;
  if (c.post(path, bytes, &reply, kAnswerMs) != 200) return {U("closed"), {}, -1};
  const ro::MessageData m = ro::DecodeMessage(reply);
  if (m.kind == ro::MessageKind::Exception) return {m.exceptionClass, m.exceptionMessage, -1};
  const ro::Value* v = m.param(U("Result"));
  return {{}, {}, v && v->type() == ro::ValueType::Binary ? v->toBytes().size() : -1};
}

class ReplyMemory : public ServerSuite {
 protected:
  static void SetUpTestSuite() { StartServer({U("--memory-mb"), QString::number(kBudgetMiB)}); }

  static void putFile(const QString& name, qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    QFile f(QDir(server->updatesDir()).filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

  // A case of kOwner's with a memo of `size` bytes, written into the server's database.
  static void putMemoCase(qsizetype size) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QDir(server->dataDir()).filePath(U("orlim.db")).toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO CGM (CGMID, CGUSERID, CGMSTATUS, CGMNAME, CGMMEMO) VALUES (?, ?, ?, ?, ?)", -1,
                       &st, nullptr);
    const QByteArray values[] = {kMemoCase, kOwner.toUtf8(), U("編輯中").toUtf8(), "memo", QByteArray(size, 'a')};
    for (int i = 0; i < 5; ++i) sqlite3_bind_text(st, i + 1, values[i].constData(), int(values[i].size()), SQLITE_STATIC);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    sqlite3_close(db);
  }

  static QByteArray memoCaseRead(const QUuid& client) {
    const ro::Value where = ro::Value::complex(
        U("DataParam"), {{U("Name"), ro::Value::wide({})},
                         {U("DataType"), ro::Value::integer(1)},
                         {U("Value"), ro::Value::ansi(QStringLiteral("M.CGMID = '%1'").arg(QLatin1String(kMemoCase)))}});
    return Request(client, "ICGMRM", "GetRecords",
                   {{U("ProviderName"), ro::Value::ansi(U("pCGMList"))}, {U("Params"), ro::Value::array({where})}});
  }
};

}  // namespace

TEST_F(ReplyMemory, AnUpdateChunkReturnsAtMostTheCapWhateverIsAsked) {
  putFile(U("chunks.bin"), 3 * svr::kMaxChunk);
  const struct {
    const char* what;
    int asked;
    qsizetype returned;
  } rows[] = {
      {"the client's own chunk", 102400, 102400},
      {"the cap itself", svr::kMaxChunk, svr::kMaxChunk},
      {"one byte past the cap", svr::kMaxChunk + 1, svr::kMaxChunk},
      {"8 MiB", 8 << 20, svr::kMaxChunk},
      {"the largest count there is", 0x7FFFFFFF, svr::kMaxChunk},
  };
  EXPECT_LE(svr::kMaxChunk, 1 << 20) << "sixteen downloads at once take a few megabytes";
  for (const auto& r : rows) {
    const QByteArray req = Request(QUuid::createUuid(), "UpdateService", "UpdateChunk",
                                   {{U("FileName"), ro::Value::wide(U("chunks.bin"))},
                                    {U("StartPos"), ro::Value::integer(0)},
                                    {U("Count"), ro::Value::integer(r.asked)}});
    const Outcome o = post(server->port(), kUpdates, req);
    EXPECT_EQ(o.exception.toStdString(), "") << r.what << ": " << o.message.toStdString();
    EXPECT_EQ(o.resultSize, r.returned) << r.what;
  }
}

// Eight large replies asked for at once: each comes whole or is refused as busy, at least one
// comes, and the server stays under its memory limit.
TEST_F(ReplyMemory, LargeRepliesAtOnceComeWholeOrBusyWithinTheBudget) {
  constexpr qsizetype kFile = 24 << 20, kMemo = 4 << 20;
  putFile(U("large.bin"), kFile);
  putMemoCase(kMemo);
  const QUuid owner = QUuid::createUuid();
  ASSERT_EQ(post(server->port(), kDeclarations,
                 Request(owner, "CGService", "Login", {{U("UserID"), ro::Value::ansi(kOwner)}, {U("UserName"), ro::Value::wide(U("王大明"))}}))
                .exception.toStdString(),
            "");

  const struct {
    const char* what;
    const char* path;
    QByteArray request;
    bool packet;  // the result is a data packet holding the memo
    qsizetype size;
  } rows[] = {
      {"whole update files", kUpdates,
       Request(QUuid::createUuid(), "UpdateService", "UpdateClient", {{U("FileName"), ro::Value::wide(U("large.bin"))}}),
       false, kFile},
      {"one's own case with a large memo", kDeclarations, memoCaseRead(owner), true, kMemo},
  };
  for (const auto& r : rows) {
    server->resetPeak();
    std::atomic<int> whole{0}, busy{0}, other{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < 8; ++i)
      callers.emplace_back([&] {
        const Outcome o = post(server->port(), r.path, r.request);
        if (o.exception.isEmpty() && (r.packet ? o.resultSize > r.size : o.resultSize == r.size)) ++whole;
        else if (o.exception == U("EServerBusy") && o.message == U("伺服器忙碌中,請稍後再試")) ++busy;
        else ++other;
      });
    for (auto& t : callers) t.join();
    EXPECT_GE(whole.load(), 1) << r.what;
    EXPECT_EQ(whole.load() + busy.load(), 8) << r.what;
    EXPECT_EQ(other.load(), 0) << r.what;
    EXPECT_LT(server->peakResidentMiB(), kBudgetMiB) << r.what;
  }
  EXPECT_TRUE(server->running());
}

namespace {

// Random bytes, which deflate cannot shrink.
QByteArray RandomBytes(qsizetype size) {
  QByteArray bytes(size, Qt::Uninitialized);
  QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
  return bytes;
}

// Files of a fire-prevention case's attachments, uploaded by the signed-in owner as the client
// does: ahead of the attachment row that will name them.
class Uploader {
 public:
  explicit Uploader(const ServerProcess& server) : module_(server, kOwner, QStringLiteral("ICGMRM")) {
    const QString none = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    files_ = deltatest::Level{
        module_->GetRecords(QStringLiteral("pCGMFiles"), {ro::StringParam(QStringLiteral("CGMATTSGUID"), none)}).Fields};
  }
  // Whether a file of `size` bytes was stored; what came back otherwise.
  std::string upload(qsizetype size) {
    const QString key = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    data::TDelta d;
    d.Fields = files_.defs;
    d.Rows = {files_.insert(1, {{"CGMATTSGUID", key}, {"CGMFILE", RandomBytes(size)}})};
    try {
      const data::TApplyResult r = module_->ApplyUpdates(QStringLiteral("pCGMFiles"), d, -1);
      return r.Errors.empty() ? "stored" : r.Errors.front().Message.toStdString();
    } catch (const Exception& e) {
      return (e.ClassName() + U(": ") + e.Message()).toStdString();
    }
  }

 private:
  SignedInModule module_;
  deltatest::Level files_;
};

}  // namespace

// Large downloads fill the share large replies may hold (three quarters of what requests share)
// and no more, and beside them the largest upload an idle server takes is still stored: the few
// bytes of its answer are no large reply. A budget of 256 MiB leaves requests some 157 MiB, a
// quarter of which is 39 MiB; less the sixteenth of the whole kept for small requests, there is
// room for one request of 16 MiB.
TEST(ReplyMemoryShare, LargeDownloadsHoldThreeQuartersAndAnUploadUpToThePerRequestLimitGoesOn) {
  constexpr int kBudgetMiB = 256;
  constexpr int kRequestMiB = 16;
  ServerProcess server({}, {U("--memory-mb"), QString::number(kBudgetMiB), U("--request-mb"), QString::number(kRequestMiB)});
  // A large reply, larger than the system's send buffer of a connection (4 MiB at most): the
  // server holds it until the client reads it.
  constexpr qsizetype kDownload = 6 << 20;
  {
    QFile f(QDir(server.updatesDir()).filePath(U("held.bin")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(RandomBytes(kDownload));
  }
  Uploader owner(server);
  // The largest upload, in whole MiB, that the idle server stores.
  qsizetype largest = 0;
  for (qsizetype mib = kRequestMiB; mib > 0 && !largest; --mib)
    if (owner.upload(mib << 20) == "stored") largest = mib << 20;
  ASSERT_GE(largest, qsizetype(2) << 20) << "an idle server stores uploads of a few MiB";

  // Downloads asked for in rounds and not taken (a small receive window keeps each reply with
  // the server) until a round gets none, then one at a time until one is refused: their share is
  // then full. (Downloads asked for together each take part of what is left while they are
  // built, and may all be refused where one alone would come.)
  const QByteArray download =
      Request(QUuid::createUuid(), "UpdateService", "UpdateClient", {{U("FileName"), ro::Value::wide(U("held.bin"))}});
  std::vector<std::unique_ptr<RawHttp>> held;
  int busy = 0;
  // Connections made so far, 32 from each address: a refused download's connection, closed
  // here, counts against its address until the server has seen it close, which on a busy
  // machine comes rounds later; an address that made more than the server's bound of 64 could
  // then be refused a connection.
  int made = 0;
  // `together` downloads asked for at once; how many came (and are held).
  auto ask = [&](int together) {
    std::vector<std::unique_ptr<RawHttp>> asked;
    for (int i = 0; i < together; ++i) {
      const QByteArray source = "127.0.1." + QByteArray::number(1 + made++ / 32);
      asked.push_back(std::make_unique<RawHttp>(server.port(), source.constData(), 4096));
      EXPECT_TRUE(asked.back()->send(RawHttp::Head(kUpdates, download.size()) + download));
    }
    int got = 0;
    for (auto& c : asked) {
      const qint64 length = c->readHead(kAnswerMs);
      EXPECT_GE(length, 0) << "no answer";
      if (length > kDownload) {
        held.push_back(std::move(c));
        ++got;
      } else {
        ++busy;  // an exception of a few bytes
      }
    }
    return got;
  };
  for (int round = 0; round < 20 && ask(16) > 0; ++round) {
  }
  for (int round = 0; round < 20 && ask(1) > 0; ++round) {
  }
  const double heldMiB = double(held.size()) * kDownload / (1 << 20);
  const double shareMiB = SharedMiB(kBudgetMiB) * 3 / 4;  // of what requests share
  EXPECT_LE(heldMiB, shareMiB) << held.size() << " downloads held at once";
  // Within what one more download takes while it is built (the file twice and the room to
  // deflate it): the share is full.
  EXPECT_GE(heldMiB, shareMiB - 2.5 * (kDownload >> 20)) << "the downloads did not fill their share";
  EXPECT_GE(busy, 1);

  EXPECT_EQ(owner.upload(largest), "stored") << "an upload of " << (largest >> 20) << " MiB beside " << held.size()
                                               << " downloads held";
  // The held downloads come whole once they are read.
  for (auto& c : held) {
    QByteArray reply;
    ASSERT_EQ(c->read(&reply, kAnswerMs), 200);
    const ro::MessageData m = ro::DecodeMessage(reply);
    const ro::Value* v = m.param(U("Result"));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->toBytes().size(), kDownload);
  }
}

// Under the smallest budget with the per-request limit left at its default, an idle server
// stores an upload up to the field's limit (16 MiB for fire prevention): that is what makes it
// the smallest. It refuses a larger one at once as too large for one request, with a message in
// Chinese that names the limit (68 MiB: what requests share, less the sixteenth of it kept for
// small requests); it never answers busy.
TEST(ReplyMemoryShare, OnASmallBudgetAnUploadIsStoredOrRefusedAsTooLargeNeverBusy) {
  ServerProcess server({}, {U("--memory-mb"), QString::number(kBudgetMiB)});
  Uploader owner(server);
  const struct {
    qsizetype mib;
    bool stored;
  } rows[] = {{1, true}, {6, true}, {8, true}, {12, true}, {16, true}, {24, false}, {30, false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.mib) + " MiB");
    for (int round = 0; round < 2; ++round) {
      const std::string answer = owner.upload(r.mib << 20);
      if (r.stored) {
        EXPECT_EQ(answer, "stored") << "round " << round;
        continue;
      }
      const QString message = QString::fromStdString(answer).section(U(": "), 1);
      EXPECT_TRUE(message.contains(U("超過伺服器一次能接受的 68 MiB,"))) << "names the limit: " << answer;
      EXPECT_FALSE(message.contains(QRegularExpression(U("[a-z]{3}")))) << "an English word: " << answer;
    }
  }
}
