#pragma once
// The WHERE texts of the list providers, read by a grammar of exactly the conditions the
// client's condition builder makes, and rewritten as SQL in which every value is a bound
// parameter. Client text never reaches the SQL: columns come from the provider's whitelist,
// keywords and operators are written here.
//
//   condition := factor { "AND" factor }
//   factor    := "(" condition { "OR" condition } ")" | predicate
//   predicate := "1" "=" "0"
//              | column ( "=" | "<>" | ">=" | "<" ) literal
//              | column [ "NOT" ] "IN" "(" literal { "," literal } ")"
//              | column [ "NOT" ] "LIKE" string
//   column    := [ "M" "." ] name      (a column of the whitelist)
//   literal   := string | number       string: '...' with '' for a quote inside
//
// Keywords are read in any case; blanks, tabs and line breaks separate tokens. A literal is
// converted to the column's type: a date column takes 'yyyy/mm/dd' (optionally with
// " hh:nn" or " hh:nn:ss"), a number column a number (quoted or not), a boolean column
// 'Y'/'N', 'T'/'F', 'True'/'False' or 1/0. Text comparisons use the collation CP950 (keys
// compare exactly) and LIKE patterns the function ORLIM_LIKE (server/SqlValues.h): "%", "_"
// and the bracket escapes "[_]", "[[]", "[]]" as the builder writes them.
//
// Anything else (another operator, a column outside the whitelist, an OR outside
// parentheses, a sub-select, a comment, a semicolon, a join) is refused with a ServerError of
// class EWhereError and a message saying what was refused.
#include "platform/data/DataPacket.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace svr {

struct WhereColumn {
  QString name;  // as written after "M.", compared without regard to case
  QString sql;   // the SQL expression that stands for it, e.g. M."IBSTATUS"
  data::TFieldType type = data::TFieldType::ftString;
  // The field's size: bytes of code page 950, which the client's query boxes take as their
  // length in characters; 0 for a memo or another field without one.
  int size = 0;
  // Compared as stored, letter case and blanks included (keys); other text columns compare
  // as the client's database did.
  bool exact = false;
};

struct SqlFilter {
  QString sql;           // a condition with "?" for each bound value, in order
  QList<QVariant> binds;
};

// Limits of the conditions of one records request, all its texts together. Past any of them
// the grammar refuses the text with a message of its own, before SQLite sees anything; they
// keep every statement well inside SQLite's limits (expression depth 1000, 32766 bound values)
// and its time short.
constexpr int kMaxWhereLength = 32768;  // characters
constexpr int kMaxWhereDepth = 16;      // nested parentheses
constexpr int kMaxWhereTerms = 200;     // predicates ("M.X = 1", "M.X IN (...)", "1 = 0")
constexpr int kMaxWhereList = 500;      // values of one IN list
constexpr int kMaxWhereValues = 1000;   // bound values
// A LIKE pattern asks for at most as many characters as its field holds (a field without a
// size: kMaxLikeChars, the longest text the client filters by), and its text is at most as
// long as the client's builder writes for that many: "%" around them, each escaped as "[x]".
constexpr int kMaxLikeChars = 100;

// What the texts of one request have used so far of the limits above.
struct WhereTally {
  int length = 0;
  int terms = 0;
  int values = 0;
};

// Throws ServerError (EWhereError) for a text outside the grammar or past the limits. An empty
// or blank text is refused too: the caller decides what no condition means. Several texts of
// one request share the limits through one tally; without one, the text has them to itself.
SqlFilter ParseWhere(const QString& text, const QList<WhereColumn>& columns, WhereTally* tally = nullptr);

}  // namespace svr
