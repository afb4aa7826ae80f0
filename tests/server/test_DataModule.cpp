// The remote data-module calls against a real OrlimMSvr serving the test module ITestRM:
// fetching with nested details, applying inserts, changes and deletes with nested rows,
// refused rows, MaxErrors, the user scope, and WHERE texts the server refuses.
#include "lib/uBaseSQLGen.h"
#include "platform/remoting/RODataModule.h"
#include "shell/CGLibrary_Intf.h"
#include "tests/platform/text/PrintQString.h"
#include "tests/server/DeltaLevel.h"
#include "tests/support/ServerProcess.h"

#include <QDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <initializer_list>

using data::TDataPacket;
using data::TDelta;
using data::TDeltaRow;
using data::TFieldDef;
using data::TFieldType;
using data::TPacketRow;
using data::TUpdateKind;
using deltatest::Level;
using deltatest::Values;
using deltatest::indexOf;

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

const QString kUserA = U("6789王大明");
const QString kUserB = U("4321陳美玲");

// One signed-in client of the test module.
struct Client {
  // The module is given the addresses of `message` and `channel`, so they are declared before it.
  // Members are destroyed in reverse order, which means `module` is gone before either of them.
  ro::TROBinMessage message;
  ro::TROHTTPChannel channel;
  std::unique_ptr<ro::TRODataModuleClient> module;

  // An empty user leaves the client signed out; EveryCallNeedsASignIn relies on this. Otherwise it
  // signs in over the same message and channel the module uses, with the user's text from its
  // fifth character as the password: "6789王大明" signs in with "王大明".
  Client(const ServerProcess& server, const QString& user) {
    channel.TargetURL = server.declarationUrl();
    module = std::make_unique<ro::TRODataModuleClient>(&message, &channel, U("ITestRM"));
    if (!user.isEmpty())
      CGLibrary::CoCGService::Create(&message, &channel)->Login(user, user.mid(4));
  }
  // A free WHERE text goes to the pTestList provider as a condition parameter set by
  // `TBaseSQLGen::SetParamCondition`. Texts the server refuses come back as `EWhereError`.
  TDataPacket list(const QString& where) {
    ro::TRODataParams params;
    TBaseSQLGen::SetParamCondition(params, where);
    return module->GetRecords(U("pTestList"), params);
  }
  // Fetches one case of pTest by its ID parameter. The tests pass "-" to get only the field
  // definitions with no row, which is how each `Level` is built.
  TDataPacket one(const QString& id) { return module->GetRecords(U("pTest"), {ro::StringParam(U("ID"), id)}); }
  // The delta takes its field definitions from `level`, so rows built by another level's defs
  // would not match. A `maxErrors` of -1 is the case the tests treat as "no limit given": nothing
  // is rolled back however many rows fail.
  data::TApplyResult apply(const char* provider, const Level& level, std::vector<TDeltaRow> rows, int maxErrors = -1) {
    TDelta d;
    d.Fields = level.defs;
    d.Rows = std::move(rows);
    return module->ApplyUpdates(U(provider), d, maxErrors);
  }
};

// The database file as it is, read directly: every row of the test tables as text.
QStringList tableDump(const ServerProcess& server) {
  sqlite3* db = nullptr;
  // The server keeps its database as orlim.db in its data directory; the file is read behind the
  // server's back to see what was really written.
  const QByteArray path = QDir(server.dataDir()).filePath(U("orlim.db")).toUtf8();
  sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  QStringList out;
  for (const char* table : {"TMASTER", "TDETAIL", "TSUB", "TNOTE", "TKIND", "USERS"}) {
    sqlite3_stmt* st = nullptr;
    // Ordering by the first column makes two dumps of the same data compare equal line for line,
    // so a before/after comparison only shows real changes.
    const QByteArray sql = QByteArray("SELECT * FROM ") + table + " ORDER BY 1";
    // A table that cannot be queried becomes a "missing" line instead of stopping the dump. A
    // dropped table therefore shows up as a difference from an earlier dump.
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
      out << U("missing ") + QString::fromLatin1(table);
      continue;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
      QStringList cols;
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
        // SQL NULL is written as `<null>` so that it differs from an empty text.
        cols << (t ? QString::fromUtf8(t) : U("<null>"));
      }
      out << QString::fromLatin1(table) + U(": ") + cols.join(U("|"));
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

class DataModule : public ::testing::Test {
 protected:
  // One server serves every test of the suite, and all of them share its database. Each test
  // therefore keys its rows with a prefix of its own ({A2-, {A3-, … {A9-) so that no test trips
  // over another's rows.
  static void SetUpTestSuite() {
    server = new ServerProcess({}, {U("--test-modules")});
    // The foreign user's case, with a detail row, exists from the start.
    Client b(*server, kUserB);
    // The field definitions come from a fetch of the key "-", which has no row. Each `child` call
    // steps into a nested dataset by name.
    const Level top{b.one(U("-")).Fields};
    const Level det = top.child("qDetail");
    TDeltaRow master = top.insert(1, {{"ID", U("{B0000000-0000-0000-0000-000000000001}")},
                                      {"NAME", U("別人的台北大樓")},
                                      {"STATUS", U("編輯中")}});
    // `Details[0]` holds the rows of the first nested dataset, here qDetail.
    master.Details[0].push_back(det.insert(2, {{"ID", U("{B0000000-0000-0000-0000-0000000000D1}")}, {"ITEM", U("滅火器")}}));
    const auto r = b.apply("pTest", top, {master});
    // The message is read only when there is one, since `Errors` may be empty even on failure.
    ASSERT_EQ(r.ErrorCount, 0) << (r.Errors.empty() ? "" : r.Errors[0].Message.toStdString());
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  static ServerProcess* server;
};
ServerProcess* DataModule::server = nullptr;

// This is the key of user B's case written in `SetUpTestSuite`. Tests signed in as user A use it
// to reach a row that exists but is not theirs.
const QString kForeign = U("{B0000000-0000-0000-0000-000000000001}");

}  // namespace

TEST_F(DataModule, EveryCallNeedsASignIn) {
  Client anonymous(*server, {});
  // The sign-in check comes before any parsing of the WHERE text.
  EXPECT_THROW(anonymous.list(U("M.NAME = 'x'")), CGLibrary::ENotLogin);
  TDelta empty;
  // Even an empty delta with a limit of 0 is refused for want of a sign-in.
  EXPECT_THROW(anonymous.module->ApplyUpdates(U("pTest"), empty, 0), CGLibrary::ENotLogin);
  // an unknown provider is refused only after the sign-in check
  EXPECT_THROW(anonymous.module->GetRecords(U("nope"), {}), CGLibrary::ENotLogin);
}

TEST_F(DataModule, InsertThenFetchWithNestedDetails) {
  Client a(*server, kUserA);
  // Fetching a key that does not exist yet returns no rows but full field definitions; the levels
  // below are built from these.
  const TDataPacket empty = a.one(U("{A0000000-0000-0000-0000-000000000001}"));
  EXPECT_TRUE(empty.Rows.empty());
  const Level top{empty.Fields};
  const Level det = top.child("qDetail");
  const Level sub = det.child("qSub");
  // Only key fields carry `pfInKey`. KINDNAME, which comes back filled from KIND (see the check on
  // its value below), carries no flags at all.
  EXPECT_EQ(top.defs[indexOf(top.defs, "ID")].Flags & data::pfInKey, data::pfInKey);
  EXPECT_EQ(top.defs[indexOf(top.defs, "KINDNAME")].Flags, 0);

  const double when = EncodeDateTime(2023, 11, 24, 9, 30, 0, 0);
  // The explicit length of 7 keeps the embedded zero bytes; without it the array would stop at the
  // first zero.
  const QByteArray photo("\x89PNG\0\1\2", 7);
  TDeltaRow master = top.insert(1, {{"ID", U("{A0000000-0000-0000-0000-000000000001}")},
                                    {"NAME", U("台北大樓")},
                                    {"STATUS", U("編輯中")},
                                    {"ADATE", when},
                                    {"AMOUNT", U("1234.50")},
                                    {"QTY", qlonglong(3)},
                                    {"RATE", 0.125},
                                    {"FLAG", U("Y")},
                                    {"DONE", true},
                                    {"MEMO", U("第一行\r\n第二行")},
                                    {"PHOTO", photo},
                                    {"WNAME", U("𠮟王")},
                                    {"KIND", U("A")}});
  // nested rows come without their parent keys: the server fills them
  TDeltaRow d1 = det.insert(2, {{"ID", U("{A0000000-0000-0000-0000-0000000000D1}")}, {"SEQ", qlonglong(1)}, {"ITEM", U("滅火器")}});
  // Row ids only need to be distinct within one delta, across all levels (1 to 5 here); errors are
  // reported by them.
  d1.Details[0].push_back(sub.insert(3, {{"TXT", U("第一具")}}));
  d1.Details[0].push_back(sub.insert(4, {{"TXT", U("第二具")}}));
  TDeltaRow d2 = det.insert(5, {{"ID", U("{A0000000-0000-0000-0000-0000000000D2}")}, {"SEQ", qlonglong(2)}, {"ITEM", U("緊急照明燈")}});
  master.Details[0] = {d1, d2};
  const auto r = a.apply("pTest", top, {master});
  // `Errors[0]` is read only when the assertion fails.
  ASSERT_EQ(r.ErrorCount, 0) << r.Errors[0].Message.toStdString();
  EXPECT_FALSE(r.RolledBack);

  const TDataPacket p = a.one(U("{A0000000-0000-0000-0000-000000000001}"));
  ASSERT_EQ(p.Rows.size(), 1u);
  const TPacketRow& row = p.Rows[0];
  EXPECT_EQ(top.value(row, "NAME"), QVariant(U("台北大樓")));
  EXPECT_EQ(top.value(row, "ADATE").toDouble(), when);
  // The amount goes in as "1234.50" and comes back as "1234.5": the trailing zero is not kept.
  EXPECT_EQ(top.value(row, "AMOUNT"), QVariant(U("1234.5")));
  EXPECT_EQ(top.value(row, "QTY").toLongLong(), 3);
  EXPECT_EQ(top.value(row, "RATE").toDouble(), 0.125);
  EXPECT_EQ(top.value(row, "DONE"), QVariant(true));
  EXPECT_EQ(top.value(row, "MEMO"), QVariant(U("第一行\r\n第二行")));
  EXPECT_EQ(top.value(row, "PHOTO").toByteArray(), photo);
  EXPECT_EQ(top.value(row, "WNAME"), QVariant(U("𠮟王")));  // wide text keeps what code page 950 lacks
  EXPECT_EQ(top.value(row, "KINDNAME"), QVariant(U("甲類場所")));
  ASSERT_EQ(row.Details.size(), 1u);
  ASSERT_EQ(row.Details[0].size(), 2u);
  const TPacketRow& fd1 = row.Details[0][0];
  // MASTERID was never sent for the detail; its value here was filled by the server from the
  // parent.
  EXPECT_EQ(det.value(fd1, "MASTERID"), QVariant(U("{A0000000-0000-0000-0000-000000000001}")));
  EXPECT_EQ(det.value(fd1, "ITEM"), QVariant(U("滅火器")));
  ASSERT_EQ(fd1.Details[0].size(), 2u);
  EXPECT_EQ(sub.value(fd1.Details[0][1], "TXT"), QVariant(U("第二具")));
  EXPECT_EQ(sub.value(fd1.Details[0][0], "DETAILID"), QVariant(U("{A0000000-0000-0000-0000-0000000000D1}")));
  // The sub row's ID was not sent either: a positive value means the server assigned one.
  EXPECT_GT(sub.value(fd1.Details[0][0], "ID").toLongLong(), 0);
  // The second detail got no sub rows, so its nested list is present and empty.
  EXPECT_EQ(row.Details[0][1].Details[0].size(), 0u);

  // the owner column is never sent, and the list shows only this user's cases
  for (const TFieldDef& d : p.Fields) EXPECT_NE(d.Name, U("USERID"));
  const TDataPacket mine = a.list(U("M.NAME LIKE '%大樓%'"));
  ASSERT_EQ(mine.Rows.size(), 1u);
}

TEST_F(DataModule, ModifyInsertAndDeleteInOneApply) {
  Client a(*server, kUserA);
  const QString id = U("{A0000000-0000-0000-0000-000000000002}");
  const Level top{a.one(id).Fields};
  const Level det = top.child("qDetail");
  const Level sub = det.child("qSub");
  TDeltaRow master = top.insert(1, {{"ID", id}, {"NAME", U("新北倉庫")}, {"STATUS", U("編輯中")}});
  // These keys are not in GUID form; the ID field accepts them as plain text.
  TDeltaRow d1 = det.insert(2, {{"ID", U("{A2-D1}")}, {"SEQ", qlonglong(1)}, {"ITEM", U("一")}});
  d1.Details[0].push_back(sub.insert(3, {{"TXT", U("x")}}));
  master.Details[0] = {d1, det.insert(4, {{"ID", U("{A2-D2}")}, {"SEQ", qlonglong(2)}, {"ITEM", U("二")}})};
  ASSERT_EQ(a.apply("pTest", top, {master}).ErrorCount, 0);

  const TDataPacket before = a.one(id);
  const TPacketRow& m = before.Rows[0];
  // one change log: the case renamed, its first item changed, its second deleted (with
  // nothing nested), a third added and a nested row added under the first
  TDeltaRow change = top.modify(1, m, {{"NAME", U("新北倉庫(改)")}, {"AMOUNT", U("-3.25")}});
  TDeltaRow c1 = det.modify(2, m.Details[0][0], {{"ITEM", U("一(改)")}});
  c1.Details[0].push_back(sub.insert(3, {{"TXT", U("y")}}));
  // The second detail is deleted with no nested rows under it, since it had none.
  change.Details[0] = {c1, det.remove(4, m.Details[0][1]),
                       det.insert(5, {{"ID", U("{A2-D3}")}, {"SEQ", qlonglong(3)}, {"ITEM", U("三")}})};
  const auto r = a.apply("pTest", top, {change}, 0);
  ASSERT_EQ(r.ErrorCount, 0) << r.Errors[0].Message.toStdString();

  const TDataPacket after = a.one(id);
  const TPacketRow& n = after.Rows[0];
  EXPECT_EQ(top.value(n, "NAME"), QVariant(U("新北倉庫(改)")));
  EXPECT_EQ(top.value(n, "AMOUNT"), QVariant(U("-3.25")));
  EXPECT_EQ(top.value(n, "STATUS"), QVariant(U("編輯中")));  // not assigned: kept
  // Two details remain: D1 changed and D3 added, with D2 gone. D1 now has two sub rows, "x" and
  // the new "y".
  ASSERT_EQ(n.Details[0].size(), 2u);
  EXPECT_EQ(det.value(n.Details[0][0], "ITEM"), QVariant(U("一(改)")));
  EXPECT_EQ(n.Details[0][0].Details[0].size(), 2u);
  EXPECT_EQ(det.value(n.Details[0][1], "ITEM"), QVariant(U("三")));

  // deleting the case takes its nested rows first
  TDeltaRow gone = top.remove(1, n);
  for (size_t i = 0; i < n.Details[0].size(); ++i) {
    // The row ids are kept distinct across levels. With two details of two subs each, the details
    // get 10 and 11 and their subs get 20, 21, 30 and 31.
    TDeltaRow dd = det.remove(int(10 + i), n.Details[0][i]);
    for (size_t j = 0; j < n.Details[0][i].Details[0].size(); ++j)
      dd.Details[0].push_back(sub.remove(int(20 + 10 * i + j), n.Details[0][i].Details[0][j]));
    gone.Details[0].push_back(dd);
  }
  ASSERT_EQ(a.apply("pTest", top, {gone}, 0).ErrorCount, 0);
  EXPECT_TRUE(a.one(id).Rows.empty());
  // No line of any test table may still hold an {A2- key, so the nested rows went with their case.
  for (const QString& line : tableDump(*server)) EXPECT_FALSE(line.contains(U("{A2-"))) << line.toStdString();
}

TEST_F(DataModule, ARowChangedSinceReadingIsRefusedWithItsCurrentValues) {
  Client a(*server, kUserA);
  // This second session signs in as the same user. Its change makes `read` stale for the first
  // session.
  Client other(*server, kUserA);  // the same user at another desk
  const QString id = U("{A0000000-0000-0000-0000-000000000003}");
  const Level top{a.one(id).Fields};
  const Level det = top.child("qDetail");
  TDeltaRow master = top.insert(1, {{"ID", id}, {"NAME", U("原名")}, {"STATUS", U("編輯中")}, {"MEMO", U("m0")}});
  master.Details[0].push_back(det.insert(2, {{"ID", U("{A3-D1}")}, {"ITEM", U("甲")}, {"NOTE", U("n0")}}));
  ASSERT_EQ(a.apply("pTest", top, {master}).ErrorCount, 0);
  const TDataPacket read = a.one(id);

  const TDataPacket otherRead = other.one(id);
  TDeltaRow byOther = top.modify(1, otherRead.Rows[0], {{"NAME", U("別人改的名")}});
  byOther.Details[0].push_back(det.modify(2, otherRead.Rows[0].Details[0][0], {{"NOTE", U("n1")}}));
  ASSERT_EQ(other.apply("pTest", top, {byOther}).ErrorCount, 0);

  // NAME is compared: the change is refused and nothing of it is written
  const auto r = a.apply("pTest", top, {top.modify(7, read.Rows[0], {{"STATUS", U("申請中")}, {"MEMO", U("m1")}})});
  ASSERT_EQ(r.ErrorCount, 1);
  ASSERT_EQ(r.Errors.size(), 1u);
  const data::TApplyError& e = r.Errors[0];
  EXPECT_EQ(e.RowId, 7);
  EXPECT_EQ(e.ErrorCode, 2);
  EXPECT_EQ(e.Message, U("這筆資料在讀取後已被修改: NAME"));
  ASSERT_TRUE(e.HasCurrent);
  // `CurrentValues` carries one value per field definition of the level, so it is indexed like the
  // defs.
  ASSERT_EQ(e.CurrentValues.size(), top.defs.size());
  EXPECT_EQ(e.CurrentValues[indexOf(top.defs, "NAME")], QVariant(U("別人改的名")));
  EXPECT_EQ(e.CurrentValues[indexOf(top.defs, "STATUS")], QVariant(U("編輯中")));
  EXPECT_EQ(e.CurrentValues[indexOf(top.defs, "KINDNAME")], QVariant());
  EXPECT_FALSE(r.RolledBack);  // no limit was given
  EXPECT_EQ(top.value(a.one(id).Rows[0], "STATUS"), QVariant(U("編輯中")));
  // Neither assigned field was written: STATUS and MEMO keep their first values.
  EXPECT_EQ(top.value(a.one(id).Rows[0], "MEMO"), QVariant(U("m0")));

  // a delete is compared the same way
  const auto del = a.apply("pTest", top, {top.remove(8, read.Rows[0])});
  ASSERT_EQ(del.ErrorCount, 1);
  EXPECT_EQ(del.Errors[0].ErrorCode, 2);
  EXPECT_EQ(a.one(id).Rows.size(), 1u);

  // NOTE is not compared: the nested row's stale NOTE does not stop a change of ITEM
  TDeltaRow carrier = top.row(9, TUpdateKind::ukModify);
  carrier.OldValues = read.Rows[0].Values;
  carrier.Details[0].push_back(det.modify(10, read.Rows[0].Details[0][0], {{"ITEM", U("乙")}}));
  const auto ok = a.apply("pTest", top, {carrier}, 0);
  EXPECT_EQ(ok.ErrorCount, 0) << (ok.Errors.empty() ? "" : ok.Errors[0].Message.toStdString());
  const TPacketRow now = a.one(id).Rows[0];
  EXPECT_EQ(det.value(now.Details[0][0], "ITEM"), QVariant(U("乙")));
  EXPECT_EQ(det.value(now.Details[0][0], "NOTE"), QVariant(U("n1")));
}

TEST_F(DataModule, MaxErrorsExceededRollsEverythingBack) {
  Client a(*server, kUserA);
  const Level top{a.one(U("-")).Fields};
  // Each call gives three rows: a good insert whose key carries `tag`, so that each run inserts a
  // new case; a change (row 2) of a key that does not exist; and a delete (row 3) of user B's
  // case.
  auto rows = [&](const char* tag) {
    const QString good = U("{A4-%1}").arg(QLatin1String(tag));
    TDeltaRow missing = top.row(2, TUpdateKind::ukModify);
    missing.OldValues[indexOf(top.defs, "ID")] = U("{A4-MISSING-%1}").arg(QLatin1String(tag));
    top.assign(missing, {{"NAME", U("x")}});
    TDeltaRow foreign = top.row(3, TUpdateKind::ukDelete);
    foreign.OldValues[indexOf(top.defs, "ID")] = kForeign;
    return std::vector<TDeltaRow>{top.insert(1, {{"ID", good}, {"NAME", U("好的")}}), missing, foreign};
  };
  const QStringList before = tableDump(*server);

  // With a limit of 0 the first error passes it; with 1 the second does. Either way the count is
  // limit + 1, and the good insert of that run is undone.
  for (int maxErrors : {0, 1}) {
    const auto r = a.apply("pTest", top, rows(maxErrors == 0 ? "ZERO" : "ONE"), maxErrors);
    EXPECT_TRUE(r.RolledBack) << maxErrors;
    EXPECT_EQ(r.ErrorCount, maxErrors + 1) << "stops once the limit is passed";
    ASSERT_FALSE(r.Errors.empty());
    EXPECT_EQ(r.Errors[0].RowId, 2);
    EXPECT_EQ(r.Errors[0].ErrorCode, 1);
    EXPECT_FALSE(r.Errors[0].HasCurrent);
  }
  EXPECT_EQ(tableDump(*server), before) << "nothing written";

  // A limit of 2 is reached but not passed. Both errors are reported, nothing is undone, and the
  // good row stays.
  const auto r = a.apply("pTest", top, rows("ANY"), 2);
  EXPECT_FALSE(r.RolledBack);
  EXPECT_EQ(r.ErrorCount, 2);
  ASSERT_EQ(r.Errors.size(), 2u);
  EXPECT_EQ(r.Errors[1].RowId, 3);
  // The delete of user B's case is reported in the same words as a row that is not there.
  EXPECT_EQ(r.Errors[1].Message, U("找不到這筆資料: 可能已被刪除,或不屬於目前登入的使用者"));
  EXPECT_EQ(a.one(U("{A4-ANY}")).Rows.size(), 1u);
}

TEST_F(DataModule, RowsOfAnotherUserCannotBeReachedOrChanged) {
  Client a(*server, kUserA);
  const Level top{a.one(U("-")).Fields};
  const Level det = top.child("qDetail");
  const QStringList before = tableDump(*server);
  EXPECT_TRUE(a.one(kForeign).Rows.empty());

  // a change, a nested insert under the foreign case, an insert that reuses its key, and a
  // note pinned on it: all refused
  TDeltaRow rename = top.row(1, TUpdateKind::ukModify);
  rename.OldValues[indexOf(top.defs, "ID")] = kForeign;
  top.assign(rename, {{"NAME", U("搶走")}});
  TDeltaRow carrier = top.row(2, TUpdateKind::ukModify);
  carrier.OldValues[indexOf(top.defs, "ID")] = kForeign;
  carrier.Details[0].push_back(det.insert(3, {{"ID", U("{A5-INTRUDER}")}, {"ITEM", U("x")}}));
  const auto r = a.apply("pTest", top, {rename, carrier, top.insert(4, {{"ID", kForeign}, {"NAME", U("同鍵")}})});
  ASSERT_EQ(r.ErrorCount, 3);
  EXPECT_EQ(r.Errors[0].ErrorCode, 1);
  EXPECT_EQ(r.Errors[1].ErrorCode, 1);
  EXPECT_EQ(r.Errors[2].ErrorCode, 4);
  EXPECT_EQ(r.Errors[2].Message, U("資料重複: 已有相同鍵值的資料"));

  // The notes provider is fetched with a MASTERID parameter; its rows are only used for their
  // field definitions.
  const Level notes{a.module->GetRecords(U("pTestNotes"), {ro::StringParam(U("MASTERID"), kForeign)}).Fields};
  const auto n = a.apply("pTestNotes", notes, {notes.insert(5, {{"ID", U("{A5-NOTE}")}, {"MASTERID", kForeign}, {"TXT", U("x")}})});
  ASSERT_EQ(n.ErrorCount, 1);
  EXPECT_EQ(n.Errors[0].ErrorCode, 5);
  EXPECT_EQ(tableDump(*server), before);

  // the same provider serves the user's own case: a detail fetched by a named parameter
  const QString own = U("{A5-OWN}");
  ASSERT_EQ(a.apply("pTest", top, {top.insert(6, {{"ID", own}, {"NAME", U("自己的")}})}).ErrorCount, 0);
  ASSERT_EQ(a.apply("pTestNotes", notes, {notes.insert(7, {{"ID", U("{A5-NOTE2}")}, {"MASTERID", own}, {"TXT", U("備註")}})})
                .ErrorCount,
            0);
  const TDataPacket mine = a.module->GetRecords(U("pTestNotes"), {ro::StringParam(U("MASTERID"), own)});
  ASSERT_EQ(mine.Rows.size(), 1u);
  EXPECT_EQ(notes.value(mine.Rows[0], "TXT"), QVariant(U("備註")));
  // moving the note under the foreign case is refused and undone
  const auto moved = a.apply("pTestNotes", notes, {notes.modify(8, mine.Rows[0], {{"MASTERID", kForeign}})});
  ASSERT_EQ(moved.ErrorCount, 1);
  EXPECT_EQ(moved.Errors[0].ErrorCode, 5);
  EXPECT_EQ(a.module->GetRecords(U("pTestNotes"), {ro::StringParam(U("MASTERID"), own)}).Rows.size(), 1u);
  // without its parameter the provider shows nothing
  EXPECT_TRUE(a.module->GetRecords(U("pTestNotes"), {}).Rows.empty());
  Client b(*server, kUserB);
  // User B gets nothing for user A's case key.
  EXPECT_TRUE(b.module->GetRecords(U("pTestNotes"), {ro::StringParam(U("MASTERID"), own)}).Rows.empty());
}

TEST_F(DataModule, LargeDeltasAndPacketsTravelCompressed) {
  Client a(*server, kUserA);
  // An unnamed parameter is a condition. "1 = 0" matches nothing, so only the field definitions
  // come back.
  const Level level{a.module->GetRecords(U("pBench"), {ro::StringParam({}, U("1 = 0"))}).Fields};
  std::vector<TDeltaRow> rows;
  for (int i = 1; i <= 600; ++i)
    rows.push_back(level.insert(i, {{"ID", qlonglong(i)},
                                    {"S01", U("臺北市第%1號").arg(i)},
                                    {"I01", qlonglong(i * 3)},
                                    {"B01", U("%1.50").arg(i)},
                                    {"D01", EncodeDate(2023, 1, 1) + i},
                                    {"L01", i % 2 == 0}}));
  // The encoded delta is checked to be larger than 4096 bytes before it is sent.
  ASSERT_GT(data::EncodeDelta(TDelta{level.defs, rows}).size(), 4096);
  const auto r = a.apply("pBench", level, rows, 0);
  ASSERT_EQ(r.ErrorCount, 0) << r.Errors[0].Message.toStdString();

  const TDataPacket p = a.module->GetRecords(U("pBench"), {ro::StringParam({}, U("M.ID >= 1 AND M.ID < 601"))});
  ASSERT_EQ(p.Rows.size(), 600u);
  EXPECT_EQ(level.value(p.Rows[599], "S01"), QVariant(U("臺北市第600號")));
  EXPECT_EQ(level.value(p.Rows[599], "B01"), QVariant(U("600.5")));
  // Rows come back in ID order. Row 0 is i = 1, so D01 is 2023-01-01 plus one day; row 1 is i = 2,
  // even, so L01 is true.
  EXPECT_EQ(level.value(p.Rows[0], "D01").toDouble(), EncodeDate(2023, 1, 2));
  EXPECT_EQ(level.value(p.Rows[1], "L01"), QVariant(true));
  EXPECT_TRUE(level.value(p.Rows[0], "S02").isNull());

  std::vector<TDeltaRow> changes;
  for (size_t i = 0; i < p.Rows.size(); ++i)
    changes.push_back(level.modify(int(i) + 1, p.Rows[i], {{"S02", U("改%1").arg(i)}}));
  ASSERT_EQ(a.apply("pBench", level, changes, 0).ErrorCount, 0);
  const TDataPacket q = a.module->GetRecords(U("pBench"), {ro::StringParam({}, U("M.S02 LIKE '改%'"))});
  EXPECT_EQ(q.Rows.size(), 600u);
}

TEST_F(DataModule, ValuesThatDoNotSuitTheirFieldsAreRefused) {
  Client a(*server, kUserA);
  const Level top{a.one(U("-")).Fields};
  const Level det = top.child("qDetail");
  TDeltaRow noItem = top.insert(1, {{"ID", U("{A6-1}")}, {"NAME", U("缺項目")}});
  // The nested row has no ITEM, yet its case is still written: errors are per row.
  noItem.Details[0].push_back(det.insert(2, {{"ID", U("{A6-1-D}")}}));
  const QString longName = QString(31, QChar(0x53F0));  // 31 × 台 = 62 bytes in code page 950
  const auto r = a.apply("pTest", top,
                         {noItem, top.insert(3, {{"ID", U("{A6-2}")}, {"NAME", longName}}),
                          top.insert(4, {{"ID", U("{A6-3}")}, {"ADATE", 1e9}}),
                          top.insert(5, {{"NAME", U("無鍵")}})});
  // No limit is given, so the four errors are all reported in row order, and the rows that passed
  // stay written.
  ASSERT_EQ(r.ErrorCount, 4);
  EXPECT_EQ(r.Errors[0].RowId, 2);  // the case itself went in; its nested row did not
  EXPECT_EQ(r.Errors[0].Message, U("欄位「ITEM」必須有值"));
  EXPECT_EQ(r.Errors[1].Message, U("欄位「NAME」超過 60 個位元組"));
  EXPECT_EQ(r.Errors[2].Message, U("欄位「ADATE」的值不正確"));
  EXPECT_EQ(r.Errors[3].Message, U("欄位「ID」必須有值"));
  EXPECT_EQ(a.one(U("{A6-1}")).Rows.size(), 1u);
  EXPECT_TRUE(a.one(U("{A6-2}")).Rows.empty());
}

TEST_F(DataModule, ListsReadTheBuildersConditions) {
  Client a(*server, kUserA);
  const Level top{a.one(U("-")).Fields};
  std::vector<TDeltaRow> rows;
  struct Case { const char* id; const char* name; const char* status; double date; };
  const Case cases[] = {
      {"{A7-1}", "台北商場", "已受理", EncodeDate(2023, 10, 24)},
      {"{A7-2}", "北投a_b", "編輯中", EncodeDateTime(2023, 11, 24, 23, 59, 0, 0)},
      {"{A7-3}", "北投axb", "已收件", EncodeDate(2023, 11, 25)},
  };
  int n = 0;
  for (const Case& c : cases)
    rows.push_back(top.insert(++n, {{"ID", U(c.id)}, {"NAME", U(c.name)}, {"STATUS", U(c.status)}, {"ADATE", c.date}}));
  ASSERT_EQ(a.apply("pTest", top, rows).ErrorCount, 0);

  // Only {A7- keys are kept, since other tests' rows share the table. The first column of a list
  // row is the ID.
  auto ids = [&](const TBaseSQLGen& g) {
    QStringList out;
    for (const TPacketRow& r : a.list(g.GenWhere()).Rows) {
      const QString id = r.Values[0].toString();
      if (id.startsWith(U("{A7-"))) out << id;
    }
    return out.join(U(","));
  };
  TBaseSQLGen period;
  // A7-1 matches (已受理 on 10-24). A7-3 has a matching status, but its date of 11-25 falls after the
  // range. A7-2's status is outside the IN list.
  period.WhereIn(U("M.STATUS"), U("已收件,已受理"));
  period.WhereBetweenDate(U("M.ADATE"), EncodeDate(2023, 10, 24), EncodeDate(2023, 11, 24));
  EXPECT_EQ(ids(period), U("{A7-1}"));
  TBaseSQLGen like;
  // Only A7-2 matches, not "北投axb". This shows that `_` in the pattern stands for itself rather
  // than for any one character.
  like.WhereLike(U("M.NAME"), U("%a_b%"));
  EXPECT_EQ(ids(like), U("{A7-2}"));
  TBaseSQLGen north;
  // All three names contain 北; the condition on STATUS removes A7-1 (已受理).
  north.WhereLike(U("M.NAME"), U("%北%"));
  north.Where(U("M.STATUS <> '已受理'"));
  EXPECT_EQ(ids(north), U("{A7-2},{A7-3}"));
  TBaseSQLGen either;
  // Inside the OR group, A7-1 matches by its status and A7-3 by its name ending in axb.
  either.SQLBeginOR();
  either.Where(U("M.STATUS = '已受理'"));
  either.WhereLike(U("M.NAME"), U("%axb"));
  either.SQLEndOR();
  EXPECT_EQ(ids(either), U("{A7-1},{A7-3}"));

  // no parameter at all: no row
  EXPECT_TRUE(a.module->GetRecords(U("pTestList"), {}).Rows.empty());
  // several condition parameters are joined by AND
  const auto two = a.module->GetRecords(
      U("pTestList"), {ro::StringParam({}, U("M.NAME LIKE '北投%'")), ro::StringParam({}, U("M.STATUS = '編輯中'"))});
  ASSERT_EQ(two.Rows.size(), 1u);
  EXPECT_EQ(two.Rows[0].Values[0], QVariant(U("{A7-2}")));
}

TEST_F(DataModule, WhereTextsOutsideTheGrammarAreRefusedAndChangeNothing) {
  Client a(*server, kUserA);
  const QStringList before = tableDump(*server);
  // Each text must be refused as `EWhereError`. They cover a bracket closed early, added
  // statements, subqueries, columns the list does not offer (SECRET, USERID, KINDNAME), an OR with
  // an always-true term, and a join.
  const char* texts[] = {
      "1=1) OR (1=1",
      "'; DROP TABLE x; --",
      "M.NAME = 'x'; DROP TABLE TMASTER; --",
      "M.NAME IN (SELECT NAME FROM TMASTER)",
      "M.ID = (SELECT ID FROM TMASTER WHERE USERID <> '')",
      "M.SECRET = 'x'",
      "M.USERID = '4321陳美玲'",
      "M.KINDNAME = '甲類場所'",
      "M.NAME = 'x' OR 1 = 1",
      "LEFT OUTER JOIN USERS U ON 1 = 1",
  };
  for (const char* text : texts) {
    try {
      a.list(U(text));
      ADD_FAILURE() << "accepted: " << text;
    } catch (const ro::EROServerException& e) {
      EXPECT_EQ(e.ServerClassName(), U("EWhereError")) << text;
      EXPECT_TRUE(e.Message().startsWith(U("查詢條件不正確: "))) << e.Message().toStdString();
    }
  }
  // quotes inside a value stay inside the value: no row, nothing dropped
  TBaseSQLGen g;
  // `WhereLike` keeps the quotes inside the value. The text is then only a pattern that matches no
  // name, and the dump check below shows that nothing else ran.
  g.WhereLike(U("M.NAME"), U("%'; DROP TABLE TMASTER; --%"));
  EXPECT_TRUE(a.list(g.GenWhere()).Rows.empty());
  TBaseSQLGen h;
  // This text is within the grammar, so it is not refused; the user scope alone keeps user B's
  // case out.
  h.Where(U("M.ID = '") + kForeign + U("'"));
  EXPECT_TRUE(a.list(h.GenWhere()).Rows.empty()) << "a foreign case by its key";
  EXPECT_EQ(tableDump(*server), before);

  // texts past the grammar's limits, alone or several together, are refused with its message
  QStringList terms, values;
  // There are 997 terms joined by AND; the answer has to name too many terms.
  for (int i = 0; i < 997; ++i) terms << U("M.QTY = %1").arg(i);
  for (int i = 0; i < 600; ++i) values << QString::number(i);
  ro::TRODataParams many;
  // Each of these three lists holds 400 values, fewer than the single list of 600 above. Together
  // they hold 1,200, which has to be refused as too many values in the condition.
  for (int i = 0; i < 3; ++i) many << ro::StringParam({}, U("M.QTY IN (") + values.mid(0, 400).join(U(",")) + U(")"));
  const std::pair<ro::TRODataParams, const char*> limits[] = {
      {{ro::StringParam({}, terms.join(U(" AND ")))}, "條件的項目過多"},
      {{ro::StringParam({}, U("M.QTY IN (") + values.join(U(",")) + U(")"))}, "IN 清單的值過多"},
      {many, "條件中的值過多"},
  };
  for (const auto& [params, says] : limits) {
    try {
      a.module->GetRecords(U("pTestList"), params);
      ADD_FAILURE() << "accepted: " << says;
    } catch (const ro::EROServerException& e) {
      EXPECT_EQ(e.ServerClassName(), U("EWhereError")) << says;
      EXPECT_TRUE(e.Message().startsWith(U("查詢條件不正確: ") + U(says))) << e.Message().toStdString();
    }
  }

  // other parameter faults are refused too
  for (const auto& [provider, params] : std::vector<std::pair<QString, ro::TRODataParams>>{
           {U("pTestList"), {ro::StringParam(U("NAME"), U("x"))}},
           {U("pTest"), {ro::StringParam({}, U("M.NAME = 'x'"))}},
           {U("pTest"), {ro::StringParam(U("SECRET"), U("x"))}},
           {U("pNope"), {}}}) {
    try {
      a.module->GetRecords(provider, params);
      ADD_FAILURE() << provider.toStdString();
    } catch (const ro::EROServerException& e) {
      EXPECT_EQ(e.ServerClassName(), U("EProviderError")) << provider.toStdString();
    }
  }
}

TEST_F(DataModule, SharedListsAreReadOnly) {
  Client a(*server, kUserA);
  const TDataPacket kinds = a.module->GetRecords(U("pTestKinds"), {});
  ASSERT_EQ(kinds.Rows.size(), 2u);
  const Level level{kinds.Fields};
  try {
    // A change to a read-only list does not come back as a row error; the whole call is refused
    // with an exception.
    a.apply("pTestKinds", level, {level.modify(1, kinds.Rows[0], {{"KINDNAME", U("改")}})});
    FAIL();
  } catch (const ro::EROServerException& e) {
    EXPECT_EQ(e.ServerClassName(), U("EProviderError"));
    EXPECT_EQ(e.Message(), U("資料集「pTestKinds」不能修改"));
  }
}

TEST_F(DataModule, AnotherUsersKeyIsAnsweredExactlyAsAMissingKey) {
  Client a(*server, kUserA);
  const Level top{a.one(U("-")).Fields};
  const Level det = top.child("qDetail");
  const Level notes{a.module->GetRecords(U("pTestNotes"), {ro::StringParam(U("MASTERID"), U("-"))}).Fields};
  const QString own = U("{A9-OWN}");
  ASSERT_EQ(a.apply("pTest", top, {top.insert(1, {{"ID", own}, {"NAME", U("自己的")}})}).ErrorCount, 0);
  ASSERT_EQ(a.apply("pTestNotes", notes, {notes.insert(2, {{"ID", U("{A9-NOTE}")}, {"MASTERID", own}, {"TXT", U("x")}})})
                .ErrorCount,
            0);
  // `at(0)` throws if the note was not found, instead of reading past the end.
  const TPacketRow note = a.module->GetRecords(U("pTestNotes"), {ro::StringParam(U("MASTERID"), own)}).Rows.at(0);
  const QStringList before = tableDump(*server);

  // Everything a client can do with a key, once with the other user's and once with one that
  // does not exist: the bytes of the answers are the same.
  auto answers = [&](const QString& key) {
    QList<QByteArray> out;
    out << data::EncodePacket(a.one(key));
    out << data::EncodePacket(a.module->GetRecords(U("pTestNotes"), {ro::StringParam(U("MASTERID"), key)}));
    out << data::EncodePacket(a.list(U("M.ID = '") + key + U("'")));
    TDeltaRow rename = top.row(1, TUpdateKind::ukModify);
    rename.OldValues[indexOf(top.defs, "ID")] = key;
    top.assign(rename, {{"NAME", U("搶走")}});
    TDeltaRow remove = top.row(2, TUpdateKind::ukDelete);
    remove.OldValues[indexOf(top.defs, "ID")] = key;
    TDeltaRow carrier = top.row(3, TUpdateKind::ukModify);
    carrier.OldValues[indexOf(top.defs, "ID")] = key;
    carrier.Details[0].push_back(det.insert(4, {{"ID", U("{A9-INTRUDER}")}, {"ITEM", U("x")}}));
    out << data::EncodeApplyResult(a.apply("pTest", top, {rename, remove, carrier}));
    out << data::EncodeApplyResult(
        a.apply("pTestNotes", notes, {notes.insert(5, {{"ID", U("{A9-PINNED}")}, {"MASTERID", key}, {"TXT", U("x")}})}));
    out << data::EncodeApplyResult(a.apply("pTestNotes", notes, {notes.modify(6, note, {{"MASTERID", key}})}));
    return out;
  };
  const QList<QByteArray> foreign = answers(kForeign);
  const QList<QByteArray> missing = answers(U("{B0000000-0000-0000-0000-00000000FFFF}"));
  ASSERT_EQ(foreign.size(), missing.size());
  // Every answer, fetches and apply results alike, must match byte for byte. Otherwise the answer
  // would tell an existing key of another user from one that does not exist.
  for (int i = 0; i < foreign.size(); ++i) EXPECT_EQ(foreign[i], missing[i]) << "answer " << i;
  // The fifth answer is the note pinned on the key. It is decoded to check that it was refused and
  // not simply empty.
  const data::TApplyResult pinned = data::DecodeApplyResult(foreign[4]);
  ASSERT_EQ(pinned.Errors.size(), 1u);
  EXPECT_EQ(pinned.Errors[0].ErrorCode, 5);
  EXPECT_EQ(tableDump(*server), before);
}
