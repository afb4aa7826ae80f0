// The server's rules over the cases of all three families, against a real OrlimMSvr, each in
// one table over the families.
//
// The files of attachments: a file travels apart from the attachment row that names it (the
// client stores the file first), so both sides are checked: a file is stored, changed or
// re-keyed only under an attachment of a case of the signed-in user (or one whose row has not
// come yet, which then belongs to the uploader), an attachment row names no other user's file,
// and no delete takes a file its user does not own.
//
// The statuses a user may move a case between, from every status, with what the server
// stamps on the way.
#include "platform/remoting/RODataModule.h"
#include "platform/text/DateTime.h"
#include "shell/CGLibrary_Intf.h"
#include "tests/platform/text/PrintQString.h"
#include "tests/server/DeltaLevel.h"
#include "tests/server/SignedInModule.h"
#include "tests/support/ServerSuite.h"

#include <QDateTime>
#include <QDir>
#include <QUuid>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>

using data::TDataPacket;
using data::TDeltaRow;
using deltatest::Level;

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }
QString L(const char* s) { return QString::fromLatin1(s); }
QString NewKey() { return QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); }

const QString kAttacker = U("6789王大明");
const QString kVictim = U("4321陳美玲");

// The names one family gives its case, attachment rows and files.
struct Family {
  const char* module;        // "ICCMRM"
  const char* caseProvider;  // the case with its nested rows; its parameter is the case key
  const char* list;          // the case list, which deletes a case without its nested rows
  const char* caseKey;
  const char* status;
  const char* atts;     // the nested attachment rows
  const char* attKey;   // their key, which the file's key equals
  const char* files;    // the file provider; its parameter is the file's key
  const char* fileKey;
  const char* file;     // the bytes
  const char* cases;    // tables, for the rows a test writes directly
  const char* attTable;
  const char* fileTable;
  const char* fileOwner;
  const char* archive;        // the file provider of archived cases, or nullptr
  const char* archiveInsert;  // SQL putting a file (key, owner, bytes) into the archive
  const char* stamp;  // the date the server stamps when the user files or submits a case
  QStringList statuses;
  QList<QPair<QString, QString>> moves;  // (from, to) a user may make
};

const Family kFamilies[] = {
    {"ICCMRM", "pCCM", "pCCMList", "CCMID", "IBSTATUS", "qCCMATTS", "CCMATTSID", "pCCMFiles", "CCMGUID", "CCMFILE", "CCM",
     "CCMATTS", "CCMFILES", "OWNERID", "p_CCMFiles",
     "INSERT INTO _CCMFILES (CCMGUID, OWNERID, UPLOADED, CCMFILE) VALUES (?, ?, '2024-01-01 00:00:00.000', ?)", "CDATE",
     {U("編輯中"), U("申報中"), U("待簽章"), U("已受理"), U("已退件")},
     {{U("編輯中"), U("申報中")}, {U("已退件"), U("申報中")}, {U("申報中"), U("編輯中")}, {U("待簽章"), U("編輯中")}}},
    {"ICGMRM", "pCGM", "pCGMList", "CGMID", "CGMSTATUS", "qCGMAtts", "CGMATTSGUID", "pCGMFiles", "CGMATTSGUID", "CGMFILE", "CGM",
     "CGMATTS", "CGMFILES", "CGUSERID", nullptr, nullptr, "CGADATE",
     {U("編輯中"), U("申請中"), U("已收件"), U("已受理"), U("已退件")},
     {{U("編輯中"), U("申請中")}, {U("已退件"), U("申請中")}}},
    {"ICHMRM", "pCHM", "pCHMList", "CHMID", "CHMSTATUS", "qCHMAtts", "CHMATTSGUID", "pCHMFiles", "CHMATTSGUID", "CHMFILE", "CHM",
     "CHMATTS", "CHMFILES", "CGUSERID", "pH_CHMFiles", "INSERT INTO H_CHMFILES (CHMATTSGUID, CGUSERID, CHMFILE) VALUES (?, ?, ?)",
     "CHADATE",
     {U("編輯中"), U("申請中"), U("已收件"), U("已受理"), U("已退件")},
     {{U("編輯中"), U("申請中")}, {U("已退件"), U("申請中")}}},
};

// One signed-in user of one family.
class User {
 public:
  User(const ServerProcess& server, const Family& f, const QString& user)
      : f_(f), module_(server, user, L(f.module)) {}

  TDataPacket caseOf(const QString& key) {
    return module_->GetRecords(L(f_.caseProvider), {ro::StringParam(L(f_.caseKey), key)});
  }
  TDataPacket fileOf(const QString& key) {
    return module_->GetRecords(L(f_.files), {ro::StringParam(L(f_.fileKey), key)});
  }
  // The messages of the refused rows of one apply; empty when all went through.
  QStringList apply(const char* provider, const Level& level, std::vector<TDeltaRow> rows) {
    data::TDelta d;
    d.Fields = level.defs;
    d.Rows = std::move(rows);
    QStringList out;
    for (const auto& e : module_->ApplyUpdates(L(provider), d, -1).Errors) out << e.Message;
    return out;
  }

  // A new case in editing; an inspection case names its holder, the demo user 王大明.
  QString newCase() {
    const QString key = NewKey();
    const Level top{caseOf(key).Fields};
    TDeltaRow row = top.insert(1, {{f_.caseKey, key}, {f_.status, U("編輯中")}});
    if (L(f_.module) == L("ICCMRM")) top.assign(row, {{"MID", U("A123456789")}, {"MNAME", U("王大明")}});
    const QStringList refused = apply(f_.caseProvider, top, {row});
    EXPECT_TRUE(refused.isEmpty()) << refused.join(U("; ")).toStdString();
    return key;
  }
  // The case's status as the user changes it.
  QStringList changeStatus(const QString& key, const QString& to) {
    const TDataPacket p = caseOf(key);
    const Level top{p.Fields};
    return apply(f_.caseProvider, top, {top.modify(1, p.Rows.at(0), {{f_.status, to}})});
  }
  QVariant field(const QString& key, const char* name) {
    const TDataPacket p = caseOf(key);
    return Level{p.Fields}.value(p.Rows.at(0), name);
  }
  QStringList upload(const QString& key, const QByteArray& bytes) {
    const Level files{fileOf(key).Fields};
    return apply(f_.files, files, {files.insert(1, {{f_.fileKey, key}, {f_.file, bytes}})});
  }
  QStringList removeFile(const QString& key) {
    const TDataPacket p = fileOf(key);
    const Level files{p.Fields};
    return apply(f_.files, files, {files.remove(1, p.Rows.at(0))});
  }
  QStringList rekeyFile(const QString& from, const QString& to) {
    const TDataPacket p = fileOf(from);
    const Level files{p.Fields};
    return apply(f_.files, files, {files.modify(1, p.Rows.at(0), {{f_.fileKey, to}})});
  }
  // A change of the case's attachment rows: `change` gets the attachment level and the case as
  // read, and returns the nested rows to send.
  using Rows = std::vector<data::TPacketRow>;
  QStringList changeAttachments(const QString& caseKey,
                                const std::function<std::vector<TDeltaRow>(const Level&, const Rows&)>& change) {
    const TDataPacket p = caseOf(caseKey);
    const Level top{p.Fields};
    const size_t k = attsIndex(top);
    TDeltaRow carrier = top.modify(1, p.Rows.at(0), {});
    carrier.Details[k] = change(top.child(f_.atts), p.Rows.at(0).Details[k]);
    return apply(f_.caseProvider, top, {carrier});
  }
  QStringList attach(const QString& caseKey, const QString& key) {
    return changeAttachments(caseKey, [&](const Level& atts, const Rows&) {
      return std::vector<TDeltaRow>{atts.insert(2, {{f_.attKey, key}})};
    });
  }
  // The attachment keyed `from` of the case given the key `to`.
  QStringList rekeyAttachment(const QString& caseKey, const QString& from, const QString& to) {
    return changeAttachments(caseKey, [&](const Level& atts, const Rows& rows) {
      return std::vector<TDeltaRow>{atts.modify(2, row(atts, rows, from), {{f_.attKey, to}})};
    });
  }
  QStringList detach(const QString& caseKey, const QString& key) {
    return changeAttachments(caseKey, [&](const Level& atts, const Rows& rows) {
      return std::vector<TDeltaRow>{atts.remove(2, row(atts, rows, key))};
    });
  }
  // The case deleted from the list, as the case window does: its nested rows go with it.
  QStringList deleteCase(const QString& caseKey) {
    ro::TRODataParams where;
    where.append(ro::StringParam(QString(), QStringLiteral("M.%1 = '%2'").arg(L(f_.caseKey), caseKey)));
    const TDataPacket p = module_->GetRecords(L(f_.list), where);
    const Level list{p.Fields};
    return apply(f_.list, list, {list.remove(1, p.Rows.at(0))});
  }
  // The bytes of the file as this user reads them (from the archive when told); empty when
  // there is none of theirs.
  QByteArray read(const QString& key, bool archived = false) {
    const TDataPacket p = archived ? module_->GetRecords(L(f_.archive), {ro::StringParam(L(f_.fileKey), key)}) : fileOf(key);
    return p.Rows.empty() ? QByteArray() : Level{p.Fields}.value(p.Rows[0], f_.file).toByteArray();
  }

 private:
  // Which of the case's nested details the attachments are.
  size_t attsIndex(const Level& top) const {
    size_t n = 0;
    for (const data::TFieldDef& d : top.defs) {
      if (d.Name == L(f_.atts)) return n;
      if (d.DataType == data::TFieldType::ftDataSet) ++n;
    }
    ADD_FAILURE() << "no " << f_.atts;
    return 0;
  }
  data::TPacketRow row(const Level& atts, const Rows& rows, const QString& key) const {
    for (const data::TPacketRow& r : rows)
      if (atts.value(r, f_.attKey) == key) return r;
    ADD_FAILURE() << "no attachment " << key.toStdString();
    return {};
  }

  const Family& f_;
  SignedInModule module_;
};

// Runs SQL on the server's file beside it, as an old data file or an administrator may have
// left it.
void writeDirectly(const ServerProcess& server, const QString& sql, const QStringList& values) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(QDir(server.dataDir()).filePath(U("orlim.db")).toUtf8().constData(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 10000);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  QList<QByteArray> keep;
  for (const QString& v : values) keep << v.toUtf8();
  for (int i = 0; i < keep.size(); ++i)
    sqlite3_bind_text(st, i + 1, keep[i].constData(), int(keep[i].size()), SQLITE_STATIC);
  EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(db);
  sqlite3_finalize(st);
  sqlite3_close(db);
}

class CaseRules : public ServerSuite {};

}  // namespace

TEST_F(CaseRules, NoUserStoresRekeysClaimsOrDeletesAnotherUsersFile) {
  const QByteArray victims("the victim's own file");
  const QByteArray attackers("planted by another user");
  const Family* family = nullptr;
  auto archive = [&](const QString& key, const QString& owner, const QByteArray& bytes) {
    writeDirectly(*server, L(family->archiveInsert), {key, owner, QString::fromLatin1(bytes)});
  };
  struct Attack {
    const char* what;
    // Sets the victim's side up and returns the key under attack; `victim` and `attacker`
    // are the two users' own editable cases.
    std::function<QString(User& v, const QString& victim)> prepare;
    // The attack; returns the messages of the refused rows.
    std::function<QStringList(User& a, const QString& attacker, const QString& key)> attack;
    bool fileStays;  // the victim's file is still there afterwards (else it never had one)
    bool archived = false;  // the victim's file is in the archive (families that keep one)
  };
  const Attack attacks[] = {
      {"a file stored under the victim's attachment whose file was deleted",
       [&](User& v, const QString& victim) {
         const QString key = NewKey();
         EXPECT_TRUE(v.upload(key, victims).isEmpty());
         EXPECT_TRUE(v.attach(victim, key).isEmpty());
         EXPECT_TRUE(v.removeFile(key).isEmpty());
         return key;
       },
       [&](User& a, const QString&, const QString& key) { return a.upload(key, attackers); }, false},
      {"one of the attacker's files re-keyed onto the victim's attachment whose file was deleted",
       [&](User& v, const QString& victim) {
         const QString key = NewKey();
         EXPECT_TRUE(v.attach(victim, key).isEmpty());
         return key;
       },
       [&](User& a, const QString&, const QString& key) {
         const QString own = NewKey();
         EXPECT_TRUE(a.upload(own, attackers).isEmpty());
         return a.rekeyFile(own, key);
       },
       false},
      {"the victim's file, uploaded ahead of its row, named by the attacker's new attachment",
       [&](User& v, const QString&) {
         const QString key = NewKey();
         EXPECT_TRUE(v.upload(key, victims).isEmpty());
         return key;
       },
       [&](User& a, const QString& attacker, const QString& key) { return a.attach(attacker, key); }, true},
      {"the victim's file, uploaded ahead of its row, taken by a key change of the attacker's attachment",
       [&](User& v, const QString&) {
         const QString key = NewKey();
         EXPECT_TRUE(v.upload(key, victims).isEmpty());
         return key;
       },
       [&](User& a, const QString& attacker, const QString& key) {
         const QString own = NewKey();
         EXPECT_TRUE(a.upload(own, attackers).isEmpty());
         EXPECT_TRUE(a.attach(attacker, own).isEmpty());
         return a.rekeyAttachment(attacker, own, key);
       },
       true},
      {"the victim's archived file named by the attacker's new attachment",
       [&](User&, const QString&) {
         const QString key = NewKey();
         archive(key, kVictim, victims);
         return key;
       },
       [&](User& a, const QString& attacker, const QString& key) { return a.attach(attacker, key); }, true, true},
  };
  for (const Family& f : kFamilies) {
    family = &f;
    for (const Attack& k : attacks) {
      if (k.archived && !f.archive) continue;
      SCOPED_TRACE(std::string(f.module) + ": " + k.what);
      User v(*server, f, kVictim), a(*server, f, kAttacker);
      const QString victim = v.newCase(), attacker = a.newCase();
      const QString key = k.prepare(v, victim);
      const QStringList refused = k.attack(a, attacker, key);
      EXPECT_EQ(refused.size(), 1) << "went through";
      EXPECT_TRUE(refused.value(0).contains(U("不屬於目前登入的使用者"))) << refused.value(0).toStdString();
      // Nothing of the attacker's reached the victim's attachment, and the victim's file is
      // still the victim's: readable, and once its row comes, theirs to keep.
      EXPECT_EQ(v.read(key, k.archived), k.fileStays ? victims : QByteArray());
      EXPECT_EQ(a.read(key, k.archived), QByteArray());
      if (k.fileStays && !k.archived) {
        EXPECT_TRUE(v.attach(victim, key).isEmpty());
        EXPECT_EQ(v.read(key), victims);
      }
    }
  }
}

TEST_F(CaseRules, DeletingAnAttachmentOrItsCaseTakesOnlyFilesOfTheCasesUser) {
  const QByteArray victims("the victim's own file");
  for (const Family& f : kFamilies) {
    SCOPED_TRACE(f.module);
    User v(*server, f, kVictim), a(*server, f, kAttacker);
    // The attacker's case holds rows naming the victim's files, as a file written before
    // owners were checked may hold them.
    const QString attacker = a.newCase();
    const QString one = NewKey(), two = NewKey(), own = NewKey();
    // And of the victim's archived files, where the family keeps them.
    const QString oneArchived = NewKey(), twoArchived = NewKey();
    QStringList keys{one, two};
    if (f.archive) keys << oneArchived << twoArchived;
    for (const QString& key : keys) {
      if (key == one || key == two) {
        EXPECT_TRUE(v.upload(key, victims).isEmpty());
      } else {
        writeDirectly(*server, L(f.archiveInsert), {key, kVictim, QString::fromLatin1(victims)});
      }
      writeDirectly(*server, QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)").arg(L(f.attTable), L(f.attKey), L(f.caseKey)),
                    {key, attacker});
    }
    EXPECT_TRUE(a.upload(own, "the attacker's own").isEmpty());
    EXPECT_TRUE(a.attach(attacker, own).isEmpty());

    EXPECT_TRUE(a.detach(attacker, one).isEmpty());
    EXPECT_EQ(v.read(one), victims) << "deleting the row";
    if (f.archive) {
      EXPECT_TRUE(a.detach(attacker, oneArchived).isEmpty());
      EXPECT_EQ(v.read(oneArchived, true), victims) << "deleting the row of an archived file";
    }
    EXPECT_TRUE(a.deleteCase(attacker).isEmpty());
    EXPECT_EQ(v.read(two), victims) << "deleting the case";
    if (f.archive) {
      EXPECT_EQ(v.read(twoArchived, true), victims) << "deleting the case of an archived file";
    }
    EXPECT_EQ(a.read(own), QByteArray()) << "the case's own files go with it";
  }
}

TEST_F(CaseRules, AUserMovesACaseOnlyBetweenTheStatusesAllowedFromEachStatus) {
  for (const Family& f : kFamilies) {
    User u(*server, f, kAttacker);
    for (const QString& from : f.statuses) {
      for (const QString& to : f.statuses) {
        if (from == to) continue;
        SCOPED_TRACE((L(f.module) + U(": ") + from + U(" -> ") + to).toStdString());
        const bool allowed = f.moves.contains({from, to});
        const QString key = u.newCase();
        // as the bureau's steps, or an earlier filing, left it
        writeDirectly(*server, QStringLiteral("UPDATE %1 SET %2 = ?, %3 = '2024-01-02 03:04:05.000' WHERE %4 = ?")
                                   .arg(L(f.cases), L(f.status), L(f.stamp), L(f.caseKey)),
                      {from, key});
        const QStringList refused = u.changeStatus(key, to);
        EXPECT_EQ(refused.isEmpty(), allowed) << refused.join(U("; ")).toStdString();
        EXPECT_EQ(u.field(key, f.status).toString(), allowed ? to : from);
        if (!allowed) continue;
        // filed or submitted: the server's date of now; a filing taken back: none
        const QVariant stamped = u.field(key, f.stamp);
        if (to == U("編輯中")) EXPECT_TRUE(stamped.isNull());
        else EXPECT_GT(stamped.toDouble(), QDateTimeToDateTime(QDateTime::currentDateTime().addSecs(-60)));
      }
    }
  }
}
