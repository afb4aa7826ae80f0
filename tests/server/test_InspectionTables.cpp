// The inspection tables of a new data folder: the page catalogue, the code lists, the demo
// cases, and what the tables do on their own (files going with their attachments, files whose
// attachment never came cleared at start).
#include "platform/text/Codec950.h"
#include "server/Database.h"
#include "server/InspectionModule.h"
#include "tests/platform/text/PrintQString.h"

#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace svr;

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

QStringList column(Database& db, const QString& sql) {
  Statement st(db.handle(), sql);
  QStringList out;
  while (st.step()) out << st.text(0);
  return out;
}

qint64 count(Database& db, const QString& sql) {
  Statement st(db.handle(), sql);
  st.step();
  return st.integer(0);
}

class InspectionTables : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  Database db{dir.path()};
};

}  // namespace

TEST_F(InspectionTables, TheCatalogueNamesEveryKindOnceWithinItsFortyBytes) {
  const QStringList names = column(db, U("SELECT CCMNAME FROM CCMCODE ORDER BY CAST(CCMCODEID AS INTEGER)"));
  ASSERT_EQ(names.size(), 61);
  EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 61) << "names told apart";
  for (const QString& n : names) {
    EXPECT_LE(cp950::byteLength(n), 40) << n.toStdString();
    EXPECT_FALSE(n.contains(QLatin1Char(' '))) << n.toStdString();
  }
  EXPECT_EQ(names[0], U("滅火器檢查表"));
  EXPECT_EQ(names[20], U("滅火器檢查表(二)"));  // kind 21 has the same title as kind 1
  EXPECT_EQ(names[53], U("惰性氣體(______)滅火設備檢查表"));  // a script title without its boxes
  EXPECT_EQ(column(db, U("SELECT CCMMEMO FROM CCMCODE WHERE CCMCODEID = '1'")),
            QStringList{U("滅      火      器      檢      查      表")});
  EXPECT_EQ(column(db, U("SELECT CCMDISP FROM CCMCODE WHERE CCMCODEID = '13'")), QStringList{U("13")});
}

TEST_F(InspectionTables, CodeListsPutTheFiledDocumentsKindFirst) {
  EXPECT_EQ(column(db, U("SELECT CCMATTSKIND FROM CCMATTSKIND ORDER BY SEQ")).value(0), U("00"));
  EXPECT_TRUE(column(db, U("SELECT CCMATTSKIND FROM CCMATTSKIND")).contains(U("31")));  // the floor plan
}

TEST_F(InspectionTables, TheDemoHolderHasACaseInEveryStatus) {
  EXPECT_EQ(column(db, U("SELECT IBSTATUS FROM CCM WHERE IBUSERID = '6789王大明' ORDER BY CCMID")),
            (QStringList{U("編輯中"), U("申報中"), U("待簽章"), U("已受理"), U("已退件")}));
  // filed cases carry their filed document; the returned one its history
  EXPECT_EQ(count(db, U("SELECT COUNT(*) FROM CCM C WHERE C.CDATE IS NOT NULL AND NOT EXISTS "
                        "(SELECT 1 FROM CCMATTS A WHERE A.CCMID = C.CCMID AND A.CCMSEQ = '0')")),
            0);
  EXPECT_EQ(count(db, U("SELECT COUNT(*) FROM CCMHISTORY H JOIN CCM C ON C.CCMID = H.CCMID WHERE C.IBSTATUS = '已退件'")), 1);
  EXPECT_EQ(count(db, U("SELECT COUNT(*) FROM CCMATTS A WHERE NOT EXISTS (SELECT 1 FROM CCMFILES F WHERE F.CCMGUID = A.CCMATTSID)")),
            0);
}

TEST_F(InspectionTables, FilesGoWithTheirAttachmentAndStrayFilesAreClearedAtStart) {
  // Files of user U; one named by an attachment of U's case.
  db.exec(U("INSERT INTO CCMFILES (CCMGUID, OWNERID, UPLOADED, CCMFILE) VALUES "
            "('{OLD-STRAY}', 'U', '2020-01-01 00:00:00.000', x'01'),"
            "('{NEW-STRAY}', 'U', strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), x'02'),"
            "('{OLD-LINKED}', 'U', '2020-01-01 00:00:00.000', x'03');"
            "INSERT INTO CCM (CCMID, IBUSERID, IBSTATUS) VALUES ('{U-CASE}', 'U', '編輯中');"
            "INSERT INTO CCMATTS (CCMATTSID, CCMID, CCMSEQ) VALUES ('{OLD-LINKED}', '{U-CASE}', '9');"));
  InspectionStart(db);
  EXPECT_EQ(column(db, U("SELECT CCMGUID FROM CCMFILES WHERE OWNERID = 'U' ORDER BY CCMGUID")),
            (QStringList{U("{NEW-STRAY}"), U("{OLD-LINKED}")}));
  db.exec(U("DELETE FROM CCMATTS WHERE CCMATTSID = '{OLD-LINKED}'"));
  EXPECT_EQ(count(db, U("SELECT COUNT(*) FROM CCMFILES WHERE CCMGUID = '{OLD-LINKED}'")), 0);
  // a case takes its pages, attachments, files and history with it
  const QString files = U("SELECT COUNT(*) FROM CCMFILES WHERE CCMGUID LIKE '{0C5E0D1A-0000-4000-82__-000000000105}'");
  EXPECT_EQ(count(db, files), 2);
  db.exec(U("DELETE FROM CCM WHERE CCMID = '{0C5E0D1A-0000-4000-8000-000000000105}'"));
  for (const char* table : {"CCMPAGE", "CCMATTS", "CCMHISTORY"})
    EXPECT_EQ(count(db, U("SELECT COUNT(*) FROM %1 WHERE CCMID = '{0C5E0D1A-0000-4000-8000-000000000105}'").arg(U(table))), 0)
        << table;
  EXPECT_EQ(count(db, files), 0);
}
