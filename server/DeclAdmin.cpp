// The bureau's steps on the cases of the two twin families (OrlimMSvr admin cgm|chm ...).
#include "server/Admin.h"
#include "server/Database.h"
#include "server/DeclCases.h"
#include "server/ReferenceTables.h"
#include "server/SqlValues.h"

#include "platform/text/Codec950.h"
#include "platform/text/DateTime.h"

#include <QDateTime>

namespace svr {

namespace {

using namespace declstatus;

QString U(const char* s) { return QString::fromUtf8(s); }

// The officer's name fills USERNAME, 8 bytes in code page 950.
constexpr int kOfficerBytes = 8;

// Now, to the second, as a stored time stamp.
QString nowStored() {
  // Rebuilds the time from hour, minute and second so the milliseconds drop out: 10:15:42.837
  // becomes 10:15:42. The receipt and the case then carry the same whole-second stamp.
  QDateTime t = QDateTime::currentDateTime();
  t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
  return DateTimeToStored(data::TFieldType::ftSQLTimeStamp, QDateTimeToDateTime(t));
}

// One case row as loadCase reads it, so each step can check the status before it writes. squadName
// stays null for a family that does not store the name, and archived comes from ISHISTORY.
struct StoredCase {
  QString key;
  QString status;
  QString user;
  QString squad;
  QVariant squadName;  // the stored name, for a family that keeps one
  QVariant applied;
  bool archived = false;
};

StoredCase loadCase(const DeclFamily& f, Database& db, const QString& key) {
  // A family without a stored squad name selects the literal NULL in its place, so the column
  // positions stay the same for both families.
  Statement st(db.handle(), QStringLiteral("SELECT %1, %2, CGUSERID, S203, %3, %4, ISHISTORY FROM %5 WHERE %1 = ?")
                                .arg(f.key(), f.status(),
                                     f.squadNameStored ? QStringLiteral("S203NAME") : QStringLiteral("NULL"),
                                     f.n("ADATE"), f.caseTable()));
  st.bind(1, key);
  // An unknown key throws before any statement writes.
  if (!st.step()) throw AdminError(QStringLiteral("沒有案件 %1").arg(key));
  StoredCase c;
  c.key = st.text(0);
  c.status = st.text(1);
  c.user = st.text(2);
  c.squad = st.text(3);
  c.squadName = st.value(4);
  c.applied = st.value(5);
  // Only an ISHISTORY of exactly 1 counts as archived; any other value reads as not archived.
  c.archived = st.integer(6) == 1;
  return c;
}

// Never returns: callers write their status check as a single line and rely on the throw to stop
// the step. The message names the case, its current status and the refused step.
[[noreturn]] void refuse(const StoredCase& c, const QString& step) {
  throw AdminError(QStringLiteral("案件 %1 的狀態為「%2」,不能%3").arg(c.key, c.status, step));
}

// Writes only the status column and ignores how many rows match. Callers pass a key that loadCase
// has already found.
void setStatus(const DeclFamily& f, Database& db, const QString& key, const QString& status) {
  Statement st(db.handle(), QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(f.caseTable(), f.status(), f.key()));
  st.bindAll({status, key});
  st.step();
}

QString officerName(const AdminArgs& a) {
  // Without --officer the default name is used. The name is trimmed first, so a name of only
  // spaces is refused as empty.
  const QString name = a.option(QStringLiteral("officer"), U("承辦人")).trimmed();
  if (name.isEmpty()) throw AdminError(U("受理人員姓名不能空白"));
  // Counted in code page 950 bytes, not characters. Each Chinese character takes two bytes there,
  // so four fill the field and a five-character name (10 bytes) is refused.
  if (cp950::byteLength(name) > kOfficerBytes)
    throw AdminError(QStringLiteral("受理人員姓名「%1」超過 %2 個位元組").arg(name).arg(kOfficerBytes));
  return name;
}

void listCases(const DeclFamily& f, Database& db, const AdminArgs& a, QTextStream& out) {
  // The LEFT JOIN keeps cases that have no receipt row; their receipt number comes back null.
  QString sql = QStringLiteral("SELECT M.%1, M.%2, M.%3, M.CGUSERID, M.%4, R.%5, M.ISHISTORY FROM %6 M "
                               "LEFT JOIN %7 R ON R.%1 = M.%1")
                    .arg(f.key(), f.status(), f.n("MKIND"), f.n("MNAME"), f.n("RNO"), f.caseTable(), f.n("R"));
  // Each filter adds a condition and its value in the same order, so bindAll matches placeholders
  // to values; with no filter every case is listed.
  QStringList conds;
  QList<QVariant> binds;
  if (a.has(QStringLiteral("user"))) {
    conds << QStringLiteral("M.CGUSERID = ?");
    binds << a.option(QStringLiteral("user"));
  }
  if (a.has(QStringLiteral("status"))) {
    conds << QStringLiteral("M.%1 = ?").arg(f.status());
    binds << a.option(QStringLiteral("status"));
  }
  if (!conds.isEmpty()) sql += QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND "));
  sql += QStringLiteral(" ORDER BY M.CGUSERID, M.CREATED");
  Statement st(db.handle(), sql);
  st.bindAll(binds);
  int n = 0;
  while (st.step()) {
    ++n;
    // The columns, in order, are key, status, kind mask, user, place name, receipt number and
    // ISHISTORY. kindNames turns the mask into names.
    out << st.text(0) << "  " << st.text(1) << (st.integer(6) == 1 ? U("(已歸檔)") : QString()) << "  "
        << f.kindNames(int(st.integer(2))) << "  " << st.text(3) << "  " << st.text(4);
    // Only received, accepted or archived cases have a receipt row; for other cases the join gives
    // null and nothing is printed.
    if (!st.value(5).isNull()) out << U("  收件編號 ") << st.text(5);
    out << "\n";
  }
  // The total is printed even when no case matched (0 cases).
  out << f.title << U(" 共 ") << n << U(" 件\n");
}

}  // namespace

QString ReceiveCase(const DeclFamily& f, Database& db, const QString& key, const QString& officer) {
  const StoredCase c = loadCase(f, db, key);
  if (c.status != kApplied) refuse(c, U("收件"));
  // The squad list's current name comes first, and the name stored on the case is the fallback. An
  // empty S203 skips the lookup entirely.
  QVariant squadName = c.squad.isEmpty() ? QVariant() : SquadName(db, c.squad);
  if (squadName.isNull()) squadName = c.squadName;
  // Either source may still be missing or empty, and a receipt needs a receiving unit, so the step
  // stops here, before the running number moves.
  if (squadName.isNull() || squadName.toString().isEmpty())
    throw AdminError(QStringLiteral("案件 %1 沒有申請分隊,不能收件").arg(c.key));

  // Increments the single counter row (ID 1) and reads the new value in one statement. For
  // example, LASTNO 41 becomes 41 + 1, and the receipt is numbered 42.
  Statement next(db.handle(), QStringLiteral("UPDATE %1 SET LASTNO = LASTNO + 1 WHERE ID = 1 RETURNING LASTNO").arg(f.n("RSEQ")));
  // An empty counter table means there is no number to give, so the step throws before anything
  // else is written.
  if (!next.step()) throw AdminError(QStringLiteral("收件編號表 %1 是空的").arg(f.n("RSEQ")));
  const qint64 number = next.integer(0);
  // Reset finishes the counter statement before the next statements on the same handle run.
  next.reset();
  const QString now = nowStored();
  // With OR REPLACE, a receipt row that conflicts with the new one is overwritten instead of
  // failing the insert.
  Statement ins(db.handle(), QStringLiteral("INSERT OR REPLACE INTO %1 (%2, %3, USERNAME, %4, %5, S203NAME) VALUES (?,?,?,?,?,?)")
                                 .arg(f.n("R"), f.key(), f.n("RNO"), f.n("ADATE"), f.n("RDATE")));
  // The values follow the column list: the case key, the new number, the officer, the applied date
  // copied from the case, the shared time stamp and the squad name.
  ins.bindAll({c.key, number, officer, c.applied, now, squadName});
  ins.step();
  Statement upd(db.handle(), QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ? WHERE %4 = ?")
                                 .arg(f.caseTable(), f.status(), f.n("RDATE"), f.key()));
  upd.bindAll({kReceived, now, c.key});
  upd.step();
  // The number is padded to six digits, so 42 prints as 000042. rightJustified does not truncate,
  // so a seven-digit number prints whole.
  return QStringLiteral("%1 %2: 已收件,收件編號 %3,受理單位 %4,受理人員 %5")
      .arg(f.title, c.key, QString::number(number).rightJustified(6, QLatin1Char('0')), squadName.toString(), officer);
}

QString AcceptCase(const DeclFamily& f, Database& db, const QString& key, const QString& officer) {
  QString report;
  StoredCase c = loadCase(f, db, key);
  // An applied case is received first, then reloaded so that the status check below sees the
  // received status. The receive line stays at the top of the report.
  if (c.status == kApplied) {
    report = ReceiveCase(f, db, key, officer) + QLatin1Char('\n');
    c = loadCase(f, db, key);
  }
  // Any other status is refused, including a case that is already accepted.
  if (c.status != kReceived) refuse(c, U("受理"));
  setStatus(f, db, c.key, kAccepted);
  return report + QStringLiteral("%1 %2: 已受理").arg(f.title, c.key);
}

QString ReturnCase(const DeclFamily& f, Database& db, const QString& key, const QString& reason) {
  const StoredCase c = loadCase(f, db, key);
  // The status is checked before the reason, so a case in the wrong status reports that error even
  // when the reason is blank.
  if (c.status != kApplied && c.status != kReceived) refuse(c, U("退件"));
  if (reason.trimmed().isEmpty()) throw AdminError(U("退件必須寫明理由"));
  // Withdraws the receipt. An applied case has none, and the delete then removes nothing.
  Statement del(db.handle(), QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(f.n("R"), f.key()));
  del.bind(1, c.key);
  del.step();
  // Stores the reason in MRESULT and clears the received date. The status returns to one the user
  // may edit again.
  Statement upd(db.handle(), QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ?, %4 = NULL WHERE %5 = ?")
                                 .arg(f.caseTable(), f.status(), f.n("MRESULT"), f.n("RDATE"), f.key()));
  upd.bindAll({kReturned, reason, c.key});
  upd.step();
  return QStringLiteral("%1 %2: 已退件,理由: %3").arg(f.title, c.key, reason);
}

QString ArchiveCase(const DeclFamily& f, Database& db, const QString& key) {
  const StoredCase c = loadCase(f, db, key);
  if (c.status != kAccepted) refuse(c, U("歸檔"));
  // Archiving leaves the status accepted, so the archive mark is the only thing that stops a
  // second archive.
  if (c.archived) throw AdminError(QStringLiteral("案件 %1 已經歸檔").arg(c.key));
  if (f.archivedFiles) {
    // A subquery text for the GUIDs of this case's attachment rows. It is used in two statements,
    // and each binds the key again.
    const QString attachments =
        QStringLiteral("(SELECT %1 FROM %2 WHERE %3 = ?)").arg(f.n("MATTSGUID"), f.n("MATTS"), f.key());
    // Copies the blobs into the history table before deleting them from the live table, so a
    // failure between the two steps loses nothing. OR REPLACE overwrites a history row with the
    // same GUID.
    Statement move(db.handle(), QStringLiteral("INSERT OR REPLACE INTO H_%1 (%2, CGUSERID, %3) SELECT %2, CGUSERID, %3 "
                                               "FROM %1 WHERE %2 IN %4")
                                    .arg(f.n("MFILES"), f.n("MATTSGUID"), f.n("MFILE"), attachments));
    move.bind(1, c.key);
    move.step();
    Statement drop(db.handle(), QStringLiteral("DELETE FROM %1 WHERE %2 IN %3").arg(f.n("MFILES"), f.n("MATTSGUID"), attachments));
    drop.bind(1, c.key);
    drop.step();
  }
  // Only the archive mark changes; the status stays accepted.
  Statement upd(db.handle(), QStringLiteral("UPDATE %1 SET ISHISTORY = 1 WHERE %2 = ?").arg(f.caseTable(), f.key()));
  upd.bind(1, c.key);
  upd.step();
  return QStringLiteral("%1 %2: 已歸檔").arg(f.title, c.key);
}

// Registers four steps (list, receive, accept, return, archive appear as five below, with list
// read-only) under the family's admin name. The lambdas keep a pointer to the family, so the
// family must outlive the registered steps.
void AddDeclAdminSteps(const DeclFamily& f, AdminSteps& steps) {
  const QString fam = f.adminName;
  const DeclFamily* family = &f;
  steps.add({fam, QStringLiteral("list"), QStringLiteral("[--user USERID] [--status STATUS]"),
             f.title + U("一覽: 鍵號、狀態、申請類別、申請人、場所名稱、收件編號"),
             {QStringLiteral("user"), QStringLiteral("status")},
             [family](Database& db, const AdminArgs& a, QTextStream& out) { listCases(*family, db, a, out); }});
  steps.add({fam, QStringLiteral("receive"), QStringLiteral("KEY [--officer NAME]"),
             U("申請中的案件收件: 寫入受理單(下一個收件編號),狀態改為已收件"), {QStringLiteral("officer")},
             [family](Database& db, const AdminArgs& a, QTextStream& out) {
               // The first positional argument is resolved against the case table's key column
               // before the step runs.
               const QString key = ResolveCaseKey(db, family->caseTable(), family->key(), a.at(0, U("案件鍵號")));
               out << ReceiveCase(*family, db, key, officerName(a)) << "\n";
             }});
  steps.add({fam, QStringLiteral("accept"), QStringLiteral("KEY [--officer NAME]"),
             U("已收件的案件受理,狀態改為已受理(申請中的案件先收件)"), {QStringLiteral("officer")},
             [family](Database& db, const AdminArgs& a, QTextStream& out) {
               const QString key = ResolveCaseKey(db, family->caseTable(), family->key(), a.at(0, U("案件鍵號")));
               out << AcceptCase(*family, db, key, officerName(a)) << "\n";
             }});
  steps.add({fam, QStringLiteral("return"), QStringLiteral("KEY --reason REASON"),
             U("申請中或已收件的案件退件,寫明理由,收回受理單"), {QStringLiteral("reason")},
             [family](Database& db, const AdminArgs& a, QTextStream& out) {
               const QString key = ResolveCaseKey(db, family->caseTable(), family->key(), a.at(0, U("案件鍵號")));
               // The reason is passed on as given; ReturnCase refuses a blank one.
               out << ReturnCase(*family, db, key, a.option(QStringLiteral("reason"))) << "\n";
             }});
  steps.add({fam, QStringLiteral("archive"), QStringLiteral("KEY"), U("已受理的案件歸檔"), {},
             [family](Database& db, const AdminArgs& a, QTextStream& out) {
               const QString key = ResolveCaseKey(db, family->caseTable(), family->key(), a.at(0, U("案件鍵號")));
               out << ArchiveCase(*family, db, key) << "\n";
             }});
}

}  // namespace svr
