/*
 * Checks the date helpers: the year/month/day text of a TDateTime, plain and quoted, and the year
 * of a date. Zero, negative, NaN and out-of-range values give empty text, while YearOfDate still
 * answers 1899 for zero. It also checks the local clock readings, with and without milliseconds,
 * and how a QDateTime turns into a TSQLTimeStamp. The separator check changes the shared
 * FormatSettings and restores them before asserting, so a failed expectation cannot leave the dash
 * set for later tests.
 */
#include "lib/uDateUtil.h"

#include "tests/platform/text/PrintQString.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <cmath>

TEST(uDateUtil, DateTexts) {
  const TDateTime d = EncodeDateTime(2023, 11, 24, 23, 59, 0, 0);
  EXPECT_EQ(DateToYMD(d), "2023/11/24");
  EXPECT_EQ(DateToQuotedYMD(d), "'2023/11/24'");
  EXPECT_EQ(DateToQuotedYMD(d + 1), "'2023/11/25'");
  // Half a day past zero prints 1899/12/30, while zero itself and negative values give empty text.
  EXPECT_EQ(DateToYMD(0.5), "1899/12/30");
  EXPECT_EQ(DateToYMD(0), "");
  EXPECT_EQ(DateToYMD(-3), "");
  EXPECT_EQ(DateToQuotedYMD(0), "''");
  EXPECT_EQ(DateToYMD(std::nan("")), "");
  EXPECT_EQ(DateToYMD(1e12), "");
  EXPECT_EQ(YearOfDate(d), 2023);
  // YearOfDate still answers 1899 for zero, unlike the empty text above; only NaN gives 0.
  EXPECT_EQ(YearOfDate(0), 1899);
  EXPECT_EQ(YearOfDate(std::nan("")), 0);

  const TFormatSettings saved = FormatSettings();
  FormatSettings().DateSeparator = QLatin1Char('-');
  const QString dashed = DateToYMD(d);
  // Restored before asserting, so a failing check cannot leave the dash set for later tests.
  FormatSettings() = saved;
  EXPECT_EQ(dashed, "2023-11-24");
}

TEST(uDateUtil, LocalClock) {
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  const TDateTime now = LocalNow();
  const TSQLTimeStamp ts = LocalSQLTimeStamp(false);
  const QDateTime after = QDateTime::currentDateTime().addSecs(1);

  // LocalNow drops the milliseconds.
  EXPECT_EQ(DecodeDateTime(now).MSec, 0);
  const QDateTime shown = DateTimeToQDateTime(now);
  // The one-second margin on each side allows for the dropped milliseconds and seconds.
  EXPECT_LE(before, shown);
  EXPECT_GE(after, shown);

  EXPECT_EQ(ts.Fractions, 0u);
  const QDateTime stamped(QDate(ts.Year, ts.Month, ts.Day), QTime(ts.Hour, ts.Minute, ts.Second),
                          Qt::LocalTime);
  EXPECT_LE(before, stamped);
  EXPECT_GE(after, stamped);

  // the wall clock of the test time zone (UTC+8), not UTC
  const QDateTime utcNow = QDateTime::currentDateTimeUtc();
  // Adding 24 keeps the modulo from going negative, e.g. local 2 against UTC 18 gives
  // (2-18+24)%24=8.
  const int hourGap = (ts.Hour - utcNow.time().hour() + 24) % 24;
  // Seven is possible only when the hour turns between reading the stamp and reading UTC.
  EXPECT_TRUE(hourGap == 8 || hourGap == 7) << hourGap;  // 7 only at an hour's turn

  // With milliseconds, the stamp lies between two readings of the clock to the millisecond.
  const QDateTime justBefore = QDateTime::currentDateTime();
  const TSQLTimeStamp precise = LocalSQLTimeStamp(true);
  const QDateTime justAfter = QDateTime::currentDateTime();
  const QDateTime preciseAt(QDate(precise.Year, precise.Month, precise.Day),
                            QTime(precise.Hour, precise.Minute, precise.Second, int(precise.Fractions)),
                            Qt::LocalTime);
  EXPECT_LE(justBefore, preciseAt);
  EXPECT_GE(justAfter, preciseAt);
}

TEST(uDateUtil, SQLTimeStampKeepsMillisecondsOnlyWhenAsked) {
  const QDateTime t(QDate(2024, 2, 29), QTime(23, 5, 7, 42), Qt::LocalTime);
  const TSQLTimeStamp with = SQLTimeStampOf(t, true);
  EXPECT_EQ(with.Year, 2024);
  EXPECT_EQ(with.Month, 2);
  EXPECT_EQ(with.Day, 29);
  EXPECT_EQ(with.Hour, 23);
  EXPECT_EQ(with.Minute, 5);
  EXPECT_EQ(with.Second, 7);
  EXPECT_EQ(with.Fractions, 42u);
  EXPECT_EQ(SQLTimeStampOf(t, false).Fractions, 0u);
  // 42 + 957 = 999 ms, still inside second 7; one more millisecond carries over into second 8.
  EXPECT_EQ(SQLTimeStampOf(t.addMSecs(957), true).Fractions, 999u);
  EXPECT_EQ(SQLTimeStampOf(t.addMSecs(958), true).Second, 8);
}
