#pragma once
// Builder of the SQL condition text a list data set sends to its provider: AND-joined
// conditions, OR groups, IN lists, LIKE patterns with escaping, flags, date ranges, and the
// parts of a whole select statement. The server reads the conditions by a grammar of
// exactly what is built here (server/WhereParser.h).
#include "platform/remoting/RODataParam.h"
#include "platform/text/DateTime.h"
#include "platform/text/StringList.h"

#include <QString>

class TBaseSQLGen {
 public:
  TBaseSQLGen() = default;
  virtual ~TBaseSQLGen() = default;

  // Join clauses, in the order added.
  TStringList Joins;

  const QString& Select() const { return FSelect; }
  void SetSelect(const QString& v) { FSelect = v; }
  const QString& GroupBy() const { return FGroupBy; }
  void SetGroupBy(const QString& v) { FGroupBy = v; }
  const QString& OrderBy() const { return FOrderBy; }
  void SetOrderBy(const QString& v) { FOrderBy = v; }
  const QString& Having() const { return FHaving; }
  void SetHaving(const QString& v) { FHaving = v; }

  // The condition as it is.
  void Where(const QString& cPar);
  // " cFld IN ('a','b')" from the comma text cPar; nothing for a list without items.
  void WhereIn(const QString& cFld, const QString& cPar);
  void WhereNotIn(const QString& cFld, const QString& cPar);
  // " cFld LIKE 'pattern'" with "[", "]" and "_" of cPar bracketed; "%" stays a wildcard.
  void WhereLike(const QString& cFld, const QString& cPar);
  void WhereNotLike(const QString& cFld, const QString& cPar);
  // "cFld = 'Y'" only when cPar is exactly "True".
  void WhereBool(const QString& cFld, const QString& cPar);
  // cFld >= 'dDat1' when dDat1 > 0, and cFld < 'the day after dDat2' when dDat2 > 0: both
  // days inclusive.
  void WhereBetweenDate(const QString& cFld, TDateTime dDat1, TDateTime dDat2);

  // Conditions added between the two are joined by OR and enter the AND chain as one
  // parenthesised group.
  void SQLBeginOR() { FInOR = true; }
  void SQLEndOR();

  void Join(const QString& cSQL) { Joins.Add(cSQL); }
  void OuterJoin(const QString& cSQL) { Joins.Add(QStringLiteral("LEFT OUTER ") + cSQL); }

  // Reads a parameter list back: each parameter that is a join (IsJoinText) becomes a join,
  // every other one a condition. With AllowEmpty false, an empty list adds "1 = 0".
  void AddParamWhere(const ro::TRODataParams& aParams, bool AllowEmpty);
  // Clears aParams; a non-empty condition becomes its one unnamed string parameter.
  static void SetParamCondition(ro::TRODataParams& aParams, const QString& cCond);

  static QString FieldWithAlias(const QString& cAlias, const QString& cField) {
    return cAlias + QLatin1Char('.') + cField;
  }
  static QString TableWithAlias(const QString& cTable, const QString& cAlias) {
    return cTable + QLatin1Char(' ') + cAlias;
  }

  // The AND-joined conditions, without the WHERE keyword.
  QString GenWhere() const { return FWhere; }
  // Select, joins, WHERE, GROUP BY, HAVING and ORDER BY, one per line (LF). Conditions of a
  // still open OR group are left out.
  QString GenSQL() const;

  // Each "[", "]" and "_" of the text written as "[" + it + "]". Works per character, so
  // no byte of a double-byte character is ever touched.
  static QString EscapeLikeValue(const QString& value);
  // True when the text, after leading blanks, begins with a join: JOIN, or one of INNER,
  // CROSS, LEFT, RIGHT, FULL (the last three optionally followed by OUTER) and then JOIN,
  // keywords in any case, each followed by a blank. Text that merely holds "JOIN " further
  // on, inside a quoted value for example, is a condition.
  static bool IsJoinText(const QString& text);

 protected:
  void AddCondition(const QString& cond);

 private:
  QString FSelect;
  QString FGroupBy;
  QString FWhere;
  QString FORWhere;
  QString FOrderBy;
  QString FHaving;
  bool FInOR = false;
};
