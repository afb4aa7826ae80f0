// The server side of the two declaration families on a file of its own: demo cases in every
// status for every demo user (added once), and the start-up clean-up of blobs whose
// attachment row never came.
#include "server/Database.h"
#include "server/DeclCases.h"
#include "tests/platform/text/PrintQString.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace svr;

namespace {

// Turns a UTF-8 literal into a QString, so the Chinese status texts below compare equal to what
// the database holds.
QString U(const char* s) { return QString::fromUtf8(s); }

// Runs sql with its binds on the database handle and returns the first column of the first row, or
// -1 when step yields no row; a COUNT(*) always yields one, so -1 shows up only for a query that
// failed to return.
qint64 scalar(Database& db, const QString& sql, const QList<QVariant>& binds = {}) {
  Statement st(db.handle(), sql);
  st.bindAll(binds);
  return st.step() ? st.integer(0) : -1;
}

class DeclServer : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  // Declared after dir, so the temporary directory already exists when the database is built on
  // its path, because members are initialised in declaration order.
  Database db{dir.path()};
};

TEST_F(DeclServer, EveryDemoUserHasACaseInEveryStatusWithReceiptsForTheReceivedOnes) {
  const qint64 users = scalar(db, U("SELECT COUNT(*) FROM USERS"));
  ASSERT_GT(users, 0);
  for (const DeclFamily* f : {&CGMFamily(), &CHMFamily()}) {
    SCOPED_TRACE(f->module.toStdString());
    // Counts distinct users per status, so each demo user needs at least one case in each of the
    // five statuses, not just one case in total.
    for (const char* status : {"編輯中", "申請中", "已收件", "已受理", "已退件"})
      EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(DISTINCT CGUSERID) FROM %1 WHERE %2 = ?").arg(f->caseTable(), f->status()),
                       {U(status)}),
                users)
          << status;
    // Twice the users, together with the next check (no receipt joins a case outside the two
    // received statuses), ties the receipts to the received and accepted demo cases.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(f->n("R"))), 2 * users);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1 M JOIN %2 R ON R.%3 = M.%3 WHERE M.%4 NOT IN ('已收件', '已受理')")
                         .arg(f->caseTable(), f->n("R"), f->key(), f->status())),
              0);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = '已退件' AND %3 IS NULL")
                         .arg(f->caseTable(), f->status(), f->n("MRESULT"))),
              0);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1 A LEFT JOIN %2 F ON F.%3 = A.%3 WHERE F.%3 IS NULL")
                         .arg(f->n("MATTS"), f->n("MFILES"), f->n("MATTSGUID"))),
              0)
        << "every demo attachment has its bytes";
    const qint64 cases = scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(f->caseTable()));
    // Runs the demo step a second time; the unchanged count shows it adds its cases only once.
    AddDeclDemoCases(*f, db);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(f->caseTable())), cases) << "added once";
  }
}

TEST_F(DeclServer, BlobsNoAttachmentNamedForADayAreDeletedAtStart) {
  // An SQLite expression for the local time 25 hours back, old enough to pass the one-day age.
  const QString dayOld = U("strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime', '-25 hours')");
  db.exec(U("INSERT INTO CGMFILES (CGMATTSGUID, CGUSERID, CGMFILE, CREATED) VALUES ('{OLD-ORPHAN}', 'u', x'01', ") +
          dayOld + U(")"));
  // Inserted without CREATED, this orphan stands for a blob whose upload is still under way.
  db.exec(U("INSERT INTO CGMFILES (CGMATTSGUID, CGUSERID, CGMFILE) VALUES ('{NEW-ORPHAN}', 'u', x'02')"));
  // Ages the blobs that do have an attachment row as well, so the last check shows that age alone
  // deletes nothing.
  db.exec(U("UPDATE CGMFILES SET CREATED = ") + dayOld + U(" WHERE CGMATTSGUID IN (SELECT CGMATTSGUID FROM CGMATTS)"));
  const qint64 named = scalar(db, U("SELECT COUNT(*) FROM CGMATTS"));
  PurgeOrphanBlobs(CGMFamily(), db);
  EXPECT_EQ(scalar(db, U("SELECT COUNT(*) FROM CGMFILES WHERE CGMATTSGUID = '{OLD-ORPHAN}'")), 0);
  EXPECT_EQ(scalar(db, U("SELECT COUNT(*) FROM CGMFILES WHERE CGMATTSGUID = '{NEW-ORPHAN}'")), 1) << "still uploading";
  EXPECT_EQ(scalar(db, U("SELECT COUNT(*) FROM CGMFILES")), named + 1) << "blobs of attachments stay, however old";
}

}  // namespace
