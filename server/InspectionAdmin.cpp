// The bureau's steps on inspection cases: "admin ccm list | sign | accept | return | archive".
#include "platform/text/Codec950.h"
#include "platform/text/DateTime.h"
#include "server/Admin.h"
#include "server/Database.h"
#include "server/InspectionModule.h"
#include "server/SqlValues.h"

#include <sqlite3.h>

namespace svr {

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// Formats a server time the way the timestamp columns hold it, so the ADATE and BACKDATE written
// here read back like the ones the providers stamp.
QString stamp(double when) { return DateTimeToStored(data::TFieldType::ftSQLTimeStamp, when); }

// Every step resolves the typed key first and then uses only the resolved CCMID in its statements.
QString findCase(Database& db, const QString& given) { return ResolveCaseKey(db, U("CCM"), U("CCMID"), given); }

QString statusOf(Database& db, const QString& id) {
  Statement st(db.handle(), U("SELECT IBSTATUS FROM CCM WHERE CCMID = ?"));
  st.bind(1, id);
  st.step();
  return st.text(0);
}

// Refuses the step unless the case's status is one of `from`.
QString require(Database& db, const QString& id, const QStringList& from, const QString& step) {
  const QString status = statusOf(db, id);
  // Refuses with the guard's own refusal text, so the bureau sees the same wording a user gets
  // from the module, and nothing has been written yet.
  if (!from.contains(status)) throw AdminError(CCMStatusGuard().Refusal(status, step));
  return status;
}

// The officer's name, as the 8-byte name fields hold it.
QString officer(const AdminArgs& a) {
  const QString name = a.option(U("officer"), U("承辦人員")).trimmed();
  // Length is counted in code page 950 bytes, not characters: four Chinese characters at two bytes
  // each make 8 and pass, while a fifth makes 10 and is refused.
  if (name.isEmpty() || cp950::byteLength(name) > 8) throw AdminError(U("承辦人員姓名「%1」必須是 1 到 8 個位元組").arg(name));
  return name;
}

// The officer's identifier, as the 10-byte USERID holds it; null when not given.
QVariant officerId(const AdminArgs& a) {
  // Absent gives null, and sign's COALESCE(?, USERID) then keeps the stored USERID; a given but
  // blank value is refused, not taken as clearing.
  if (!a.has(U("officer-id"))) return QVariant();
  const QString id = a.option(U("officer-id")).trimmed();
  if (id.isEmpty() || cp950::byteLength(id) > 10) throw AdminError(U("承辦人員代號「%1」必須是 1 到 10 個位元組").arg(id));
  return id;
}

// The case id is appended as the last bind, so `sets` must hold exactly values.size() placeholders
// before the WHERE one. `values` is a copy, so the caller's list is untouched.
void update(Database& db, const QString& id, const QString& sets, QList<QVariant> values) {
  Statement st(db.handle(), U("UPDATE CCM SET ") + sets + U(" WHERE CCMID = ?"));
  values << id;
  st.bindAll(values);
  st.step();
}

void list(Database& db, const AdminArgs& a, QTextStream& out) {
  // "WHERE 1" lets each optional filter append " AND ..." without tracking whether it is the
  // first.
  QString sql = U("SELECT CCMID, IBSTATUS, IBUSERID, SBMNAME, CDATE, ISHISTORY FROM CCM WHERE 1");
  QList<QVariant> binds;
  if (a.has(U("user"))) {
    sql += U(" AND IBUSERID = ?");
    binds << a.option(U("user"));
  }
  if (a.has(U("status"))) {
    sql += U(" AND IBSTATUS = ?");
    binds << a.option(U("status"));
  }
  // Groups by user, and within a user puts unfiled cases first, since false sorts before true.
  // Filed cases follow by filing date, with CCMID breaking ties.
  Statement st(db.handle(), sql + U(" ORDER BY IBUSERID, CDATE IS NOT NULL, CDATE, CCMID"));
  st.bindAll(binds);
  int n = 0;
  while (st.step()) {
    // A null or unreadable CDATE prints as "-".
    const auto filed = StoredToDateTime(st.value(4));
    out << st.text(0) << "  " << st.text(1) << (st.text(5) == QLatin1String("1") ? U("(已歸檔)") : QString())
        << "  " << st.text(2) << "  " << st.text(3) << "  "
        << (filed ? FormatDateTime(U("yyyy/mm/dd hh:nn"), *filed) : U("-")) << "\n";
    ++n;
  }
  out << U("共 %1 件\n").arg(n);
}

void sign(Database& db, const AdminArgs& a, QTextStream& out) {
  const QString id = findCase(db, a.at(0, U("案件編號")));
  require(db, id, {ccm::Filed()}, U("送簽章"));
  const QString name = officer(a);
  update(db, id, U("IBSTATUS = ?, USERNAME = ?, USERID = COALESCE(?, USERID)"), {ccm::AwaitingSignature(), name, officerId(a)});
  out << U("案件 %1 已送簽章: %2\n").arg(id, ccm::AwaitingSignature());
}

void accept(Database& db, const AdminArgs& a, QTextStream& out) {
  const QString id = findCase(db, a.at(0, U("案件編號")));
  // The officer is read inside the bind list, so a bad name still throws before any update runs.
  require(db, id, {ccm::Filed(), ccm::AwaitingSignature()}, U("受理"));
  const QString result = a.option(U("result"), U("符合規定"));
  update(db, id, U("IBSTATUS = ?, ADATE = ?, IBRESULT = ?, USERNAME = ?"),
         {ccm::Accepted(), stamp(ServerNow()), result, officer(a)});
  out << U("案件 %1 已受理: %2\n").arg(id, result);
}

void returnCase(Database& db, const AdminArgs& a, QTextStream& out) {
  const QString id = findCase(db, a.at(0, U("案件編號")));
  const QString reason = a.option(U("reason")).trimmed();
  // The reason is checked before the status, so a missing --reason is reported even for a case in
  // the wrong status.
  if (reason.isEmpty()) throw AdminError(U("退件必須寫明理由 (--reason)"));
  require(db, id, {ccm::Filed(), ccm::AwaitingSignature()}, U("退件"));
  const QString name = officer(a);
  const QString now = stamp(ServerNow());
  // The history row takes the case's filing date as SENDDATE, or now when the case has none. It is
  // written before the status changes; an unknown id selects nothing and inserts no row.
  Statement history(db.handle(), U("INSERT INTO CCMHISTORY (CCMID, BACKDATE, SENDDATE, BACKUSER, BACKMEMO) "
                                   "SELECT CCMID, ?, COALESCE(CDATE, ?), ?, ? FROM CCM WHERE CCMID = ?"));
  history.bindAll({now, now, name, reason, id});
  history.step();
  // IBRESULT carries the reason back to the user. 已退件 is one of the guard's editable statuses, so
  // the user can correct the case and file again.
  update(db, id, U("IBSTATUS = ?, IBRESULT = ?, USERNAME = ?"), {ccm::Returned(), reason, name});
  out << U("案件 %1 已退件: %2\n").arg(id, reason);
}

void archive(Database& db, const AdminArgs& a, QTextStream& out) {
  const QString id = findCase(db, a.at(0, U("案件編號")));
  require(db, id, {ccm::Accepted()}, U("歸檔"));
  Statement archived(db.handle(), U("SELECT ISHISTORY FROM CCM WHERE CCMID = ?"));
  archived.bind(1, id);
  archived.step();
  if (archived.text(0) == QLatin1String("1")) throw AdminError(U("案件 %1 已歸檔").arg(id));
  const QString files = U("SELECT CCMATTSID FROM CCMATTS WHERE CCMID = ?");
  // The copy uses SELECT *, so CCMFILES and _CCMFILES must keep the same columns in the same
  // order. The subquery's ? is the only placeholder and takes the case id.
  Statement move(db.handle(), U("INSERT INTO _CCMFILES SELECT * FROM CCMFILES WHERE CCMGUID IN (") + files + U(")"));
  move.bind(1, id);
  move.step();
  // Read right after the insert, before the delete replaces the count with its own.
  const int moved = sqlite3_changes(db.handle());
  // Once copied, the originals go, so each file sits in one table. attachmentsProvider's size
  // falls back to _CCMFILES to find it.
  Statement drop(db.handle(), U("DELETE FROM CCMFILES WHERE CCMGUID IN (") + files + U(")"));
  drop.bind(1, id);
  drop.step();
  // Written as the text '1', which the already-archived check and the list's 已歸檔 mark compare
  // against.
  update(db, id, U("ISHISTORY = '1'"), {});
  out << U("案件 %1 已歸檔,檔案 %2 個\n").arg(id).arg(moved);
}

}  // namespace

// Each entry gives the step name, its usage, the help text, the options it accepts and its
// handler, all under "admin ccm".
void AddInspectionAdminSteps(AdminSteps& steps) {
  const QString family = QStringLiteral("ccm");
  steps.add({family, U("list"), U("[--user USERID] [--status STATUS]"), U("列出檢修申報案件"), {U("user"), U("status")}, list});
  steps.add({family, U("sign"), U("KEY [--officer NAME] [--officer-id ID]"),
             U("送簽章: 申報中 → 待簽章"), {U("officer"), U("officer-id")}, sign});
  steps.add({family, U("accept"), U("KEY [--officer NAME] [--result RESULT]"),
             U("受理: 申報中、待簽章 → 已受理 (受理日期為現在)"), {U("officer"), U("result")}, accept});
  steps.add({family, U("return"), U("KEY --reason REASON [--officer NAME]"),
             U("退件: 申報中、待簽章 → 已退件,寫入退件記錄"), {U("reason"), U("officer")}, returnCase});
  steps.add({family, U("archive"), U("KEY"), U("歸檔: 已受理的案件,檔案移入歸檔區"), {}, archive});
}

}  // namespace svr
