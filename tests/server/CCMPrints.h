#pragma once
// Documents of inspection cases (CGService.PrintCCM) asked of a real OrlimMSvr, for the tests of
// its render queue: cases stored straight into the server's database, sign-ins, and the answer
// of one print as "pdf", "closed" or the exception's class and message.
#include "inspection/uCCMReport.h"
#include "platform/remoting/ROMessageCodec.h"
#include "tests/server/SlowShapes.h"
#include "tests/support/RawHttp.h"
#include "tests/support/Requests.h"
#include "tests/support/ServerProcess.h"

#include <QDir>
#include <QUuid>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <vector>

namespace ccmprints {

inline QString U(const char* s) { return QString::fromUtf8(s); }

inline const char* const kPath = "/OrlimMSvrISAPI.dll/bin";
inline const QString kWang = U("6789王大明"), kChen = U("4321陳美玲");

// What one call came back with: "pdf", "closed", or the exception's class and message.
struct Answer {
  QString what, message;
};

inline Answer call(int port, const QByteArray& bytes) {
  RawHttp c(port);
  QByteArray reply;
  if (c.post(kPath, bytes, &reply, 120000) != 200) return {U("closed"), {}};
  const ro::MessageData m = ro::DecodeMessage(reply);
  if (m.kind == ro::MessageKind::Exception) return {m.exceptionClass, m.exceptionMessage};
  const ro::Value* v = m.param(U("Result"));
  if (v && v->type() == ro::ValueType::Binary && v->toBytes().startsWith("%PDF")) return {U("pdf"), {}};
  return {U("response"), {}};
}

// A signed-in client of a user; its identifier.
inline QUuid signIn(const ServerProcess& server, const QString& user) {
  const QUuid id = QUuid::createUuid();
  const Answer a = call(server.port(), testsupport::Request(id, "CGService", "Login",
                                                            {{U("UserID"), ro::Value::ansi(user)},
                                                             {U("UserName"), ro::Value::wide(user.mid(4))}}));
  EXPECT_EQ(a.what, U("response")) << a.message.toStdString();
  return id;
}

inline QByteArray print(const QUuid& client, const QString& caseId) {
  return testsupport::Request(client, "CGService", "PrintCCM", {{U("CCMID"), ro::Value::wide(caseId)}});
}

// Stores a case of `user` with these pages (kind, stored values, note) and the site's name;
// its key. `method`, when given, is the case's description (FMETHOD, a memo the cover prints).
struct StoredPage {
  int kind;
  QString data, note;
};
inline QString storeCase(const ServerProcess& server, const QString& user, const std::vector<StoredPage>& pages,
                         const QString& site = QString(), const QString& method = QString()) {
  static std::atomic<int> serial{0};
  const int n = ++serial;
  const QString id = QStringLiteral("{B0000000-0000-4000-0070-%1}").arg(n, 12, 10, QLatin1Char('0'));
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(QDir(server.dataDir()).filePath(U("orlim.db")).toUtf8().constData(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 10000);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  auto run = [db](const char* sql, const QList<QByteArray>& values) {
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    for (int i = 0; i < values.size(); ++i)
      sqlite3_bind_text(st, i + 1, values[i].constData(), int(values[i].size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(db);
    sqlite3_finalize(st);
  };
  run("INSERT INTO CCM (CCMID, IBUSERID, IBSTATUS, SBMNAME, FMETHOD) VALUES (?, ?, ?, ?, ?)",
      {id.toUtf8(), user.toUtf8(), U("編輯中").toUtf8(), site.toUtf8(), method.toUtf8()});
  for (size_t i = 0; i < pages.size(); ++i)
    run("INSERT INTO CCMPAGE (CCMPAGEGUID, CCMID, CCMCODEID, CCMDATA, CCMPAGENOTE) VALUES (?, ?, ?, ?, ?)",
        {QStringLiteral("{B0000000-0000-4000-0071-%1}").arg(n * 100000 + int(i), 12, 10, QLatin1Char('0')).toUtf8(),
         id.toUtf8(), QByteArray::number(pages[i].kind), pages[i].data.toUtf8(), pages[i].note.toUtf8()});
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return id;
}

// The case as its document prints it, for its size (svr::CCMPrintSize): its key, and pages of
// these kinds with their catalogue's names and these values; of its fields, the description.
inline TCCMPrintCase asPrinted(const ServerProcess& server, const QString& id, const std::vector<StoredPage>& pages,
                               const QString& method = QString()) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(QDir(server.dataDir()).filePath(U("orlim.db")).toUtf8().constData(), &db), SQLITE_OK);
  TCCMPrintCase c;
  c.CCMID = id;
  if (!method.isEmpty()) c.Fields.insert(QStringLiteral("FMETHOD"), method);
  for (const StoredPage& p : pages) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT CCMNAME FROM CCMCODE WHERE CCMCODEID = ?", -1, &st, nullptr);
    sqlite3_bind_int(st, 1, p.kind);
    EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
    c.Pages.push_back({p.kind, QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))), p.note, p.data});
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return c;
}

// Texts of thousands of different glyphs (SlowShapes.h).
using slowshapes::shortLines;
using slowshapes::variedIdeographs;

}  // namespace ccmprints
