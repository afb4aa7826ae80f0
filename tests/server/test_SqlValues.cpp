// Stored forms of packet values, LIKE patterns and the text order of provider conditions.
#include "server/SqlValues.h"

#include "platform/text/DateTime.h"
#include "server/Database.h"
#include "server/WhereParser.h"
#include "tests/platform/text/PrintQString.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QRegularExpression>

#include <cmath>
#include <random>

using data::TFieldType;
using namespace svr;

namespace {
// Reads each literal as UTF-8, so the Chinese and emoji cases reach the matcher as the characters
// the source shows.
QString U(const char* s) { return QString::fromUtf8(s); }
}  // namespace

// A fixed table of edge cases: "_" counts characters, even one outside the basic plane, and not
// bytes. Brackets escape "_", "%", "[" and "]". A "[" never closed is literal. Case folds only for
// A to Z. The twenty "%" before a "b" are matched against a long value that has no "b".
TEST(SqlValues, LikePatterns) {
  struct Case {
    const char* pattern;
    const char* value;
    bool match;
  } const cases[] = {
      {"%台北%", "新台北市", true},
      {"台_", "台北", true},        // "_" is one character, not one byte
      {"台__", "台北", false},
      {"%北", "台北", true},
      {"a[_]b", "a_b", true},
      {"a[_]b", "axb", false},
      {"[[]x[]]", "[x]", true},
      {"[]]", "]", true},
      {"[%]%", "%abc", true},
      {"[%]%", "abc", false},
      {"ABC", "abc", true},          // letters without regard to case
      {"[a-c]x", "Bx", true},
      {"[^a-c]x", "dx", true},
      {"[^a-c]x", "ax", false},
      {"a[bc", "a[bc", true},        // a "[" never closed stands for itself
      {"%", "", true},
      {"", "", true},
      {"_", "", false},
      {"%a%b%c%", "xxaxxbxxcxx", true},
      {"%a%b%c%", "xxaxxcxxbxx", false},
      {"%%%%%%%%%%%%%%%%%%%%b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
      {"_😀_", "a😀b", true},        // outside the basic plane: still one character
      {"全形Ａ", "全形ａ", false},    // only A to Z fold
  };
  // Each case builds a fresh LikePattern; the pattern and value printed on failure name the case.
  for (const Case& c : cases)
    EXPECT_EQ(LikePattern(U(c.pattern)).matches(U(c.value)), c.match) << c.pattern << " ~ " << c.value;
}

namespace {

// The same pattern as a regular expression: an oracle of its own for patterns of letters,
// "台", "%", "_" and the sets [ab], [^a] and [a-b].
bool regexMatches(const QString& pattern, const QString& value) {
  // Anchored at both ends, so, as with LIKE, the whole value must match and not just part of it.
  QString re = U("^");
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern[i];
    if (c == QLatin1Char('%')) re += U(".*");
    else if (c == QLatin1Char('_')) re += U(".");
    else if (c == QLatin1Char('[')) {
      // The search starts at i + 2, so the character right after "[" is a member even if it is
      // "]". The tokens this test builds always close their set, so `close` is found.
      const qsizetype close = pattern.indexOf(QLatin1Char(']'), i + 2);
      // The sets [ab], [^a] and [a-b] mean the same in regular-expression syntax, so they are
      // copied verbatim.
      re += pattern.mid(i, close - i + 1);
      i = close;
    } else re += QRegularExpression::escape(QString(c));
  }
  // DotMatchesEverything lets "." and ".*" take any character, as "_" and "%" do. CaseInsensitive
  // stands in for LIKE's letter folding.
  return QRegularExpression(re + U("$"), QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption)
      .match(value)
      .hasMatch();
}

}  // namespace

// Compares against the regular-expression oracle. It builds 8000 random patterns of 0 to 8 tokens
// and values of 0 to 11 characters from a small alphabet, so matches are common. The fixed seed 29
// makes any failure repeatable.
TEST(SqlValues, LikeMatchesAsARegularExpressionWould) {
  const QStringList tokens = {U("a"), U("b"), U("A"), U("台"), U("%"), U("_"), U("[ab]"), U("[^a]"), U("[a-b]")};
  const QStringList chars = {U("a"), U("b"), U("A"), U("台"), U("x")};
  std::mt19937 random(29);
  auto pick = [&](const QStringList& from) { return from[int(random() % from.size())]; };
  int matched = 0;
  for (int n = 0; n < 8000; ++n) {
    QString pattern, value;
    for (int k = int(random() % 9); k > 0; --k) pattern += pick(tokens);
    for (int k = int(random() % 12); k > 0; --k) value += pick(chars);
    const bool expected = regexMatches(pattern, value);
    matched += expected;
    ASSERT_EQ(LikePattern(pattern).matches(value), expected) << pattern.toStdString() << " ~ " << value.toStdString();
  }
  // Without enough matches the comparison would mostly confirm false against false. 400 of 8000 is
  // 5 %.
  EXPECT_GT(matched, 400) << "the random cases match often enough to mean something";
  // Runs longer than one 64-bit word, among values longer still.
  for (int n = 0; n < 300; ++n) {
    // A leading "%" is added half the time, so runs anchored at the start of the value are tested
    // as well as floating ones.
    QString pattern = random() % 2 ? U("%") : QString();
    // Runs of 60 to 139 characters, about four in five "a" and the rest "_", so a run spans more
    // than 64 positions.
    for (int k = 60 + int(random() % 80); k > 0; --k) pattern += random() % 5 ? U("a") : U("_");
    if (random() % 2) pattern += U("%b");
    // Values of 0 to 299 "a", half of them ending in "b". For example, "%" followed by 70 run
    // characters and "%b" matches only if at least 70 "a" come before a final "b".
    const QString value = QString(int(random() % 300), QLatin1Char('a')) + (random() % 2 ? U("b") : U(""));
    ASSERT_EQ(LikePattern(pattern).matches(value), regexMatches(pattern, value)) << pattern.toStdString() << " ~ " << value.toStdString();
  }
}

// Each case checks two things. A callback that says stop at its first call makes matches() return
// nullopt after exactly one call. A callback that never stops gives the real answer.
TEST(SqlValues, LikeMatchingStopsWhenAskedWhereverItIs) {
  // The value is three times kStopEvery long, so every kind of run below passes at least one stop
  // check before it could finish.
  const int n = 3 * int(LikePattern::kStopEvery);
  const QByteArray value(n, 'a');
  struct Case {
    const char* where;
    QString pattern;
    bool answer;
  } const cases[] = {
      {"no \"%\": character by character", QString(n, QLatin1Char('a')), true},
      {"a run between \"%\"s", U("%b%"), false},
      {"the last run", U("%ab"), false},
      {"the first run and the last", U("a%a"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const LikePattern p(c.pattern);
    int asked = 0;
    // asked == 1 shows the matcher gave up at the first request instead of asking again and
    // carrying on.
    EXPECT_EQ(p.matches(value.constData(), size_t(n), [&] { return ++asked > 0; }), std::nullopt);
    EXPECT_EQ(asked, 1);
    // n "a" match the n-"a" pattern and "a%a". They cannot match "%b%" or "%ab", since the value
    // has no "b".
    EXPECT_EQ(p.matches(value.constData(), size_t(n), [&] { return false; }), c.answer);
  }
}

TEST(SqlValues, TextOrderFollowsTheCodePage) {
  // Code page 950 puts 乙 (A441) before 丁 (A442); Unicode has them the other way round.
  EXPECT_LT(CompareCp950Text(U("乙"), U("丁")), 0);
  EXPECT_GT(CompareCp950Text(U("丁"), U("乙")), 0);
  // Equal here, so ASCII case is ignored and trailing spaces do not count.
  EXPECT_EQ(CompareCp950Text(U("abc"), U("ABC  ")), 0);
  // With no padding to equalise, a strict prefix sorts first.
  EXPECT_LT(CompareCp950Text(U("ab"), U("abc")), 0);
  // A single-byte ASCII letter sorts before any double-byte character.
  EXPECT_LT(CompareCp950Text(U("z"), U("一")), 0);
  EXPECT_EQ(CompareCp950Text(U("已受理"), U("已受理")), 0);
  EXPECT_NE(CompareCp950Text(U("已受理"), U("已退件")), 0);
  // An empty string equals one of spaces only, because trailing spaces are dropped.
  EXPECT_EQ(CompareCp950Text(U(""), U("   ")), 0);
}

// Canonical form drops a "+", leading and trailing zeros, and surrounding spaces. It turns "-0.0"
// into "0" and gives ".5" its leading zero. Exponents, commas, a second point and empty text are
// refused.
TEST(SqlValues, DecimalsAreCanonical) {
  struct Case {
    const char* in;
    const char* out;  // nullptr: not a decimal
  } const cases[] = {
      {"1.50", "1.5"}, {"-0.0", "0"}, {"007", "7"}, {"+12.340", "12.34"}, {".5", "0.5"},
      {"-123.45", "-123.45"}, {"1e5", nullptr}, {"", nullptr}, {"1.2.3", nullptr}, {"abc", nullptr},
      {"12,5", nullptr}, {" 3 ", "3"},
  };
  for (const Case& c : cases) {
    const auto d = CanonicalDecimal(U(c.in));
    if (c.out) {
      ASSERT_TRUE(d.has_value()) << c.in;
      EXPECT_EQ(*d, U(c.out)) << c.in;
    } else {
      EXPECT_FALSE(d.has_value()) << c.in;
    }
  }
}

// Each packet value is stored and read back. The stored form must be exactly the expected one,
// while the value read back need only be the same packet value. For example, "12.30" is stored as
// "12.3" and compares equal by value.
TEST(SqlValues, PacketValuesRoundTripThroughStorage) {
  // Date-times are day-number doubles in packets and text to the millisecond in storage. Booleans
  // are stored as integer 1.
  const double when = EncodeDateTime(2023, 11, 24, 13, 5, 9, 250);
  struct Case {
    TFieldType type;
    QVariant packet;
    QVariant stored;
  } const cases[] = {
      {TFieldType::ftString, QVariant(U("台北")), QVariant(U("台北"))},
      {TFieldType::ftInteger, QVariant(qlonglong(-7)), QVariant(qlonglong(-7))},
      {TFieldType::ftFloat, QVariant(2.5), QVariant(2.5)},
      {TFieldType::ftBCD, QVariant(U("12.30")), QVariant(U("12.3"))},
      {TFieldType::ftDateTime, QVariant(when), QVariant(U("2023-11-24 13:05:09.250"))},
      {TFieldType::ftSQLTimeStamp, QVariant(when), QVariant(U("2023-11-24 13:05:09.250"))},
      {TFieldType::ftDate, QVariant(EncodeDate(2023, 11, 24)), QVariant(U("2023-11-24"))},
      {TFieldType::ftDate, QVariant(EncodeDate(1850, 1, 2)), QVariant(U("1850-01-02"))},
      {TFieldType::ftTime, QVariant(EncodeTime(8, 30, 0, 0)), QVariant(U("08:30:00.000"))},
      {TFieldType::ftBoolean, QVariant(true), QVariant(qlonglong(1))},
      {TFieldType::ftBlob, QVariant(QByteArray("\0\1\2", 3)), QVariant(QByteArray("\0\1\2", 3))},
      {TFieldType::ftString, QVariant(), QVariant()},
  };
  for (const Case& c : cases) {
    const auto stored = PacketToStored(c.packet, c.type);
    ASSERT_TRUE(stored.has_value()) << int(c.type);
    EXPECT_EQ(*stored, c.stored) << int(c.type);
    // Nullness is checked on its own, so a null field stays null and a value never turns into one.
    EXPECT_EQ(stored->isNull(), c.stored.isNull());
    const QVariant back = StoredToPacket(*stored, c.type);
    EXPECT_TRUE(SamePacketValue(back, c.packet, c.type)) << int(c.type) << " " << back.toString().toStdString();
  }
}

TEST(SqlValues, LenientReadingAndRefusedWriting) {
  // what an administrator may have stored
  EXPECT_EQ(StoredToPacket(QVariant(U("2023/11/24")), TFieldType::ftDate).toDouble(), EncodeDate(2023, 11, 24));
  EXPECT_EQ(StoredToPacket(QVariant(U("2023-11-24 08:30")), TFieldType::ftDateTime).toDouble(),
            EncodeDateTime(2023, 11, 24, 8, 30, 0, 0));
  // A number already stored in a date-time field passes through as the day number.
  EXPECT_EQ(StoredToPacket(QVariant(45254.5), TFieldType::ftDateTime).toDouble(), 45254.5);
  // Text that is not a date reads as null instead of failing the read. So does a day that does not
  // exist, such as 2023-02-29, since 2023 is not a leap year.
  EXPECT_TRUE(StoredToPacket(QVariant(U("not a date")), TFieldType::ftDate).isNull());
  EXPECT_TRUE(StoredToPacket(QVariant(U("2023-02-29")), TFieldType::ftDate).isNull());
  EXPECT_EQ(StoredToPacket(QVariant(U("Y")), TFieldType::ftBoolean), QVariant(true));
  // Numbers stored in a decimal field read back as canonical decimal text, and 0.1 comes back as
  // "0.1".
  EXPECT_EQ(StoredToPacket(QVariant(qlonglong(12)), TFieldType::ftBCD), QVariant(U("12")));
  EXPECT_EQ(StoredToPacket(QVariant(0.1), TFieldType::ftBCD), QVariant(U("0.1")));
  EXPECT_EQ(StoredToPacket(QVariant(1234567.89), TFieldType::ftBCD), QVariant(U("1234567.89")));

  // values that do not suit their field are refused, not stored
  EXPECT_FALSE(PacketToStored(QVariant(U("12a")), TFieldType::ftBCD).has_value());
  // 70000 is past a 16-bit smallint and 2^40 is past a 32-bit integer, so both are refused before
  // anything is written.
  EXPECT_FALSE(PacketToStored(QVariant(qlonglong(70000)), TFieldType::ftSmallint).has_value());
  EXPECT_FALSE(PacketToStored(QVariant(qlonglong(1) << 40), TFieldType::ftInteger).has_value());
  EXPECT_FALSE(PacketToStored(QVariant(std::nan("")), TFieldType::ftFloat).has_value());
  EXPECT_FALSE(PacketToStored(QVariant(1e9), TFieldType::ftDateTime).has_value());
  EXPECT_FALSE(PacketToStored(QVariant(U("x")), TFieldType::ftBlob).has_value());

  // dates compare to the millisecond, decimals by value
  EXPECT_TRUE(SamePacketValue(QVariant(45254.5), QVariant(45254.5 + 1e-10), TFieldType::ftDateTime));
  EXPECT_FALSE(SamePacketValue(QVariant(45254.5), QVariant(45254.5 + 2.0 / 86400000), TFieldType::ftDateTime));
  EXPECT_TRUE(SamePacketValue(QVariant(U("1.50")), QVariant(U("1.5")), TFieldType::ftBCD));
  // An empty string and a null differ for string fields.
  EXPECT_FALSE(SamePacketValue(QVariant(U("")), QVariant(), TFieldType::ftString));
  EXPECT_TRUE(SamePacketValue(QVariant(), QVariant(), TFieldType::ftString));
}

// One LIKE over a long value is a single call of the matching function, which SQLite's own
// progress checks never interrupt: the function keeps the statement's budget itself.
TEST(SqlValues, OneLikePastItsStatementsBudgetIsStopped) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  RegisterSqlFunctions(db);
  // A run of kMaxLikeChars - 1 "a" and then "b", tried against 16 Mi "a" with no "b", keeps one
  // call of the matcher busy well past 1 ms.
  const QString pattern = U("%") + QString(kMaxLikeChars - 1, QLatin1Char('a')) + U("b");
  const QString value(16 << 20, QLatin1Char('a'));
  {
    Statement st(db, U("SELECT ORLIM_LIKE(?, ?)"));
    st.bindAll({pattern, value});
    // The budget covers only the step below; the matching function itself notices the deadline and
    // throws DbTimeout.
    const StatementBudget budget(std::chrono::milliseconds(1));
    EXPECT_THROW(st.step(), DbTimeout);
  }
  {
    // Without a budget it runs to its answer.
    Statement st(db, U("SELECT ORLIM_LIKE(?, ?)"));
    // With a "b" at its end the value matches, and ORLIM_LIKE returns 1.
    st.bindAll({pattern, value + U("b")});
    EXPECT_TRUE(st.step());
    EXPECT_EQ(st.integer(0), 1);
  }
  // Both statements live in inner blocks and are destroyed before the connection is closed.
  sqlite3_close(db);
}
