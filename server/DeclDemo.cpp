// Demo cases of the two twin families: for every user of a new data folder, five cases, one
// in each status, with their nested records, an attachment, receipts and a return reason, so
// that a new user sees real lists. The bureau's steps make the later statuses, as an operator
// would. Keys are derived from the user and the case's place in the list, so running this on
// a file that has the cases already adds nothing.
#include "server/Database.h"
#include "server/DeclCases.h"
#include "server/SqlValues.h"

#include "platform/text/DateTime.h"

#include <QDate>
#include <QDateTime>
#include <QUuid>

namespace svr {

namespace {

using namespace declstatus;

QString U(const char* s) { return QString::fromUtf8(s); }

// The demo keys' name space (a UUID of its own, for name-based keys).
const QUuid kDemoKeys(QStringLiteral("{6B0E2F61-43A7-4C1D-9E55-0C8A3D7F2B19}"));

QString demoKey(const DeclFamily& f, const QString& user, const QString& what) {
  return QUuid::createUuidV5(kDemoKeys, f.stem + QLatin1Char('/') + user + QLatin1Char('/') + what)
      .toString(QUuid::WithBraces)
      .toUpper();
}

QString stampOf(const QDateTime& t) { return DateTimeToStored(data::TFieldType::ftSQLTimeStamp, QDateTimeToDateTime(t)); }

// A time of day some days ago.
QString daysAgo(int days, int hour) { return stampOf(QDateTime(QDate::currentDate().addDays(-days), QTime(hour, 30))); }

QString dayOnly(const QDate& d) { return stampOf(QDateTime(d, QTime(0, 0))); }

// One demo case: what the user filled in, and the status the bureau's steps bring it to.
struct DemoCase {
  const char* tag;  // stable name of the case among the user's
  int kind;
  const char* status;
  const char* name;
  const char* addr;
  const char* squad;
  int appliedDaysAgo;  // 0: never submitted
  const char* reason;  // return reason
};

// Both families use the same places; the kinds are each family's own bits.
const DemoCase kCGMCases[] = {
    {"editing", 1 | 2, "編輯中", "澄岳百貨公司", "澄岳市中正區中山路一段100號", "101", 0, nullptr},
    {"applied", 4, "申請中", "北辰國民小學", "澄岳市北辰區北辰大道15號", "201", 3, nullptr},
    {"received", 8, "已收件", "湖濱大飯店", "澄岳市東湖區湖濱路88號", "401", 12, nullptr},
    {"accepted", 2, "已受理", "南嶺醫院", "澄岳市南嶺區南嶺路200號", "301", 40, nullptr},
    {"returned", 16 | 32, "已退件", "西山商場新建工程", "澄岳市西山區西山路30號", "501", 20,
     "施工中消防防護計畫缺少平面圖,請補附後重新申請。"},
};

const DemoCase kCHMCases[] = {
    {"editing", 1, "編輯中", "澄岳加油站", "澄岳市中正區民權東路5號", "102", 0, nullptr},
    {"applied", 2 | 8, "申請中", "北辰化工廠", "澄岳市北辰區自強路120號", "202", 2, nullptr},
    {"received", 4, "已收件", "東湖油料倉儲", "澄岳市東湖區東湖二路66號", "401", 15, nullptr},
    {"accepted", 16, "已受理", "南嶺塗料廠", "澄岳市南嶺區仁愛路9號", "301", 45, nullptr},
    {"returned", 32 | 64, "已退件", "西山液化石油氣分裝場", "澄岳市西山區山腳路3號", "501", 25,
     "事前編組訓練日期與計畫書不符,請修正後重新申請。"},
};

void run(Database& db, const QString& sql, const QList<QVariant>& values) {
  Statement st(db.handle(), sql);
  st.bindAll(values);
  st.step();
}

// The nested records each kind asks for, filled as a careful applicant would.
void addNested(const DeclFamily& f, Database& db, const QString& key, const QString& user, const DemoCase& c) {
  const int year = QDate::currentDate().year();
  const bool fire = f.stem == QLatin1String("CG");
  const int managerBits = fire ? (1 | 8) : (1 | 16);
  if (c.kind & managerBits) {
    if (fire)
      run(db, U("INSERT INTO CGMMAN (CGMID, UDATE, UID, UNAME, UJOBS, PASSDATE, TDATE, TOFFICE, PASSID, EMAIL) "
                "VALUES (?,?,?,?,?,?,?,?,?,?)"),
          {key, dayOnly(QDate(year - 1, 3, 1)), U("A123456789"), U("李志明"), U("總務主管"),
           dayOnly(QDate(year - 2, 11, 20)), dayOnly(QDate(year - 1, 2, 15)), U("澄岳市政府消防局"),
           U("澄消防管字第0012345號"), U("safety@example.com")});
    else
      run(db, U("INSERT INTO CHMMAN (CHMID, UDATE, UID, UNAME, UJOBS, PASSDATE, PASSID, EMAIL, TEL, ADDR) "
                "VALUES (?,?,?,?,?,?,?,?,?,?)"),
          {key, dayOnly(QDate(year - 1, 6, 1)), U("B223456780"), U("陳建宏"), U("廠務經理"),
           dayOnly(QDate(year - 2, 9, 10)), U("澄消危字第0004567號"), U("plant@example.com"), U("0227654321"),
           c.addr ? U(c.addr) : QString()});
  }
  if (fire && (c.kind & (4 | 32)))
    run(db, U("INSERT INTO CGMFIRE2 (CGMID, TYEAR, TSEQ, TDATE, TKIND, MKIND, MANS, MANSUP, CARSUP) "
              "VALUES (?,?,?,?,?,?,?,?,?)"),
        {key, year, U("上半年"), dayOnly(QDate(year, 5, 20)), (c.kind & 4) ? QVariant(U("綜合演練")) : QVariant(),
         (c.kind & 4) ? QVariant(U("白天之人員之訓練")) : QVariant(), (c.kind & 4) ? QVariant(35) : QVariant(),
         (c.kind & 32) ? 1 : 0, (c.kind & 32) ? 1 : 0});
  if (c.appliedDaysAgo > 0) {
    const QString att = demoKey(f, user, QString::fromLatin1(c.tag) + QStringLiteral("/att"));
    run(db, QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?,?,?)").arg(f.n("MATTS"), f.n("MATTSGUID"), f.key(), f.n("MATTSNAME")),
        {att, key, U("申請說明.txt")});
    run(db, QStringLiteral("INSERT INTO %1 (%2, CGUSERID, %3) VALUES (?,?,?)").arg(f.n("MFILES"), f.n("MATTSGUID"), f.n("MFILE")),
        {att, user, U("%1\r\n%2\r\n").arg(U(c.name), U(c.addr)).toUtf8()});
  }
}

}  // namespace

void AddDeclDemoCases(const DeclFamily& f, Database& db) {
  const bool fire = f.stem == QLatin1String("CG");
  QList<QPair<QString, QString>> users;
  {
    Statement st(db.handle(), QStringLiteral("SELECT USERID, USERNAME FROM USERS ORDER BY USERID"));
    while (st.step()) users.append({st.text(0), st.text(1)});
  }
  const int year = QDate::currentDate().year();
  for (const auto& [user, userName] : users) {
    for (const DemoCase& c : fire ? kCGMCases : kCHMCases) {
      const QString key = demoKey(f, user, QString::fromLatin1(c.tag));
      Statement exists(db.handle(), QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(f.caseTable(), f.key()));
      exists.bind(1, key);
      if (exists.step()) continue;
      const QString applied = c.appliedDaysAgo > 0 ? daysAgo(c.appliedDaysAgo, 10) : QString();
      // Made the day before it was submitted; the case still being edited yesterday.
      const QString created = daysAgo(c.appliedDaysAgo + 1, 9);
      run(db, QStringLiteral("INSERT INTO %1 (%2, CGUSERID, %3, %4, %5, %6, %7, %8, S203, CREATED) VALUES (?,?,?,?,?,?,?,?,?,?)")
                  .arg(f.caseTable(), f.key(), f.status(), f.n("MKIND"), f.n("ADATE"), f.n("MNAME"), f.n("MADDR"), f.n("MMAN")),
          {key, user, c.appliedDaysAgo > 0 ? kApplied : kEditing, c.kind, applied.isEmpty() ? QVariant() : applied,
           U(c.name), U(c.addr), userName, U(c.squad), created});
      if (fire && (c.kind & (2 | 16)))
        run(db, U("UPDATE CGM SET FDATE = ?, NOTEEMAIL = ? WHERE CGMID = ?"),
            {dayOnly(QDate(year, 1, 10)), U("notice@example.com"), key});
      if (!fire) {
        run(db, U("UPDATE CHM SET S203NAME = (SELECT S103NAME FROM S103 WHERE S103 = S203) WHERE CHMID = ?"), {key});
        if (c.kind & (2 | 32)) run(db, U("UPDATE CHM SET FDATE = ? WHERE CHMID = ?"), {dayOnly(QDate(year, 1, 10)), key});
        if (c.kind & (4 | 8 | 64)) run(db, U("UPDATE CHM SET LYEAR = ? WHERE CHMID = ?"), {year, key});
        if (c.kind & (4 | 64))
          run(db, U("UPDATE CHM SET LSEQ = ?, TDATE = ? WHERE CHMID = ?"), {U("上半年"), dayOnly(QDate(year, 4, 18)), key});
        if (c.kind & 8)
          run(db, U("UPDATE CHM SET LMONTH = ?, SDATE = ? WHERE CHMID = ?"), {U("03"), dayOnly(QDate(year, 3, 25)), key});
      }
      addNested(f, db, key, user, c);

      const QString status = U(c.status);
      if (status == kReceived) ReceiveCase(f, db, key, U("林承辦"));
      if (status == kAccepted) AcceptCase(f, db, key, U("林承辦"));
      if (status == kReturned) ReturnCase(f, db, key, U(c.reason));
    }
  }
}

}  // namespace svr
