// The stored page values: value lines, their order, comma text for memos, code page 950.
#include "inspection/uEBook.h"
#include "inspection/uEBookPlace.h"
#include "platform/text/Codec950.h"
#include "platform/text/StringList.h"
#include "tests/inspection/RecordingControler.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <random>
#include <string>

namespace {

// These helpers run a list through TStringList so each comma-text case can be checked in both
// directions.
QString commaText(const QStringList& lines) { return TStringList(lines).CommaText(); }

QStringList fromCommaText(const QString& text) {
  TStringList l;
  l.SetCommaText(text);
  return l.ToStringList();
}

// Ends every line, the last included, with CRLF, the form SortedData produces.
QString crlf(const QStringList& lines) {
  QString s;
  for (const QString& l : lines) s += l + QStringLiteral("\r\n");
  return s;
}

}  // namespace

// One write on a stored text, and the text stored afterwards.
TEST(EBookValues, WriteValueRules) {
  struct Case {
    const char* name;
    QString stored;
    int seq;
    QString typed;
    QString expected;  // SortedData afterwards
  };
  const QString ideo = QStringLiteral("\u3000");
  // The rows pin the write rules: ends are trimmed of blanks and control characters but not of the
  // ideographic or no-break space; inside, each CR, LF or CRLF pair becomes one blank, so pasted
  // text cannot start a new value line; an empty result removes every line of that number; names
  // compare as text, so "07" is not 7; several lines of one number collapse into the single line
  // written.
  const std::vector<Case> cases = {
      {"blanks around a number", "", 7, " 12 ", "7=12\r\n"},
      {"only blanks remove the line", "7=old\r\n", 7, "  ", ""},
      {"empty removes the line", "7=old\r\n8=x\r\n", 7, "", "8=x\r\n"},
      {"removing a missing line", "8=x\r\n", 7, "", "8=x\r\n"},
      {"controls trimmed", "", 7, "\t\x01 x \x1f\r\n", "7=x\r\n"},
      {"ideographic space kept", "", 7, ideo + "甲" + ideo, "7=" + ideo + "甲" + ideo + "\r\n"},
      {"only ideographic space kept", "", 7, ideo, "7=" + ideo + "\r\n"},
      {"inner blanks kept", "", 7, "a  b", "7=a  b\r\n"},
      {"no-break space kept", "", 7, QStringLiteral("\u00a0x"), QStringLiteral("7=\u00a0x\r\n")},
      {"pasted line cannot forge a line", "", 7, "x\r\n5=y", "7=x 5=y\r\n"},
      {"lone line feed", "", 7, "a\nb", "7=a b\r\n"},
      {"lone carriage return", "", 7, "a\rb", "7=a b\r\n"},
      {"two breaks two blanks", "", 7, "a\r\n\nb", "7=a  b\r\n"},
      {"break at the ends trimmed", "", 7, "\r\nx\n", "7=x\r\n"},
      {"replaces in place", "1=a\r\n7=old\r\n9=c\r\n", 7, "new", "1=a\r\n7=new\r\n9=c\r\n"},
      {"appends", "1=a\r\n", 12, "b", "1=a\r\n12=b\r\n"},
      {"equals sign in the value", "", 7, "a=b", "7=a=b\r\n"},
      {"leading zeros are another name", "07=x\r\n", 7, "y", "07=x\r\n7=y\r\n"},
      {"duplicate number replaced once", "7=a\r\n7=b\r\n", 7, "c", "7=c\r\n"},
      {"duplicate number removed wholly", "7=a\r\n8=x\r\n7=b\r\n", 7, "", "8=x\r\n"},
      {"check box ticked", "", 3, "Y", "3=Y\r\n"},
  };
  // A fresh controller per row is read from the stored text, so SortedData afterwards shows the
  // whole stored text after the one write.
  for (const Case& k : cases) {
    TEBookControler c(k.stored);
    c.WriteValue(k.seq, k.typed);
    EXPECT_EQ(c.SortedData(), k.expected) << k.name;
  }
}

TEST(EBookValues, ReadValueByNumber) {
  // A line is found only when the text before its first "=" is exactly the number in decimal; the
  // rest of the line, further "=" included, is the value, and a missing line reads as empty.
  TEBookControler c(QStringLiteral("1=a\r\n10=b=c\r\n2=\r\n 3=x\r\nfree text\r\n=5\r\n"));
  EXPECT_EQ(c.ReadValue(1), QStringLiteral("a"));
  EXPECT_EQ(c.ReadValue(10), QStringLiteral("b=c"));
  EXPECT_EQ(c.ReadValue(2), QString());
  EXPECT_EQ(c.ReadValue(3), QString());  // " 3" is not line 3
  EXPECT_EQ(c.ReadValue(5), QString());
  EXPECT_EQ(c.ReadValue(0), QString());
}

// Lines no write touches, with trailing blanks, no "=", an empty name, an empty line, an
// ideographic space or a tab, must survive one unrelated write unchanged, and the write adds
// exactly one line.
TEST(EBookValues, LinesNoEditorOwnsAreKeptByteForByte) {
  const QString stored = QStringLiteral(
      "999=kept as is  \r\nno equals sign\r\n=x\r\n\r\n12=\u3000\r\n5=\t tab\r\n");
  TEBookControler c(stored);
  c.WriteValue(1, QStringLiteral("one"));
  const QString out = c.SortedData();
  for (const QString& line : ebook::textLines(stored))
    EXPECT_TRUE(out.contains(line + QStringLiteral("\r\n"))) << line.toStdString();
  EXPECT_EQ(ebook::textLines(out).size(), ebook::textLines(stored).size() + 1);
}

// Bare LF and bare CR both become CRLF, a last line without a break gets one, and an empty text
// stays empty.
TEST(EBookValues, EveryLineEndsInCrLf) {
  struct Case {
    QString stored, expected;
  };
  const Case cases[] = {
      {"", ""},
      {"1=a", "1=a\r\n"},
      {"1=a\n2=b", "1=a\r\n2=b\r\n"},
      {"1=a\r2=b\r", "1=a\r\n2=b\r\n"},
      {"1=a\r\n2=b\r\n", "1=a\r\n2=b\r\n"},
  };
  for (const Case& k : cases) {
    TEBookControler c(k.stored);
    EXPECT_EQ(c.SortedData(), k.expected) << k.stored.toStdString();
  }
}

// CRLF is one break, but LF then CR, or CR then CR, are two breaks with an empty line between; a
// break at the end adds no empty line, while a text that is only a break is one empty line.
TEST(EBookValues, TextLines) {
  struct Case {
    QString text;
    QStringList lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"\r\n", {""}},
      {"a\r\rb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
  };
  for (const Case& k : cases) EXPECT_EQ(ebook::textLines(k.text), k.lines) << k.text.toStdString();
}

// trimValue drops from both ends every character up to U+0020, NUL included, and keeps those above
// it: the ideographic, em and no-break spaces and DEL stay.
TEST(EBookValues, TrimTakesOnlyCharactersUpToBlank) {
  struct Case {
    QString in, out;
  };
  const Case cases[] = {
      {"", ""},
      {" \t\r\n\x01", ""},
      {QString(QChar(0)) + "x" + QChar(0), "x"},
      {" a b ", "a b"},
      {QStringLiteral("\u3000a\u3000"), QStringLiteral("\u3000a\u3000")},
      {QStringLiteral("\u2003a\u00a0"), QStringLiteral("\u2003a\u00a0")},
      {QStringLiteral("\x7f"), QStringLiteral("\x7f")},
  };
  for (const Case& k : cases) EXPECT_EQ(ebook::trimValue(k.in), k.out);
}

TEST(EBookOrder, SortedDataOrdersAsTheDesktopDoes) {
  // Order is by text, so "10" comes before "2".
  TEBookControler c(QStringLiteral("2=a\r\n10=b\r\n"));
  EXPECT_EQ(c.SortedData(), QStringLiteral("10=b\r\n2=a\r\n"));
  // the list keeps the sorted order; a new line goes to the end until the next sort
  c.WriteValue(1, QStringLiteral("c"));
  EXPECT_EQ(c.DataLines(), (QStringList{"10=b", "2=a", "1=c"}));
  EXPECT_EQ(c.SortedData(), QStringLiteral("1=c\r\n10=b\r\n2=a\r\n"));
}

TEST(EBookOrder, NumbersSortAsText) {
  const QStringList expected = {"1=x", "10=x", "100=x", "101=x", "11=x", "110=x",
                                "12=x", "2=x",  "20=x",  "200=x", "3=x"};
  QStringList shuffled = expected;
  // A fixed seed makes the twenty shuffles the same on every run; each shuffle is joined without a
  // final CRLF, yet must come back sorted with every line ending in one.
  std::mt19937 rng(8);
  for (int round = 0; round < 20; ++round) {
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    TEBookControler c(shuffled.join(QStringLiteral("\r\n")));
    ASSERT_EQ(c.SortedData(), crlf(expected));
  }
}

// Each pair is compared both ways, so the table also checks that swapping the arguments flips the
// sign. The rows fix the order: blank before "=", "=", "_" and "~" before digits, digits before
// letters, letters without regard to case ("a" < "B" < "c") until two lines tie, when the
// lowercase one sorts after, and "z" before a Chinese character.
TEST(EBookOrder, ComparatorTable) {
  struct Case {
    QString a, b;
    int sign;
  };
  const Case cases[] = {
      {"1=", "10=", -1},     {"10=", "100=", -1}, {"100=", "11=", -1}, {"11=", "2=", -1},
      {"1=z", "10=a", -1},   {"2=a", "10=b", 1},  {"=x", "1=", -1},    {" x", "=x", -1},
      {"9", "a", -1},        {"a", "B", -1},      {"B", "c", -1},      {"z", "中", -1},
      {"1=a", "1=b", -1},    {"", "1=", -1},      {"1=", "1=", 0},     {"1=abc", "1=ABC", 1},
      {"_x", "1", -1},       {"~", "0", -1},
  };
  for (const Case& k : cases) {
    const int r = ebook::compareValueLines(k.a, k.b);
    const int back = ebook::compareValueLines(k.b, k.a);
    // Only the sign is compared, so the comparator may return any magnitude.
    EXPECT_EQ((r > 0) - (r < 0), k.sign) << k.a.toStdString() << " vs " << k.b.toStdString();
    EXPECT_EQ((back > 0) - (back < 0), -k.sign) << k.a.toStdString();
  }
}

TEST(EBookOrder, IndependentOfTheProcessLocale) {
  const QStringList lines = {"2=乙", "100=a", "11=B", "1=○", "10=Ｘ", "b=1", "A=2"};
  const QString expected = crlf({"1=○", "10=Ｘ", "100=a", "11=B", "2=乙", "A=2", "b=1"});
  // Copied into a std::string because the text setlocale returns may be overwritten by the next
  // setlocale call.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  const QLocale savedQt;
  // Each name is set for both the C library and Qt; where setlocale fails the C locale stays as it
  // was, and the order must still match.
  for (const char* name : {"C", "C.UTF-8", "tr_TR", "zh_TW", "sv_SE"}) {
    std::setlocale(LC_ALL, name);  // may fail where the locale is not installed
    QLocale::setDefault(QLocale(QString::fromLatin1(name)));
    TEBookControler c(lines.join(QStringLiteral("\n")));
    EXPECT_EQ(c.SortedData(), expected) << name;
  }
  // Both locales are restored so later tests in the process see the ones they started with.
  std::setlocale(LC_ALL, saved.c_str());
  QLocale::setDefault(savedQt);
}

TEST(EBookCommaText, TableOfLists) {
  struct Case {
    QStringList lines;
    QString text;
  };
  // Writing quotes an item that stands alone and empty, or holds a blank, tab, comma or quote,
  // doubling inner quotes; an empty item among others is written as nothing, which keeps {} as ""
  // apart from {""} as a quoted pair. The ideographic space needs no quotes.
  const Case cases[] = {
      {{}, ""},
      {{""}, "\"\""},
      {{"a"}, "a"},
      {{"a", "b"}, "a,b"},
      {{" ", ""}, "\" \","},
      {{"", "a"}, ",a"},
      {{"", ""}, ","},
      {{"a b"}, "\"a b\""},
      {{"a,b", "c"}, "\"a,b\",c"},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {{"\""}, "\"\"\"\""},
      {{"a\tb"}, "\"a\tb\""},
      {{" lead", "trail "}, "\" lead\",\"trail \""},
      {{QStringLiteral("甲\u3000乙")}, QStringLiteral("甲\u3000乙")},
      {{QStringLiteral("第一行"), QStringLiteral("第二, 行")}, QStringLiteral("第一行,\"第二, 行\"")},
  };
  // Every row is checked written and read back, so it also pins the round trip.
  for (const Case& k : cases) {
    EXPECT_EQ(commaText(k.lines), k.text) << k.text.toStdString();
    EXPECT_EQ(fromCommaText(k.text), k.lines) << k.text.toStdString();
  }
}

TEST(EBookCommaText, ReadingIsLenient) {
  struct Case {
    QString text;
    QStringList lines;
  };
  // Reading is looser than writing: blanks and tabs outside quotes split items, text after a
  // closing quote starts a new item, an unclosed quote runs to the end, a quote inside an unquoted
  // item is kept, and a trailing comma then a blank adds nothing, while ",," keeps the empty item
  // between; blanks alone read as no items.
  const Case cases[] = {
      {"  ", {}},
      {" a , b ", {"a", "b"}},
      {"a b", {"a", "b"}},
      {"a\tb", {"a", "b"}},
      {"\"a\"b,c", {"a", "b", "c"}},
      {"a, ", {"a"}},
      {"a,,b", {"a", "", "b"}},
      {"\"open", {"open"}},
      {"a\"b", {"a\"b"}},
  };
  for (const Case& k : cases)
    EXPECT_EQ(fromCommaText(k.text), k.lines) << k.text.toStdString();
}

// A memo's lines go through the value lines and come back unchanged.
TEST(EBookCommaText, MemoRoundTripThroughTheValueLines) {
  // Each memo goes through EBookMemoValue, the trimming WriteValue, the stored text and a fresh
  // controller; blanks of the memo's own lines survive because quoting keeps them off the ends of
  // the comma text, the only place trimming reaches.
  const std::vector<QStringList> memos = {
      {" ", ""},
      {"line one", "line, two", "\"quoted\""},
      {"", "", "x"},
      {"  padded  "},
      {QStringLiteral("\u3000全形空白\u3000")},
      {""},
  };
  for (const QStringList& memo : memos) {
    TEBookControler c;
    c.WriteValue(257, EBookMemoValue(memo));
    TEBookControler reread(c.SortedData());
    EXPECT_EQ(EBookMemoLines(reread.ReadValue(257)), memo) << memo.join('|').toStdString();
  }
  TEBookControler c(QStringLiteral("257=old\r\n"));
  c.WriteValue(257, EBookMemoValue({}));  // an emptied memo stores nothing
  EXPECT_EQ(c.SortedData(), QString());
  c.WriteValue(257, EBookMemoValue({" ", ""}));
  // A memo ending in an empty line is not empty: it stores as a quoted blank followed by a comma.
  EXPECT_EQ(c.SortedData(), QStringLiteral("257=\" \",\r\n"));
}

// Values are written out of order; the stored bytes follow the text order of SortedData.
TEST(EBookBytes, StoredValuesInCodePage950) {
  TEBookControler c;
  c.WriteValue(10, QStringLiteral("\u3000甲"));
  c.WriteValue(2, QStringLiteral("○"));
  c.WriteValue(1, QStringLiteral("Ｘ"));
  c.WriteValue(3, QStringLiteral("/"));
  const QByteArray bytes = cp950::encode(c.SortedData());
  // expected bytes taken from an independent code page 950 table
  const QByteArray expected = QByteArray::fromHex(
      "313d" "a2e6" "0d0a"          // 1=Ｘ
      "31303d" "a140a5d2" "0d0a"    // 10=　甲
      "323d" "a1b3" "0d0a"          // 2=○
      "333d" "2f" "0d0a");          // 3=/
  EXPECT_EQ(bytes.toHex(), expected.toHex());
  // and back: a stored byte text read by a page
  TEBookControler back(cp950::decode(bytes));
  EXPECT_EQ(back.ReadValue(10), QStringLiteral("\u3000甲"));
  EXPECT_EQ(back.ReadValue(2), QStringLiteral("○"));
}

// Five fields and a check box over no stored text: every editor reads empty, and saving writes the
// empty text again rather than lines with empty values.
TEST(EBookValues, EmptyPageStoresTheEmptyTextAgain) {
  TEBookRecordingControler c{QString()};
  for (int i = 0; i < 5; ++i) c.FullEditText(100, 0);
  c.CheckBox("x", 0);
  for (const TEBookCall& e : c.Editors()) EXPECT_TRUE(e.Value.isEmpty());
  EXPECT_EQ(c.SortedData(), QString());
}

// A tick stores "Y"; an untick removes the line instead of storing an unticked value, and a
// missing line reads as not ticked.
TEST(EBookValues, CheckBoxTickAndUntickLeaveNoLine) {
  TEBookControler c;
  c.WriteValue(4, EBookCheckValue(true));
  EXPECT_EQ(c.SortedData(), QStringLiteral("4=Y\r\n"));
  EXPECT_TRUE(EBookIsTicked(c.ReadValue(4)));
  c.WriteValue(4, EBookCheckValue(false));
  EXPECT_EQ(c.SortedData(), QString());
  EXPECT_FALSE(EBookIsTicked(c.ReadValue(4)));
}

// ReplaceData drops every old line, and the new text's bare LF comes back as CRLF.
TEST(EBookValues, ReplaceDataSwapsAllLines) {
  TEBookControler c(QStringLiteral("1=a\r\n2=b\r\n"));
  c.ReplaceData(QStringLiteral("3=c\n"));
  EXPECT_EQ(c.ReadValue(1), QString());
  EXPECT_EQ(c.ReadValue(3), QStringLiteral("c"));
  EXPECT_EQ(c.SortedData(), QStringLiteral("3=c\r\n"));
}

// A stored text that holds a number twice (not written by this program): sorting it for
// storage keeps every line and never changes the value its editor reads.
TEST(EBookValues, SortingKeepsTheValueEachEditorReads) {
  // Unlike SortedData, SortedDataAsRead keeps the lines of one number in their stored order, so
  // the one read for that number stays first; numbers, including the longer 30 against 3, and
  // lines without a number are still sorted by text.
  struct Case {
    const char* name;
    QString stored;
    QString expected;  // SortedDataAsRead
  };
  const Case cases[] = {
      {"no number twice: as SortedData", "2=a\r\n10=b\r\n1=c\r\n", "1=c\r\n10=b\r\n2=a\r\n"},
      {"the first of a number stays first", "2=b\r\n10=x\r\n2=a\r\n", "10=x\r\n2=b\r\n2=a\r\n"},
      {"already first after sorting", "2=a\r\n2=b\r\n", "2=a\r\n2=b\r\n"},
      {"three of a number", "3=z\r\n3=a\r\n3=m\r\n1=q\r\n", "1=q\r\n3=z\r\n3=a\r\n3=m\r\n"},
      {"the same line twice", "4=x\r\n4=x\r\n", "4=x\r\n4=x\r\n"},
      {"lines without a number untouched", "free\r\n5=b\r\n5=a\r\n=v\r\n", "=v\r\n5=b\r\n5=a\r\nfree\r\n"},
      {"a longer number is another number", "30=a\r\n3=b\r\n3=a\r\n", "3=b\r\n3=a\r\n30=a\r\n"},
  };
  for (const Case& k : cases) {
    TEBookControler c(k.stored);
    QStringList readBefore;
    // Numbers 1 to 30 cover every number used in the rows.
    for (int n = 1; n <= 30; ++n) readBefore << c.ReadValue(n);
    const QString out = c.SortedDataAsRead();
    EXPECT_EQ(out, k.expected) << k.name;
    // Reading the sorted text in a fresh controller must give every number the value it had
    // before.
    TEBookControler back(out);
    QStringList readAfter;
    for (int n = 1; n <= 30; ++n) readAfter << back.ReadValue(n);
    EXPECT_EQ(readAfter, readBefore) << k.name;
    // and the controller itself reads the same afterwards
    for (int n = 1; n <= 30; ++n) EXPECT_EQ(c.ReadValue(n), readBefore[n - 1]) << k.name;
  }
}
