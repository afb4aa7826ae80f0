#pragma once
// What the two twin declaration families, fire-prevention management (module "ICGMRM") and
// hazardous-materials security supervision ("ICHMRM"), share on the server: their providers,
// the rules that guard a user's changes, the bureau's steps on their cases (admin command) and
// the demo cases. The tables themselves are each family's own migrations (server/ICGMRM.cpp,
// server/ICHMRM.cpp).
//
// The families name everything after a two-letter stem, "CG" or "CH":
//   case       <P>M (table), <P>MID (key), <P>MSTATUS, <P>MKIND, <P>ADATE (applied),
//              <P>RDATE (received), <P>MNAME, <P>MADDR, <P>MMAN, <P>MMEMO, <P>MRESULT, CGUSERID
//   nested     <P>MMAN (manager or supervisor), <P>MATTS (attachment rows)
//   blobs      <P>MFILES (<P>MATTSGUID, <P>MFILE), kept apart from the rows: the client sends a
//              blob before the attachment row that names it, so a blob carries its owner itself
//   receipts   <P>R (<P>RNO, USERNAME, <P>ADATE, <P>RDATE, S203NAME), numbered from <P>RSEQ
//
// Statuses. The user creates a case "編輯中" and submits it ("申請中"), when the server stamps
// the applied date; edits and deletes only "編輯中" and "已退件" cases (server/StatusGuard.h). The bureau receives ("已收件", writing
// the receipt record with the next running number), accepts ("已受理"; from "申請中" it
// receives first), returns with a reason ("已退件"; the receipt is withdrawn) and archives an
// accepted case (ISHISTORY = 1). The applied and received dates and the archive mark are the
// server's alone; the return reason a user may only clear, as submitting does.
#include "server/Modules.h"
#include "server/Provider.h"
#include "server/StatusGuard.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace svr {

class AdminSteps;
class Database;

struct DeclFamily {
  QString stem;        // "CG" or "CH"
  QString module;      // "ICGMRM"
  QString adminName;   // "cgm"
  QString title;       // what the bureau calls the family, for reports
  QStringList kinds;   // the kind names by bit, lowest first
  int kindDigits = 2;  // the kind field's precision
  qint64 maxFileBytes = 0;  // the upload limit of an attachment
  // S203NAME is a column the user writes (filled from the squad list when the squad changes
  // without it); otherwise it is read from the squad list.
  bool squadNameStored = false;
  bool trainingOffices = false;  // serves "pFireTrainOffice"
  bool archivedFiles = false;    // archiving moves the blobs to H_<P>MFILES ("pH_<P>MFiles")

  // Case fields beyond the twins (after FDATE), and the nested details beyond the manager,
  // placed before the attachments.
  std::function<void(Provider& caseProvider)> caseExtras;
  std::function<void(Provider& caseProvider, const StatusGuard& guard)> nestedExtras;
  // The manager's fields after PASSDATE.
  std::function<void(Provider& managerProvider)> managerExtras;
  // The attachment rows carry YSIZE after the size: the stored size once more.
  bool ySize = false;

  QString n(const char* suffix) const { return stem + QString::fromLatin1(suffix); }  // n("MID") = "CGMID"
  QString caseTable() const { return n("M"); }
  QString key() const { return n("MID"); }
  QString status() const { return n("MSTATUS"); }
  QString kindNames(int kind) const;
};

// The statuses of both families.
namespace declstatus {
inline const QString kEditing = QStringLiteral("編輯中");
inline const QString kApplied = QStringLiteral("申請中");
inline const QString kReceived = QStringLiteral("已收件");
inline const QString kAccepted = QStringLiteral("已受理");
inline const QString kReturned = QStringLiteral("已退件");
}  // namespace declstatus

// The bureau's steps on one case (its full key), inside the caller's transaction; each
// throws AdminError, changing nothing, when the case's status does not allow it, and returns
// what it did in a line for the operator.
//   receive  "申請中" -> "已收件": the receipt record with the next running number, the
//            officer's name, the dates and the squad's name; the received date on the case
//   accept   "已收件" -> "已受理"; a "申請中" case is received first
//   return   "申請中" or "已收件" -> "已退件" with the reason; the receipt is withdrawn
//   archive  an accepted case is marked archived (its blobs move when the family keeps them)
QString ReceiveCase(const DeclFamily& f, Database& db, const QString& key, const QString& officer);
QString AcceptCase(const DeclFamily& f, Database& db, const QString& key, const QString& officer);
QString ReturnCase(const DeclFamily& f, Database& db, const QString& key, const QString& reason);
QString ArchiveCase(const DeclFamily& f, Database& db, const QString& key);

// The guard of the family's cases.
StatusGuard DeclGuard(const DeclFamily& f);

// The module with every provider of the family.
std::shared_ptr<const class DataModule> DeclModule(const DeclFamily& f);

// The bureau's steps on the family's cases.
void AddDeclAdminSteps(const DeclFamily& f, AdminSteps& steps);

// A few cases of every demo user in every status. Runs on a file with the reference lists.
void AddDeclDemoCases(const DeclFamily& f, Database& db);

// Deletes blobs that no attachment row has named for a day: uploads whose row never came.
void PurgeOrphanBlobs(const DeclFamily& f, Database& db);

// The family's part of the server: its tables (migrations, in order), module, admin steps,
// demo cases and start-up housekeeping.
ServerPart DeclPart(const DeclFamily& f, QList<Migration> migrations);

// A migration of the file table <P>MFILES that puts its blob last in every row, after the upload
// time: SQLite writes a file as zeros that the file then overwrites in place only where nothing
// with a value follows it in the row, and otherwise builds the whole file in its own heap (and
// the row around it once more), which a small heap limit cannot hold.
Migration FileColumnLast(const DeclFamily& f);

// The two families (server/ICGMRM.cpp, server/ICHMRM.cpp).
const DeclFamily& CGMFamily();
const DeclFamily& CHMFamily();

}  // namespace svr
