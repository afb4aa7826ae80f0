// The WHERE-text grammar: what it accepts, the SQL it writes, the rows that SQL selects in
// SQLite, and what it refuses.
#include "server/WhereParser.h"

#include "lib/uBaseSQLGen.h"
#include "server/Dispatcher.h"
#include "server/SqlValues.h"
#include "tests/platform/text/PrintQString.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <vector>

using data::TFieldType;
using svr::ParseWhere;
using svr::WhereColumn;

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

const QList<WhereColumn>& columns() {
  static const QList<WhereColumn> c{
      {U("IBSTATUS"), U("M.IBSTATUS"), TFieldType::ftString, 6},
      {U("SBMNAME"), U("M.SBMNAME"), TFieldType::ftString, 60},
      {U("ADATE"), U("M.ADATE"), TFieldType::ftDateTime},
      {U("DDAY"), U("M.DDAY"), TFieldType::ftDate},
      {U("KIND"), U("M.KIND"), TFieldType::ftInteger},
      {U("AMOUNT"), U("M.AMOUNT"), TFieldType::ftBCD},
      {U("FLAG"), U("M.FLAG"), TFieldType::ftString, 1},
      {U("DONE"), U("M.DONE"), TFieldType::ftBoolean},
      {U("MEMO"), U("M.MEMO"), TFieldType::ftMemo},
      {U("CCMID"), U("M.CCMID"), TFieldType::ftString, 38, true},
  };
  return c;
}

QString bindsText(const QList<QVariant>& binds) {
  QStringList out;
  for (const QVariant& v : binds) out << v.toString();
  return out.join(QLatin1Char('|'));
}

// A table of the columns above in an in-memory database with the provider functions.
class Rows {
 public:
  Rows() {
    sqlite3_open(":memory:", &db_);
    svr::RegisterSqlFunctions(db_);
    exec("CREATE TABLE T (ID INTEGER PRIMARY KEY, IBSTATUS TEXT, SBMNAME TEXT, ADATE TEXT, DDAY TEXT,"
         " KIND INTEGER, AMOUNT TEXT, FLAG TEXT, DONE INTEGER, SECRET TEXT)");
    exec("INSERT INTO T VALUES"
         "(1, '已受理', '台北大樓', '2023-10-24 00:00:00.000', '2023-10-24', 1, '10.5', 'Y', 1, 's1'),"
         "(2, '編輯中', 'a_b 商場', '2023-11-24 23:59:59.000', '2023-11-24', 2, '200', 'N', 0, 's2'),"
         "(3, '已退件', 'axb 商場', '2023-11-25 00:00:00.000', '2023-11-25', 3, '-3', 'y  ', 0, 's3'),"
         "(4, '已收件', '[久]也北', NULL, NULL, NULL, NULL, NULL, NULL, 's4'),"
         "(5, '申請中', 'O''Neil ABC', '2023-10-23 12:00:00.000', '2023-10-23', 2, '0.25', 'Y', 1, 's5')");
  }
  ~Rows() { sqlite3_close(db_); }
  void exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
      ADD_FAILURE() << err;
      sqlite3_free(err);
    }
  }
  // The IDs the condition selects, in ID order.
  std::vector<int> select(const QString& where) {
    const svr::SqlFilter f = ParseWhere(where, columns());
    const QByteArray sql = (QStringLiteral("SELECT ID FROM T M WHERE ") + f.sql + QStringLiteral(" ORDER BY ID")).toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(db_) << " in " << sql.constData();
      return {};
    }
    for (int i = 0; i < f.binds.size(); ++i) {
      const QVariant& v = f.binds[i];
      if (v.typeId() == QMetaType::LongLong) sqlite3_bind_int64(st, i + 1, v.toLongLong());
      else if (v.typeId() == QMetaType::Double) sqlite3_bind_double(st, i + 1, v.toDouble());
      else {
        const QByteArray t = v.toString().toUtf8();
        sqlite3_bind_text(st, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
      }
    }
    std::vector<int> ids;
    while (sqlite3_step(st) == SQLITE_ROW) ids.push_back(sqlite3_column_int(st, 0));
    sqlite3_finalize(st);
    return ids;
  }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace

TEST(WhereParser, WritesBoundSqlForEachFormTheBuilderMakes) {
  struct Case {
    const char* text;
    const char* sql;
    const char* binds;
  } const cases[] = {
      {"M.IBSTATUS <> '已受理'", "M.IBSTATUS COLLATE CP950 <> ?", "已受理"},
      {"M.IBSTATUS = '已受理' AND M.ADATE >= '2023/10/24' AND M.ADATE < '2023/11/25'",
       "M.IBSTATUS COLLATE CP950 = ? AND M.ADATE >= ? AND M.ADATE < ?",
       "已受理|2023-10-24 00:00:00.000|2023-11-25 00:00:00.000"},
      {"M.IBSTATUS = '已受理' AND  M.SBMNAME LIKE '%大樓%'",
       "M.IBSTATUS COLLATE CP950 = ? AND ORLIM_LIKE(?, M.SBMNAME)", "已受理|%大樓%"},
      {" M.IBSTATUS IN ('已收件','已受理')", "M.IBSTATUS COLLATE CP950 IN (?,?)", "已收件|已受理"},
      {" M.IBSTATUS NOT IN ('a')", "M.IBSTATUS COLLATE CP950 NOT IN (?)", "a"},
      {" M.SBMNAME NOT LIKE '%O''Neil%'", "NOT ORLIM_LIKE(?, M.SBMNAME)", "%O'Neil%"},
      {"(M.SBMNAME LIKE '%a%' OR M.SBMNAME LIKE '%b%')",
       "(ORLIM_LIKE(?, M.SBMNAME) OR ORLIM_LIKE(?, M.SBMNAME))", "%a%|%b%"},
      {"M.FLAG = 'Y'", "M.FLAG COLLATE CP950 = ?", "Y"},
      {"1 = 0", "0", ""},
      {"m.ibstatus = 'x' and (m.kind = 1 or m.kind = '2')",
       "M.IBSTATUS COLLATE CP950 = ? AND (M.KIND = ? OR M.KIND = ?)", "x|1|2"},
      {"M.AMOUNT >= 10.5", "CAST(M.AMOUNT AS REAL) >= ?", "10.5"},
      {"M.DDAY < '2023/11/25'", "M.DDAY < ?", "2023-11-25"},
      {"M.ADATE >= '2023/11/24 13:05'", "M.ADATE >= ?", "2023-11-24 13:05:00.000"},
      {"M.DONE = 'Y'", "M.DONE = ?", "1"},
      {"M.KIND = -3", "M.KIND = ?", "-3"},
      {"\tM.KIND\r\n=\n3", "M.KIND = ?", "3"},
      {"((M.KIND = 1))", "((M.KIND = ?))", "1"},
      // keys compare as stored, letter case included
      {"M.CCMID = '{abcd}'", "M.CCMID = ?", "{abcd}"},
      {" M.CCMID NOT IN ('{a}','{B}')", "M.CCMID NOT IN (?,?)", "{a}|{B}"},
      // a column of the whitelist may stand without its alias
      {"IBSTATUS = '已受理' AND m.KIND = 1", "M.IBSTATUS COLLATE CP950 = ? AND M.KIND = ?", "已受理|1"},
  };
  for (const Case& c : cases) {
    const svr::SqlFilter f = ParseWhere(U(c.text), columns());
    EXPECT_EQ(f.sql, U(c.sql)) << c.text;
    EXPECT_EQ(bindsText(f.binds), U(c.binds)) << c.text;
  }
}

TEST(WhereParser, EverythingTheBuilderWritesIsAccepted) {
  TBaseSQLGen g;
  g.Where(U("M.IBSTATUS = '已受理'"));
  g.WhereIn(U("M.IBSTATUS"), U("已收件,已受理,\"O'x\""));
  g.WhereNotIn(U("M.FLAG"), U("N"));
  g.WhereBetweenDate(U("M.ADATE"), EncodeDate(2023, 10, 1), EncodeDate(2023, 12, 31));
  g.WhereLike(U("M.SBMNAME"), U("%[台北]_%"));
  g.WhereNotLike(U("M.SBMNAME"), U("%x%"));
  g.WhereBool(U("M.FLAG"), U("True"));
  g.SQLBeginOR();
  g.WhereLike(U("M.SBMNAME"), U("%a%"));
  g.WhereIn(U("M.KIND"), U("1,2"));
  g.SQLEndOR();
  ro::TRODataParams none;
  TBaseSQLGen empty;
  empty.AddParamWhere(none, false);
  for (const QString& text : {g.GenWhere(), empty.GenWhere()}) {
    try {
      ParseWhere(text, columns());
    } catch (const svr::ServerError& e) {
      ADD_FAILURE() << text.toStdString() << ": " << e.message.toStdString();
    }
  }
}

TEST(WhereParser, SelectsTheRowsTheClientMeans) {
  Rows rows;
  struct Case {
    const char* text;
    std::vector<int> ids;
  } const cases[] = {
      // LIKE is per character: the bracket escapes are literal, "_" is one character
      {" M.SBMNAME LIKE '%台北%'", {1}},
      {" M.SBMNAME LIKE '%也北'", {4}},
      {" M.SBMNAME LIKE 'a[_]b%'", {2}},
      {" M.SBMNAME LIKE 'a_b%'", {2, 3}},
      {" M.SBMNAME LIKE '[[]久[]]%'", {4}},
      {" M.SBMNAME LIKE '_久_也北'", {4}},
      {" M.SBMNAME LIKE '%neil abc'", {5}},
      {" M.SBMNAME LIKE 'o''neil%'", {5}},
      {" M.SBMNAME NOT LIKE '%商場'", {1, 4, 5}},
      {" M.SBMNAME LIKE '[a-b]x%'", {3}},
      {" M.SBMNAME LIKE '[^a]%'", {1, 4, 5}},
      // text equality: letter case and trailing blanks do not count
      {"M.FLAG = 'Y'", {1, 3, 5}},
      {"M.FLAG <> 'Y'", {2}},
      {" M.IBSTATUS IN ('已收件','已受理')", {1, 4}},
      {" M.IBSTATUS NOT IN ('已收件','已受理')", {2, 3, 5}},
      // an inclusive date range: before the day after the end date
      {"M.ADATE >= '2023/10/24' AND M.ADATE < '2023/11/25'", {1, 2}},
      {"M.DDAY >= '2023/11/24'", {2, 3}},
      {"M.KIND = 2 AND (M.FLAG = 'Y' OR M.AMOUNT >= 100)", {2, 5}},
      {"M.AMOUNT < 0", {3}},
      {"M.DONE = 'Y'", {1, 5}},
      {"1 = 0", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(rows.select(U(c.text)), c.ids) << c.text;
}

TEST(WhereParser, RefusesEverythingElse) {
  struct Case {
    const char* text;
    const char* says;  // part of the message
  } const cases[] = {
      {"1=1) OR (1=1", "「1」無法接受"},
      {"'; DROP TABLE x; --", "缺少結尾的單引號"},
      {"M.IBSTATUS = ''; DROP TABLE x; --'", "「;」不能出現"},
      {"M.IBSTATUS = 'a'; DROP TABLE T", "「;」不能出現"},
      {"M.IBSTATUS = 'a' -- x", "「-」不能出現"},
      {"M.IBSTATUS = 'a' /* x */", "「/」不能出現"},
      {"M.IBSTATUS IN (SELECT IBSTATUS FROM T)", "「SELECT」無法接受"},
      {"M.IBSTATUS = (SELECT SECRET FROM T)", "「(」無法接受"},
      {"M.SECRET = 's1'", "不允許的欄位「M.SECRET」"},
      {"X.IBSTATUS = 'a'", "不允許的欄位「X.IBSTATUS」"},
      {"SECRET = 'a'", "「SECRET」無法接受"},
      {"M.IBSTATUS = 'a' OR M.IBSTATUS = 'b'", "「OR」無法接受"},
      {"M.IBSTATUS = 'a' OR 1 = 1", "「OR」無法接受"},
      {"M.IBSTATUS = 'a' UNION SELECT SECRET FROM T", "「UNION」無法接受"},
      {"M.IBSTATUS = M.SBMNAME", "「M」無法接受"},
      {"M.IBSTATUS > 'a'", "「>」無法接受"},
      {"M.IBSTATUS <= 'a'", "「<=」無法接受"},
      {"M.IBSTATUS != 'a'", "「!=」無法接受"},
      {"M.IBSTATUS IS NULL", "「IS」無法接受"},
      {"NOT M.IBSTATUS = 'a'", "「NOT」無法接受"},
      {"M.IBSTATUS = 'a' COLLATE BINARY", "「COLLATE」無法接受"},
      {"M.IBSTATUS = char(39)", "「char」無法接受"},
      {"M.IBSTATUS = ?", "「?」不能出現"},
      {"M.IBSTATUS = 'a", "缺少結尾的單引號"},
      {"M.IBSTATUS = 'a' AND", "條件不完整"},
      {"M.IBSTATUS IN ()", "「)」無法接受"},
      {"(M.IBSTATUS = 'a'", "條件不完整"},
      {"M.KIND = 'abc'", "不是欄位「M.KIND」可以比較的值"},
      {"M.KIND LIKE '1%'", "不能用 LIKE 比對"},
      {"M.SBMNAME LIKE M.IBSTATUS", "「M」無法接受"},
      {"M.ADATE >= '2023/13/01'", "不是 yyyy/mm/dd 格式的日期"},
      {"M.ADATE >= 20231101", "不是欄位「M.ADATE」可以比較的值"},
      {"LEFT OUTER JOIN S ON 1 = 0", "「LEFT」無法接受"},
      {"1 = 1", "「1」無法接受"},
      {"", "條件是空的"},
      {"   ", "條件是空的"},
      {"M.KIND = 1x", "數字不完整"},
      {"M.IBSTATUS = N'a'", "「N」無法接受"},
      {"M.IBSTATUS = '已受理'\x1A", "不能出現"},
  };
  for (const Case& c : cases) {
    try {
      ParseWhere(U(c.text), columns());
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const svr::ServerError& e) {
      EXPECT_EQ(e.className, U("EWhereError")) << c.text;
      EXPECT_TRUE(e.message.startsWith(U("查詢條件不正確: "))) << e.message.toStdString();
      EXPECT_TRUE(e.message.contains(U(c.says))) << c.text << " -> " << e.message.toStdString();
    }
  }
}

namespace {
// n predicates joined by AND; n values in one IN list; n nested parentheses; a text of exactly
// n characters.
QString terms(int n) {
  QStringList t;
  for (int i = 0; i < n; ++i) t << U("M.KIND = %1").arg(i);
  return t.join(U(" AND "));
}
QString inList(int n) {
  QStringList v;
  for (int i = 0; i < n; ++i) v << QString::number(i);
  return U("M.KIND IN (") + v.join(U(",")) + U(")");
}
QString nested(int depth) {
  QString t = U("M.KIND = 1");
  for (int i = 0; i < depth; ++i) t = U("(") + t + U(")");
  return t;
}
QString ofLength(int length) {
  const QString head = U("M.IBSTATUS = '"), tail = U("'");
  return head + QString(length - head.size() - tail.size(), QLatin1Char('x')) + tail;
}
// A LIKE of the column with the pattern the client's builder makes of `chars` characters
// (the last of them "_", which the builder writes as "[_]"), "%" around them.
QString likeOf(const char* column, int chars) {
  TBaseSQLGen g;
  g.WhereLike(U("M.") + U(column), U("%") + QString(chars - 1, QChar(0x53F0)) + U("_%"));
  return g.GenWhere();
}
// A LIKE of the column with a pattern of `length` characters that asks for one character
// only: a set of every member the text can hold.
QString setOf(const char* column, int length) {
  return U("M.") + U(column) + U(" LIKE '[") + QString(length - 2, QLatin1Char('a')) + U("]'");
}
}  // namespace

// Each limit exactly at its value is accepted, and one past it refused with its own message.
TEST(WhereParser, LimitsHoldExactlyAtTheirValue) {
  // The values of a request fill two lists of the longest kind.
  const QString values = inList(svr::kMaxWhereList) + U(" AND ") + inList(svr::kMaxWhereValues - svr::kMaxWhereList);
  struct Limit {
    const char* name;
    QString atLimit, pastLimit;
    const char* says;
  } const limits[] = {
      {"parentheses", nested(svr::kMaxWhereDepth), nested(svr::kMaxWhereDepth + 1), "括號層次過多"},
      {"predicates", terms(svr::kMaxWhereTerms), terms(svr::kMaxWhereTerms + 1), "條件的項目過多"},
      {"one list", inList(svr::kMaxWhereList), inList(svr::kMaxWhereList + 1), "IN 清單的值過多"},
      {"values", values, values + U(" AND M.KIND = 1"), "條件中的值過多"},
      {"length", ofLength(svr::kMaxWhereLength), ofLength(svr::kMaxWhereLength + 1), "條件文字過長"},
      // LIKE: no more characters than the field holds, as the client's query boxes allow
      {"a text field's pattern", likeOf("SBMNAME", 60), likeOf("SBMNAME", 61), "「M.SBMNAME」的比對文字過長"},
      {"a short field's pattern", likeOf("IBSTATUS", 6), likeOf("IBSTATUS", 7), "「M.IBSTATUS」的比對文字過長"},
      {"a memo's pattern", likeOf("MEMO", svr::kMaxLikeChars), likeOf("MEMO", svr::kMaxLikeChars + 1),
       "「M.MEMO」的比對文字過長"},
      // ... and no longer a text than the builder writes for that many
      {"a pattern's text", setOf("SBMNAME", 3 * 60 + 2), setOf("SBMNAME", 3 * 60 + 3), "「M.SBMNAME」的比對文字過長"},
  };
  for (const Limit& l : limits) {
    SCOPED_TRACE(l.name);
    EXPECT_NO_THROW(ParseWhere(l.atLimit, columns()));
    try {
      ParseWhere(l.pastLimit, columns());
      ADD_FAILURE() << "one past the limit was accepted";
    } catch (const svr::ServerError& e) {
      EXPECT_EQ(e.className, U("EWhereError"));
      EXPECT_TRUE(e.message.startsWith(U("查詢條件不正確: ") + U(l.says))) << e.message.toStdString();
    }
  }
  ASSERT_EQ(ofLength(svr::kMaxWhereLength).size(), svr::kMaxWhereLength);

  // The texts of one request share the limits: two halves pass, one more predicate does not.
  svr::WhereTally tally;
  EXPECT_NO_THROW(ParseWhere(terms(svr::kMaxWhereTerms / 2), columns(), &tally));
  EXPECT_NO_THROW(ParseWhere(terms(svr::kMaxWhereTerms / 2), columns(), &tally));
  EXPECT_THROW(ParseWhere(terms(1), columns(), &tally), svr::ServerError);
}

TEST(WhereParser, TextsWithinTheLimitsRunInSQLite) {
  // What SQLite itself would refuse (an expression tree of a thousand terms, tens of
  // thousands of variables) cannot get past the grammar; what it lets through runs.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  sqlite3_exec(db, "CREATE TABLE T (KIND INTEGER)", nullptr, nullptr, nullptr);
  for (const QString& text : {terms(svr::kMaxWhereTerms), inList(svr::kMaxWhereList), nested(svr::kMaxWhereDepth)}) {
    const svr::SqlFilter f = ParseWhere(text, columns());
    const QByteArray sql = (U("SELECT COUNT(*) FROM T M WHERE ") + f.sql).toUtf8();
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    for (int i = 0; i < f.binds.size(); ++i) sqlite3_bind_int64(st, i + 1, f.binds[i].toLongLong());
    EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  EXPECT_THROW(ParseWhere(terms(997), columns()), svr::ServerError);
}
