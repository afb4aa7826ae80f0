// bookdump: one line per editor of a page kind, and the program around it.
#include "inspection/uCCMBook.h"
#include "tools/BookDump.h"
#include "tests/support/HangGuard.h"

#include <QProcess>

#include <gtest/gtest.h>

// Each line has five fields: the kind, the editor's 1-based number, the editor type, a width, and
// a row count.
TEST(BookDump, OneLinePerEditorWithOperationWidthAndRows) {
  const QStringList seven = BookDumpLines(7);
  ASSERT_EQ(seven.size(), CCMPageKind(7).EditorCount);
  EXPECT_EQ(seven.mid(0, 6), QStringList({"7 1 EditText 140 1", "7 2 CheckBox 0 1", "7 3 CheckBox 0 1",
                                          "7 4 CheckBox 0 1", "7 5 FullEditText 200 1",
                                          "7 6 ComboBox 45 1"}));
  // Index 364 holds editor 365, because lines are counted from 1.
  EXPECT_EQ(seven.at(364), QStringLiteral("7 365 Memo 650 10"));
  EXPECT_EQ(seven.last(), QStringLiteral("7 389 FullEditText 80 0"));
  const QStringList one = BookDumpLines(1);
  EXPECT_EQ(one.at(96), QStringLiteral("1 97 ComboBox 45 2"));  // a check item two rows high
  EXPECT_EQ(one.at(102), QStringLiteral("1 103 FullEditText 155 2"));
  EXPECT_EQ(BookDumpLines(2).first(), QStringLiteral("2 1 FullEditText 175 0"));
  // the editors of later kinds: a script field, a check box, an action editor, a judgment (page
  // 24's first text is 271 wide, so that its field ends inside the page)
  EXPECT_EQ(BookDumpLines(24).mid(0, 3), QStringList({"24 1 EditText 271 1", "24 2 EditText 180 1",
                                                      "24 3 CheckBox 0 1"}));
  EXPECT_EQ(BookDumpLines(33).last(), QStringLiteral("33 512 FullEditText 40 0"));
  EXPECT_EQ(BookDumpLines(59).at(9), QStringLiteral("59 10 ButtonEdit 115 1"));
  EXPECT_EQ(BookDumpLines(59).at(129), QStringLiteral("59 130 ButtonEdit 115 2"));
  EXPECT_EQ(BookDumpLines(26).at(21), QStringLiteral("26 22 ComboBox 50 1"));
  // Every kind is checked for shape: as many lines as its EditorCount, five fields, consecutive
  // numbering, and a width of 0 exactly for check boxes, since the check compares the two
  // conditions with each other.
  for (int k = 1; k <= CCMPageKindCount; ++k) {
    const QStringList lines = BookDumpLines(k);
    ASSERT_EQ(lines.size(), CCMPageKind(k).EditorCount) << k;
    for (int i = 0; i < lines.size(); ++i) {
      const QStringList f = lines[i].split(u' ');
      ASSERT_EQ(f.size(), 5) << qPrintable(lines[i]);
      EXPECT_EQ(f[0].toInt(), k);
      EXPECT_EQ(f[1].toInt(), i + 1);
      EXPECT_EQ(f[2] == QLatin1String("CheckBox"), f[3] == QLatin1String("0")) << qPrintable(lines[i]);
    }
  }
}

TEST(BookDump, ProgramPrintsAKindAndRefusesAnythingElse) {
  // The exit code is returned and the output is read after the program ends; a hang fails the test
  // through EXPECT_TRUE instead of blocking it.
  auto run = [](const QStringList& args, QByteArray* out = nullptr, QByteArray* err = nullptr) {
    QProcess p;
    p.start(QStringLiteral(BOOKDUMP_PATH), args);
    EXPECT_TRUE(p.waitForFinished(testsupport::kHangMs));
    if (out) *out = p.readAllStandardOutput();
    if (err) *err = p.readAllStandardError();
    return p.exitCode();
  };
  QByteArray out, err;
  EXPECT_EQ(run({"20"}, &out), 0);
  // A single kind prints exactly BookDumpLines, with each line ending in a newline.
  EXPECT_EQ(out, BookDumpLines(20).join(u'\n').toUtf8() + '\n');
  // 0 and 62 lie outside 1..61, "x" is not a number, and the last case gives no argument; each
  // must exit with 2. err is overwritten by each run, so the usage check looks at the run without
  // arguments.
  for (const QStringList& bad : {QStringList{"0"}, QStringList{"62"}, QStringList{"x"}, QStringList{}})
    EXPECT_EQ(run(bad, nullptr, &err), 2) << qPrintable(bad.join(' '));
  EXPECT_TRUE(err.startsWith("usage: bookdump KIND|all"));
  // all: every kind in order, 1 to 61
  EXPECT_EQ(run({"all"}, &out, &err), 0);
  // "all" writes nothing to standard error, and its output is the kinds' lines joined in order.
  EXPECT_EQ(err, QByteArray());
  QByteArray expected;
  for (int k = 1; k <= CCMPageKindCount; ++k) expected += BookDumpLines(k).join(u'\n').toUtf8() + '\n';
  EXPECT_EQ(out, expected);
  EXPECT_TRUE(out.startsWith("1 1 ComboBox 45 1\n"));
  // Spot-checks the first line of kind 1 and the last line of kind 61.
  EXPECT_TRUE(out.endsWith("61 37 Memo 650 10\n"));
}
