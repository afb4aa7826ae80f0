/*
 * Conditions are folded into one WHERE text: outside an OR group each joins the running text with
 * AND, and inside one they collect apart, joined by OR, until SQLEndOR adds the group as a single
 * AND term. The Where helpers return an empty text when there is nothing to test, and AddCondition
 * drops it. GenSQL puts the select, joins and clauses together. AddParamWhere rebuilds conditions
 * and joins from a parameter list.
 */
#include "lib/uBaseSQLGen.h"

#include "lib/uDateUtil.h"
#include "lib/uStr.h"

void TBaseSQLGen::AddCondition(const QString& cond) {
  // Dropping empty conditions here lets helpers say "no condition" with an empty string, so no
  // stray AND or OR is ever written.
  if (cond.isEmpty()) return;
  if (FInOR) {
    FORWhere = FORWhere.isEmpty() ? cond : FORWhere + QStringLiteral(" OR ") + cond;
  } else {
    FWhere = FWhere.isEmpty() ? cond : FWhere + QStringLiteral(" AND ") + cond;
  }
}

void TBaseSQLGen::SQLEndOR() {
  if (!FORWhere.isEmpty()) {
    if (!FWhere.isEmpty()) FWhere += QStringLiteral(" AND ");
    // The parentheses keep the OR group from binding looser than the AND chain: with "A" already
    // present and the group "B OR C", the result is "A AND (B OR C)".
    FWhere += QLatin1Char('(') + FORWhere + QLatin1Char(')');
  }
  // Reset on every call, so ending a group that got no condition adds nothing and still leaves OR
  // mode.
  FORWhere.clear();
  FInOR = false;
}

void TBaseSQLGen::Where(const QString& cPar) { AddCondition(cPar); }

namespace {

// " F IN (...)" or " F NOT IN (...)"; a list that holds no item (blanks only) adds
// nothing, as an empty one does, rather than the broken "IN ()".
QString inCondition(const QString& cFld, const QString& cPar, const char* keyword) {
  if (cPar.isEmpty()) return {};
  const QString list = CommaTextToQuotedList(cPar);
  if (list.isEmpty()) return {};
  return QLatin1Char(' ') + cFld + QLatin1String(keyword) + list + QLatin1Char(')');
}

QString likeCondition(const QString& cFld, const QString& cPar, const char* keyword) {
  if (cPar.isEmpty()) return {};
  return QLatin1Char(' ') + cFld + QLatin1String(keyword) +
         QuotedStr(TBaseSQLGen::EscapeLikeValue(cPar));
}

}  // namespace

void TBaseSQLGen::WhereIn(const QString& cFld, const QString& cPar) {
  AddCondition(inCondition(cFld, cPar, " IN ("));
}

void TBaseSQLGen::WhereNotIn(const QString& cFld, const QString& cPar) {
  AddCondition(inCondition(cFld, cPar, " NOT IN ("));
}

void TBaseSQLGen::WhereLike(const QString& cFld, const QString& cPar) {
  AddCondition(likeCondition(cFld, cPar, " LIKE "));
}

void TBaseSQLGen::WhereNotLike(const QString& cFld, const QString& cPar) {
  AddCondition(likeCondition(cFld, cPar, " NOT LIKE "));
}

void TBaseSQLGen::WhereBool(const QString& cFld, const QString& cPar) {
  // The comparison is exact and case-sensitive: "true" or "TRUE" add no condition.
  if (cPar == QLatin1String("True")) AddCondition(cFld + QStringLiteral(" = 'Y'"));
}

void TBaseSQLGen::WhereBetweenDate(const QString& cFld, TDateTime dDat1, TDateTime dDat2) {
  if (dDat1 > 0) AddCondition(cFld + QStringLiteral(" >= ") + DateToQuotedYMD(dDat1));
  // Adding one day and testing with < keeps all of dDat2, including its time of day: a value late
  // on that day is still below the start of the next.
  if (dDat2 > 0) AddCondition(cFld + QStringLiteral(" < ") + DateToQuotedYMD(dDat2 + 1));
}

QString TBaseSQLGen::EscapeLikeValue(const QString& value) {
  QString out;
  out.reserve(value.size() + 8);
  for (const QChar c : value) {
    // Bracketing makes each such character literal: "a_b" becomes "a[_]b" and "[x]" becomes
    // "[[]x[]]". The opening bracket must be escaped too, or it would start a character class.
    if (c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('_')) {
      out += QLatin1Char('[');
      out += c;
      out += QLatin1Char(']');
    } else {
      out += c;
    }
  }
  return out;
}

bool TBaseSQLGen::IsJoinText(const QString& text) {
  // Words of the text up to the first JOIN, read from the start.
  int p = 0;
  const int n = text.size();
  auto word = [&]() -> QString {
    while (p < n && text[p].isSpace()) ++p;
    const int start = p;
    while (p < n && !text[p].isSpace()) ++p;
    // a keyword counts only when a blank follows it
    if (p >= n) return {};
    return text.mid(start, p - start).toUpper();
  };
  QString w = word();
  if (w == QLatin1String("JOIN")) return true;
  if (w == QLatin1String("INNER") || w == QLatin1String("CROSS"))
    return word() == QLatin1String("JOIN");
  if (w == QLatin1String("LEFT") || w == QLatin1String("RIGHT") || w == QLatin1String("FULL")) {
    w = word();
    if (w == QLatin1String("OUTER")) w = word();
    return w == QLatin1String("JOIN");
  }
  return false;
}

void TBaseSQLGen::AddParamWhere(const ro::TRODataParams& aParams, bool AllowEmpty) {
  // "1 = 0" matches no row, so an empty list fetches nothing instead of every row.
  if (!AllowEmpty && aParams.isEmpty()) AddCondition(QStringLiteral("1 = 0"));
  for (const ro::TRODataParam& p : aParams) {
    const QString text = p.AsString();
    if (IsJoinText(text)) {
      Join(text);
    } else {
      AddCondition(text);
    }
  }
}

void TBaseSQLGen::SetParamCondition(ro::TRODataParams& aParams, const QString& cCond) {
  aParams.clear();
  if (!cCond.isEmpty()) aParams.append(ro::StringParam(QString(), cCond));
}

QString TBaseSQLGen::GenSQL() const {
  QString s = FSelect;
  for (int i = 0; i < Joins.Count(); ++i) s += QLatin1Char('\n') + Joins[i];
  if (!FWhere.isEmpty()) s += QStringLiteral("\nWHERE\n") + FWhere;
  if (!FGroupBy.isEmpty()) s += QStringLiteral("\nGROUP BY ") + FGroupBy;
  if (!FHaving.isEmpty()) s += QStringLiteral("\nHAVING ") + FHaving;
  if (!FOrderBy.isEmpty()) s += QStringLiteral("\nORDER BY ") + FOrderBy;
  return s;
}
