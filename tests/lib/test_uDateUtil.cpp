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
  EXPECT_EQ(DateToYMD(0.5), "1899/12/30");
  EXPECT_EQ(DateToYMD(0), "");
  EXPECT_EQ(DateToYMD(-3), "");
  EXPECT_EQ(DateToQuotedYMD(0), "''");
  EXPECT_EQ(DateToYMD(std::nan("")), "");
  EXPECT_EQ(DateToYMD(1e12), "");
  EXPECT_EQ(YearOfDate(d), 2023);
  EXPECT_EQ(YearOfDate(0), 1899);
  EXPECT_EQ(YearOfDate(std::nan("")), 0);

  const TFormatSettings saved = FormatSettings();
  FormatSettings().DateSeparator = QLatin1Char('-');
  const QString dashed = DateToYMD(d);
  FormatSettings() = saved;
  EXPECT_EQ(dashed, "2023-11-24");
}

TEST(uDateUtil, LocalClock) {
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  const TDateTime now = LocalNow();
  const TSQLTimeStamp ts = LocalSQLTimeStamp(false);
  const QDateTime after = QDateTime::currentDateTime().addSecs(1);

  EXPECT_EQ(DecodeDateTime(now).MSec, 0);
  const QDateTime shown = DateTimeToQDateTime(now);
  EXPECT_LE(before, shown);
  EXPECT_GE(after, shown);

  EXPECT_EQ(ts.Fractions, 0u);
  const QDateTime stamped(QDate(ts.Year, ts.Month, ts.Day), QTime(ts.Hour, ts.Minute, ts.Second),
                          Qt::LocalTime);
  EXPECT_LE(before, stamped);
  EXPECT_GE(after, stamped);

  // the wall clock of the test time zone (UTC+8), not UTC
  const QDateTime utcNow = QDateTime::currentDateTimeUtc();
  const int hourGap = (ts.Hour - utcNow.time().hour() + 24) % 24;
  EXPECT_TRUE(hourGap == 8 || hourGap == 7) << hourGap;  // 7 only at an hour's turn

  bool sawMilliseconds = false;
  for (int i = 0; i < 50 && !sawMilliseconds; ++i) {
    const TSQLTimeStamp t = LocalSQLTimeStamp(true);
    EXPECT_LT(t.Fractions, 1000u);
    sawMilliseconds = t.Fractions != 0;
  }
  EXPECT_TRUE(sawMilliseconds);
}
