// The versioned schema of the server's file: a new file, an older file upgraded in one
// transaction, a failed upgrade that leaves the file as it was, a newer file refused, and the
// settings every connection gets (WAL, foreign keys, a busy timeout that lets a second
// process write beside the server).
#include "server/Database.h"
#include "server/Modules.h"
#include "tests/platform/text/PrintQString.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace svr;

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

qint64 scalar(Database& db, const QString& sql) {
  Statement st(db.handle(), sql);
  return st.step() ? st.integer(0) : -1;
}

QString text(Database& db, const QString& sql) {
  Statement st(db.handle(), sql);
  return st.step() ? st.text(0) : QString();
}

bool hasTable(Database& db, const char* name) {
  Statement st(db.handle(), U("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
  st.bind(1, U(name));
  return st.step();
}

// Two parts as a first release has them; later releases append to the lists.
SchemaPart partA(int migrations) {
  SchemaPart p;
  p.name = U("A");
  const Migration all[] = {
      {U("CREATE TABLE A1 (ID INTEGER PRIMARY KEY, NAME TEXT);"), {}},
      {U("ALTER TABLE A1 ADD COLUMN MEMO TEXT;"),
       [](Database& db) { db.exec(U("INSERT INTO A1 (NAME, MEMO) VALUES ('from code', 'x')")); }},
      {U("CREATE TABLE A2 (ID INTEGER PRIMARY KEY, A1 INTEGER REFERENCES A1(ID));"), {}},
  };
  for (int i = 0; i < migrations; ++i) p.migrations << all[i];
  p.demo = [](Database& db) { db.exec(U("INSERT INTO A1 (NAME) VALUES ('demo')")); };
  return p;
}

SchemaPart partB() {
  SchemaPart p;
  p.name = U("B");
  p.migrations = {{U("CREATE TABLE B1 (ID INTEGER PRIMARY KEY);"), {}}};
  return p;
}

}  // namespace

TEST(Schema, ANewFileGetsEveryMigrationItsVersionAndTheDemoRows) {
  QTemporaryDir dir;
  Database db(dir.path(), {partA(2), partB()});
  EXPECT_EQ(scalar(db, U("PRAGMA user_version")), 3);
  EXPECT_EQ(SchemaVersion({partA(2), partB()}), 3);
  EXPECT_EQ(scalar(db, U("SELECT STEPS FROM SCHEMA_PARTS WHERE NAME = 'A'")), 2);
  EXPECT_EQ(scalar(db, U("SELECT STEPS FROM SCHEMA_PARTS WHERE NAME = 'B'")), 1);
  EXPECT_TRUE(hasTable(db, "B1"));
  EXPECT_EQ(scalar(db, U("SELECT COUNT(*) FROM A1 WHERE NAME = 'demo'")), 1);
  EXPECT_EQ(scalar(db, U("SELECT COUNT(*) FROM A1 WHERE MEMO = 'x'")), 1);
  EXPECT_EQ(text(db, U("PRAGMA journal_mode")), U("wal"));
  EXPECT_EQ(scalar(db, U("PRAGMA foreign_keys")), 1);
}

TEST(Schema, OpeningACurrentFileChangesNothing) {
  QTemporaryDir dir;
  { Database db(dir.path(), {partA(2)}); }
  Database db(dir.path(), {partA(2)});
  EXPECT_EQ(scalar(db, U("SELECT COUNT(*) FROM A1")), 2);  // the code's row and one demo row
  EXPECT_EQ(scalar(db, U("PRAGMA user_version")), 2);
}

TEST(Schema, AnOlderFileIsUpgradedWithoutDemoRows) {
  QTemporaryDir dir;
  { Database db(dir.path(), {partA(1)}); }
  Database db(dir.path(), {partA(3), partB()});
  EXPECT_EQ(scalar(db, U("PRAGMA user_version")), 4);
  EXPECT_EQ(scalar(db, U("SELECT STEPS FROM SCHEMA_PARTS WHERE NAME = 'A'")), 3);
  EXPECT_TRUE(hasTable(db, "A2"));
  EXPECT_TRUE(hasTable(db, "B1"));
  // the second migration's code ran; the demo rows came only with the new file
  EXPECT_EQ(scalar(db, U("SELECT COUNT(*) FROM A1 WHERE NAME = 'demo'")), 1);
  EXPECT_EQ(scalar(db, U("SELECT COUNT(*) FROM A1 WHERE NAME = 'from code'")), 1);
}

TEST(Schema, AFileWithoutVersionGetsTheSchemaAroundWhatItHolds) {
  QTemporaryDir dir;
  {
    // a file written before versions were kept: the users table and a user
    Database db(dir.path(), Schema{});
    db.exec(U("CREATE TABLE USERS (USERID TEXT PRIMARY KEY, USERNAME TEXT NOT NULL, KIND TEXT NOT NULL, "
              "EMAIL TEXT UNIQUE, PWHASH TEXT);"
              "INSERT INTO USERS VALUES ('6789王大明', '王大明', 'CDC', NULL, NULL);"));
  }
  Database db(dir.path(), {CorePart().schema});
  EXPECT_EQ(scalar(db, U("PRAGMA user_version")), SchemaVersion({CorePart().schema}));
  // the demo users are added beside the one it held, which stays
  EXPECT_EQ(scalar(db, U("SELECT COUNT(*) FROM USERS")), 4);
}

TEST(Schema, AFailedUpgradeLeavesTheFileAsItWas) {
  QTemporaryDir dir;
  { Database db(dir.path(), {partA(1)}); }
  SchemaPart broken = partB();
  broken.migrations << Migration{U("CREATE TABLE B2 (X TEXT); INSERT INTO NOWHERE VALUES (1);"), {}};
  try {
    Database db(dir.path(), {partA(3), broken});
    ADD_FAILURE() << "opened";
  } catch (const SchemaError& e) {
    const QString m = QString::fromUtf8(e.what());
    EXPECT_TRUE(m.contains(U("migration 2 of B failed"))) << m.toStdString();
    EXPECT_TRUE(m.contains(U("NOWHERE"))) << m.toStdString();
  }
  Database db(dir.path(), {partA(1)});
  EXPECT_EQ(scalar(db, U("PRAGMA user_version")), 1);
  EXPECT_FALSE(hasTable(db, "A2"));
  EXPECT_FALSE(hasTable(db, "B1"));
  EXPECT_FALSE(hasTable(db, "B2"));
  EXPECT_EQ(scalar(db, U("SELECT COUNT(*) FROM A1 WHERE NAME = 'from code'")), 0);
}

TEST(Schema, ANewerFileIsRefusedAndLeftAlone) {
  struct Case {
    const char* what;
    Schema written;
    Schema opening;
  };
  const Case cases[] = {
      {"a part ahead", {partA(3)}, {partA(2)}},
      {"a part this server does not know", {partA(1), partB()}, {partA(1)}},
      {"a part ahead, another behind", {partA(3)}, {partA(2), partB()}},
  };
  for (const Case& c : cases) {
    QTemporaryDir dir;
    { Database db(dir.path(), c.written); }
    try {
      Database db(dir.path(), c.opening);
      ADD_FAILURE() << "opened: " << c.what;
    } catch (const SchemaError& e) {
      const QString m = QString::fromUtf8(e.what());
      EXPECT_TRUE(m.contains(U("newer than this OrlimMSvr knows"))) << c.what << ": " << m.toStdString();
      EXPECT_TRUE(m.contains(U("version %1").arg(SchemaVersion(c.written)))) << m.toStdString();
      EXPECT_TRUE(m.contains(U("version %1").arg(SchemaVersion(c.opening)))) << m.toStdString();
    }
    Database db(dir.path(), c.written);
    EXPECT_EQ(scalar(db, U("PRAGMA user_version")), SchemaVersion(c.written)) << c.what;
  }
}

TEST(Schema, TheServersPartsHaveUniqueNamesAndOpenTwice) {
  QTemporaryDir dir;
  { Database db(dir.path()); }
  Database db(dir.path());
  EXPECT_EQ(scalar(db, U("PRAGMA user_version")), SchemaVersion(ServerSchema()));
  EXPECT_EQ(scalar(db, U("SELECT COUNT(*) FROM SCHEMA_PARTS")), ServerSchema().size());
  EXPECT_EQ(scalar(db, U("PRAGMA foreign_key_check")), -1);  // no row: every reference holds
}

TEST(Schema, ASecondConnectionWaitsForTheWriterInsteadOfFailing) {
  QTemporaryDir dir;
  Database server(dir.path(), {partA(1)});
  Database admin(dir.path(), {partA(1)});
  server.exec(U("BEGIN IMMEDIATE; INSERT INTO A1 (NAME) VALUES ('server');"));
  // Set just before the writer commits: the admin's insert can go in only after that, however
  // late either thread runs.
  std::atomic<bool> committing{false};
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    committing = true;
    server.exec(U("COMMIT"));
  });
  EXPECT_NO_THROW(admin.exec(U("INSERT INTO A1 (NAME) VALUES ('admin')")));
  EXPECT_TRUE(committing) << "the insert went in while the writer held its transaction";
  writer.join();
  EXPECT_EQ(scalar(admin, U("SELECT COUNT(*) FROM A1 WHERE NAME IN ('server', 'admin')")), 2);
}
