// The status guard of the case families, over a small case table with one nested detail:
// which changes each stored status allows, the transitions with their stamps, nested rows,
// and refusals that leave the row as it was with its current values.
#include "server/StatusGuard.h"

#include "server/Database.h"
#include "server/Dispatcher.h"
#include "tests/platform/text/PrintQString.h"
#include "tests/server/DeltaLevel.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace svr;
using deltatest::indexOf;
using deltatest::Level;
using data::TFieldType;
using data::TUpdateKind;

namespace {

// Reads each literal as UTF-8, so the Chinese statuses and messages match what the server sends.
QString U(const char* s) { return QString::fromUtf8(s); }

// Every stored case gets this FDATE, so the tests can see whether a transition replaced it or
// cleared it.
const QString kStamp = U("2024-03-05 10:20:30.000");

// STATUS is the guarded field. Two statuses allow edits, a new case must start in `initial`, and
// OWNNO may change in any status. One transition goes to filing from either editable status. The
// other goes back to editing from two statuses, and its check can refuse it.
StatusGuard testGuard() {
  StatusGuard g;
  g.field = U("STATUS");
  g.editable = {U("編輯中"), U("已退件")};
  g.initial = U("編輯中");
  g.anyStatusFields = {U("OWNNO")};
  g.transitions = {
      {{U("編輯中"), U("已退件")}, U("申報中"), {}, {},
       [](RowChange& c) {
         // Effects run on the server and overwrite whatever the client sent, as
         // TransitionsSetTheServersOwnValues shows.
         c.set(U("FDATE"), 45356.0);  // 2024/03/05
         c.set(U("RESULT"), QVariant());
       }},
      {{U("申報中"), U("待簽章")}, U("編輯中"), {U("FDATE")},
       [](RowChange& c) -> std::optional<QString> {
         // The check sees OWNNO as sent in the same change. That is how "a transition its check
         // refuses" is refused.
         if (c.value(U("OWNNO")).toString() == U("拒絕")) return U("這一件不能取消");
         return std::nullopt;
       },
       [](RowChange& c) { c.set(U("FDATE"), QVariant()); }},
  };
  return g;
}

// The case provider pK has the nested provider pKD, joined from ID to KID. CaseRule judges the
// case, and NestedRule judges its rows by the case's status.
std::shared_ptr<Provider> guardedCase() {
  const StatusGuard guard = testGuard();
  auto rows = std::make_shared<Provider>();
  rows->name = U("pKD");
  rows->table = U("KD");
  rows->key(U("ID"), TFieldType::ftString, 10);
  rows->field(U("KID"), TFieldType::ftString, 10);
  rows->field(U("TXT"), TFieldType::ftString, 10);
  rows->rules << guard.NestedRule();

  auto p = std::make_shared<Provider>();
  p->name = U("pK");
  p->table = U("K");
  p->ownerColumn = U("USERID");
  p->param(U("ID"), U("ID"));
  p->key(U("ID"), TFieldType::ftString, 10);
  p->field(U("STATUS"), TFieldType::ftString, 6);
  p->field(U("NAME"), TFieldType::ftString, 20);
  p->field(U("OWNNO"), TFieldType::ftString, 10);
  p->field(U("FDATE"), TFieldType::ftSQLTimeStamp, 0, data::pfInWhere);
  p->field(U("RESULT"), TFieldType::ftMemo, 0, data::pfInWhere);
  p->detail(U("qKD"), rows, {{U("ID"), U("KID")}});
  p->rules << guard.CaseRule();
  // Validate runs after the detail and the rules are attached.
  p->Validate();
  return p;
}

class GuardedCase : public ::testing::Test {
 protected:
  void SetUp() override {
    // The empty Schema creates no tables, so K and KD are made by hand. ON DELETE CASCADE removes
    // a case's rows along with it.
    db = std::make_unique<Database>(dir.path(), Schema{});
    db->exec(U("CREATE TABLE K (ID TEXT PRIMARY KEY, USERID TEXT NOT NULL, STATUS TEXT, NAME TEXT, OWNNO TEXT,"
               " FDATE TEXT, RESULT TEXT);"
               "CREATE TABLE KD (ID TEXT PRIMARY KEY, KID TEXT NOT NULL REFERENCES K(ID) ON DELETE CASCADE, TXT TEXT);"));
    // "-" matches no case. The fetch is done only for the field definitions of both levels.
    top = Level{FetchRecords(*db, *p, {ro::StringParam(U("ID"), U("-"))}, user).Fields};
    rows = top.child("qKD");
  }

  // A stored case in the status, with one nested row.
  data::TPacketRow stored(const QString& status) {
    // Each call replaces every case with K1. K1 belongs to U1, the session's user, so the owner
    // column lets it be read. It has one nested row, D1.
    db->exec(U("DELETE FROM K; INSERT INTO K VALUES ('K1', 'U1', '%1', '甲', NULL, '%2', '原因');"
               "INSERT INTO KD VALUES ('D1', 'K1', '列');")
                 .arg(status, kStamp));
    return read();
  }
  data::TPacketRow read() {
    const auto got = FetchRecords(*db, *p, {ro::StringParam(U("ID"), U("K1"))}, user);
    // Returns an empty row once K1 is gone, as after an accepted delete.
    return got.Rows.empty() ? data::TPacketRow{} : got.Rows[0];
  }
  QString status() { return read().Values.value(indexOf(top.defs, "STATUS")).toString(); }
  data::TApplyResult apply(std::vector<data::TDeltaRow> r) {
    return ApplyDelta(*db, *p, data::TDelta{top.defs, std::move(r)}, -1, user);
  }

  QTemporaryDir dir;
  std::unique_ptr<Database> db;
  std::shared_ptr<Provider> p = guardedCase();
  SessionUser user{U("U1"), U("使用者")};
  Level top, rows;
};

}  // namespace

// A refused change must give one error with aeRefused. Its current values must hold the stored
// status, and the stored row must be unchanged.
TEST_F(GuardedCase, EachStatusAllowsItsChanges) {
  struct Case {
    const char* what;
    const char* stored;
    deltatest::Values change;
    const char* refusal;  // part of the message; null: accepted
    const char* after;    // the stored status afterwards
  } const cases[] = {
      {"editing a case being edited", "編輯中", {{"NAME", U("乙")}}, nullptr, "編輯中"},
      {"editing a returned case", "已退件", {{"NAME", U("乙")}}, nullptr, "已退件"},
      {"editing a filed case", "申報中", {{"NAME", U("乙")}}, "案件狀態為「申報中」,不能修改", "申報中"},
      {"editing an accepted case", "已受理", {{"NAME", U("乙")}}, "案件狀態為「已受理」,不能修改", "已受理"},
      {"the user's own number of an accepted case", "已受理", {{"OWNNO", U("A-7")}}, nullptr, "已受理"},
      {"the own number and the name of an accepted case", "已受理", {{"OWNNO", U("A-7")}, {"NAME", U("乙")}},
       "不能修改", "已受理"},
      {"a value equal to the stored one", "已受理", {{"NAME", U("甲")}}, nullptr, "已受理"},
      {"filing", "編輯中", {{"STATUS", U("申報中")}}, nullptr, "申報中"},
      {"filing a returned case with changes", "已退件", {{"STATUS", U("申報中")}, {"NAME", U("乙")}}, nullptr, "申報中"},
      {"cancelling a filing", "申報中", {{"STATUS", U("編輯中")}}, nullptr, "編輯中"},
      {"cancelling while awaiting signatures", "待簽章", {{"STATUS", U("編輯中")}}, nullptr, "編輯中"},
      {"cancelling with other changes", "申報中", {{"STATUS", U("編輯中")}, {"NAME", U("乙")}},
       "案件狀態為「申報中」,不能修改NAME", "申報中"},
      {"a transition its check refuses", "申報中", {{"STATUS", U("編輯中")}, {"OWNNO", U("拒絕")}}, "這一件不能取消",
       "申報中"},
      {"accepting by oneself", "申報中", {{"STATUS", U("已受理")}}, "案件狀態不能由「申報中」改為「已受理」", "申報中"},
      {"skipping the filing", "編輯中", {{"STATUS", U("待簽章")}}, "不能由「編輯中」改為「待簽章」", "編輯中"},
      {"cancelling an accepted case", "已受理", {{"STATUS", U("編輯中")}}, "不能由「已受理」改為「編輯中」", "已受理"},
  };
  for (const Case& c : cases) {
    const data::TPacketRow before = stored(U(c.stored));
    const data::TApplyResult r = apply({top.modify(1, before, c.change)});
    EXPECT_EQ(status(), U(c.after)) << c.what;
    if (!c.refusal) {
      EXPECT_EQ(r.ErrorCount, 0) << c.what << ": " << (r.Errors.empty() ? QString() : r.Errors[0].Message).toStdString();
      continue;
    }
    ASSERT_EQ(r.ErrorCount, 1) << c.what;
    EXPECT_TRUE(r.Errors[0].Message.contains(U(c.refusal))) << c.what << ": " << r.Errors[0].Message.toStdString();
    EXPECT_EQ(r.Errors[0].ErrorCode, aeRefused);
    ASSERT_TRUE(r.Errors[0].HasCurrent) << c.what;
    // The refusal sends the row as stored, so the client sees the real status, not the one it
    // asked for.
    EXPECT_EQ(r.Errors[0].CurrentValues[indexOf(top.defs, "STATUS")], QVariant(U(c.stored))) << c.what;
    EXPECT_EQ(read().Values, before.Values) << c.what;
  }
}

TEST_F(GuardedCase, TransitionsSetTheServersOwnValues) {
  const int fdate = indexOf(top.defs, "FDATE");
  const int result = indexOf(top.defs, "RESULT");
  // filing stamps the date and clears the result, whatever the client sent for them
  data::TApplyResult r = apply({top.modify(1, stored(U("已退件")), {{"STATUS", U("申報中")}, {"FDATE", 1.0}})});
  ASSERT_EQ(r.ErrorCount, 0);
  EXPECT_EQ(read().Values[fdate].toDouble(), 45356.0);
  EXPECT_TRUE(read().Values[result].isNull());
  // cancelling clears the date
  r = apply({top.modify(1, read(), {{"STATUS", U("編輯中")}, {"FDATE", QVariant()}})});
  ASSERT_EQ(r.ErrorCount, 0);
  EXPECT_TRUE(read().Values[fdate].isNull());
  // the date is the server's: an edit of it alone is not written
  r = apply({top.modify(1, read(), {{"FDATE", 2.0}})});
  ASSERT_EQ(r.ErrorCount, 0);
  EXPECT_TRUE(read().Values[fdate].isNull());
}

TEST_F(GuardedCase, DeletingNeedsAnEditableStatus) {
  // Deleting in a status that does not allow edits is refused with the status in the message, and
  // the case stays.
  for (const char* s : {"申報中", "待簽章", "已受理"}) {
    const data::TApplyResult r = apply({top.remove(1, stored(U(s)))});
    ASSERT_EQ(r.ErrorCount, 1) << s;
    EXPECT_EQ(r.Errors[0].Message, U("案件狀態為「%1」,不能刪除").arg(U(s)));
    EXPECT_EQ(status(), U(s));
  }
  for (const char* s : {"編輯中", "已退件"}) {
    EXPECT_EQ(apply({top.remove(1, stored(U(s)))}).ErrorCount, 0) << s;
    // An empty row means the case was deleted.
    EXPECT_TRUE(read().Values.isEmpty()) << s;
  }
}

TEST_F(GuardedCase, ANewCaseStartsInItsInitialStatus) {
  // A refused insert has no stored row, so the error carries no current values.
  const data::TApplyResult refused = apply({top.insert(1, {{"ID", U("K2")}, {"STATUS", U("已受理")}})});
  ASSERT_EQ(refused.ErrorCount, 1);
  EXPECT_EQ(refused.Errors[0].Message, U("新案件的狀態必須是「編輯中」"));
  EXPECT_FALSE(refused.Errors[0].HasCurrent);
  EXPECT_EQ(apply({top.insert(1, {{"ID", U("K2")}})}).ErrorCount, 1);  // no status at all

  data::TDeltaRow fresh = top.insert(1, {{"ID", U("K3")}, {"STATUS", U("編輯中")}});
  // KID is left out; apply fills it from the new case's ID.
  fresh.Details[0] = {rows.insert(2, {{"ID", U("D3")}, {"TXT", U("新")}})};  // no parent key: filled
  EXPECT_EQ(apply({fresh}).ErrorCount, 0);
}

TEST_F(GuardedCase, NestedRowsFollowTheCasesStoredStatus) {
  // Builds one case change with a single nested change of the given kind. c.Details[0][0] is the
  // stored D1.
  auto withRow = [&](const data::TPacketRow& c, TUpdateKind kind, deltatest::Values carrierChange = {}) {
    data::TDeltaRow carrier = top.modify(1, c, carrierChange);
    if (kind == TUpdateKind::ukInsert)
      carrier.Details[0] = {rows.insert(2, {{"ID", U("D2")}, {"TXT", U("新")}})};
    else if (kind == TUpdateKind::ukModify)
      carrier.Details[0] = {rows.modify(2, c.Details[0][0], {{"TXT", U("改")}})};
    else
      carrier.Details[0] = {rows.remove(2, c.Details[0][0])};
    return apply({carrier});
  };
  // every kind of change from every status: only the editable ones let nested rows change
  for (TUpdateKind kind : {TUpdateKind::ukInsert, TUpdateKind::ukModify, TUpdateKind::ukDelete}) {
    for (const char* s : {"申報中", "待簽章", "已受理"}) {
      SCOPED_TRACE(s);
      const data::TApplyResult refused = withRow(stored(U(s)), kind);
      ASSERT_EQ(refused.ErrorCount, 1);
      EXPECT_TRUE(refused.Errors[0].Message.startsWith(U("案件狀態為「%1」,不能").arg(U(s))))
          << refused.Errors[0].Message.toStdString();
      // The refused nested change left D1 as the only row.
      EXPECT_EQ(read().Details[0].size(), 1u);
    }
    for (const char* s : {"編輯中", "已退件"}) EXPECT_EQ(withRow(stored(U(s)), kind).ErrorCount, 0) << s;
  }
  // filing carries its document row in the same apply: the status before the apply counts
  EXPECT_EQ(withRow(stored(U("編輯中")), TUpdateKind::ukInsert, {{"STATUS", U("申報中")}}).ErrorCount, 0);
  EXPECT_EQ(status(), U("申報中"));
  EXPECT_EQ(read().Details[0].size(), 2u);
  // a cancel cannot carry rows along
  EXPECT_EQ(withRow(read(), TUpdateKind::ukInsert, {{"STATUS", U("編輯中")}}).ErrorCount, 1);
}
