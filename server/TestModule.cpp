/*
 * Declares the test tables and five providers, then creates the tables and registers them as the
 * module ITestRM. Each provider function builds a fresh Provider with its table, ordering, key and
 * fields. RegisterTestModule runs the schema under the database lock, adds the providers to one
 * DataModule and hands it to RegisterDataModule. The case provider nests a detail provider, and
 * that one a sub provider, giving a three-level master, detail and sub tree.
 */
#include "server/TestModule.h"

#include "server/DataModule.h"

namespace svr {

namespace {

using data::TFieldType;

// Every statement is CREATE ... IF NOT EXISTS or INSERT OR IGNORE, so the script can run on each
// start over an existing database without errors or duplicate kind rows. Column types follow the
// storage used for packet values: decimal and date columns are TEXT, boolean columns INTEGER.
constexpr const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS TKIND (
  KIND     TEXT PRIMARY KEY,
  KINDNAME TEXT NOT NULL
);
INSERT OR IGNORE INTO TKIND VALUES ('A', '甲類場所'), ('B', '乙類場所');
CREATE TABLE IF NOT EXISTS TMASTER (
  ID      TEXT PRIMARY KEY,
  USERID  TEXT NOT NULL,
  NAME    TEXT,
  STATUS  TEXT,
  ADATE   TEXT,
  AMOUNT  TEXT,
  QTY     INTEGER,
  RATE    REAL,
  FLAG    TEXT,
  DONE    INTEGER,
  MEMO    TEXT,
  PHOTO   BLOB,
  WNAME   TEXT,
  KIND    TEXT,
  SECRET  TEXT
);
CREATE INDEX IF NOT EXISTS TMASTER_USER ON TMASTER(USERID);
CREATE TABLE IF NOT EXISTS TDETAIL (
  ID       TEXT PRIMARY KEY,
  MASTERID TEXT NOT NULL REFERENCES TMASTER(ID) ON DELETE CASCADE,
  SEQ      INTEGER,
  ITEM     TEXT NOT NULL,
  NOTE     TEXT
);
CREATE INDEX IF NOT EXISTS TDETAIL_MASTER ON TDETAIL(MASTERID);
CREATE TABLE IF NOT EXISTS TSUB (
  ID       INTEGER PRIMARY KEY AUTOINCREMENT,
  DETAILID TEXT NOT NULL REFERENCES TDETAIL(ID) ON DELETE CASCADE,
  TXT      TEXT
);
CREATE INDEX IF NOT EXISTS TSUB_DETAIL ON TSUB(DETAILID);
CREATE TABLE IF NOT EXISTS TNOTE (
  ID       TEXT PRIMARY KEY,
  MASTERID TEXT NOT NULL REFERENCES TMASTER(ID) ON DELETE CASCADE,
  TXT      TEXT
);
CREATE TABLE IF NOT EXISTS TBENCH (
  ID INTEGER PRIMARY KEY, USERID TEXT NOT NULL,
  S01 TEXT, S02 TEXT, S03 TEXT, S04 TEXT, S05 TEXT, S06 TEXT, S07 TEXT, S08 TEXT,
  I01 INTEGER, I02 INTEGER, I03 INTEGER, F01 REAL, F02 REAL, B01 TEXT, B02 TEXT,
  D01 TEXT, D02 TEXT, D03 TEXT, L01 INTEGER
);
CREATE INDEX IF NOT EXISTS TBENCH_USER ON TBENCH(USERID);
)SQL";

// Shared flag set for the detail fields MASTERID and ITEM, which carry both the update and the
// where flag, together with pfRequired.
constexpr uint16_t kWhereUpdate = data::pfInUpdate | data::pfInWhere;

std::shared_ptr<Provider> listProvider() {
  auto p = std::make_shared<Provider>();
  p->name = QStringLiteral("pTestList");
  p->table = QStringLiteral("TMASTER");
  // The joins and orderBy refer to the provider's own table by the alias M and to the kind table
  // by K, so a field expression can read K.KINDNAME.
  p->joins = QStringLiteral("LEFT JOIN TKIND K ON K.KIND = M.KIND");
  p->orderBy = QStringLiteral("M.ID");
  p->ownerColumn = QStringLiteral("USERID");
  // Unlike pTest, this provider is read-only, sets whereText and leaves out RATE, MEMO, PHOTO and
  // WNAME.
  p->whereText = true;
  p->readOnly = true;
  p->key(QStringLiteral("ID"), TFieldType::ftString, 38);
  p->field(QStringLiteral("NAME"), TFieldType::ftString, 60);
  p->field(QStringLiteral("STATUS"), TFieldType::ftString, 10);
  p->field(QStringLiteral("ADATE"), TFieldType::ftDateTime);
  p->field(QStringLiteral("AMOUNT"), TFieldType::ftBCD).scale = 2;
  p->field(QStringLiteral("QTY"), TFieldType::ftInteger);
  p->field(QStringLiteral("FLAG"), TFieldType::ftString, 1);
  p->field(QStringLiteral("DONE"), TFieldType::ftBoolean);
  p->field(QStringLiteral("KIND"), TFieldType::ftString, 1);
  // KINDNAME gets no flags (last argument 0) and no column. Its value comes from the expression
  // K.KINDNAME over the join, and pTest repeats the same setup.
  ProviderField& kindName = p->field(QStringLiteral("KINDNAME"), TFieldType::ftString, 20, 0);
  kindName.column.clear();
  kindName.expr = QStringLiteral("K.KINDNAME");
  return p;
}

std::shared_ptr<Provider> caseProvider() {
  auto sub = std::make_shared<Provider>();
  sub->name = QStringLiteral("pTestSub");
  sub->table = QStringLiteral("TSUB");
  sub->orderBy = QStringLiteral("M.ID");
  // The sub rows' key is the AUTOINCREMENT column, so it is declared as ftAutoInc with pfInKey and
  // pfInWhere given directly rather than through key().
  sub->field(QStringLiteral("ID"), TFieldType::ftAutoInc, 0, data::pfInKey | data::pfInWhere);
  sub->field(QStringLiteral("DETAILID"), TFieldType::ftString, 38);
  sub->field(QStringLiteral("TXT"), TFieldType::ftWideString, 100);

  auto detail = std::make_shared<Provider>();
  detail->name = QStringLiteral("pTestDetail");
  detail->table = QStringLiteral("TDETAIL");
  detail->orderBy = QStringLiteral("M.SEQ, M.ID");
  detail->key(QStringLiteral("ID"), TFieldType::ftString, 38);
  // MASTERID and ITEM are required and carry both the where and the update flag. NOTE below
  // carries only the update flag.
  detail->field(QStringLiteral("MASTERID"), TFieldType::ftString, 38, kWhereUpdate | data::pfRequired);
  detail->field(QStringLiteral("SEQ"), TFieldType::ftInteger);
  detail->field(QStringLiteral("ITEM"), TFieldType::ftString, 40, kWhereUpdate | data::pfRequired);
  detail->field(QStringLiteral("NOTE"), TFieldType::ftString, 40, data::pfInUpdate);
  // Links each detail's ID to the DETAILID of its sub rows, as the TSUB foreign key declares.
  detail->detail(QStringLiteral("qSub"), sub, {{QStringLiteral("ID"), QStringLiteral("DETAILID")}});

  auto p = std::make_shared<Provider>();
  p->name = QStringLiteral("pTest");
  p->table = QStringLiteral("TMASTER");
  p->joins = QStringLiteral("LEFT JOIN TKIND K ON K.KIND = M.KIND");
  p->ownerColumn = QStringLiteral("USERID");
  p->orderBy = QStringLiteral("M.ID");
  p->param(QStringLiteral("ID"), QStringLiteral("ID"));
  p->key(QStringLiteral("ID"), TFieldType::ftString, 38);
  p->field(QStringLiteral("NAME"), TFieldType::ftString, 60);
  p->field(QStringLiteral("STATUS"), TFieldType::ftString, 10);
  p->field(QStringLiteral("ADATE"), TFieldType::ftDateTime);
  p->field(QStringLiteral("AMOUNT"), TFieldType::ftBCD).scale = 2;
  p->field(QStringLiteral("QTY"), TFieldType::ftInteger);
  p->field(QStringLiteral("RATE"), TFieldType::ftFloat);
  p->field(QStringLiteral("FLAG"), TFieldType::ftString, 1);
  p->field(QStringLiteral("DONE"), TFieldType::ftBoolean);
  // MEMO and PHOTO carry only pfInUpdate.
  p->field(QStringLiteral("MEMO"), TFieldType::ftMemo, 0, data::pfInUpdate);
  p->field(QStringLiteral("PHOTO"), TFieldType::ftBlob, 0, data::pfInUpdate);
  p->field(QStringLiteral("WNAME"), TFieldType::ftWideString, 20);
  p->field(QStringLiteral("KIND"), TFieldType::ftString, 1);
  ProviderField& kindName = p->field(QStringLiteral("KINDNAME"), TFieldType::ftString, 20, 0);
  kindName.column.clear();
  kindName.expr = QStringLiteral("K.KINDNAME");
  // Links the case's ID to the MASTERID of its detail rows, which nests the detail provider and,
  // through it, the sub provider.
  p->detail(QStringLiteral("qDetail"), detail, {{QStringLiteral("ID"), QStringLiteral("MASTERID")}});
  return p;
}

std::shared_ptr<Provider> notesProvider() {
  auto p = std::make_shared<Provider>();
  p->name = QStringLiteral("pTestNotes");
  p->table = QStringLiteral("TNOTE");
  // With no owner column, rows are limited by the scope instead: only notes whose TMASTER row has
  // the USERID bound to the placeholder.
  p->scope = QStringLiteral("M.MASTERID IN (SELECT ID FROM TMASTER WHERE USERID = ?)");
  p->orderBy = QStringLiteral("M.ID");
  p->param(QStringLiteral("MASTERID"), QStringLiteral("MASTERID"));
  p->key(QStringLiteral("ID"), TFieldType::ftString, 38);
  p->field(QStringLiteral("MASTERID"), TFieldType::ftString, 38);
  p->field(QStringLiteral("TXT"), TFieldType::ftString, 100);
  return p;
}

std::shared_ptr<Provider> kindsProvider() {
  auto p = std::make_shared<Provider>();
  p->name = QStringLiteral("pTestKinds");
  p->table = QStringLiteral("TKIND");
  p->orderBy = QStringLiteral("M.KIND");
  // Shared and read-only, with neither an owner column nor a scope.
  p->shared = true;
  p->readOnly = true;
  p->key(QStringLiteral("KIND"), TFieldType::ftString, 1);
  p->field(QStringLiteral("KINDNAME"), TFieldType::ftString, 20);
  return p;
}

// Twenty fields of the usual kinds, for the benchmarks.
std::shared_ptr<Provider> benchProvider() {
  auto p = std::make_shared<Provider>();
  p->name = QStringLiteral("pBench");
  p->table = QStringLiteral("TBENCH");
  p->ownerColumn = QStringLiteral("USERID");
  p->orderBy = QStringLiteral("M.ID");
  p->whereText = true;
  p->key(QStringLiteral("ID"), TFieldType::ftInteger);
  // The names pad the number to two digits, e.g. i = 1 gives S01, to match the TBENCH columns.
  // Together with the ID key this gives 8 + 3 + 2 + 2 + 3 + 1 + 1 = 20 fields.
  for (int i = 1; i <= 8; ++i) p->field(QStringLiteral("S%1").arg(i, 2, 10, QLatin1Char('0')), TFieldType::ftString, 40);
  for (int i = 1; i <= 3; ++i) p->field(QStringLiteral("I%1").arg(i, 2, 10, QLatin1Char('0')), TFieldType::ftInteger);
  for (int i = 1; i <= 2; ++i) p->field(QStringLiteral("F%1").arg(i, 2, 10, QLatin1Char('0')), TFieldType::ftFloat);
  for (int i = 1; i <= 2; ++i) p->field(QStringLiteral("B%1").arg(i, 2, 10, QLatin1Char('0')), TFieldType::ftBCD).scale = 2;
  for (int i = 1; i <= 3; ++i) p->field(QStringLiteral("D%1").arg(i, 2, 10, QLatin1Char('0')), TFieldType::ftDateTime);
  p->field(QStringLiteral("L01"), TFieldType::ftBoolean);
  return p;
}

}  // namespace

void RegisterTestModule(Dispatcher& d, Database& db) {
  {
    // The block limits the lock to the schema script, so it is released before the module is
    // registered.
    std::lock_guard<std::mutex> g(db.lock());
    db.exec(QString::fromUtf8(kSchema));
  }
  // Providers are added in this order to one module named ITestRM. It then goes with the
  // dispatcher and database to RegisterDataModule.
  auto m = std::make_shared<DataModule>(QStringLiteral("ITestRM"));
  m->add(listProvider());
  m->add(caseProvider());
  m->add(notesProvider());
  m->add(kindsProvider());
  m->add(benchProvider());
  RegisterDataModule(d, db, m);
}

}  // namespace svr
