// The admin command's frame: the help lists every step, a wrong command line is answered with
// the usage, and a refused step changes nothing and says why.
#include "server/Admin.h"

#include "server/Database.h"
#include "tests/platform/text/PrintQString.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace svr;

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// A family "t" with one step that writes a row and then refuses when told to.
AdminSteps testSteps() {
  AdminSteps steps;
  steps.add({U("t"), U("note"), U("文字 [--refuse 原因]"), U("寫一筆記錄"), {U("refuse")},
             [](Database& db, const AdminArgs& a, QTextStream& out) {
               Statement st(db.handle(), U("INSERT INTO NOTES (TXT) VALUES (?)"));
               st.bind(1, a.at(0, U("文字")));
               st.step();
               out << "寫入 " << a.at(0, U("文字")) << "\n";
               if (a.has(U("refuse"))) throw AdminError(a.option(U("refuse")));
             }});
  steps.add({U("t"), U("count"), {}, U("筆數"), {},
             [](Database& db, const AdminArgs&, QTextStream& out) {
               Statement st(db.handle(), U("SELECT COUNT(*) FROM NOTES"));
               st.step();
               out << st.integer(0) << "\n";
             }});
  return steps;
}

struct Outcome {
  int code = 0;
  QString out, err;
};

class AdminCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    Database db(dir.path(), Schema{});
    db.exec(U("CREATE TABLE NOTES (TXT TEXT)"));
  }
  Outcome run(const QStringList& args) {
    Outcome r;
    QTextStream out(&r.out), err(&r.err);
    r.code = RunAdmin(args, steps, out, err);
    return r;
  }
  QStringList withData(const QStringList& rest) { return QStringList{U("--data"), dir.path()} + rest; }

  QTemporaryDir dir;
  AdminSteps steps = testSteps();
};

}  // namespace

TEST_F(AdminCommand, HelpListsEveryStepWithItsArguments) {
  const Outcome r = run({U("--help")});
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.out.contains(U("t note 文字 [--refuse 原因]\n      寫一筆記錄"))) << r.out.toStdString();
  EXPECT_TRUE(r.out.contains(U("t count\n      筆數"))) << r.out.toStdString();
}

TEST_F(AdminCommand, WrongCommandLinesGetTheUsage) {
  struct Case {
    const char* what;
    QStringList args;
    int code;
    const char* says;
  } const cases[] = {
      {"no data folder", {U("t"), U("count")}, 2, "usage: OrlimMSvr admin"},
      {"no step", withData({U("t")}), 2, "usage: OrlimMSvr admin"},
      {"an unknown step", withData({U("t"), U("nope")}), 2, "no step \"t nope\""},
      {"a folder without a database", {U("--data"), dir.path() + U("/none"), U("t"), U("count")}, 2,
       "holds no database"},
      {"an option the step does not take", withData({U("t"), U("note"), U("x"), U("--officer"), U("y")}), 1,
       "這個步驟沒有選項 --officer"},
      {"an option without its value", withData({U("t"), U("note"), U("x"), U("--refuse")}), 1, "選項 --refuse 缺少值"},
      {"a missing argument", withData({U("t"), U("note")}), 1, "缺少文字"},
  };
  for (const Case& c : cases) {
    const Outcome r = run(c.args);
    EXPECT_EQ(r.code, c.code) << c.what;
    EXPECT_TRUE(r.err.contains(U(c.says))) << c.what << ": " << r.err.toStdString();
  }
  EXPECT_EQ(run(withData({U("t"), U("count")})).out, U("0\n"));
}

TEST_F(AdminCommand, ARefusedStepChangesNothingAndReportsOnlyTheRefusal) {
  const Outcome refused = run(withData({U("t"), U("note"), U("甲"), U("--refuse"), U("案件狀態為「編輯中」,不能受理")}));
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.err, U("案件狀態為「編輯中」,不能受理\n"));
  EXPECT_EQ(refused.out, QString());
  EXPECT_EQ(run(withData({U("t"), U("count")})).out, U("0\n"));

  const Outcome done = run(withData({U("t"), U("note"), U("乙")}));
  EXPECT_EQ(done.code, 0);
  EXPECT_EQ(done.out, U("寫入 乙\n"));
  EXPECT_EQ(run(withData({U("t"), U("count")})).out, U("1\n"));
}

TEST(AdminSteps, AStepNamedTwiceIsAnError) {
  AdminSteps steps = testSteps();
  EXPECT_THROW(steps.add({U("t"), U("count"), {}, {}, {}, {}}), std::logic_error);
  EXPECT_NO_THROW(ServerAdminSteps());
}

// The help names the arguments of every family's steps in the style of its usage line ("--data
// DIR FAMILY STEP"): a placeholder in capitals (KEY, USERID) for each argument and option value,
// and only options the step takes.
TEST(AdminSteps, TheServersStepsNameTheirArgumentsInOneStyle) {
  const QRegularExpression placeholder(U("^[A-Z][A-Z0-9_]*$"));
  const QRegularExpression option(U("^--[a-z][a-z-]*$"));
  const AdminSteps steps = ServerAdminSteps();
  for (const AdminStep& s : steps.all()) {
    SCOPED_TRACE((s.family + u' ' + s.name + u' ' + s.usage).toStdString());
    QString usage = s.usage;
    for (const QString& word : usage.remove(u'[').remove(u']').split(u' ', Qt::SkipEmptyParts)) {
      if (word.startsWith(u'-')) {
        EXPECT_TRUE(option.match(word).hasMatch()) << word.toStdString();
        EXPECT_TRUE(s.options.contains(word.mid(2))) << word.toStdString() << " is not an option of the step";
      } else {
        EXPECT_TRUE(placeholder.match(word).hasMatch()) << word.toStdString();
      }
    }
  }
}

// The operator types a key as the list shows it, whole or its first characters. Keys are
// compared exactly: a user's case under another's key in other letter case is another case.
TEST(AdminKeys, AWholeKeyNamesItsCaseAndAPrefixOnlyOne) {
  QTemporaryDir dir;
  Database db(dir.path(), Schema{});
  db.exec(U("CREATE TABLE K (ID TEXT PRIMARY KEY);"
            "INSERT INTO K VALUES ('{ABCD1234-0000-4000-8000-000000000001}'), ('{abcd1234-0000-4000-8000-000000000001}'),"
            "('{ABCD9999-0000-4000-8000-000000000002}');"));
  const QString upper = U("{ABCD1234-0000-4000-8000-000000000001}");
  const QString lower = U("{abcd1234-0000-4000-8000-000000000001}");
  struct Row {
    const char* typed;
    QString key;       // the case it names, or empty
    const char* says;  // else the refusal says so
  } const rows[] = {
      {"{ABCD1234-0000-4000-8000-000000000001}", upper, nullptr},
      {"{abcd1234-0000-4000-8000-000000000001}", lower, nullptr},
      {"ABCD1234-0000-4000-8000-000000000001", upper, nullptr},
      {" {abcd1234-0000-4000-8000-000000000001} ", lower, nullptr},
      {"ABCD1234", upper, nullptr},
      {"abcd", lower, nullptr},
      {"ABCD9", U("{ABCD9999-0000-4000-8000-000000000002}"), nullptr},
      {"ABCD", {}, "符合不只一件"},
      {"AbCd1234", {}, "沒有案件"},
      {"{ABCD1234-0000-4000-8000-00000000000", upper, nullptr},
      {"ABCD1234-0000-4000-8000-000000000001}x", {}, "沒有案件"},
      {"ABC", {}, "太短"},
      {"", {}, "太短"},
  };
  std::lock_guard<std::mutex> g(db.lock());
  for (const Row& r : rows) {
    SCOPED_TRACE(r.typed);
    try {
      EXPECT_EQ(ResolveCaseKey(db, U("K"), U("ID"), U(r.typed)), r.key);
      EXPECT_FALSE(r.says);
    } catch (const AdminError& e) {
      EXPECT_TRUE(r.says && e.message().contains(U(r.says))) << e.message().toStdString();
    }
  }
}

namespace {

// The family's admin steps and what each does from each status: the status it leaves the
// case in, or none where the step is refused.
struct StepTable {
  const char* family;
  const char* table;
  const char* key;
  const char* status;
  const char* owner;
  QStringList statuses;
  QList<std::tuple<const char*, const char*, const char*>> moves;  // step, from, to
};

const StepTable kStepTables[] = {
    {"ccm", "CCM", "CCMID", "IBSTATUS", "IBUSERID",
     {U("編輯中"), U("申報中"), U("待簽章"), U("已受理"), U("已退件")},
     {{"sign", "申報中", "待簽章"},
      {"accept", "申報中", "已受理"},
      {"accept", "待簽章", "已受理"},
      {"return", "申報中", "已退件"},
      {"return", "待簽章", "已退件"},
      {"archive", "已受理", "已受理"}}},
    {"cgm", "CGM", "CGMID", "CGMSTATUS", "CGUSERID",
     {U("編輯中"), U("申請中"), U("已收件"), U("已受理"), U("已退件")},
     {{"receive", "申請中", "已收件"},
      {"accept", "申請中", "已受理"},
      {"accept", "已收件", "已受理"},
      {"return", "申請中", "已退件"},
      {"return", "已收件", "已退件"},
      {"archive", "已受理", "已受理"}}},
    {"chm", "CHM", "CHMID", "CHMSTATUS", "CGUSERID",
     {U("編輯中"), U("申請中"), U("已收件"), U("已受理"), U("已退件")},
     {{"receive", "申請中", "已收件"},
      {"accept", "申請中", "已受理"},
      {"accept", "已收件", "已受理"},
      {"return", "申請中", "已退件"},
      {"return", "已收件", "已退件"},
      {"archive", "已受理", "已受理"}}},
};

QVariant one(Database& db, const QString& sql, const QList<QVariant>& binds) {
  Statement st(db.handle(), sql);
  st.bindAll(binds);
  return st.step() ? st.value(0) : QVariant();
}

}  // namespace

// Every step from every status of a demo user's cases, each inside a transaction rolled back
// afterwards: the steps a status allows move the case (a return from any status it allows
// withdraws the receipt and writes the history), every other is refused and changes nothing.
TEST(AdminSteps, EveryStepFromEveryStatus) {
  QTemporaryDir dir;
  Database db(dir.path());
  const AdminSteps steps = ServerAdminSteps();
  std::lock_guard<std::mutex> g(db.lock());
  for (const StepTable& t : kStepTables) {
    const bool receipts = QLatin1String(t.family) != QLatin1String("ccm");
    const QString table = U(t.table), key = U(t.key), status = U(t.status);
    const QString receiptTable = receipts ? table.left(2) + U("R") : QString();
    QStringList names;
    for (const auto& m : t.moves)
      if (!names.contains(U(std::get<0>(m)))) names << U(std::get<0>(m));
    for (const QString& step : names) {
      for (const QString& from : t.statuses) {
        SCOPED_TRACE((U(t.family) + U(" ") + step + U(" from ") + from).toStdString());
        QString to;
        for (const auto& m : t.moves)
          if (step == U(std::get<0>(m)) && from == U(std::get<1>(m))) to = U(std::get<2>(m));
        const QString id = one(db, U("SELECT %1 FROM %2 WHERE %3 = '6789王大明' AND %4 = ?").arg(key, table, U(t.owner), status),
                               {from})
                               .toString();
        ASSERT_FALSE(id.isEmpty()) << "the demo user has a case in each status";
        auto count = [&](const QString& of) {
          return one(db, U("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(of, key), {id}).toInt();
        };
        const int history = receipts ? 0 : count(U("CCMHISTORY"));
        db.exec(U("SAVEPOINT row"));
        const AdminStep* s = steps.find(U(t.family), step);
        ASSERT_TRUE(s);
        QString out;
        QTextStream stream(&out);
        QString refusal;
        try {
          s->run(db, AdminArgs({id, U("--reason"), U("理由")}, s->options + QStringList{U("reason")}), stream);
        } catch (const AdminError& e) {
          refusal = e.message();
        }
        const QString now = one(db, U("SELECT %1 FROM %2 WHERE %3 = ?").arg(status, table, key), {id}).toString();
        if (to.isEmpty()) {
          EXPECT_TRUE(refusal.contains(U("「") + from + U("」"))) << refusal.toStdString();
          EXPECT_EQ(now, from);
        } else {
          EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
          EXPECT_EQ(now, to);
          if (step == U("archive")) {
            EXPECT_EQ(one(db, U("SELECT ISHISTORY FROM %1 WHERE %2 = ?").arg(table, key), {id}).toInt(), 1);
          }
          if (receipts) {
            // a receipt, and a received date, exactly while the case is received or accepted
            const bool held = to == U("已收件") || to == U("已受理");
            EXPECT_EQ(count(receiptTable), held ? 1 : 0);
            EXPECT_EQ(one(db, U("SELECT %1 FROM %2 WHERE %3 = ?").arg(table.left(2) + U("RDATE"), table, key), {id}).isNull(),
                      !held);
          } else {
            EXPECT_EQ(count(U("CCMHISTORY")), history + (to == U("已退件") ? 1 : 0));
          }
        }
        db.exec(U("ROLLBACK TO row"));
        db.exec(U("RELEASE row"));
      }
    }
  }
}
