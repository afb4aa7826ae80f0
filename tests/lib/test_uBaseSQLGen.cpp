/*
 * Checks how TBaseSQLGen assembles SQL text. Where-style calls add conditions joined by AND. Calls
 * made between SQLBeginOR and SQLEndOR form one parenthesised OR group. GenSQL then places the
 * select, joins, WHERE, GROUP BY, HAVING and ORDER BY one per line. Conditions with nothing to
 * test, such as an empty IN list or two zero dates, add no text, and parameters that read as JOIN
 * clauses go to the join list instead of the WHERE text.
 */
#include "lib/uBaseSQLGen.h"

#include "platform/text/Codec950.h"
#include "tests/platform/text/PrintQString.h"

#include <gtest/gtest.h>

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

}  // namespace

TEST(uBaseSQLGen, WorkedExample) {
  TBaseSQLGen g;
  g.Where(U("A = 'x'"));
  g.WhereBetweenDate(U("D"), EncodeDate(2023, 11, 1), EncodeDate(2023, 11, 30));
  g.WhereLike(U("N"), U("%a_b%"));
  // The end date is made exclusive, so the 30th becomes "< the 1st of the next month". The LIKE
  // underscore is bracketed, and WhereLike's leading blank leaves two spaces after AND.
  EXPECT_EQ(g.GenWhere(), U("A = 'x' AND D >= '2023/11/01' AND D < '2023/12/01' AND  N LIKE '%a[_]b%'"));
}

TEST(uBaseSQLGen, SingleConditionTexts) {
  using Step = void (*)(TBaseSQLGen&);
  // IN items are split on commas and trimmed. Only the exact text True makes a bool condition. A
  // zero date leaves that end open, and an end date moves forward one day, even across a year.
  struct Case {
    const char* what;
    Step step;
    const char* expected;
  } const cases[] = {
      {"IN list", [](TBaseSQLGen& g) { g.WhereIn(U("F"), U("a, b")); }, " F IN ('a','b')"},
      {"NOT IN", [](TBaseSQLGen& g) { g.WhereNotIn(U("F"), U("已收件,已受理")); },
       " F NOT IN ('已收件','已受理')"},
      {"IN, quote doubled", [](TBaseSQLGen& g) { g.WhereIn(U("F"), U("O'Neil")); }, " F IN ('O''Neil')"},
      {"IN, empty list", [](TBaseSQLGen& g) { g.WhereIn(U("F"), U("")); }, ""},
      {"IN, blanks only", [](TBaseSQLGen& g) { g.WhereIn(U("F"), U("   ")); }, ""},
      {"LIKE", [](TBaseSQLGen& g) { g.WhereLike(U("M.SBMNAME"), U("%大樓%")); }, " M.SBMNAME LIKE '%大樓%'"},
      {"LIKE, quote doubled", [](TBaseSQLGen& g) { g.WhereLike(U("N"), U("O'Neil")); }, " N LIKE 'O''Neil'"},
      {"LIKE, brackets", [](TBaseSQLGen& g) { g.WhereLike(U("N"), U("[a]_%")); }, " N LIKE '[[]a[]][_]%'"},
      {"LIKE, empty", [](TBaseSQLGen& g) { g.WhereLike(U("N"), U("")); }, ""},
      {"NOT LIKE", [](TBaseSQLGen& g) { g.WhereNotLike(U("N"), U("%x%")); }, " N NOT LIKE '%x%'"},
      {"bool True", [](TBaseSQLGen& g) { g.WhereBool(U("M.FLAG"), U("True")); }, "M.FLAG = 'Y'"},
      {"bool true", [](TBaseSQLGen& g) { g.WhereBool(U("M.FLAG"), U("true")); }, ""},
      {"bool False", [](TBaseSQLGen& g) { g.WhereBool(U("M.FLAG"), U("False")); }, ""},
      {"begin date only",
       [](TBaseSQLGen& g) { g.WhereBetweenDate(U("D"), EncodeDate(2023, 10, 24), 0); },
       "D >= '2023/10/24'"},
      {"end date only, year end",
       [](TBaseSQLGen& g) { g.WhereBetweenDate(U("D"), 0, EncodeDate(2023, 12, 31)); },
       "D < '2024/01/01'"},
      {"two zero dates", [](TBaseSQLGen& g) { g.WhereBetweenDate(U("D"), 0, 0); }, ""},
      {"Where as given", [](TBaseSQLGen& g) { g.Where(U("M.IBSTATUS <> '已受理'")); }, "M.IBSTATUS <> '已受理'"},
      {"Where empty", [](TBaseSQLGen& g) { g.Where(U("")); }, ""},
  };
  // A fresh generator for each case, so conditions never carry over from one case to the next.
  for (const Case& c : cases) {
    TBaseSQLGen g;
    c.step(g);
    EXPECT_EQ(g.GenWhere(), U(c.expected)) << c.what;
  }
}

TEST(uBaseSQLGen, OrGroups) {
  TBaseSQLGen g;
  g.Where(U("C1"));
  g.SQLBeginOR();
  g.Where(U("C2"));
  g.Where(U("C3"));
  EXPECT_EQ(g.GenWhere(), U("C1")) << "an open group is not part of the text";
  // With no select set, GenSQL starts with the line break before WHERE.
  EXPECT_EQ(g.GenSQL(), U("\nWHERE\nC1"));
  g.SQLEndOR();
  EXPECT_EQ(g.GenWhere(), U("C1 AND (C2 OR C3)"));

  // A group first, an empty group, and conditions after a group.
  TBaseSQLGen h;
  h.SQLBeginOR();
  h.WhereIn(U("F"), U("a"));
  h.WhereLike(U("N"), U("%b%"));
  h.SQLEndOR();
  // This group's only condition is an empty IN list, which adds nothing, so no empty parentheses
  // appear.
  h.SQLBeginOR();
  h.WhereIn(U("F"), U(""));
  h.SQLEndOR();
  h.Where(U("C4"));
  EXPECT_EQ(h.GenWhere(), U("( F IN ('a') OR  N LIKE '%b%') AND C4"));
}

TEST(uBaseSQLGen, EscapeLikeValueTouchesOnlyTheThreeAsciiCharacters) {
  // The code page 950 forms of 久, 也 and 北 end in the bytes of "[", "]" and "_": a
  // byte-wise escape would break them; these must come through unchanged.
  ASSERT_EQ(cp950::encode(U("久也北")), QByteArray::fromHex("A45BA45DA55F"));
  struct Case {
    const char* in;
    const char* out;
  } const cases[] = {
      {"台北", "台北"},
      {"久也北", "久也北"},
      {"北_[久]", "北[_][[]久[]]"},
      {"a_b", "a[_]b"},
      {"100%", "100%"},
      {"", ""},
      {"許功蓋", "許功蓋"},  // trail byte 0x5C, the backslash
  };
  // Only [, ] and _ are bracketed; % passes through unchanged as a wildcard.
  for (const Case& c : cases) EXPECT_EQ(TBaseSQLGen::EscapeLikeValue(U(c.in)), U(c.out)) << c.in;
}

TEST(uBaseSQLGen, JoinsComeOnlyFromParametersThatAreJoins) {
  struct Case {
    const char* text;
    bool join;
  } const cases[] = {
      {"JOIN S103 S ON S.S103 = M.S103", true},
      {"  LEFT OUTER JOIN S103 S ON S.S103 = M.S103", true},
      {"left join S103 S ON 1 = 1", true},
      {"INNER JOIN X ON 1 = 1", true},
      {"RIGHT JOIN X ON 1 = 1", true},
      {"FULL OUTER JOIN X ON 1 = 1", true},
      {"CROSS JOIN X", true},
      {" M.SBMNAME LIKE '%JOIN %'", false},
      {"M.A = 'LEFT OUTER JOIN X'", false},
      {"JOINED = 1", false},
      {"LEFT = 1", false},
      {"JOIN", false},
      {"", false},
  };
  // In these cases, a join is a JOIN keyword, alone or after LEFT/RIGHT/FULL (OUTER), INNER or
  // CROSS, in any case and after any leading blanks, followed by more text. JOIN inside a
  // condition, JOINED, a bare JOIN and an empty text do not count.
  for (const Case& c : cases) EXPECT_EQ(TBaseSQLGen::IsJoinText(U(c.text)), c.join) << c.text;

  TBaseSQLGen g;
  g.SetSelect(U("SELECT M.* FROM CCM M"));
  ro::TRODataParams params{ro::StringParam({}, U(" M.SBMNAME LIKE '%JOIN %'")),
                           ro::StringParam({}, U("LEFT OUTER JOIN S103 S ON S.S103 = M.S103")),
                           ro::StringParam({}, U("M.IBSTATUS <> '已受理'"))};
  // The join parameter goes to Joins, and the others become AND-ed conditions in their given
  // order.
  g.AddParamWhere(params, false);
  ASSERT_EQ(g.Joins.Count(), 1);
  EXPECT_EQ(g.Joins[0], U("LEFT OUTER JOIN S103 S ON S.S103 = M.S103"));
  EXPECT_EQ(g.GenWhere(), U(" M.SBMNAME LIKE '%JOIN %' AND M.IBSTATUS <> '已受理'"));
}

TEST(uBaseSQLGen, AddParamWhereOnAnEmptyList) {
  TBaseSQLGen closed;
  closed.AddParamWhere({}, false);
  // With an empty list, closed gets a condition that matches no row, while open adds nothing.
  EXPECT_EQ(closed.GenWhere(), U("1 = 0"));
  TBaseSQLGen open;
  open.AddParamWhere({}, true);
  EXPECT_EQ(open.GenWhere(), U(""));
  // A null parameter is an empty condition and adds nothing.
  TBaseSQLGen nulls;
  nulls.AddParamWhere({ro::TRODataParam{}}, false);
  EXPECT_EQ(nulls.GenWhere(), U(""));
}

TEST(uBaseSQLGen, SetParamCondition) {
  ro::TRODataParams params{ro::StringParam(U("CCMID"), U("x")), ro::IntegerParam(U("N"), 3)};
  // The whole list is replaced by one unnamed string parameter that holds the condition; an empty
  // condition empties the list.
  TBaseSQLGen::SetParamCondition(params, U("M.A = 'b'"));
  ASSERT_EQ(params.size(), 1);
  EXPECT_TRUE(params[0].Name.isEmpty());
  EXPECT_EQ(params[0].DataType, data::TFieldType::ftString);
  EXPECT_EQ(params[0].AsString(), U("M.A = 'b'"));
  TBaseSQLGen::SetParamCondition(params, U(""));
  EXPECT_TRUE(params.isEmpty());
}

TEST(uBaseSQLGen, GenSQL) {
  TBaseSQLGen none;
  none.SetSelect(U("SELECT * FROM T"));
  EXPECT_EQ(none.GenSQL(), U("SELECT * FROM T"));
  EXPECT_EQ(none.GenWhere(), U(""));

  TBaseSQLGen g;
  g.SetSelect(U("SELECT M.K, COUNT(*) FROM ") + TBaseSQLGen::TableWithAlias(U("CCM"), U("M")));
  g.Join(U("JOIN A ON A.K = M.K"));
  // OuterJoin puts LEFT OUTER in front of the given text.
  g.OuterJoin(U("JOIN B ON B.K = M.K"));
  g.Where(TBaseSQLGen::FieldWithAlias(U("M"), U("X")) + U(" = 'O''Neil'"));
  g.SetGroupBy(U("M.K"));
  g.SetHaving(U("COUNT(*) > 1"));
  g.SetOrderBy(U("M.K DESC"));
  // Sections are joined by line breaks in a fixed order; a generator with no conditions has no
  // WHERE line at all.
  EXPECT_EQ(g.GenSQL(), U("SELECT M.K, COUNT(*) FROM CCM M\nJOIN A ON A.K = M.K\n"
                          "LEFT OUTER JOIN B ON B.K = M.K\nWHERE\nM.X = 'O''Neil'\n"
                          "GROUP BY M.K\nHAVING COUNT(*) > 1\nORDER BY M.K DESC"));
}
