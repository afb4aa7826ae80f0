// Excel 97-2003 files written by our writer and read back by xlrd.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <limits>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "XlsReadBack.h"
#include "tests/platform/text/PrintQString.h"
#include "platform/text/DateTime.h"
#include "platform/widgets/XlsWriter.h"

using widgets::EXlsError;
using widgets::XlsWriter;

namespace {

// Serial day number counted from 30 December 1899, with the time of day as a fraction. For
// example, dateValue(1900, 3, 1) is 61, and a time of 6:30 adds 6.5 / 24, about 0.2708.
double dateValue(int y, int m, int d, int hh = 0, int nn = 0, int ss = 0) {
  return double(QDate(1899, 12, 30).daysTo(QDate(y, m, d))) + (hh * 3600 + nn * 60 + ss) / 86400.0;
}

// Chinese text of n characters, the characters running through a range so that the
// shared string table cannot fold them.
QString chinese(int n, int seed = 0) {
  QString s;
  s.reserve(n);
  // Each character sits 7 code points after the last, wrapping within 0x5000 code points above
  // 0x4E00. The seed shifts the start, so seeds below 0x5000 give distinct strings.
  for (int i = 0; i < n; ++i) s += QChar(0x4E00 + (i * 7 + seed) % 0x5000);
  return s;
}

struct XlsFixture : ::testing::Test {
  QTemporaryDir dir;
  QString path(const QString& name = QStringLiteral("out.xls")) const { return dir.filePath(name); }
  // A reader error is recorded as a test failure, but the result is still returned so the later
  // checks run too.
  XlsBack saveAndRead(const XlsWriter& w, const QString& name = QStringLiteral("out.xls")) {
    w.saveToFile(path(name));
    XlsBack b = readXlsBack(path(name));
    EXPECT_EQ(b.error, QString());
    return b;
  }
  // Positions of the records of a workbook stream: (number, data length).
  static QList<QPair<int, int>> records(const QByteArray& s) {
    QList<QPair<int, int>> out;
    int p = 0;
    // Each record is a 4-byte header, number then data length, low byte first, followed by the
    // data. For example, bytes 3C 00 10 00 give (0x003C, 16), and the next header starts 20 bytes
    // later. A trailing fragment shorter than a header is ignored.
    while (p + 4 <= s.size()) {
      const int id = uchar(s[p]) | (uchar(s[p + 1]) << 8);
      const int len = uchar(s[p + 2]) | (uchar(s[p + 3]) << 8);
      if (id == 0 && len == 0) break;  // padding after the last record
      out.append({id, len});
      p += 4 + len;
    }
    return out;
  }
};

}  // namespace

TEST_F(XlsFixture, TextsNumbersAndDatesReadBackCellForCell) {
  XlsWriter w(QStringLiteral("清單"));
  // addStyle returns an index that the set calls take as their last argument. Passing 0, as below,
  // leaves the writer to choose the format.
  const int bold = w.addStyle({QString(), true, XlsWriter::HAlign::Center, false});
  const int money = w.addStyle({QStringLiteral("#,##0.00"), false, XlsWriter::HAlign::Right, false});
  const int stamp = w.addStyle({XlsWriter::dateFormatCode(QStringLiteral("yyyy/mm/dd hh:nn")), false,
                                XlsWriter::HAlign::General, false});
  w.setText(0, 0, QStringLiteral("案號"), bold);
  w.setText(0, 1, QStringLiteral("金額"), bold);
  w.setText(0, 2, QStringLiteral("日期"), bold);

  struct Row {
    QString text;
    double number;
    double date;
  };
  const Row rows[] = {
      {QStringLiteral("A-001"), 0, dateValue(2024, 2, 29)},
      {QStringLiteral("澄岳市消防局"), -1234.5, dateValue(2099, 12, 31, 23, 59, 0)},
      {QStringLiteral("mixed 中文 ü"), 1e15, dateValue(1900, 3, 1)},
      {QStringLiteral("A-001"), 0.1, dateValue(2000, 1, 1, 12, 0, 0)},  // a repeated text
  };
  for (int i = 0; i < 4; ++i) {
    w.setText(i + 1, 0, rows[i].text);
    w.setNumber(i + 1, 1, rows[i].number, money);
    // Only the second row gets the stamp style. The others pass 0, so their format follows the
    // value: midnight gives yyyy/mm/dd, and 12:00:00 gives yyyy/mm/dd hh:mm:ss.
    w.setDateTime(i + 1, 2, rows[i].date, i == 1 ? stamp : 0);
  }
  w.setColumnWidth(0, 70);

  const XlsBack b = saveAndRead(w);
  EXPECT_EQ(b.sheets, 1);
  EXPECT_EQ(b.sheetName, QStringLiteral("清單"));
  EXPECT_EQ(b.rows, 5);
  EXPECT_EQ(b.cols, 3);
  EXPECT_EQ(b.cell(0, 1).text, QStringLiteral("金額"));
  EXPECT_TRUE(b.cell(0, 1).bold);
  EXPECT_FALSE(b.cell(1, 0).bold);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // Cell types as xlrd numbers them: 0 is empty, 1 text, 2 number and 3 date.
    EXPECT_EQ(b.cell(i + 1, 0).type, 1);
    EXPECT_EQ(b.cell(i + 1, 0).text, rows[i].text);
    EXPECT_EQ(b.cell(i + 1, 1).type, 2);
    // This uses exact equality, so values such as 0.1 and 1e15 must come back as the very same
    // double.
    EXPECT_EQ(b.cell(i + 1, 1).number, rows[i].number);
    EXPECT_EQ(b.cell(i + 1, 1).format, QStringLiteral("#,##0.00"));
    EXPECT_EQ(b.cell(i + 1, 2).type, 3);  // a date by its format
    EXPECT_DOUBLE_EQ(b.cell(i + 1, 2).number, rows[i].date);
  }
  EXPECT_EQ(b.cell(1, 2).format, QStringLiteral("yyyy/mm/dd"));
  EXPECT_EQ(b.cell(2, 2).format, QStringLiteral("yyyy/mm/dd hh:mm"));
  EXPECT_EQ(b.cell(4, 2).format, QStringLiteral("yyyy/mm/dd hh:mm:ss"));
  // A width given as 70 reads back as 70 * 256 / 8 = 2240.
  EXPECT_EQ(b.columnWidth(0), 70 * 256 / 8);
}

TEST_F(XlsFixture, DatesAroundTheStartOfTheSpreadsheetCalendar) {
  // The spreadsheet has a 29 February 1900, so its numbers before March 1900 are one less
  // than the program's; it cannot show dates before 1900 at all.
  struct Case {
    double value;
    int type;
    double serial;
    QString text;
  } cases[] = {
      {dateValue(1900, 3, 1), 3, 61, QString()},
      {dateValue(1900, 2, 28), 3, 59, QString()},
      {dateValue(1900, 1, 1), 3, 1, QString()},
      {dateValue(1899, 12, 31), 1, 0, QStringLiteral("1899/12/31")},
      {dateValue(1899, 12, 30, 6, 30, 0), 3, 0.2708333333333333, QString()},  // a time alone
      {-700.5, 1, 0, QStringLiteral("1898/01/29 12:00:00")},
  };
  XlsWriter w;
  const int time = w.addStyle({QStringLiteral("hh:mm"), false, XlsWriter::HAlign::General, false});
  for (int i = 0; i < 6; ++i) w.setDateTime(i, 0, cases[i].value, i == 4 ? time : 0);
  const XlsBack b = saveAndRead(w);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    // From 1 March 1900 on, the numbers agree (61). For 1 January to 28 February 1900 they are one
    // less: dateValue's 60 reads back as 59, and 2 as 1. Both 31 December 1899 and -700.5 come
    // back as texts.
    EXPECT_EQ(b.cell(i, 0).type, cases[i].type);
    if (cases[i].type == 1)
      EXPECT_EQ(b.cell(i, 0).text, cases[i].text);
    else
      EXPECT_NEAR(b.cell(i, 0).number, cases[i].serial, 1e-9);
  }
}

TEST_F(XlsFixture, ALongChineseMemoCrossesContinueRecords) {
  XlsWriter w;
  // Both texts are far longer than 8224 bytes of record data, so each of them must be split across
  // records.
  const QString memo = chinese(10000);
  const QString ascii = QString(20000, QLatin1Char('x')) + QStringLiteral("end");
  w.setText(0, 0, QStringLiteral("前"));
  w.setText(1, 0, memo);
  w.setText(2, 0, ascii);
  w.setText(3, 0, QStringLiteral("後"));
  // Many short strings after them fill further CONTINUE records.
  for (int r = 0; r < 3000; ++r) w.setText(4 + r, 1, chinese(5, r));

  const QByteArray stream = w.workbookStream();
  int continues = 0;
  for (const auto& rec : records(stream)) {
    // No record may have more than 8224 bytes of data. Records numbered 0x003C are counted as
    // CONTINUE records.
    EXPECT_LE(rec.second, 8224) << "record " << rec.first;
    if (rec.first == 0x003C) ++continues;
  }
  EXPECT_GE(continues, 5);

  const XlsBack b = saveAndRead(w);
  EXPECT_EQ(b.cell(0, 0).text, QStringLiteral("前"));
  EXPECT_EQ(b.cell(1, 0).text.size(), 10000);
  EXPECT_EQ(b.cell(1, 0).text, memo);
  EXPECT_EQ(b.cell(2, 0).text, ascii);
  EXPECT_EQ(b.cell(3, 0).text, QStringLiteral("後"));
  // Spot-checks every 137th short string and, at row 3003, the last one (seed 2999). Any
  // string-index shift caused by the long texts would show up here.
  for (int r = 0; r < 3000; r += 137) EXPECT_EQ(b.cell(4 + r, 1).text, chinese(5, r)) << r;
  EXPECT_EQ(b.cell(3003, 1).text, chinese(5, 2999));
}

TEST_F(XlsFixture, StringHeadersNeverSplitAtARecordEnd) {
  // The first string fills the SST record up to k bytes before its end; the next string's
  // length and option byte then either fit or move whole to the CONTINUE record.
  for (int k = 0; k <= 6; ++k) {
    SCOPED_TRACE(k);
    XlsWriter w;
    // The SST record's 8-byte start, a 3-byte string header and one byte per letter add up to 8224
    // - k. So k = 0 fills the record exactly, and k = 3 leaves room for the next header with none
    // of its characters.
    const QString first(8224 - 8 - 3 - k, QLatin1Char('a'));
    w.setText(0, 0, first);
    w.setText(1, 0, QStringLiteral("中文字"));
    w.setText(2, 0, QStringLiteral("bc"));
    w.setText(3, 0, QString());  // an empty text is an empty cell
    const XlsBack b = saveAndRead(w, QStringLiteral("k%1.xls").arg(k));
    EXPECT_EQ(b.cell(0, 0).text, first);
    EXPECT_EQ(b.cell(1, 0).text, QStringLiteral("中文字"));
    EXPECT_EQ(b.cell(2, 0).text, QStringLiteral("bc"));
    // The empty text at row 3 adds no cell, so the sheet has three rows.
    EXPECT_EQ(b.rows, 3);
  }
}

TEST_F(XlsFixture, WhatTheFormatCannotHoldFailsWithAMessageAndWritesNothing) {
  XlsWriter w;
  // Row 65535 and column 255 are the largest accepted indexes, so the sheet spans 65536 rows and
  // 256 columns.
  w.setText(65535, 255, QStringLiteral("最後一格"));  // the last cell the format has
  // A text of exactly MaxCellChars characters is accepted. The "cell" case below is refused at
  // 32768 characters.
  w.setText(0, 0, QString(XlsWriter::MaxCellChars, QChar(0x5B57)));

  struct Case {
    const char* what;
    std::function<void()> act;
    QString message;
  } cases[] = {
      {"row", [&] { w.setText(65536, 0, QStringLiteral("x")); }, QStringLiteral("每頁 65536 列")},
      {"column", [&] { w.setNumber(0, 256, 1); }, QStringLiteral("每頁 256 欄")},
      {"cell", [&] { w.setText(4, 2, QString(32768, QLatin1Char('x'))); },
       QStringLiteral("第 5 列第 3 欄(C5)的內容有 32768 個字,超過 Excel 97-2003 檔案每格 32767 個字的上限,無法存檔。")},
      {"size rows", [] { XlsWriter::checkSize(70000, 3); },
       QStringLiteral("共 70000 列資料,超過 Excel 97-2003 檔案每頁 65536 列的上限,無法存檔。")},
      {"size columns", [] { XlsWriter::checkSize(10, 300); },
       QStringLiteral("共 300 欄資料,超過 Excel 97-2003 檔案每頁 256 欄的上限,無法存檔。")},
  };
  // Each action must throw EXlsError with a message containing the expected text; returning
  // normally counts as a failure. Messages count rows and columns from 1 and add the cell's name,
  // so (4, 2) is reported as C5.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.act();
      ADD_FAILURE() << "no error";
    } catch (const EXlsError& e) {
      EXPECT_TRUE(e.Message().contains(c.message)) << e.what();
    }
  }
  // The limits are inclusive: 65536 rows and 256 columns pass.
  EXPECT_NO_THROW(XlsWriter::checkSize(65536, 256));
  // The refused cells left the workbook as it was: it still saves and reads back.
  const XlsBack b = saveAndRead(w);
  EXPECT_EQ(b.rows, 65536);
  EXPECT_EQ(b.cols, 256);
  EXPECT_EQ(b.cell(65535, 255).text, QStringLiteral("最後一格"));
  EXPECT_EQ(b.cell(0, 0).text.size(), XlsWriter::MaxCellChars);
  // Type 0 at (4, 2) shows that the refused 32768-character text left no cell behind.
  EXPECT_EQ(b.cell(4, 2).type, 0);
}

TEST_F(XlsFixture, AFailedSaveLeavesTheOldFileAndNoOther) {
  XlsWriter w;
  w.setText(0, 0, QStringLiteral("新"));
  // A folder that does not exist.
  try {
    w.saveToFile(dir.filePath(QStringLiteral("missing/out.xls")));
    ADD_FAILURE() << "no error";
  } catch (const EXlsError& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("無法寫入檔案 "))) << e.what();
  }
  // A disk that fills up while the file is written (a file size limit, which holds for
  // every user): the older file stays whole and no half-written file is left beside it.
  QDir(dir.path()).mkdir(QStringLiteral("full"));
  const QString old = dir.filePath(QStringLiteral("full/out.xls"));
  {
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
  }
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // SIGXFSZ is ignored before the file size limit drops to 2048 bytes. As a result, a write past
  // that size fails with an error instead of killing the process.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 2048;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool threw = false;
  try {
    w.saveToFile(old);
  } catch (const EXlsError& e) {
    threw = true;
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("無法寫入檔案 "))) << e.what();
  }
  // The limit and the handler are restored before any assertion that could end the test early.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(threw);
  QFile f(old);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("old"));
  // Hidden files are counted too: only the old file remains, with no temporary or partial file
  // beside it.
  EXPECT_EQ(QDir(dir.filePath(QStringLiteral("full"))).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(XlsFixture, SheetNamesAndEmptyWorkbooks) {
  struct Case {
    QString given, expected;
  } cases[] = {
      {QString(), QStringLiteral("Sheet1")},
      {QStringLiteral("a/b[1]:*?\\"), QStringLiteral("a_b_1_____")},
      {QString(40, QChar(0x6848)), QString(31, QChar(0x6848))},
  };
  // An empty name becomes Sheet1, each of / [ ] : * ? and backslash becomes an underscore, and
  // names are cut to 31 characters. A workbook with no cells still saves and reads back with 0
  // rows.
  for (const Case& c : cases) {
    XlsWriter w(c.given);
    EXPECT_EQ(w.sheetName(), c.expected);
    const XlsBack b = saveAndRead(w);
    EXPECT_EQ(b.sheetName, c.expected);
    EXPECT_EQ(b.rows, 0);
  }
}

TEST_F(XlsFixture, NumbersThatAreNoNumbersBecomeTexts) {
  XlsWriter w;
  w.setNumber(0, 0, std::numeric_limits<double>::quiet_NaN());
  w.setNumber(0, 1, -std::numeric_limits<double>::infinity());
  w.setNumber(0, 2, 5e-324);
  const XlsBack b = saveAndRead(w);
  // NaN and infinities become the texts NAN and -INF, while the smallest subnormal, 5e-324, stays
  // an exact number.
  EXPECT_EQ(b.cell(0, 0).text, QStringLiteral("NAN"));
  EXPECT_EQ(b.cell(0, 1).text, QStringLiteral("-INF"));
  EXPECT_EQ(b.cell(0, 2).type, 2);
  EXPECT_EQ(b.cell(0, 2).number, 5e-324);
}

TEST_F(XlsFixture, DateFormatCodesOfTheProgram) {
  struct Case {
    QString in, out;
  } cases[] = {
      {QStringLiteral("yyyy/mm/dd"), QStringLiteral("yyyy/mm/dd")},
      {QStringLiteral("yyyy/mm/dd hh:nn"), QStringLiteral("yyyy/mm/dd hh:mm")},
      {QStringLiteral("hh:nn:ss.zzz"), QStringLiteral("hh:mm:ss.000")},
      {QStringLiteral("yyyy'年'mm'月'"), QStringLiteral("yyyy\"年\"mm\"月\"")},
  };
  // nn becomes mm for minutes and zzz becomes 000 for milliseconds. Literals quoted with single
  // quotes are changed to double quotes.
  for (const Case& c : cases) EXPECT_EQ(XlsWriter::dateFormatCode(c.in), c.out) << c.in.toStdString();
}
