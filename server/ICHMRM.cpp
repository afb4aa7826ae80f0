// The hazardous-materials security supervision declarations: the tables of module "ICHMRM"
// (its own part of the schema), the module, the bureau's steps and the demo cases
// (server/DeclCases.h). Archiving a case moves its attachments' bytes to H_CHMFILES.
#include "server/DeclCases.h"

namespace svr {

namespace {

using data::TFieldType;

QString U(const char* s) { return QString::fromUtf8(s); }

// Migration 1. Timestamps are stored as "YYYY-MM-DD HH:MM:SS.SSS" (server/SqlValues.h);
// CREATED orders a user's list, newest first.
constexpr const char* kTables = R"SQL(
CREATE TABLE CHM (
  CHMID     TEXT PRIMARY KEY,
  CGUSERID  TEXT NOT NULL,
  CHMSTATUS TEXT NOT NULL CHECK (CHMSTATUS IN ('編輯中','申請中','已收件','已受理','已退件')),
  CHMKIND   INTEGER CHECK (CHMKIND BETWEEN 0 AND 127),
  CHADATE   TEXT,
  CHMNAME   TEXT,
  CHMADDR   TEXT,
  CHMMAN    TEXT,
  S203      TEXT,
  S203NAME  TEXT,
  CHRDATE   TEXT,
  CHMMEMO   TEXT,
  FDATE     TEXT,
  LYEAR     INTEGER,
  TDATE     TEXT,
  LSEQ      TEXT,
  SDATE     TEXT,
  LMONTH    TEXT,
  ISHISTORY INTEGER NOT NULL DEFAULT 0,
  CHMRESULT TEXT,
  CREATED   TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))
);
CREATE INDEX CHM_USER ON CHM (CGUSERID, CREATED);
CREATE TABLE CHMMAN (
  CHMID    TEXT PRIMARY KEY REFERENCES CHM (CHMID) ON DELETE CASCADE,
  UDATE    TEXT,
  UID      TEXT,
  UNAME    TEXT,
  UJOBS    TEXT,
  PASSDATE TEXT,
  PASSID   TEXT,
  EMAIL    TEXT,
  TEL      TEXT,
  ADDR     TEXT
);
CREATE TABLE CHMATTS (
  CHMATTSGUID TEXT PRIMARY KEY,
  CHMID       TEXT NOT NULL REFERENCES CHM (CHMID) ON DELETE CASCADE,
  CHMATTSNAME TEXT
);
CREATE INDEX CHMATTS_CASE ON CHMATTS (CHMID);
CREATE TABLE CHMFILES (
  CHMATTSGUID TEXT PRIMARY KEY,
  CGUSERID    TEXT NOT NULL,
  CHMFILE     BLOB,
  CREATED     TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))
);
CREATE TABLE H_CHMFILES (
  CHMATTSGUID TEXT PRIMARY KEY,
  CGUSERID    TEXT NOT NULL,
  CHMFILE     BLOB
);
CREATE TRIGGER CHMATTS_DELETE AFTER DELETE ON CHMATTS BEGIN
  DELETE FROM CHMFILES WHERE CHMATTSGUID = OLD.CHMATTSGUID;
  DELETE FROM H_CHMFILES WHERE CHMATTSGUID = OLD.CHMATTSGUID;
END;
CREATE TABLE CHR (
  CHMID    TEXT PRIMARY KEY REFERENCES CHM (CHMID) ON DELETE CASCADE,
  CHRNO    INTEGER NOT NULL UNIQUE CHECK (CHRNO BETWEEN 1 AND 9999999),
  USERNAME TEXT,
  CHADATE  TEXT,
  CHRDATE  TEXT,
  S203NAME TEXT
);
CREATE TABLE CHRSEQ (
  ID     INTEGER PRIMARY KEY CHECK (ID = 1),
  LASTNO INTEGER NOT NULL
);
INSERT INTO CHRSEQ (ID, LASTNO) VALUES (1, 0);
)SQL";

// Migration 2. A blob goes with its attachment row, or its case, only when it is the case
// user's own: a row may name another user's blob in a file written before the server checked
// the owners (server/AttachmentFiles.h), and deleting it must not take that blob. A case's
// attachment rows go after the case itself (ON DELETE CASCADE), when the rows' trigger no
// longer finds the case's user, so the case's trigger takes its blobs first.
constexpr const char* kOwnedFiles = R"SQL(
DROP TRIGGER CHMATTS_DELETE;
CREATE TRIGGER CHMATTS_DELETE AFTER DELETE ON CHMATTS BEGIN
  DELETE FROM CHMFILES WHERE CHMATTSGUID = OLD.CHMATTSGUID AND CGUSERID = (SELECT CGUSERID FROM CHM WHERE CHMID = OLD.CHMID);
  DELETE FROM H_CHMFILES WHERE CHMATTSGUID = OLD.CHMATTSGUID AND CGUSERID = (SELECT CGUSERID FROM CHM WHERE CHMID = OLD.CHMID);
END;
CREATE TRIGGER CHM_FILES_GO BEFORE DELETE ON CHM BEGIN
  DELETE FROM CHMFILES WHERE CGUSERID = OLD.CGUSERID AND CHMATTSGUID IN (SELECT CHMATTSGUID FROM CHMATTS WHERE CHMID = OLD.CHMID);
  DELETE FROM H_CHMFILES WHERE CGUSERID = OLD.CGUSERID AND CHMATTSGUID IN (SELECT CHMATTSGUID FROM CHMATTS WHERE CHMID = OLD.CHMID);
END;
)SQL";

}  // namespace

const DeclFamily& CHMFamily() {
  static const DeclFamily f = [] {
    DeclFamily f;
    f.stem = QStringLiteral("CH");
    f.module = QStringLiteral("ICHMRM");
    f.adminName = QStringLiteral("chm");
    f.title = U("保安監督申請案件");
    f.kinds = {U("保安監督人"), U("防災計畫"), U("編組訓練"), U("自主檢查"), U("保安監督人複訓"), U("施工中防護計畫"),
               U("事前編組訓練")};
    f.kindDigits = 3;
    f.maxFileBytes = 8 * 1048576;
    f.squadNameStored = true;
    f.archivedFiles = true;
    f.caseExtras = [](Provider& p) {
      p.field(QStringLiteral("LYEAR"), TFieldType::ftFMTBcd).precision = 4;
      p.field(QStringLiteral("TDATE"), TFieldType::ftSQLTimeStamp);
      p.field(QStringLiteral("LSEQ"), TFieldType::ftString, 6);
      p.field(QStringLiteral("SDATE"), TFieldType::ftSQLTimeStamp);
      p.field(QStringLiteral("LMONTH"), TFieldType::ftString, 2);
      p.field(QStringLiteral("ISHISTORY"), TFieldType::ftFMTBcd, 0, data::pfInWhere).precision = 1;
    };
    f.managerExtras = [](Provider& p) {
      p.field(QStringLiteral("PASSID"), TFieldType::ftString, 25);
      p.field(QStringLiteral("EMAIL"), TFieldType::ftString, 60);
      p.field(QStringLiteral("TEL"), TFieldType::ftString, 14);
      p.field(QStringLiteral("ADDR"), TFieldType::ftString, 60);
    };
    return f;
  }();
  return f;
}

ServerPart CHMPart() { return DeclPart(CHMFamily(), {{QString::fromUtf8(kTables), {}}, {QString::fromUtf8(kOwnedFiles), {}}, FileColumnLast(CHMFamily())}); }

}  // namespace svr
