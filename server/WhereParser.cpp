/*
 * Turns a client's WHERE text into an SQL condition whose values are all bound parameters.
 * tokenize splits the text into tokens and always ends the list with one End token. Parser walks
 * those tokens by recursive descent through condition, factor and predicate. It builds the SQL
 * from the whitelist's expressions and its own keywords, while each literal, converted to its
 * column's type, goes into the bind list in the same order as its "?". ParseWhere adds the text's
 * length to a tally that the Parser then fills with terms and values, so one tally passed for
 * several texts makes them share the limits. Every refusal is a ServerError thrown from refuse, so
 * no partial filter is ever returned.
 */
#include "server/WhereParser.h"

#include "platform/text/DateTime.h"
#include "platform/text/FormatSettings.h"
#include "server/Dispatcher.h"
#include "server/SqlValues.h"

#include <optional>
#include <vector>

namespace svr {

namespace {

using data::TFieldType;

// Every refusal of the parser goes through here; being [[noreturn]], it can stand where a value is
// expected.
[[noreturn]] void refuse(const QString& why) {
  throw ServerError{QStringLiteral("EWhereError"), QStringLiteral("查詢條件不正確: ") + why};
}

enum class Tok { End, Ident, Number, String, Op, LParen, RParen, Comma, Dot };

struct Token {
  Tok kind = Tok::End;
  QString text;  // identifier, number, operator, or the string's value
  // Positions from 1 are what the messages show; the closing End token gets the text's length plus
  // one.
  int pos = 0;   // character position in the text, from 1
};

// Example: "M.X >= -1.5" gives Ident "M", Dot, Ident "X", Op ">=", Number "-1.5", End.
std::vector<Token> tokenize(const QString& s) {
  std::vector<Token> out;
  const int n = int(s.size());
  int i = 0;
  auto isAsciiLetter = [](QChar c) {
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           c == QLatin1Char('_');
  };
  auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
  while (i < n) {
    const QChar c = s[i];
    if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
      ++i;
      continue;
    }
    Token t;
    t.pos = i + 1;
    if (isAsciiLetter(c)) {
      const int start = i;
      while (i < n && (isAsciiLetter(s[i]) || isDigit(s[i]))) ++i;
      t.kind = Tok::Ident;
      t.text = s.mid(start, i - start);
    } else if (isDigit(c) || (c == QLatin1Char('-') && i + 1 < n && isDigit(s[i + 1]))) {
      const int start = i++;
      while (i < n && isDigit(s[i])) ++i;
      if (i < n && s[i] == QLatin1Char('.')) {
        ++i;
        // A dot must be followed by a digit: "1." is refused, "1.5" is one token.
        if (i >= n || !isDigit(s[i])) refuse(QStringLiteral("第 %1 個字元的數字不完整").arg(start + 1));
        while (i < n && isDigit(s[i])) ++i;
      }
      // A number running straight into a letter, as in "12abc" or "1e5", is refused instead of
      // being split into two tokens.
      if (i < n && isAsciiLetter(s[i])) refuse(QStringLiteral("第 %1 個字元的數字不完整").arg(start + 1));
      t.kind = Tok::Number;
      t.text = s.mid(start, i - start);
    } else if (c == QLatin1Char('\'')) {
      ++i;
      QString v;
      for (;;) {
        if (i >= n) refuse(QStringLiteral("第 %1 個字元起的字串缺少結尾的單引號").arg(t.pos));
        if (s[i] == QLatin1Char('\'')) {
          // A doubled quote inside a string stands for one quote: 'it''s' gives the value it's.
          if (i + 1 < n && s[i + 1] == QLatin1Char('\'')) {
            v += QLatin1Char('\'');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        v += s[i++];
      }
      t.kind = Tok::String;
      t.text = v;
    } else if (c == QLatin1Char('(')) {
      t.kind = Tok::LParen;
      ++i;
    } else if (c == QLatin1Char(')')) {
      t.kind = Tok::RParen;
      ++i;
    } else if (c == QLatin1Char(',')) {
      t.kind = Tok::Comma;
      ++i;
    } else if (c == QLatin1Char('.')) {
      t.kind = Tok::Dot;
      ++i;
    } else if (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('!')) {
      const int start = i++;
      // Any of = < > ! with an optional following = or > forms one operator, so "<=", "!=" and
      // "=>" are tokens too; predicate accepts only four of them.
      if (i < n && (s[i] == QLatin1Char('=') || s[i] == QLatin1Char('>'))) ++i;
      t.kind = Tok::Op;
      t.text = s.mid(start, i - start);
    } else {
      refuse(QStringLiteral("第 %1 個字元「%2」不能出現在條件中").arg(i + 1).arg(c));
    }
    out.push_back(t);
  }
  // This End token always closes the list, so peek and next never run past the vector.
  Token end;
  end.pos = n + 1;
  out.push_back(end);
  return out;
}

// Holds references to the column list and the tally, which must outlive it, as they do inside
// ParseWhere.
class Parser {
 public:
  Parser(const QString& text, const QList<WhereColumn>& columns, WhereTally& tally)
      : tokens_(tokenize(text)), columns_(columns), tally_(tally) {}

  SqlFilter run() {
    if (peek().kind == Tok::End) refuse(QStringLiteral("條件是空的"));
    SqlFilter f;
    f.sql = condition(0);
    // condition joins factors with AND only, so a top-level OR, or anything else left over, stops
    // here as unexpected.
    if (peek().kind != Tok::End) unexpected();
    f.binds = std::move(binds_);
    return f;
  }

 private:
  const Token& peek(int ahead = 0) const {
    // Lookahead past the end is clamped to the End token, so peek(2) near the end yields End
    // instead of reading out of range.
    const size_t k = std::min(pos_ + size_t(ahead), tokens_.size() - 1);
    return tokens_[k];
  }
  const Token& next() {
    const Token& t = tokens_[pos_];
    // next never moves past End, so further calls keep returning End.
    if (pos_ + 1 < tokens_.size()) ++pos_;
    return t;
  }
  bool isKeyword(const Token& t, const char* word) const {
    return t.kind == Tok::Ident && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
  }
  [[noreturn]] void unexpected() const {
    const Token& t = peek();
    if (t.kind == Tok::End) refuse(QStringLiteral("條件不完整"));
    QString shown;
    switch (t.kind) {
      // The shown token is cut to 20 characters for a string and 40 otherwise, keeping messages
      // short for long client text.
      case Tok::String: shown = QLatin1Char('\'') + t.text.left(20) + QLatin1Char('\''); break;
      case Tok::LParen: shown = QStringLiteral("("); break;
      case Tok::RParen: shown = QStringLiteral(")"); break;
      case Tok::Comma: shown = QStringLiteral(","); break;
      case Tok::Dot: shown = QStringLiteral("."); break;
      default: shown = t.text.left(40);
    }
    refuse(QStringLiteral("第 %1 個字元「%2」無法接受").arg(t.pos).arg(shown));
  }
  void expect(Tok kind) {
    if (peek().kind != kind) unexpected();
    next();
  }

  // condition := factor { AND factor }
  QString condition(int depth) {
    QString sql = factor(depth);
    while (isKeyword(peek(), "AND")) {
      next();
      sql += QStringLiteral(" AND ") + factor(depth);
    }
    return sql;
  }

  QString factor(int depth) {
    if (peek().kind == Tok::LParen) {
      // Depth counts open parentheses from 0 at the top: with kMaxWhereDepth 16, the seventeenth
      // nested "(" is refused.
      if (depth + 1 > kMaxWhereDepth) refuse(QStringLiteral("括號層次過多"));
      next();
      QString sql = condition(depth + 1);
      // OR is only read here, between conditions inside one pair of parentheses.
      while (isKeyword(peek(), "OR")) {
        next();
        sql += QStringLiteral(" OR ") + condition(depth + 1);
      }
      expect(Tok::RParen);
      return QLatin1Char('(') + sql + QLatin1Char(')');
    }
    return predicate();
  }

  QString predicate() {
    // The term is counted before anything is read, so "1 = 0" counts against kMaxWhereTerms too.
    if (++tally_.terms > kMaxWhereTerms)
      refuse(QStringLiteral("條件的項目過多 (最多 %1 項)").arg(kMaxWhereTerms));
    // the constant false condition of an empty parameter list
    if (peek().kind == Tok::Number && peek().text == QLatin1String("1") && peek(1).kind == Tok::Op &&
        peek(1).text == QLatin1String("=") && peek(2).kind == Tok::Number &&
        peek(2).text == QLatin1String("0")) {
      // Only the exact tokens "1", "=", "0" match; they become the SQL constant 0 and bind
      // nothing.
      next();
      next();
      next();
      return QStringLiteral("0");
    }
    const WhereColumn& col = column();
    bool negate = false;
    if (isKeyword(peek(), "NOT")) {
      negate = true;
      next();
      // NOT is accepted only before IN or LIKE.
      if (!isKeyword(peek(), "IN") && !isKeyword(peek(), "LIKE")) unexpected();
    }
    if (isKeyword(peek(), "IN")) {
      next();
      expect(Tok::LParen);
      QStringList marks;
      for (;;) {
        // The check comes before each value, so an IN list holds at most kMaxWhereList values and
        // always at least one.
        if (marks.size() >= kMaxWhereList)
          refuse(QStringLiteral("IN 清單的值過多 (最多 %1 個)").arg(kMaxWhereList));
        bind(literalFor(col));
        marks << QStringLiteral("?");
        if (peek().kind == Tok::Comma) {
          next();
          continue;
        }
        break;
      }
      expect(Tok::RParen);
      return operand(col) + (negate ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN (")) +
             marks.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    if (isKeyword(peek(), "LIKE")) {
      next();
      if (!IsTextType(col.type))
        refuse(QStringLiteral("欄位「M.%1」不能用 LIKE 比對").arg(col.name));
      if (peek().kind != Tok::String) unexpected();
      const QString& pattern = next().text;
      const int chars = col.size > 0 ? col.size : kMaxLikeChars;
      // chars is the field size, or kMaxLikeChars without one. The raw pattern may be at most 3 *
      // chars + 2 long, each character escaped as "[x]" plus "%" at both ends: size 10 allows 32.
      // The length LikePattern gives for it must also stay within chars.
      if (pattern.size() > 3 * chars + 2 || LikePattern(pattern).length() > chars)
        refuse(QStringLiteral("「M.%1」的比對文字過長 (最多 %2 個字)").arg(col.name).arg(chars));
      bind(pattern);
      // The pattern is bound here, so its "?" comes first in the call, before the column
      // expression.
      return (negate ? QStringLiteral("NOT ORLIM_LIKE(?, ") : QStringLiteral("ORLIM_LIKE(?, ")) +
             col.sql + QLatin1Char(')');
    }
    if (peek().kind != Tok::Op) unexpected();
    const QString op = peek().text;
    // Only =, <>, >= and < are accepted; > and <= are refused although the tokenizer reads them.
    if (op != QLatin1String("=") && op != QLatin1String("<>") && op != QLatin1String(">=") &&
        op != QLatin1String("<"))
      unexpected();
    next();
    bind(literalFor(col));
    return operand(col) + QLatin1Char(' ') + op + QStringLiteral(" ?");
  }

  // "M." name, or a name of the whitelist alone (the postal module's village list writes
  // its condition so).
  const WhereColumn& column() {
    const Token& first = peek();
    if (first.kind != Tok::Ident) unexpected();
    // A bare name is looked up in the whitelist; a qualified one must be "M." in any case, and the
    // messages differ for the two.
    if (peek(1).kind != Tok::Dot) {
      for (const WhereColumn& c : columns_)
        if (c.name.compare(first.text, Qt::CaseInsensitive) == 0) {
          next();
          return c;
        }
      unexpected();
    }
    if (peek(2).kind != Tok::Ident) unexpected();
    if (first.text.compare(QLatin1String("M"), Qt::CaseInsensitive) != 0)
      refuse(QStringLiteral("不允許的欄位「%1.%2」").arg(first.text, peek(2).text));
    next();
    next();
    const Token& name = next();
    for (const WhereColumn& c : columns_)
      if (c.name.compare(name.text, Qt::CaseInsensitive) == 0) return c;
    refuse(QStringLiteral("不允許的欄位「M.%1」").arg(name.text));
  }

  QString operand(const WhereColumn& col) const {
    // Text columns not marked exact compare under COLLATE CP950, and decimal columns are cast to
    // REAL to match the double bound for them.
    if (IsTextType(col.type)) return col.exact ? col.sql : col.sql + QStringLiteral(" COLLATE CP950");
    if (IsDecimalType(col.type)) return QStringLiteral("CAST(") + col.sql + QStringLiteral(" AS REAL)");
    return col.sql;
  }

  void bind(QVariant v) {
    // Values are counted in the shared tally, across all texts of the request.
    if (++tally_.values > kMaxWhereValues)
      refuse(QStringLiteral("條件中的值過多 (最多 %1 個)").arg(kMaxWhereValues));
    binds_.append(std::move(v));
  }

  // The next literal as a value to compare with the column.
  QVariant literalFor(const WhereColumn& col) {
    const Token& t = peek();
    if (t.kind != Tok::String && t.kind != Tok::Number) unexpected();
    // t stays valid after next: tokens_ is never changed once built, and next only moves pos_.
    next();
    const QString& v = t.text;
    // Declared to return QVariant so it fits the ternaries, although refuse never returns.
    auto wrong = [&]() -> QVariant {
      refuse(QStringLiteral("「%1」不是欄位「M.%2」可以比較的值").arg(v.left(40), col.name));
    };
    if (IsTextType(col.type)) return v;
    if (IsIntegerType(col.type)) {
      bool ok = false;
      // Trimming lets a quoted integer with blanks, such as ' 42 ', be read; "1.5" fails and is
      // refused.
      const qlonglong n = v.trimmed().toLongLong(&ok);
      return ok ? QVariant(n) : wrong();
    }
    if (col.type == TFieldType::ftFloat || IsDecimalType(col.type)) {
      const auto canonical = CanonicalDecimal(v);
      if (!canonical) return wrong();
      return QVariant(canonical->toDouble());
    }
    if (IsDateTimeType(col.type)) {
      if (t.kind != Tok::String) return wrong();
      // A time column is read with StoredToDateTime, and other date and time columns with
      // TryStrToDateTime under default format settings.
      const auto d = col.type == TFieldType::ftTime ? StoredToDateTime(v) : TryStrToDateTime(v, TFormatSettings{});
      if (!d) refuse(QStringLiteral("「%1」不是 yyyy/mm/dd 格式的日期").arg(v.left(40)));
      return DateTimeToStored(col.type, *d);
    }
    if (col.type == TFieldType::ftBoolean) {
      const auto b = PacketToStored(QVariant(v), TFieldType::ftBoolean);
      return b ? *b : wrong();
    }
    // Types not handled above take no literal at all.
    return wrong();
  }

  std::vector<Token> tokens_;
  const QList<WhereColumn>& columns_;
  WhereTally& tally_;
  size_t pos_ = 0;
  QList<QVariant> binds_;
};

}  // namespace

SqlFilter ParseWhere(const QString& text, const QList<WhereColumn>& columns, WhereTally* tally) {
  WhereTally own;
  WhereTally& t = tally ? *tally : own;
  // The length added is capped at kMaxWhereLength + 1, so summing huge texts cannot overflow. The
  // check runs before tokenizing, so an overlong text is never scanned. Example: two texts of
  // 20000 characters on one tally reach 40000 and the second is refused.
  t.length += int(std::min<qsizetype>(text.size(), kMaxWhereLength + 1));
  if (t.length > kMaxWhereLength)
    refuse(QStringLiteral("條件文字過長 (最多 %1 個字)").arg(kMaxWhereLength));
  return Parser(text, columns, t).run();
}

}  // namespace svr
