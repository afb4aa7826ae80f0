// The reference lists (squads, training institutions, postal lists) of the city the server
// serves, and the postal module "IPostRM" over them.
#include "server/ReferenceTables.h"

#include "server/DataModule.h"
#include "server/Database.h"
#include "server/Modules.h"

#include <vector>

namespace svr {

namespace {

using data::TFieldType;

// The reference tables. POST2 districts refer to a POST1 county, and POST3 roads and POSTLI
// villages refer to a (county, district) pair of POST2. Rows therefore go in county first, then
// district, then its roads and villages, the order addRows keeps. SEQ is the display order the
// lists sort by, and S103 has none.
constexpr const char* kTables = R"SQL(
CREATE TABLE S103 (
  S103     TEXT PRIMARY KEY,
  S103NAME TEXT NOT NULL,
  TEL      TEXT,
  ADDR     TEXT
);
CREATE TABLE FIRETRAINOFFICE (
  FIRETRAINOFFICE TEXT PRIMARY KEY,
  SEQ             INTEGER NOT NULL
);
CREATE TABLE POST1 (
  A1  TEXT PRIMARY KEY,
  SEQ INTEGER NOT NULL
);
CREATE TABLE POST2 (
  A1  TEXT NOT NULL REFERENCES POST1(A1),
  A2  TEXT NOT NULL,
  SEQ INTEGER NOT NULL,
  PRIMARY KEY (A1, A2)
);
CREATE TABLE POST3 (
  A1  TEXT NOT NULL,
  A2  TEXT NOT NULL,
  A3  TEXT NOT NULL,
  SEQ INTEGER NOT NULL,
  PRIMARY KEY (A1, A2, A3),
  FOREIGN KEY (A1, A2) REFERENCES POST2(A1, A2)
);
CREATE TABLE POSTLI (
  A1  TEXT NOT NULL,
  A2  TEXT NOT NULL,
  B3  TEXT NOT NULL,
  SEQ INTEGER NOT NULL,
  PRIMARY KEY (A1, A2, B3),
  FOREIGN KEY (A1, A2) REFERENCES POST2(A1, A2)
);
CREATE INDEX POSTLI_DISTRICT ON POSTLI(A2);
)SQL";

// One row of S103, as UTF-8 texts in column order.
struct Squad {
  const char* no;
  const char* name;
  const char* tel;
  const char* addr;
};

// The squad number is S103's primary key, so two entries with the same number would break the
// insert of the second.
const Squad kSquads[] = {
    {"101", "中正分隊", "23110119", "澄岳市中正區中山路一段10號"},
    {"102", "博愛分隊", "23120119", "澄岳市中正區博愛路88號"},
    {"201", "北辰分隊", "28310119", "澄岳市北辰區北辰大道200號"},
    {"202", "光明分隊", "28320119", "澄岳市北辰區光明路35號"},
    {"301", "南嶺分隊", "29410119", "澄岳市南嶺區南嶺路66號"},
    {"401", "東湖分隊", "27610119", "澄岳市東湖區湖濱路120號"},
    {"501", "西山分隊", "26710119", "澄岳市西山區西山路9號"},
};

// Each office's SEQ is its position in this list, counted from 1.
const char* const kTrainingOffices[] = {
    "澄岳市政府消防局",
    "中華民國消防協會",
    "社團法人澄岳市防火管理協會",
    "財團法人台灣消防安全基金會",
    "澄岳市職業訓練中心",
};

// A district with its roads and villages.
struct District {
  const char* county;
  const char* name;
  std::vector<const char*> roads;
  std::vector<const char*> villages;
};

// The districts of one county must stand next to each other. addRows inserts a POST1 row each time
// the county differs from the previous entry's, so a county split by another would be inserted
// twice into POST1's primary key.
const District kDistricts[] = {
    {"澄岳市", "中正區", {"中山路一段", "中山路二段", "博愛路", "民權東路", "成功街"}, {"文昌里", "光復里", "博愛里"}},
    {"澄岳市", "北辰區", {"北辰大道", "光明路", "文昌街", "自強路"}, {"北辰里", "星光里", "永安里"}},
    {"澄岳市", "南嶺區", {"南嶺路", "嶺南街", "仁愛路", "和平西路"}, {"南嶺里", "仁和里"}},
    {"澄岳市", "東湖區", {"湖濱路", "東湖一路", "東湖二路", "復興街"}, {"湖濱里", "東興里", "復興里"}},
    {"澄岳市", "西山區", {"西山路", "山腳路", "雲峰街"}, {"山腳里", "雲峰里"}},
    {"青川縣", "青川市", {"中華路", "青川大道", "建國路"}, {"青川里", "建國里"}},
    {"青川縣", "溪口鄉", {"溪口路", "大埔街"}, {"溪口村", "大埔村"}},
    {"青川縣", "玉泉鎮", {"玉泉路", "泉源街"}, {"玉泉里", "泉源里"}},
};

// The tables are UTF-8 texts; this makes them QStrings to bind.
QString U(const char* s) { return QString::fromUtf8(s); }

// Prepares the statement, binds the values to its placeholders in order and steps it once; nothing
// is read back.
void insert(Database& db, const QString& sql, const QList<QVariant>& values) {
  Statement st(db.handle(), sql);
  st.bindAll(values);
  st.step();
}

// The code of the first migration, run after kTables has made the tables. The SEQ counters run
// over a whole table and do not restart for each parent. With five roads in the first district and
// four in the second, the first district's roads get 1 to 5 and the second's get 6 to 9.
void addRows(Database& db) {
  for (const Squad& s : kSquads)
    insert(db, QStringLiteral("INSERT INTO S103 (S103, S103NAME, TEL, ADDR) VALUES (?,?,?,?)"),
           {U(s.no), U(s.name), U(s.tel), U(s.addr)});
  int seq = 0;
  for (const char* office : kTrainingOffices)
    insert(db, QStringLiteral("INSERT INTO FIRETRAINOFFICE (FIRETRAINOFFICE, SEQ) VALUES (?,?)"), {U(office), ++seq});
  int county = 0, district = 0, road = 0, village = 0;
  QString lastCounty;
  for (const District& d : kDistricts) {
    // lastCounty starts empty, so the first district always brings its county row.
    if (U(d.county) != lastCounty) {
      lastCounty = U(d.county);
      insert(db, QStringLiteral("INSERT INTO POST1 (A1, SEQ) VALUES (?,?)"), {lastCounty, ++county});
    }
    insert(db, QStringLiteral("INSERT INTO POST2 (A1, A2, SEQ) VALUES (?,?,?)"), {U(d.county), U(d.name), ++district});
    for (const char* r : d.roads)
      insert(db, QStringLiteral("INSERT INTO POST3 (A1, A2, A3, SEQ) VALUES (?,?,?,?)"),
             {U(d.county), U(d.name), U(r), ++road});
    for (const char* v : d.villages)
      insert(db, QStringLiteral("INSERT INTO POSTLI (A1, A2, B3, SEQ) VALUES (?,?,?,?)"),
             {U(d.county), U(d.name), U(v), ++village});
  }
}

// A district whose name a district of another county has too (as a city's 中正區 and a
// county's): its villages and roads are told apart only by the county.
void addTwinDistrict(Database& db) {
  // The twin's county is already in POST1 from addRows, so only its district, roads and villages
  // are inserted. That is why this can only run after the first migration.
  const District twin{"青川縣", "中正區", {"中正路", "忠孝街"}, {"中正里", "忠孝里"}};
  // The next SEQ of a table: one past the largest stored, so the twin's rows sort after the
  // others, or 1 in an empty table. It is asked again before each insert, so each row sees the one
  // before it.
  auto next = [&](const char* table) {
    Statement st(db.handle(), QStringLiteral("SELECT COALESCE(MAX(SEQ), 0) + 1 FROM %1").arg(QLatin1String(table)));
    st.step();
    return st.value(0).toInt();
  };
  insert(db, QStringLiteral("INSERT INTO POST2 (A1, A2, SEQ) VALUES (?,?,?)"), {U(twin.county), U(twin.name), next("POST2")});
  for (const char* r : twin.roads)
    insert(db, QStringLiteral("INSERT INTO POST3 (A1, A2, A3, SEQ) VALUES (?,?,?,?)"),
           {U(twin.county), U(twin.name), U(r), next("POST3")});
  for (const char* v : twin.villages)
    insert(db, QStringLiteral("INSERT INTO POSTLI (A1, A2, B3, SEQ) VALUES (?,?,?,?)"),
           {U(twin.county), U(twin.name), U(v), next("POSTLI")});
}

// The flags of each list's key field.
constexpr uint16_t kRequired = data::pfInUpdate | data::pfInWhere | data::pfRequired;

// A read-only list of every user's rows.
std::shared_ptr<Provider> sharedList(const char* name, const char* table) {
  auto p = std::make_shared<Provider>();
  p->name = U(name);
  p->table = U(table);
  p->shared = true;
  p->readOnly = true;
  p->orderBy = QStringLiteral("M.SEQ");
  return p;
}

// Four lists, from county down to village. Districts name A1 as a parameter, roads A1 and A2, and
// villages take both by a condition text.
std::shared_ptr<DataModule> postalModule() {
  auto m = std::make_shared<DataModule>(QStringLiteral("IPostRM"));
  auto counties = sharedList("pPost1", "POST1");
  counties->field(QStringLiteral("A1"), TFieldType::ftString, 6, kRequired);
  m->add(counties);

  auto districts = sharedList("pPost2", "POST2");
  districts->param(QStringLiteral("A1"), QStringLiteral("A1"));
  districts->field(QStringLiteral("A2"), TFieldType::ftString, 6, kRequired);
  m->add(districts);

  auto roads = sharedList("pPost3", "POST3");
  roads->param(QStringLiteral("A1"), QStringLiteral("A1"));
  roads->param(QStringLiteral("A2"), QStringLiteral("A2"));
  roads->field(QStringLiteral("A3"), TFieldType::ftString, 16, kRequired);
  m->add(roads);

  // The village list's condition names the county and the district: A1 = '...' AND A2 = '...'.
  auto villages = sharedList("pPostLi", "POSTLI");
  villages->whereText = true;
  villages->whereOnly = {{QStringLiteral("A1"), TFieldType::ftString}, {QStringLiteral("A2"), TFieldType::ftString}};
  villages->field(QStringLiteral("B3"), TFieldType::ftString, 8, kRequired);
  m->add(villages);
  return m;
}

}  // namespace

// The ordering is replaced because S103 has no SEQ column for sharedList's M.SEQ to read.
std::shared_ptr<Provider> SquadsProvider() {
  auto p = sharedList("pS103", "S103");
  p->orderBy = QStringLiteral("M.S103");
  p->field(QStringLiteral("S103"), TFieldType::ftString, 3, kRequired);
  p->field(QStringLiteral("S103NAME"), TFieldType::ftString, 10);
  p->field(QStringLiteral("TEL"), TFieldType::ftString, 8);
  p->field(QStringLiteral("ADDR"), TFieldType::ftString, 40);
  return p;
}

std::shared_ptr<Provider> TrainingOfficesProvider() {
  auto p = sharedList("pFireTrainOffice", "FIRETRAINOFFICE");
  p->field(QStringLiteral("FIRETRAINOFFICE"), TFieldType::ftString, 50, kRequired);
  return p;
}

// Takes the first matching row's name; an unknown number gives a null QVariant.
QVariant SquadName(Database& db, const QString& squad) {
  Statement st(db.handle(), QStringLiteral("SELECT S103NAME FROM S103 WHERE S103 = ?"));
  st.bind(1, squad);
  return st.step() ? st.value(0) : QVariant();
}

// The second migration has no SQL, only code; MigrateSchema skips empty SQL. It must come after
// the first, which creates the tables and the twin district's county row. Only the postal module
// is registered here; the squad and office providers are handed out by the functions above.
ServerPart ReferencePart() {
  ServerPart p;
  p.schema.name = QStringLiteral("REFERENCE");
  p.schema.migrations = {{QString::fromUtf8(kTables), addRows}, {QString(), addTwinDistrict}};
  p.serve = [](Dispatcher& d, Database& db) { RegisterDataModule(d, db, postalModule()); };
  return p;
}

}  // namespace svr
