// The tables of the inspection declarations, the page catalogue filled from the book's own
// catalogue, the code lists, and the demo users' cases.
#include "inspection/uCCMKinds.h"
#include "platform/text/Codec950.h"
#include "server/Database.h"
#include "server/InspectionModule.h"
#include "server/SqlValues.h"

#include <QHash>

#include <initializer_list>
#include <utility>
#include <vector>

namespace svr {

namespace {

// Turns a UTF-8 literal into a QString; the tables' Chinese names and the demo texts are written
// as UTF-8 in this source, and each passes through here before it is stored.
QString U(const char* s) { return QString::fromUtf8(s); }

// Dates and decimals are kept as server/SqlValues.h says; IBUSERID is the owner.
constexpr const char* kTables = R"SQL(
CREATE TABLE CCMCODE (
  CCMCODEID  TEXT PRIMARY KEY,
  CCMNAME    TEXT NOT NULL,
  CCMDISP    TEXT,
  CCMSUBDISP TEXT,
  CCMVER     TEXT,
  CCMDATE    TEXT,
  CCMMEMO    TEXT
);
CREATE TABLE CCMATTSKIND (
  CCMATTSKIND     TEXT PRIMARY KEY,
  CCMATTSKINDNAME TEXT NOT NULL,
  SEQ             INTEGER NOT NULL
);
CREATE TABLE CCMCOMP (
  IBCOMPID   TEXT PRIMARY KEY,
  IBCOMPNAME TEXT NOT NULL
);
CREATE TABLE CCM (
  CCMID     TEXT PRIMARY KEY,
  IBUSERID  TEXT NOT NULL,
  IBSTATUS  TEXT NOT NULL,
  USERCCMID TEXT, MID TEXT, MNAME TEXT, MBIRTHDAY TEXT, MBORN TEXT, MCADDR TEXT, MHADDR TEXT,
  MTEL TEXT, MEMAIL TEXT, MISMAIL TEXT, MMOBIL TEXT, MCIDKIND TEXT, MSEX TEXT,
  SBMNAME TEXT, SBMADDR TEXT, BUFLOOR TEXT, BDFLOOR TEXT, CCMFLOOR TEXT, USELIC TEXT, AREA TEXT,
  USENAME TEXT, USEREAL TEXT, IDNO TEXT, SKIND TEXT,
  IYEAR TEXT, ISEQ TEXT, BDATE TEXT, EDATE TEXT, STATUS TEXT, FMETHOD TEXT, S103 TEXT,
  IBRESULT TEXT, M1ED TEXT, M2ED TEXT, USERID TEXT, USERNAME TEXT, CDATE TEXT, ADATE TEXT,
  USERMAN TEXT, USERTEL TEXT, USERMEMO TEXT, ISHISTORY TEXT NOT NULL DEFAULT '0', ISSIM3 TEXT,
  IBSUBUSERID TEXT,
  IBCOMPID  TEXT REFERENCES CCMCOMP(IBCOMPID)
);
CREATE INDEX CCM_OWNER ON CCM(IBUSERID);
CREATE TABLE CCMPAGE (
  CCMPAGEGUID TEXT PRIMARY KEY,
  CCMID       TEXT NOT NULL REFERENCES CCM(CCMID) ON DELETE CASCADE,
  CCMCODEID   TEXT NOT NULL REFERENCES CCMCODE(CCMCODEID),
  CCMDATA     TEXT,
  CCMPAGENOTE TEXT
);
CREATE INDEX CCMPAGE_CASE ON CCMPAGE(CCMID);
CREATE TABLE CCMATTS (
  CCMATTSID   TEXT PRIMARY KEY,
  CCMID       TEXT NOT NULL REFERENCES CCM(CCMID) ON DELETE CASCADE,
  CCMSEQ      TEXT,
  CCMATTSKIND TEXT REFERENCES CCMATTSKIND(CCMATTSKIND),
  FILENAME    TEXT,
  EXT         TEXT,
  YSIZE       TEXT
);
CREATE INDEX CCMATTS_CASE ON CCMATTS(CCMID);
-- File contents by the attachment's key. The editor stores a file before the attachment row
-- that names it, so a file row may stand alone for a while (OWNERID: who stored it).
CREATE TABLE CCMFILES (
  CCMGUID  TEXT PRIMARY KEY,
  OWNERID  TEXT NOT NULL,
  UPLOADED TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),
  CCMFILE  BLOB,
  CCMM1SIG BLOB,
  CCMM2SIG BLOB,
  CCMM3SIG BLOB
);
-- The files of archived cases.
CREATE TABLE _CCMFILES (
  CCMGUID  TEXT PRIMARY KEY,
  OWNERID  TEXT NOT NULL,
  UPLOADED TEXT NOT NULL,
  CCMFILE  BLOB,
  CCMM1SIG BLOB,
  CCMM2SIG BLOB,
  CCMM3SIG BLOB
);
CREATE TRIGGER CCMATTS_FILE_GOES AFTER DELETE ON CCMATTS BEGIN
  DELETE FROM CCMFILES WHERE CCMGUID = OLD.CCMATTSID;
  DELETE FROM _CCMFILES WHERE CCMGUID = OLD.CCMATTSID;
END;
CREATE TABLE CCMHISTORY (
  CCMID    TEXT NOT NULL REFERENCES CCM(CCMID) ON DELETE CASCADE,
  BACKDATE TEXT NOT NULL,
  SENDDATE TEXT NOT NULL,
  BACKUSER TEXT,
  BACKMEMO TEXT,
  PRIMARY KEY (CCMID, BACKDATE)
);
CREATE TABLE CCMCODEUSER (
  PAGEGUID  TEXT PRIMARY KEY,
  USERID    TEXT NOT NULL,
  CCMCODEID TEXT NOT NULL REFERENCES CCMCODE(CCMCODEID),
  PAGENAME  TEXT,
  UDATE     TEXT,
  PAGEDATA  TEXT
);
CREATE INDEX CCMCODEUSER_USER ON CCMCODEUSER(USERID, CCMCODEID);
)SQL";

// Migration 2. A file goes with its attachment row, or its case, only when it is the case
// user's own: a row may name another user's file in a file written before the server checked
// the owners (server/AttachmentFiles.h), and deleting it must not take that file. A case's
// attachment rows go after the case itself (ON DELETE CASCADE), when the rows' trigger no
// longer finds the case's user, so the case's trigger takes its files first.
constexpr const char* kOwnedFiles = R"SQL(
DROP TRIGGER CCMATTS_FILE_GOES;
CREATE TRIGGER CCMATTS_FILE_GOES AFTER DELETE ON CCMATTS BEGIN
  DELETE FROM CCMFILES WHERE CCMGUID = OLD.CCMATTSID AND OWNERID = (SELECT IBUSERID FROM CCM WHERE CCMID = OLD.CCMID);
  DELETE FROM _CCMFILES WHERE CCMGUID = OLD.CCMATTSID AND OWNERID = (SELECT IBUSERID FROM CCM WHERE CCMID = OLD.CCMID);
END;
CREATE TRIGGER CCM_FILES_GO BEFORE DELETE ON CCM BEGIN
  DELETE FROM CCMFILES WHERE OWNERID = OLD.IBUSERID AND CCMGUID IN (SELECT CCMATTSID FROM CCMATTS WHERE CCMID = OLD.CCMID);
  DELETE FROM _CCMFILES WHERE OWNERID = OLD.IBUSERID AND CCMGUID IN (SELECT CCMATTSID FROM CCMATTS WHERE CCMID = OLD.CCMID);
END;
)SQL";

using Columns = std::initializer_list<std::pair<const char*, QVariant>>;

// Inserts one row that sets only the given columns, so every other column takes its default or
// NULL (CCM.ISHISTORY becomes '0', CCMFILES.UPLOADED the local time of the insert). Table and
// column names are spliced into the SQL text, and the values are bound in the same order. OR
// IGNORE turns a row whose key already exists, or that breaks a constraint such as NOT NULL, into
// a silent no-op, so the first insert of a key wins.
void put(Database& db, const char* table, Columns cols) {
  QStringList names, marks;
  QList<QVariant> values;
  for (const auto& [name, value] : cols) {
    names << QString::fromLatin1(name);
    marks << QStringLiteral("?");
    values << value;
  }
  Statement st(db.handle(), QStringLiteral("INSERT OR IGNORE INTO %1 (%2) VALUES (%3)")
                                .arg(QString::fromLatin1(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
  st.bindAll(values);
  st.step();
}

// The longest catalogue name (CCMNAME is 40 bytes of code page 950).
constexpr int kNameBytes = 40;

// Drops whole characters from the end until the code page 950 length fits, so a double-byte
// character is never split; a text that already fits comes back unchanged.
QString cutToBytes(QString s, int bytes) {
  while (cp950::byteLength(s) > bytes) s.chop(1);
  return s;
}

// The name a page kind has in the catalogue: its title without blanks, a trailing
// parenthesised part dropped while the name is too long, and kinds whose titles are alike
// told apart by a number: 滅火器檢查表, 滅火器檢查表(二), ...
QStringList catalogueNames() {
  // Entry n is the suffix of the (n+1)-th kind whose shortened title matches an earlier one;
  // qMin(n, 5) gives every kind past the sixth the same last suffix.
  static const char* const kNumbers[] = {"", "(二)", "(三)", "(四)", "(五)", "(六)"};
  QStringList names;
  // Counts are keyed by the title after blanks and parenthesised parts are dropped, so two titles
  // that differed only in a dropped part are numbered as alike.
  QHash<QString, int> seen;
  for (int k = 1; k <= CCMPageKindCount; ++k) {
    QString name = CCMPageTitle(k);
    name.remove(QLatin1Char(' '));
    // Removes one trailing parenthesised part at a time and stops once the name fits or no longer
    // ends with ')'; a '(' at the first character, or none at all, ends the loop with the name
    // still too long, and cutToBytes below shortens it.
    while (cp950::byteLength(name) > kNameBytes && name.endsWith(QLatin1Char(')'))) {
      const int open = name.lastIndexOf(QLatin1Char('('));
      if (open <= 0) break;
      name.truncate(open);
    }
    const int n = seen.value(name, 0);
    seen.insert(name, n + 1);
    const QString suffix = U(kNumbers[qMin(n, 5)]);
    // The suffix's bytes come out of the 40 before the base is cut, so the suffix always survives
    // whole: with a four-byte suffix the base keeps at most 36 bytes, while the first kind of a
    // title (n = 0) has the empty suffix and keeps all 40.
    names << cutToBytes(name, kNameBytes - int(cp950::byteLength(suffix))) + suffix;
  }
  return names;
}

// Fills the code lists right after the tables are created: one CCMCODE row per page kind, where
// the key and display order are both k (1 to CCMPageKindCount), CCMNAME is catalogueNames()[k - 1]
// and CCMMEMO is the full title; then the attachment kinds and the two companies.
void addCodeLists(Database& db) {
  const QStringList names = catalogueNames();
  for (int k = 1; k <= CCMPageKindCount; ++k)
    put(db, "CCMCODE",
        {{"CCMCODEID", QString::number(k)},
         {"CCMNAME", names[k - 1]},
         {"CCMDISP", QString::number(k)},
         {"CCMSUBDISP", U("0")},
         {"CCMVER", U("1")},
         {"CCMDATE", U("2023-01-01 00:00:00.000")},
         {"CCMMEMO", CCMPageTitle(k)}});
  // The first kind is the filed declaration document: the editor offers every other one.
  const std::pair<const char*, const char*> kinds[] = {
      {"00", "申報書"}, {"31", "平面圖"}, {"32", "設備照片"}, {"33", "檢修紀錄"}, {"99", "其他附件"}};
  // SEQ numbers the kinds from 1 to 5 in the order they are listed here.
  int seq = 0;
  for (const auto& [code, name] : kinds)
    put(db, "CCMATTSKIND", {{"CCMATTSKIND", U(code)}, {"CCMATTSKINDNAME", U(name)}, {"SEQ", ++seq}});
  put(db, "CCMCOMP", {{"IBCOMPID", U("C0000001")}, {"IBCOMPNAME", U("澄安消防設備工程有限公司")}});
  put(db, "CCMCOMP", {{"IBCOMPID", U("C0000002")}, {"IBCOMPNAME", U("北辰消防安全檢修股份有限公司")}});
}

// --- demo cases ------------------------------------------------------------------------------

// A one-pixel PNG picture and a one-page PDF document.
QByteArray demoPicture() {
  return QByteArray::fromBase64(
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC");
}

QByteArray demoDocument() {
  return QByteArray(
      "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
      "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
      "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 595 842]>>endobj\n"
      "trailer<</Root 1 0 R>>\n%%EOF\n");
}

struct DemoHolder {
  const char* user;  // the owner: last four characters of MID followed by MNAME
  const char* mid;
  const char* name;
  const char* sex;
  const char* address;
};

// One demo case: the CCM row's key and status, the site, its squad (S103), the dates and result
// that may be null, the kinds of its CCMPAGE rows in order, and whether a kind 00 document is
// attached.
struct DemoCase {
  const char* key;
  const char* status;
  const char* site;
  const char* siteAddress;
  const char* squad;
  const char* filed;     // CDATE or null
  const char* accepted;  // ADATE or null
  const char* result;    // IBRESULT or null
  std::vector<int> pages;
  bool filedDocument;
};

// The key of a demo case's page (family 1) or attachment (family 2): the case key with its
// fourth group "8000" made "8" + family + the row's number in two digits.
QString rowKey(const char* caseKey, int family, int n) {
  // Example: key {0C5E0D1A-0000-4000-8000-000000000101} with family 2 and row 1 becomes
  // {0C5E0D1A-0000-4000-8201-000000000101}, and family 1 with row 3 gives the group -8103-; n is
  // padded to at least two digits.
  QString key = U(caseKey);
  return key.replace(U("-8000-"), U("-8%1%2-").arg(family).arg(n, 2, 10, QLatin1Char('0')));
}

void addDemoCase(Database& db, const DemoHolder& h, const DemoCase& c, int n) {
  // A null pointer becomes a null QVariant rather than an empty text, so absent dates and results
  // stay empty in the row.
  auto opt = [](const char* s) { return s ? QVariant(U(s)) : QVariant(); };
  // A case counts as handled once it has an accepted date or its status is awaiting signature or
  // returned; only then are the officer's USERID and USERNAME filled.
  const bool handled = c.accepted || QString::fromUtf8(c.status) == ccm::AwaitingSignature() ||
                       QString::fromUtf8(c.status) == ccm::Returned();
  put(db, "CCM",
      {{"CCMID", U(c.key)},
       {"IBUSERID", U(h.user)},
       {"IBSTATUS", U(c.status)},
       {"USERCCMID", U("A-%1").arg(n, 3, 10, QLatin1Char('0'))},
       {"MID", U(h.mid)},
       {"MNAME", U(h.name)},
       {"MBIRTHDAY", U("1970-05-12 00:00:00.000")},
       {"MBORN", U("澄岳市")},
       {"MCADDR", U(h.address)},
       {"MHADDR", U(h.address)},
       {"MTEL", U("02-23110000")},
       {"MEMAIL", U("holder@orlim.example")},
       {"MISMAIL", U("N")},
       {"MMOBIL", U("0912345678")},
       {"MCIDKIND", U("身分證號")},
       {"MSEX", U(h.sex)},
       {"SBMNAME", U(c.site)},
       {"SBMADDR", U(c.siteAddress)},
       {"BUFLOOR", U("12")},
       {"BDFLOOR", U("2")},
       {"CCMFLOOR", U("地上1至12層,地下1至2層")},
       {"USELIC", U("(100)澄使字第0123號")},
       {"AREA", U("4521.5")},
       {"USENAME", U("辦公室")},
       {"USEREAL", U("辦公室")},
       {"IDNO", U("12345678")},
       {"SKIND", U("RC")},
       {"IYEAR", U("2024")},
       {"ISEQ", U("上半年")},
       {"BDATE", U("2024-03-01 00:00:00.000")},
       {"EDATE", U("2024-03-03 00:00:00.000")},
       {"STATUS", U("符合")},
       {"FMETHOD", U("各項設備經檢修均符合規定。")},
       {"S103", U(c.squad)},
       {"IBRESULT", opt(c.result)},
       {"USERID", handled ? QVariant(U("A001")) : QVariant()},
       {"USERNAME", handled ? QVariant(U("李承辦")) : QVariant()},
       {"CDATE", opt(c.filed)},
       {"ADATE", opt(c.accepted)},
       {"USERMAN", U(h.name)},
       {"USERTEL", U("0912345678")},
       {"ISSIM3", U("1")},
       {"IBCOMPID", U("C0000001")}});
  // Page keys use family 1 and are numbered from 1 in the order of c.pages; only the first page
  // gets a location note.
  int p = 0;
  for (const int kind : c.pages)
    put(db, "CCMPAGE",
        {{"CCMPAGEGUID", rowKey(c.key, 1, ++p)},
         {"CCMID", U(c.key)},
         {"CCMCODEID", QString::number(kind)},
         {"CCMDATA", U("1=1\r\n2=符合\r\n3=○\r\n")},
         {"CCMPAGENOTE", p == 1 ? QVariant(U("一樓-辦公室")) : QVariant()}});
  // Writes the attachment row and its file row under one key, with the file owned by the case's
  // own user, so the triggers of migration 2 remove the file when the attachment or the case is
  // deleted. Seq 0 is reserved for the filed document (key group -8200-), and the floor plan is
  // always seq 1.
  auto attach = [&](int seq, const char* kind, const char* file, const char* ext, const QByteArray& bytes) {
    const QString id = rowKey(c.key, 2, seq);
    put(db, "CCMATTS",
        {{"CCMATTSID", id}, {"CCMID", U(c.key)}, {"CCMSEQ", QString::number(seq)}, {"CCMATTSKIND", U(kind)},
         {"FILENAME", U(file)}, {"EXT", U(ext)}});
    put(db, "CCMFILES", {{"CCMGUID", id}, {"OWNERID", U(h.user)}, {"CCMFILE", bytes}});
  };
  if (c.filedDocument) attach(0, "00", "檢修申報申請書", "pdf", demoDocument());
  attach(1, "31", "一樓平面圖", "png", demoPicture());
  // SENDDATE is NOT NULL, so for a returned case with no filed date, put's OR IGNORE would drop
  // the history row; the return message is stored as both IBRESULT and BACKMEMO.
  if (QString::fromUtf8(c.status) == ccm::Returned())
    put(db, "CCMHISTORY",
        {{"CCMID", U(c.key)}, {"BACKDATE", U("2024-03-25 14:30:00.000")}, {"SENDDATE", opt(c.filed)},
         {"BACKUSER", U("李承辦")}, {"BACKMEMO", opt(c.result)}});
}

// Adds nine demo cases for four holders and one saved page of kind 1 for the first holder; the
// cases are numbered 1 to 9 across all holders in list order, so USERCCMID runs from A-001 to
// A-009.
void addDemoRows(Database& db) {
  const DemoHolder wang{"6789王大明", "A123456789", "王大明", "男", "澄岳市中正區博愛路12號"};
  const DemoHolder chen{"4321陳美玲", "F224354321", "陳美玲", "女", "澄岳市北辰區光明路8號"};
  const DemoHolder lin{"0002林志豪", "B120000002", "林志豪", "男", "澄岳市東湖區湖濱路5號"};
  const DemoHolder chang{"MAIL0001", "E223450001", "張雅婷", "女", "澄岳市西山區西山路3號"};
  const char* kReturn = "平面圖未標示滅火器位置,請補正後重新申報";
  const std::pair<DemoHolder, DemoCase> cases[] = {
      {wang, {"{0C5E0D1A-0000-4000-8000-000000000101}", "編輯中", "澄岳商業大樓", "澄岳市中正區中山路一段100號",
              "101", nullptr, nullptr, nullptr, {1, 2, 10}, false}},
      {wang, {"{0C5E0D1A-0000-4000-8000-000000000102}", "申報中", "北辰百貨公司", "澄岳市北辰區北辰大道50號",
              "201", "2024-03-20 10:15:00.000", nullptr, nullptr, {1, 13, 15}, true}},
      {wang, {"{0C5E0D1A-0000-4000-8000-000000000103}", "待簽章", "南嶺醫院", "澄岳市南嶺區仁愛路3號",
              "301", "2024-03-18 09:00:00.000", nullptr, nullptr, {1, 4}, true}},
      {wang, {"{0C5E0D1A-0000-4000-8000-000000000104}", "已受理", "東湖旅館", "澄岳市東湖區湖濱路120號",
              "401", "2024-02-10 16:40:00.000", "2024-02-15 11:00:00.000", "符合規定", {1, 10, 13}, true}},
      {wang, {"{0C5E0D1A-0000-4000-8000-000000000105}", "已退件", "西山補習班", "澄岳市西山區雲峰街8號",
              "501", "2024-03-22 08:30:00.000", nullptr, kReturn, {1}, true}},
      {chen, {"{0C5E0D1A-0000-4000-8000-000000000201}", "編輯中", "光明診所", "澄岳市北辰區光明路35號",
              "202", nullptr, nullptr, nullptr, {1, 15}, false}},
      {chen, {"{0C5E0D1A-0000-4000-8000-000000000202}", "已受理", "星光KTV", "澄岳市北辰區文昌街20號",
              "201", "2024-01-05 13:00:00.000", "2024-01-09 10:00:00.000", "符合規定", {1, 10, 12}, true}},
      {lin, {"{0C5E0D1A-0000-4000-8000-000000000301}", "申報中", "湖濱餐廳", "澄岳市東湖區東湖一路9號",
             "401", "2024-03-21 15:20:00.000", nullptr, nullptr, {1, 13}, true}},
      {chang, {"{0C5E0D1A-0000-4000-8000-000000000401}", "編輯中", "雲峰幼兒園", "澄岳市西山區雲峰街2號",
               "501", nullptr, nullptr, nullptr, {1}, false}},
  };
  int n = 0;
  for (const auto& [holder, c] : cases) addDemoCase(db, holder, c, ++n);
  put(db, "CCMCODEUSER",
      {{"PAGEGUID", U("{0C5E0D1A-0000-4000-8000-0000000C0001}")}, {"USERID", U(wang.user)}, {"CCMCODEID", U("1")},
       {"PAGENAME", U("一般辦公室滅火器")}, {"UDATE", U("2024-01-02 09:00:00.000")},
       {"PAGEDATA", U("1=10\r\n2=符合\r\n")}});
}

}  // namespace

// Migrations run in list order: the first creates the tables and then fills the code lists through
// addCodeLists; the second only replaces the attachment trigger and adds the case trigger, with no
// data step. The demo rows are kept apart in s.demo.
SchemaPart InspectionSchema() {
  SchemaPart s;
  s.name = QStringLiteral("ICCMRM");
  s.migrations = {{QString::fromUtf8(kTables), addCodeLists}, {QString::fromUtf8(kOwnedFiles), {}}};
  s.demo = addDemoRows;
  return s;
}

// Deletes file rows at least a day old that no attachment names. UPLOADED and the bound use the
// same local-time text format, so comparing them as text orders them by time, and the day of grace
// spares a fresh upload whose attachment row has yet to come. _CCMFILES is not checked.
void InspectionStart(Database& db) {
  // Files whose attachment row never came (the upload that followed them failed).
  db.exec(QStringLiteral(
      "DELETE FROM CCMFILES WHERE UPLOADED < strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime', '-1 day') "
      "AND NOT EXISTS (SELECT 1 FROM CCMATTS A WHERE A.CCMATTSID = CCMFILES.CCMGUID)"));
}

}  // namespace svr
