// Replies take their memory from the server's budget: a real OrlimMSvr with a small budget
// answers many large replies at once either whole or with EServerBusy, and stays under its
// resident memory limit.
#include "platform/remoting/ROMessageCodec.h"
#include "server/UpdateService.h"
#include "tests/support/RawHttp.h"
#include "tests/support/Requests.h"
#include "tests/support/ServerSuite.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

using testsupport::Request;

QString U(const char* s) { return QString::fromUtf8(s); }

constexpr int kBudgetMiB = 128;  // --memory-mb
const char* const kDeclarations = "/OrlimMSvrISAPI.dll/bin";
const char* const kUpdates = "/RenovixISAPI.dll/bin";
const QString kOwner = U("6789王大明");
const char* const kMemoCase = "{0C5E0D1A-0000-4000-8000-00000000BEEF}";

// What one call came back with.
struct Outcome {
  QString exception;  // class of an exception reply; empty for a response
  QString message;
  qsizetype resultSize = -1;  // the byte size of a response's "Result"
};

Outcome post(int port, const char* path, const QByteArray& bytes) {
  RawHttp c(port);
  QByteArray reply;
  if (c.post(path, bytes, &reply, 60000) != 200) return {U("closed"), {}, -1};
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
