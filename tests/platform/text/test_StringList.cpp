/*
 * Checks TStringList, a list of strings with several text forms. CommaText and DelimitedText read
 * and write one line of quoted, separated items, and Text joins lines with CRLF. Names, Values and
 * IndexOfName treat each line as name=value. SetDelimiter, SetQuoteChar, SetStrictDelimiter and
 * SetCaseSensitive change later reads, writes and lookups. Each writing table reads its text back
 * to show both directions agree.
 */
#include "platform/text/StringList.h"

#include "tests/platform/text/PrintQString.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Lets a test compare a list's contents with a QStringList in one EXPECT_EQ.
QStringList linesOf(const TStringList& l) { return l.ToStringList(); }

QStringList list(std::initializer_list<const char*> items) {
  QStringList out;
  for (const char* s : items) out << QString::fromUtf8(s);
  return out;
}

}  // namespace

// Commas, blanks, tabs and line breaks all separate, and blanks around items are dropped. A comma
// at the very end adds an empty item, but a blank after it does not. Inside quotes a doubled quote
// is one quote. Text after a closing quote starts a new item, and a quote inside a bare item is
// kept.
TEST(TStringList, ReadsCommaText) {
  struct Case {
    const char* text;
    QStringList items;
  } const cases[] = {
      {"a, b,\"c d\"", list({"a", "b", "c d"})},
      {"a,,b", list({"a", "", "b"})},
      {"a,", list({"a", ""})},
      {"a, ", list({"a"})},
      {",a", list({"", "a"})},
      {"", {}},
      {"   ", {}},
      {"\"\"", list({""})},
      {"  a  ", list({"a"})},
      {"a b", list({"a", "b"})},
      {"a , b", list({"a", "b"})},
      {"a\tb\r\nc", list({"a", "b", "c"})},
      {"\"a\"\"b\",c", list({"a\"b", "c"})},
      {"\"a,b\"", list({"a,b"})},
      {"a\"b", list({"a\"b"})},
      {"\"ab\"cd", list({"ab", "cd"})},
      {"\"abc", list({"abc"})},
      {"x,\"a, b\"\"c", list({"x", "a, b\"c"})},  // an unclosed quote runs to the end
      {",", list({"", ""})},
      {"\"\",", list({"", ""})},
      {"O'Neil", list({"O'Neil"})},
      {"消防,\"栓 箱\",　甲", list({"消防", "栓 箱", "　甲"})},  // U+3000 is not a blank here
  };
  for (const auto& c : cases) {
    TStringList l;
    l.SetCommaText(QString::fromUtf8(c.text));
    EXPECT_EQ(linesOf(l), c.items) << c.text;
  }
}

// Writing quotes any item that holds a comma, a quote or a character up to U+0020, and doubles its
// quotes. Empty items stay bare, except a list of one empty item, because a bare empty text reads
// back as no items.
TEST(TStringList, WritesCommaTextThatReadsBack) {
  struct Case {
    QStringList items;
    const char* text;
  } const cases[] = {
      {list({"a", "b"}), "a,b"},
      {list({"a", "b c", "d,e", "f\"g", "", "h\ti"}), "a,\"b c\",\"d,e\",\"f\"\"g\",,\"h\ti\""},
      // empty items are bare; only a list of one empty item needs the two quotes
      {list({""}), "\"\""},
      {list({"", ""}), ","},
      {list({"a", ""}), "a,"},
      {list({"", "a"}), ",a"},
      {list({"", "", "x"}), ",,x"},
      {list({" ", ""}), "\" \","},
      {list({"\""}), "\"\"\"\""},
      {list({" lead", "trail "}), "\" lead\",\"trail \""},
      {list({"\x01", "\x7f"}), "\"\x01\",\x7f"},  // up to U+0020 is quoted, DEL is not
      {{}, ""},
      {list({"消防", "O'Neil", "甲\u3000乙"}), "消防,O'Neil,甲\u3000乙"},  // U+3000 is no blank
  };
  for (const auto& c : cases) {
    const TStringList l(c.items);
    EXPECT_EQ(l.CommaText(), QString::fromUtf8(c.text));
    TStringList back;
    back.SetCommaText(l.CommaText());
    EXPECT_EQ(linesOf(back), c.items) << c.text;
  }
}

TEST(TStringList, DelimitedTextWithOwnDelimiterAndQuote) {
  // Written with ';' and '\'' (and '|' when strict), then read back with the same settings.
  struct Case {
    QStringList items;
    bool strict;
    const char* text;
  } const cases[] = {
      {list({"a b", "c;d", "e'f", "g"}), false, "'a b';'c;d';'e''f';g"},
      {list({"a", "", "\"b\""}), false, "a;;\"b\""},  // '"' is an ordinary character here
      {list({""}), false, "''"},
      {list({"", ""}), false, ";"},
      {list({"a b", "", "c"}), true, "a b||c"},
      {list({" a ", "b|c", "d'e"}), true, " a |'b|c'|'d''e'"},
      {list({""}), true, "''"},
  };
  // In strict mode only the delimiter separates, so blanks stay inside items and are written bare.
  // An item is then quoted only for the delimiter or the quote character.
  for (const auto& c : cases) {
    TStringList l(c.items);
    l.SetDelimiter(QLatin1Char(c.strict ? '|' : ';'));
    l.SetQuoteChar(QLatin1Char('\''));
    l.SetStrictDelimiter(c.strict);
    EXPECT_EQ(l.DelimitedText(), QString::fromUtf8(c.text));
    TStringList back;
    back.SetDelimiter(l.Delimiter());
    back.SetQuoteChar(l.QuoteChar());
    back.SetStrictDelimiter(c.strict);
    back.SetDelimitedText(l.DelimitedText());
    EXPECT_EQ(linesOf(back), c.items) << c.text;
  }

  // blanks separate unless the delimiter is strict
  TStringList back;
  back.SetDelimiter(QLatin1Char(';'));
  back.SetDelimitedText("a b;c");
  EXPECT_EQ(linesOf(back), list({"a", "b", "c"}));
  back.SetStrictDelimiter(true);
  back.SetDelimitedText(" a b ;c");
  EXPECT_EQ(linesOf(back), list({" a b ", "c"}));
  // CommaText keeps its own rule whatever the delimiter settings
  TStringList strict(list({"a b", "", "c"}));
  // CommaText keeps comma, double quote and blank splitting, so these strict '|' settings leave
  // its output as in the default.
  strict.SetDelimiter(QLatin1Char('|'));
  strict.SetStrictDelimiter(true);
  EXPECT_EQ(strict.CommaText(), "\"a b\",,c");
}

// Text ends every line, the last one too, with CRLF. Reading takes CRLF, LF or CR as one break,
// and a final break adds no empty line. "\r\r\n" is therefore a CR and then a CRLF: two empty
// lines.
TEST(TStringList, TextJoinsWithCrLfAndReadsAnyBreak) {
  EXPECT_EQ(TStringList(list({"a", "b"})).Text(), "a\r\nb\r\n");
  EXPECT_EQ(TStringList().Text(), "");
  struct Case {
    const char* text;
    QStringList lines;
  } const cases[] = {
      {"a\r\nb\nc\rd", list({"a", "b", "c", "d"})},
      {"a\r\n", list({"a"})},
      {"a\r\n\r\n", list({"a", ""})},
      {"", {}},
      {"\n", list({""})},
      {"\r\r\n", list({"", ""})},
      {"\n\r", list({"", ""})},
      {"1=x\r\n2=y", list({"1=x", "2=y"})},
  };
  for (const auto& c : cases) {
    TStringList l;
    l.SetText(QString::fromUtf8(c.text));
    EXPECT_EQ(linesOf(l), c.lines) << c.text;
  }
}

TEST(TStringList, NamesAndValues) {
  // A name is the text before the first '=' and the value is everything after it, so "2=x=y" has
  // the value "x=y". A line without '=' has an empty name. Lookups ignore case until
  // SetCaseSensitive(true).
  TStringList l(list({"10=abc", "2=x=y", "noequals", "Key=v", "empty="}));
  EXPECT_EQ(l.Names(0), "10");
  EXPECT_EQ(l.ValueFromIndex(0), "abc");
  EXPECT_EQ(l.Values("2"), "x=y");
  EXPECT_EQ(l.Names(2), "");
  EXPECT_EQ(l.ValueFromIndex(2), "");
  EXPECT_EQ(l.Values("noequals"), "");
  EXPECT_EQ(l.Values("key"), "v");
  EXPECT_EQ(l.IndexOfName("KEY"), 3);
  EXPECT_EQ(l.IndexOfName("1"), -1);  // a prefix of a name is not the name
  EXPECT_EQ(l.Values("missing"), "");
  EXPECT_EQ(l.IndexOfName("empty"), 4);

  // SetValues replaces an existing value and appends name=value for a new name. An empty value
  // deletes the line, and does nothing when the name is absent.
  l.SetValues("2", "new");
  EXPECT_EQ(l.Strings(1), "2=new");
  l.SetValues("3", "q");
  EXPECT_EQ(l.Strings(l.Count() - 1), "3=q");
  l.SetValues("10", "");
  EXPECT_EQ(l.IndexOfName("10"), -1);
  l.SetValues("nothing", "");
  EXPECT_EQ(linesOf(l), list({"2=new", "noequals", "Key=v", "empty=", "3=q"}));

  l.SetCaseSensitive(true);
  EXPECT_EQ(l.Values("key"), "");
}

// Add returns the new index. Reading, writing, deleting or naming past either end throws
// std::out_of_range, and so does inserting at 3 in a list of two.
TEST(TStringList, AddIndexOfAndBounds) {
  TStringList l;
  EXPECT_EQ(l.Add("Alpha"), 0);
  EXPECT_EQ(l.Add("beta"), 1);
  EXPECT_EQ(l.Count(), 2);
  EXPECT_EQ(l.IndexOf("ALPHA"), 0);
  EXPECT_EQ(l.IndexOf("gamma"), -1);
  l.SetCaseSensitive(true);
  EXPECT_EQ(l.IndexOf("ALPHA"), -1);
  EXPECT_EQ(l[1], "beta");
  l.SetStrings(1, "b");
  l.Insert(0, "first");
  EXPECT_EQ(linesOf(l), list({"first", "Alpha", "b"}));
  l.Delete(1);
  EXPECT_EQ(linesOf(l), list({"first", "b"}));
  EXPECT_THROW(l.Strings(2), std::out_of_range);
  EXPECT_THROW(l.Strings(-1), std::out_of_range);
  EXPECT_THROW(l.SetStrings(2, "x"), std::out_of_range);
  EXPECT_THROW(l.Delete(2), std::out_of_range);
  EXPECT_THROW(l.Names(5), std::out_of_range);
  EXPECT_THROW(l.Insert(3, "x"), std::out_of_range);
}

TEST(TStringList, SortsWithTheCallersComparatorKeepingEqualLinesInOrder) {
  TStringList l(list({"2=a", "10=b", "1=c", "02=d"}));
  // by the number before "=": 2 and 02 compare equal and keep their order
  l.Sort([](const QString& a, const QString& b) {
    const int x = a.section('=', 0, 0).toInt(), y = b.section('=', 0, 0).toInt();
    return x < y ? -1 : x > y ? 1 : 0;
  });
  EXPECT_EQ(linesOf(l), list({"1=c", "2=a", "02=d", "10=b"}));
  // QString::compare orders by UTF-16 code units: '0' (0x30) comes before '=' (0x3D), which puts
  // "10=b" before "1=c".
  l.Sort([](const QString& a, const QString& b) { return QString::compare(a, b); });
  EXPECT_EQ(linesOf(l), list({"02=d", "10=b", "1=c", "2=a"}));
}
