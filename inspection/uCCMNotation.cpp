/*
 * Parses the layout notation of inspection pages into a TText in two passes. The Lexer first turns
 * the whole text into tokens that carry line numbers and always ends the list with an End token.
 * The Parser then reads statements from those tokens: at most one row template, named caption
 * tables, sections in a fixed order, and definitions with optional parameters. The bodies of
 * sections and definitions are lists of nodes. Any error in either pass throws ENotation with the
 * source name and the line; ParseText runs the two passes in order.
 */
#include "inspection/uCCMNotation.h"

#include "lib/uStr.h"

#include <algorithm>

namespace ccm {

namespace {

// The times sign separates a width from a height ("40×5") and a repeat count from its element. The
// en dash joins a range of editor numbers ("3–7"). Neither is the ASCII letter x or the hyphen.
constexpr char16_t kTimes = u'×';
constexpr char16_t kRangeDash = u'–';  // en dash
// Before a digit, the minus sign is accepted just like '-' to start a negative number.
constexpr char16_t kMinus = u'−';      // minus sign, as in "shift(−425, 1)"

// Line is the line on which the token starts. An End token always closes the list, and the
// Parser's look-ahead relies on it.
struct Token {
  enum Kind { End, Ident, Number, String, Punct };
  Kind Type = End;
  QString Str;    // Ident, String; Punct: the character
  int Value = 0;  // Number
  int Line = 1;
};

bool isIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

class Lexer {
 public:
  Lexer(const QString& text, const QString& where) : FText(text), FWhere(where) {}

  // Blanks and comments are skipped before Line is taken, so each token reports its own line. The
  // loop returns only after appending End.
  std::vector<Token> Run() {
    std::vector<Token> out;
    while (true) {
      SkipBlanks();
      Token t;
      t.Line = FLine;
      if (FPos >= FText.size()) {
        out.push_back(t);
        return out;
      }
      const QChar c = FText.at(FPos);
      if (c == u'"') {
        t.Type = Token::String;
        t.Str = ReadString();
      } else if (c.isDigit() || ((c == u'-' || c == kMinus) && NextIsDigit())) {
        t.Type = Token::Number;
        t.Value = ReadNumber();
      } else if (isIdentStart(c)) {
        t.Type = Token::Ident;
        const auto start = FPos;
        while (FPos < FText.size() && isIdentChar(FText.at(FPos))) ++FPos;
        t.Str = FText.mid(start, FPos - start);
      } else if (QStringLiteral(";:{}()[],.+").contains(c) || c == kTimes || c == kRangeDash) {
        t.Type = Token::Punct;
        t.Str = c;
        ++FPos;
      } else {
        // Fail throws, so the token is never pushed.
        Fail(QStringLiteral("unexpected character \"%1\"").arg(c));
      }
      out.push_back(t);
    }
  }

 private:
  // The message reads "where, line N: what", using the line the lexer has reached.
  [[noreturn]] void Fail(const QString& what) const {
    throw ENotation(QStringLiteral("%1, line %2: %3").arg(FWhere).arg(FLine).arg(what).toStdString());
  }

  bool NextIsDigit() const { return FPos + 1 < FText.size() && FText.at(FPos + 1).isDigit(); }

  // Newlines advance FLine. A "//" comment runs up to, but not through, its newline, which the
  // next pass of the loop then counts.
  void SkipBlanks() {
    while (FPos < FText.size()) {
      const QChar c = FText.at(FPos);
      if (c == u'\n') {
        ++FLine;
        ++FPos;
      } else if (c.isSpace()) {
        ++FPos;
      } else if (c == u'/' && FPos + 1 < FText.size() && FText.at(FPos + 1) == u'/') {
        while (FPos < FText.size() && FText.at(FPos) != u'\n') ++FPos;
      } else {
        return;
      }
    }
  }

  QString ReadString() {
    QString s;
    ++FPos;  // the opening quote
    while (true) {
      if (FPos >= FText.size() || FText.at(FPos) == u'\n') Fail(QStringLiteral("a caption is not closed"));
      const QChar c = FText.at(FPos++);
      if (c == u'"') return s;
      if (c != u'\\') {
        s += c;
        continue;
      }
      if (FPos >= FText.size()) Fail(QStringLiteral("a caption ends in \\"));
      const QChar e = FText.at(FPos++);
      if (e == u'n')
        s += u'\n';
      else if (e == u'\\' || e == u'"')
        s += e;
      else
        Fail(QStringLiteral("unknown escape \\%1").arg(e));
    }
  }

  // The magnitude is checked after each digit, so "1000001" fails at its last digit. Using long
  // long keeps the check itself from overflowing, and the result always fits an int.
  int ReadNumber() {
    bool negative = false;
    if (FText.at(FPos) == u'-' || FText.at(FPos) == kMinus) {
      negative = true;
      ++FPos;
    }
    long long v = 0;
    while (FPos < FText.size() && FText.at(FPos).isDigit()) {
      v = v * 10 + FText.at(FPos).digitValue();
      if (v > 1000000) Fail(QStringLiteral("a number is too large"));
      ++FPos;
    }
    return static_cast<int>(negative ? -v : v);
  }

  // The text and the source name are held by reference, so the strings passed in must outlive the
  // Lexer; ParseText keeps them alive for the whole run.
  const QString& FText;
  const QString& FWhere;
  qsizetype FPos = 0;
  int FLine = 1;
};

class Parser {
 public:
  Parser(std::vector<Token> tokens, const QString& where)
      : FTokens(std::move(tokens)), FWhere(where) {}

  TText Run() {
    TText text;
    while (!At(Token::End)) Statement(text);
    return text;
  }

 private:
  // Clamping to the last token makes any look-ahead past the end yield End instead of reading out
  // of range.
  const Token& Peek(int ahead = 0) const {
    const size_t i = std::min(FPos + static_cast<size_t>(ahead), FTokens.size() - 1);
    return FTokens[i];
  }
  bool At(Token::Kind k) const { return Peek().Type == k; }
  bool AtPunct(char16_t c, int ahead = 0) const {
    return Peek(ahead).Type == Token::Punct && Peek(ahead).Str.at(0) == c;
  }
  bool AtIdent(const char* name, int ahead = 0) const {
    return Peek(ahead).Type == Token::Ident && Peek(ahead).Str == QLatin1String(name);
  }
  // FPos may advance past the end, but the token returned is clamped to End.
  const Token& Take() { return FTokens[std::min(FPos++, FTokens.size() - 1)]; }

  [[noreturn]] void Fail(const QString& what) const {
    const Token& t = Peek();
    // The current token is described as "the end", as its number, or as its quoted text.
    QString near = t.Type == Token::End ? QStringLiteral("the end")
                   : t.Type == Token::Number ? QString::number(t.Value)
                                              : QStringLiteral("\"%1\"").arg(t.Str);
    throw ENotation(QStringLiteral("%1, line %2: %3 (at %4)")
                        .arg(FWhere)
                        .arg(t.Line)
                        .arg(what, near)
                        .toStdString());
  }

  void Expect(char16_t c) {
    if (!AtPunct(c)) Fail(QStringLiteral("\"%1\" expected").arg(QChar(c)));
    Take();
  }
  QString Ident() {
    if (!At(Token::Ident)) Fail(QStringLiteral("a name expected"));
    return Take().Str;
  }
  int Number() {
    if (!At(Token::Number)) Fail(QStringLiteral("a number expected"));
    return Take().Value;
  }

  // The leading name decides the statement: "Rows", "Table" followed by a name, a section name, or
  // otherwise a definition. "Table:" alone therefore defines something named Table.
  void Statement(TText& text) {
    const int line = Peek().Line;
    const QString name = Ident();
    if (name == QLatin1String("Rows")) {
      Expect(u':');
      // A text may have only one row template.
      if (!text.Rows.isEmpty()) Fail(QStringLiteral("a second row template"));
      text.Rows = Ident();
      Expect(u'.');
      return;
    }
    // For example, Table T: "a"; "b". gives table T with the captions a and b.
    if (name == QLatin1String("Table") && At(Token::Ident)) {
      const QString table = Ident();
      Expect(u':');
      QStringList captions;
      captions.append(Caption());
      while (AtPunct(u';')) {
        Take();
        captions.append(Caption());
      }
      Expect(u'.');
      if (text.Tables.count(table)) Fail(QStringLiteral("table %1 defined twice").arg(table));
      text.Tables.emplace(table, std::move(captions));
      return;
    }
    if (IsSectionName(name)) {
      Expect(u':');
      static const QStringList order = {QStringLiteral("Head"), QStringLiteral("Appearance"),
                                        QStringLiteral("Performance"), QStringLiteral("Overall"),
                                        QStringLiteral("End")};
      // Sections must strictly follow this order, so a repeated section fails as well. Head then
      // Performance is accepted; Performance then Head is not.
      if (!text.Sections.empty() &&
          order.indexOf(text.Sections.back().Name) >= order.indexOf(name))
        Fail(QStringLiteral("section %1 out of order").arg(name));
      TSection s{name, Items(), line};
      Expect(u'.');
      text.Sections.push_back(std::move(s));
      return;
    }
    // A definition may list parameter names in parentheses; empty parentheses fail because Ident
    // requires a name.
    TDefinition d;
    d.Name = name;
    d.Line = line;
    if (AtPunct(u'(')) {
      Take();
      d.Params.append(Ident());
      while (AtPunct(u',')) {
        Take();
        d.Params.append(Ident());
      }
      Expect(u')');
    }
    Expect(u':');
    d.Items = Items();
    Expect(u'.');
    // Definitions is keyed by name, while DefinitionOrder keeps the order of the source.
    if (text.Definitions.count(name)) Fail(QStringLiteral("%1 defined twice").arg(name));
    text.DefinitionOrder.append(name);
    text.Definitions.emplace(name, std::move(d));
  }

  // The list is empty when the next token closes the body ('.', '}' or ']'); otherwise items are
  // separated by ';'.
  std::vector<TNode> Items() {
    std::vector<TNode> items;
    if (AtPunct(u'.') || AtPunct(u'}') || AtPunct(u']')) return items;
    items.push_back(Item());
    while (AtPunct(u';')) {
      Take();
      items.push_back(Item());
    }
    return items;
  }

  // An optional editor number or range may follow an element: "5" gives 5 to 5 and "3–7" gives 3
  // to 7. A first number below 1 (including a negative one) or a last number below the first
  // fails.
  TNode Item() {
    TNode n = Element();
    if (At(Token::Number)) {
      n.First = Number();
      n.Last = n.First;
      if (AtPunct(kRangeDash)) {
        Take();
        n.Last = Number();
      }
      if (n.First < 1 || n.Last < n.First) Fail(QStringLiteral("not a range of editor numbers"));
    }
    return n;
  }

  // A value is either a parameter name or a literal number.
  TValue Value() {
    TValue v;
    if (At(Token::Ident))
      v.Param = Take().Str;
    else
      v.Number = Number();
    return v;
  }

  // HasH records whether a height was given after the times sign.
  void Dims(TNode& n) {
    n.W = Value();
    if (AtPunct(kTimes)) {
      Take();
      n.H = Value();
      n.HasH = true;
    }
  }

  // "(size N)" or "(size N, row included)".
  void Size(TNode& n) {
    // Two tokens of look-ahead are needed: a '(' not followed by "size" is left for the caller.
    if (!(AtPunct(u'(') && AtIdent("size", 1))) return;
    Take();
    Take();
    n.FontSize = Number();
    if (AtPunct(u',')) {
      Take();
      if (!AtIdent("row")) Fail(QStringLiteral("\"row included\" expected"));
      Take();
      if (!AtIdent("included")) Fail(QStringLiteral("\"row included\" expected"));
      Take();
      n.SizeWithRow = true;
    }
    Expect(u')');
  }

  // V counts as a caption only when '(' follows it, so a bare V remains an ordinary name.
  bool AtCaption() const {
    return At(Token::String) || (AtIdent("V") && AtPunct(u'(', 1));
  }

  // Parts joined by '+' are concatenated, and V("…") parts go through ToVerticalText first.
  QString Caption() {
    QString s;
    while (true) {
      if (At(Token::String)) {
        s += Take().Str;
      } else if (AtIdent("V") && AtPunct(u'(', 1)) {
        Take();
        Take();
        if (!At(Token::String)) Fail(QStringLiteral("V needs a caption"));
        s += ToVerticalText(Take().Str);
        Expect(u')');
      } else {
        Fail(QStringLiteral("a caption expected"));
      }
      if (!AtPunct(u'+')) return s;
      Take();
    }
  }

  std::vector<TNode> Braced(char16_t open, char16_t close) {
    Expect(open);
    std::vector<TNode> items = Items();
    Expect(close);
    return items;
  }

  // A string starts a check item, or a group when braces follow. A number starts a repeat, '['
  // starts a sequence, and anything else is a keyword or a call.
  TNode Element() {
    TNode n;
    n.Line = Peek().Line;
    if (At(Token::String)) {
      n.Caption = Caption();
      Dims(n);
      Size(n);
      if (AtPunct(u'{')) {
        // A group must state its height and cannot use "row included".
        if (!n.HasH) Fail(QStringLiteral("a group needs its height"));
        if (n.SizeWithRow) Fail(QStringLiteral("a group has no row"));
        n.Type = TNode::Group;
        n.Items = Braced(u'{', u'}');
      } else {
        n.Type = TNode::CheckItem;
      }
      return n;
    }
    if (At(Token::Number)) {
      const int count = Number();
      if (count < 0) Fail(QStringLiteral("a count below 0"));
      n.Count = count;
      n.Type = TNode::Repeat;
      // "N rows [ … ]" repeats a bracketed list; "N × element" repeats a single element.
      if (AtIdent("rows")) {
        Take();
        n.Items = Braced(u'[', u']');
      } else {
        Expect(kTimes);
        n.Items.push_back(Element());
      }
      return n;
    }
    if (AtPunct(u'[')) {
      n.Type = TNode::Sequence;
      n.Items = Braced(u'[', u']');
      return n;
    }
    const QString name = Ident();
    if (name == QLatin1String("label")) {
      n.Type = TNode::Label;
      Dims(n);
      if (!n.HasH) Fail(QStringLiteral("a label needs its height"));
      // A bare name names a caption that an enclosing for-each supplies; a string or V(…) is a
      // literal caption.
      if (At(Token::Ident) && !AtCaption())
        n.CaptionName = Ident();  // a caption that a "for each" supplies
      else
        n.Caption = Caption();
      Size(n);
    } else if (name == QLatin1String("for")) {
      // for each c in Table [ items ]
      n.Type = TNode::ForEach;
      if (!AtIdent("each")) Fail(QStringLiteral("\"for each\" expected"));
      Take();
      n.Var = Ident();
      if (!AtIdent("in")) Fail(QStringLiteral("\"in\" expected"));
      Take();
      n.Name = Ident();
      n.Items = Braced(u'[', u']');
    } else if (name == QLatin1String("text") || name == QLatin1String("judge")) {
      n.Type = name == QLatin1String("text") ? TNode::Text : TNode::Judge;
      Dims(n);
      if (!n.HasH) Fail(QStringLiteral("%1 needs its height").arg(name));
    } else if (name == QLatin1String("title")) {
      // A title takes no dimensions or arguments.
      n.Type = TNode::Title;
    } else if (name == QLatin1String("shift")) {
      // Both values may be numbers or parameter names, and negative numbers are allowed, as in
      // shift(−425, 1).
      n.Type = TNode::Shift;
      Expect(u'(');
      n.W = Value();
      Expect(u',');
      n.H = Value();
      Expect(u')');
    } else if (name == QLatin1String("indent")) {
      n.Type = TNode::Indent;
      n.Items = Braced(u'{', u'}');
    } else {
      // Any other name is a call. HasArgs tells "name" apart from "name()", which has no
      // arguments.
      n.Type = TNode::Call;
      n.Name = name;
      if (AtPunct(u'(')) {
        n.HasArgs = true;
        Take();
        if (!AtPunct(u')')) {
          n.Args.push_back(Arg());
          while (AtPunct(u',')) {
            Take();
            n.Args.push_back(Arg());
          }
        }
        Expect(u')');
      }
    }
    return n;
  }

  // The order of the tests matters: a number comes first, then a caption (so V( is read as text),
  // and only then a name.
  TArg Arg() {
    TArg a;
    if (At(Token::Number)) {
      a.Type = TArg::Number;
      a.Value = Take().Value;
    } else if (AtCaption()) {
      a.Type = TArg::Text;
      a.Str = Caption();
    } else {
      a.Type = TArg::Name;
      a.Str = Ident();
    }
    return a;
  }

  std::vector<Token> FTokens;
  const QString& FWhere;
  size_t FPos = 0;
};

}  // namespace

bool IsSectionName(const QString& aName) {
  static const QStringList names = {QStringLiteral("Head"), QStringLiteral("Appearance"),
                                    QStringLiteral("Performance"), QStringLiteral("Overall"),
                                    QStringLiteral("End")};
  return names.contains(aName);
}

// The whole text is tokenised before parsing starts, so a lexical error anywhere is reported ahead
// of any parse error.
TText ParseText(const QString& aText, const QString& aWhere) {
  Lexer lexer(aText, aWhere);
  return Parser(lexer.Run(), aWhere).Run();
}

}  // namespace ccm
