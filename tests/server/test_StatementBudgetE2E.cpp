// One records request whose statement runs past its time budget, against a real OrlimMSvr:
// it is refused with its own message, and other clients are served meanwhile. A LIKE asks
// for no more characters than its field holds.
#include "platform/remoting/RODataModule.h"
#include "platform/remoting/ROException.h"
#include "lib/uBaseSQLGen.h"
#include "shell/CGLibrary_Intf.h"
#include "tests/platform/text/PrintQString.h"
#include "tests/support/ServerProcess.h"

#include <QDir>
#include <QStringList>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

struct Client {
  ro::TROBinMessage message;
  ro::TROHTTPChannel channel;
  ro::TRODataModuleClient module{&message, &channel, U("ITestRM")};
  Client(const ServerProcess& server, const QString& user) {
    channel.TargetURL = server.declarationUrl();
    CGLibrary::CoCGService::Create(&message, &channel)->Login(user, user.mid(4));
  }
  data::TDataPacket bench(const QString& where) {
    return module.GetRecords(U("pBench"), {ro::StringParam(QString(), where)});
  }
};

// Rows of the benchmark table for the user, written straight into the server's file.
void seed(const ServerProcess& server, const QString& user, int rows) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(QDir(server.dataDir()).filePath(U("orlim.db")).toUtf8().constData(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 5000);
  const QByteArray sql = QStringLiteral(
      "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < %1) "
      "INSERT INTO TBENCH (ID, USERID, S01, S02, S03, S04) SELECT I, '%2', "
      "printf('%040d', I), printf('%040d', I * 7), printf('%040d', I * 13), printf('%040d', I * 17) FROM N")
                             .arg(rows)
                             .arg(user)
                             .toUtf8();
  char* err = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(db);
}

}  // namespace

// The slow statement runs against its budget of 1.5 s, round after round until another client
// has signed in and read while it ran (a machine too busy to answer them within the budget shows
// nothing either way: requests that waited for the slow one would be answered as late). Each
// round it is refused with its own message, not before its budget and with little work done
// after it: the server's CPU time past the deadline, which a statement that ran on would fill
// and a busy machine does not.
TEST(StatementBudgetE2E, AStatementPastItsBudgetIsRefusedWhileOthersAreServed) {
  constexpr auto kBudget = 1500ms;
  ServerProcess server({}, {U("--test-modules"), U("--statement-ms"), QString::number(kBudget.count())});
  const QString a = U("6789王大明");
  seed(server, a, 100000);

  // Within the grammar's limits, yet slow: every row against 200 patterns that never match.
  QStringList terms;
  for (int i = 0; i < 200; ++i)
    terms << QStringLiteral("M.S0%1 LIKE '%%1%2%3%4%5%6%7%8%9x%'").arg(1 + i % 4);
  const QString slow = U("(") + terms.join(U(" OR ")) + U(")");

  Client heavy(server, a);
  bool servedMeanwhile = false;
  for (int round = 0; round < 10 && !servedMeanwhile; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const double idleCpu = server.cpuSeconds();
    const auto t0 = Clock::now();
    auto refused = std::async(std::launch::async, [&]() -> QString {
      try {
        heavy.bench(slow);
        return U("answered");
      } catch (const ro::EROServerException& e) {
        return e.ServerClassName() + U(": ") + e.Message();
      }
    });
    // The statement runs once the server works (nothing else asks it anything); its deadline
    // has come by the time its budget has passed from then, and not before its budget has
    // passed from t0.
    while (server.cpuSeconds() < idleCpu + 0.03 && refused.wait_for(5ms) != std::future_status::ready) {
    }
    const auto deadline = Clock::now() + kBudget;

    // Another client signs in and reads meanwhile: answered before the slow statement can have
    // been given up, it was served while that one ran.
    Client other(server, U("4321陳美玲"));
    EXPECT_EQ(other.bench(U("M.ID = 1")).Rows.size(), 0u) << "another user's row";
    servedMeanwhile = Clock::now() < t0 + kBudget;

    std::this_thread::sleep_until(deadline);
    const double cpuAtDeadline = server.cpuSeconds();
    ASSERT_EQ(refused.wait_for(10min), std::future_status::ready);
    EXPECT_EQ(refused.get(), U("EDatabaseError: 查詢超過時間限制,請縮小查詢條件後再試"));
    EXPECT_GE(Clock::now() - t0, kBudget) << "refused before its budget";
    EXPECT_LT(server.cpuSeconds() - cpuAtDeadline, 0.25) << "CPU seconds of the server after the deadline";
  }
  EXPECT_TRUE(servedMeanwhile) << "another client was never answered while the slow statement ran";
  EXPECT_EQ(heavy.bench(U("M.ID < 4")).Rows.size(), 3u) << "the client is served on";
}

TEST(StatementBudgetE2E, ALikeAsksForNoMoreCharactersThanItsFieldHolds) {
  ServerProcess server;
  const QString user = U("6789王大明");
  // A case of the user's own with a memo of a megabyte.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(QDir(server.dataDir()).filePath(U("orlim.db")).toUtf8().constData(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 5000);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO CGM (CGMID, CGUSERID, CGMSTATUS, CGMNAME, CGMMEMO) VALUES (?, ?, ?, ?, ?)",
                               -1, &st, nullptr),
            SQLITE_OK);
  const QByteArray values[] = {"{0C5E0D1A-0000-4000-8000-00000000ABCD}", user.toUtf8(), U("編輯中").toUtf8(),
                               "memo", QByteArray(1 << 20, 'a')};
  for (int i = 0; i < 5; ++i) sqlite3_bind_text(st, i + 1, values[i].constData(), int(values[i].size()), SQLITE_STATIC);
  EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
  sqlite3_finalize(st);
  sqlite3_close(db);

  ro::TROBinMessage message;
  ro::TROHTTPChannel channel;
  channel.TargetURL = server.declarationUrl();
  CGLibrary::CoCGService::Create(&message, &channel)->Login(user, user.mid(4));
  ro::TRODataModuleClient cgm(&message, &channel, U("ICGMRM"));
  auto list = [&](const char* column, const QString& text) -> QString {
    TBaseSQLGen g;
    g.WhereLike(U("M.") + U(column), text);
    try {
      return QString::number(cgm.GetRecords(U("pCGMList"), {ro::StringParam(QString(), g.GenWhere())}).Rows.size());
    } catch (const ro::EROServerException& e) {
      return e.ServerClassName() + U(": ") + e.Message();
    }
  };
  const QString memoTooLong = U("EWhereError: 查詢條件不正確: 「M.CGMMEMO」的比對文字過長 (最多 100 個字)");
  EXPECT_EQ(list("CGMMEMO", U("%") + QString(10000, QLatin1Char('a')) + U("b")), memoTooLong);
  EXPECT_EQ(list("CGMMEMO", U("%") + QString(100, QLatin1Char('a')) + U("b")), memoTooLong);
  EXPECT_EQ(list("CGMMEMO", U("%") + QString(99, QLatin1Char('a')) + U("b")), U("0"));
  EXPECT_EQ(list("CGMMEMO", U("%") + QString(100, QLatin1Char('a'))), U("1"));
  // A name is 60 characters: what the client's query box holds, and no more.
  EXPECT_EQ(list("CGMNAME", U("%") + QString(60, QChar(0x53F0)) + U("%")), U("0"));
  EXPECT_EQ(list("CGMNAME", U("%") + QString(61, QChar(0x53F0)) + U("%")),
            U("EWhereError: 查詢條件不正確: 「M.CGMNAME」的比對文字過長 (最多 60 個字)"));
}
