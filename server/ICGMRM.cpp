// The fire-prevention management declarations: the tables of module "ICGMRM" (its own part of
// the schema), the module, the bureau's steps and the demo cases (server/DeclCases.h).
#include "server/DeclCases.h"

namespace svr {

namespace {

using data::TFieldType;

QString U(const char* s) { return QString::fromUtf8(s); }

// Migration 1. Timestamps are stored as "YYYY-MM-DD HH:MM:SS.SSS" (server/SqlValues.h);
// CREATED orders a user's list, newest first.
constexpr const char* kTables = R"SQL(
CREATE TABLE CGM (
  CGMID     TEXT PRIMARY KEY,
  CGUSERID  TEXT NOT NULL,
  CGMSTATUS TEXT NOT NULL CHECK (CGMSTATUS IN ('編輯中','申請中','已收件','已受理','已退件')),
  CGMKIND   INTEGER CHECK (CGMKIND BETWEEN 0 AND 63),
  CGADATE   TEXT,
  CGMNAME   TEXT,
  CGMADDR   TEXT,
  CGMMAN    TEXT,
  S203      TEXT,
  CGRDATE   TEXT,
  CGMMEMO   TEXT,
  FDATE     TEXT,
  ISHISTORY INTEGER NOT NULL DEFAULT 0,
  NOTEEMAIL TEXT,
  CGMRESULT TEXT,
  CREATED   TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))
);
CREATE INDEX CGM_USER ON CGM (CGUSERID, CREATED);
CREATE TABLE CGMMAN (
  CGMID    TEXT PRIMARY KEY REFERENCES CGM (CGMID) ON DELETE CASCADE,
  UDATE    TEXT,
  UID      TEXT,
  UNAME    TEXT,
  UJOBS    TEXT,
  PASSDATE TEXT,
  TDATE    TEXT,
  TOFFICE  TEXT,
  PASSID   TEXT,
  EMAIL    TEXT
);
CREATE TABLE CGMFIRE2 (
  CGMID  TEXT PRIMARY KEY REFERENCES CGM (CGMID) ON DELETE CASCADE,
  TYEAR  INTEGER NOT NULL,
  TSEQ   TEXT NOT NULL,
  TDATE  TEXT NOT NULL,
  TKIND  TEXT,
  MKIND  TEXT,
  MANS   INTEGER,
  MANSUP INTEGER CHECK (MANSUP IN (0, 1)),
  CARSUP INTEGER CHECK (CARSUP IN (0, 1))
);
CREATE TABLE CGMATTS (
  CGMATTSGUID TEXT PRIMARY KEY,
  CGMID       TEXT NOT NULL REFERENCES CGM (CGMID) ON DELETE CASCADE,
  CGMATTSNAME TEXT
);
CREATE INDEX CGMATTS_CASE ON CGMATTS (CGMID);
CREATE TABLE CGMFILES (
  CGMATTSGUID TEXT PRIMARY KEY,
  CGUSERID    TEXT NOT NULL,
  CGMFILE     BLOB,
  CREATED     TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))
);
CREATE TRIGGER CGMATTS_DELETE AFTER DELETE ON CGMATTS BEGIN
  DELETE FROM CGMFILES WHERE CGMATTSGUID = OLD.CGMATTSGUID;
END;
CREATE TABLE CGR (
  CGMID    TEXT PRIMARY KEY REFERENCES CGM (CGMID) ON DELETE CASCADE,
  CGRNO    INTEGER NOT NULL UNIQUE CHECK (CGRNO BETWEEN 1 AND 9999999),
  USERNAME TEXT,
  CGADATE  TEXT,
  CGRDATE  TEXT,
  S203NAME TEXT
);
CREATE TABLE CGRSEQ (
  ID     INTEGER PRIMARY KEY CHECK (ID = 1),
  LASTNO INTEGER NOT NULL
);
INSERT INTO CGRSEQ (ID, LASTNO) VALUES (1, 0);
)SQL";

// Migration 2. A blob goes with its attachment row, or its case, only when it is the case
// user's own: a row may name another user's blob in a file written before the server checked
// the owners (server/AttachmentFiles.h), and deleting it must not take that blob. A case's
// attachment rows go after the case itself (ON DELETE CASCADE), when the rows' trigger no
// longer finds the case's user, so the case's trigger takes its blobs first.
constexpr const char* kOwnedFiles = R"SQL(
DROP TRIGGER CGMATTS_DELETE;
CREATE TRIGGER CGMATTS_DELETE AFTER DELETE ON CGMATTS BEGIN
  DELETE FROM CGMFILES WHERE CGMATTSGUID = OLD.CGMATTSGUID AND CGUSERID = (SELECT CGUSERID FROM CGM WHERE CGMID = OLD.CGMID);
END;
CREATE TRIGGER CGM_FILES_GO BEFORE DELETE ON CGM BEGIN
  DELETE FROM CGMFILES WHERE CGUSERID = OLD.CGUSERID AND CGMATTSGUID IN (SELECT CGMATTSGUID FROM CGMATTS WHERE CGMID = OLD.CGMID);
END;
)SQL";

}  // namespace

const DeclFamily& CGMFamily() {
  static const DeclFamily f = [] {
    DeclFamily f;
    f.stem = QStringLiteral("CG");
    f.module = QStringLiteral("ICGMRM");
    f.adminName = QStringLiteral("cgm");
    f.title = U("防火管理申請案件");
    f.kinds = {U("防火管理人"), U("防護計畫"), U("自衛消防編組訓練"), U("防火管理人複訓"), U("施工中防護計畫"),
               U("事前自衛消防編組訓練")};
    f.kindDigits = 2;
    f.maxFileBytes = 16 * 1048576;
    f.trainingOffices = true;
    f.caseExtras = [](Provider& p) {
      p.field(QStringLiteral("ISHISTORY"), TFieldType::ftFMTBcd, 0, data::pfInWhere).precision = 1;
      p.field(QStringLiteral("NOTEEMAIL"), TFieldType::ftString, 60);
    };
    f.nestedExtras = [](Provider& p, const StatusGuard& guard) {
      auto drill = std::make_shared<Provider>();
      drill->name = QStringLiteral("pCGMFire2");
      drill->table = QStringLiteral("CGMFIRE2");
      drill->rules = {guard.NestedRule()};
      drill->key(QStringLiteral("CGMID"), TFieldType::ftString, 38);
      constexpr uint16_t kRequired = data::pfInUpdate | data::pfInWhere | data::pfRequired;
      drill->field(QStringLiteral("TYEAR"), TFieldType::ftInteger, 0, kRequired);
      drill->field(QStringLiteral("TSEQ"), TFieldType::ftString, 6, kRequired);
      drill->field(QStringLiteral("TDATE"), TFieldType::ftSQLTimeStamp, 0, kRequired);
      drill->field(QStringLiteral("TKIND"), TFieldType::ftString, 12);
      drill->field(QStringLiteral("MKIND"), TFieldType::ftString, 16);
      drill->field(QStringLiteral("MANS"), TFieldType::ftFMTBcd).precision = 3;
      drill->field(QStringLiteral("MANSUP"), TFieldType::ftFMTBcd).precision = 1;
      drill->field(QStringLiteral("CARSUP"), TFieldType::ftFMTBcd).precision = 1;
      p.detail(QStringLiteral("qCGMFire2"), drill, {{QStringLiteral("CGMID"), QStringLiteral("CGMID")}});
    };
    f.managerExtras = [](Provider& p) {
      p.field(QStringLiteral("TDATE"), TFieldType::ftSQLTimeStamp);
      p.field(QStringLiteral("TOFFICE"), TFieldType::ftString, 50);
      p.field(QStringLiteral("PASSID"), TFieldType::ftString, 25);
      p.field(QStringLiteral("EMAIL"), TFieldType::ftString, 60);
    };
    f.ySize = true;
    return f;
  }();
  return f;
}

ServerPart CGMPart() { return DeclPart(CGMFamily(), {{QString::fromUtf8(kTables), {}}, {QString::fromUtf8(kOwnedFiles), {}}, FileColumnLast(CGMFamily())}); }

}  // namespace svr
