/*
 * Checks the TDateTime calendar. A TDateTime is a double whose whole part counts days from
 * 1899/12/30 and whose fraction is the time of day. EncodeDate, EncodeTime and EncodeDateTime
 * build it, DecodeDateTime splits it, and it converts to and from Qt's local-time types.
 * FormatDateTime writes it from a mask, and StrToDateTime and TryStrToDateTime read it back.
 * Formatting and parsing use a TFormatSettings argument or else the global FormatSettings().
 * Values and fields out of range throw EConvertError.
 */
#include "platform/text/DateTime.h"

#include "tests/platform/text/PrintQString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A mask and the text FormatDateTime must give for it, shared by both mask table tests.
struct MaskCase {
  const char* mask;
  const char* expected;
};

// 2023-11-24 (a Friday) 09:05:07.045
TDateTime morning() { return EncodeDateTime(2023, 11, 24, 9, 5, 7, 45); }
// 2023-01-02 (a Monday) 15:04:03.500
TDateTime afternoon() { return EncodeDateTime(2023, 1, 2, 15, 4, 3, 500); }

}  // namespace

TEST(DateTime, DayZeroIs18991230AndDaysCountForward) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(EncodeDate(2023, 11, 24), 45254.0);
  EXPECT_EQ(EncodeDate(1899, 12, 29), -1.0);
  EXPECT_DOUBLE_EQ(EncodeTime(6, 0, 0, 0), 0.25);
  // before day 0 the fraction still counts forwards from midnight
  EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
  // -1.25 is day -1, 1899/12/29, with 0.25 of a day taken forward from midnight, 06:00. Plain
  // arithmetic, -1 + 0.25, would give -0.75 instead.
  const TDateTimeParts p = DecodeDateTime(-1.25);
  EXPECT_EQ(p.Year, 1899);
  EXPECT_EQ(p.Month, 12);
  EXPECT_EQ(p.Day, 29);
  EXPECT_EQ(p.Hour, 6);
}

TEST(DateTime, DecodeRoundsToTheMillisecondWithoutLosingASecond) {
  const TDateTimeParts p = DecodeDateTime(morning());
  EXPECT_EQ(p.Hour, 9);
  EXPECT_EQ(p.Minute, 5);
  EXPECT_EQ(p.Second, 7);
  EXPECT_EQ(p.MSec, 45);
  // DayOfWeek counts Monday as 1, so Friday gives 5.
  EXPECT_EQ(p.DayOfWeek, 5);
  // a hair before midnight rounds to the next day, not to 24:00
  const TDateTimeParts q = DecodeDateTime(EncodeDate(2023, 12, 31) + 0.9999999999);
  EXPECT_EQ(q.Year, 2024);
  EXPECT_EQ(q.Month, 1);
  EXPECT_EQ(q.Day, 1);
  EXPECT_EQ(q.Hour, 0);
  EXPECT_EQ(q.MSec, 0);
}

// Accepted fields are year 1 to 9999, a real day of the month, hour below 24, minute below 60 and
// millisecond below 1000. NaN, infinity and day counts far outside that span are refused.
TEST(DateTime, RefusesValuesAndFieldsOutOfRange) {
  EXPECT_THROW(DecodeDateTime(std::numeric_limits<double>::quiet_NaN()), EConvertError);
  EXPECT_THROW(DecodeDateTime(std::numeric_limits<double>::infinity()), EConvertError);
  EXPECT_THROW(DecodeDateTime(1e10), EConvertError);
  EXPECT_THROW(DecodeDateTime(-1e10), EConvertError);
  EXPECT_FALSE(IsValidDateTime(1e10));
  EXPECT_TRUE(IsValidDateTime(EncodeDate(9999, 12, 31) + 0.5));
  EXPECT_TRUE(IsValidDateTime(EncodeDate(1, 1, 1)));
  EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
  EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
  EXPECT_THROW(EncodeDate(10000, 1, 1), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
  EXPECT_THROW(QDateToDateTime(QDate()), EConvertError);
  EXPECT_THROW(QDateTimeToDateTime(QDateTime()), EConvertError);
}

TEST(DateTime, ConvertsWithQtInLocalTime) {
  const QDateTime local(QDate(2023, 11, 24), QTime(9, 5, 7, 45), Qt::LocalTime);
  EXPECT_DOUBLE_EQ(QDateTimeToDateTime(local), morning());
  EXPECT_EQ(DateTimeToQDateTime(morning()), local);
  EXPECT_EQ(DateTimeToQDateTime(morning()).timeSpec(), Qt::LocalTime);
  EXPECT_EQ(DateTimeToQDate(morning()), QDate(2023, 11, 24));
  EXPECT_EQ(DateTimeToQTime(morning()), QTime(9, 5, 7, 45));
  EXPECT_EQ(QDateToDateTime(QDate(2023, 11, 24)), 45254.0);
  // a UTC time is taken as the local wall clock shows it (tests run at UTC+8)
  const QDateTime utc(QDate(2023, 11, 24), QTime(1, 5, 7, 45), Qt::UTC);
  EXPECT_DOUBLE_EQ(QDateTimeToDateTime(utc), morning());
}

// Mask letters ignore case. y and yy give two year digits, yyy and yyyy four; mmm, mmmm, ddd and
// dddd give English names. z is the bare millisecond and zzz pads it to three. c or an empty mask
// gives date and time, ddddd the date and t the time. am/pm, a/p and ampm switch to a 12-hour
// clock.
TEST(FormatDateTime, MaskTable) {
  const MaskCase cases[] = {
      {"yyyy/mm/dd", "2023/11/24"},
      {"yyyy/mm/dd hh:nn", "2023/11/24 09:05"},
      {"yyyy/mm/dd hh:nn:ss:", "2023/11/24 09:05:07:"},
      {"YYYY/MM/DD HH:NN:SS", "2023/11/24 09:05:07"},
      {"yy", "23"},
      {"y", "23"},
      {"yyy", "2023"},
      {"m/d/yyyy", "11/24/2023"},
      {"mmm", "Nov"},
      {"mmmm", "November"},
      {"ddd", "Fri"},
      {"dddd", "Friday"},
      {"h:n:s", "9:5:7"},
      {"hh:mm", "09:05"},            // mm after h is minutes
      {"hh:mm:ss", "09:05:07"},
      {"hh'h'mm", "09h05"},          // a quoted literal does not break the h..m link
      {"hh x mm", "09 x 11"},        // another letter does
      {"hh:nn mm", "09:05 11"},
      {"mm", "11"},
      {"z", "45"},
      {"zzz", "045"},
      {"ss.zzz", "07.045"},
      {"'yyyy' \"mm\"", "yyyy mm"},
      {"yyyy'abc", "2023abc"},       // an unclosed quote runs to the end
      {"yyyy-mm-dd", "2023-11-24"},
      {"c", "2023/11/24 09:05:07"},
      {"", "2023/11/24 09:05:07"},
      {"ddddd", "2023/11/24"},
      {"t", "09:05:07"},
      {"hh:nn am/pm", "09:05 am"},
      {"hh:nn AM/PM", "09:05 AM"},
      {"h a/p", "9 a"},
      {"h ampm", "9 AM"},
      {"#1", "#1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.mask), morning()), QString::fromUtf8(c.expected))
        << c.mask;
}

// At 15:04 the 12-hour clock shows 3. h, m and d drop the leading zero, while hh pads the hour to
// 03.
TEST(FormatDateTime, TwelveHourClockAndSingleDigits) {
  const MaskCase cases[] = {
      {"h:nn am/pm", "3:04 pm"},
      {"hh AM/PM", "03 PM"},
      {"h a/p", "3 p"},
      {"h ampm", "3 PM"},
      {"hh:nn", "15:04"},
      {"am/pm hh", "pm 03"},  // a marker before the hour also switches to 12 hours
      {"m/d/yy", "1/2/23"},
      {"dddd", "Monday"},
      {"z", "500"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.mask), afternoon()),
              QString::fromUtf8(c.expected))
        << c.mask;
  // Midnight shows as 12 am and noon as 12 pm.
  EXPECT_EQ(FormatDateTime("hh am/pm", EncodeDate(2023, 1, 1)), "12 am");
  EXPECT_EQ(FormatDateTime("hh am/pm", EncodeDate(2023, 1, 1) + 0.5), "12 pm");
}

// With no fraction, c leaves the time out. Days at and before day 0 format like any others, and
// yyyy pads year 5 to 0005.
TEST(FormatDateTime, DateOnlyValueAndDaysBeforeDayZero) {
  EXPECT_EQ(FormatDateTime("c", EncodeDate(2023, 11, 24)), "2023/11/24");
  EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn", 0), "1899/12/30 00:00");
  EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn", -1.25), "1899/12/29 06:00");
  EXPECT_EQ(FormatDateTime("yyyy/mm/dd", EncodeDate(5, 3, 1)), "0005/03/01");
}

// Each / and : outside quotes, a trailing one included, becomes the date or time separator of the
// settings in use.
TEST(FormatDateTime, SeparatorsComeFromTheSettings) {
  TFormatSettings fs;
  fs.DateSeparator = QLatin1Char('-');
  fs.TimeSeparator = QLatin1Char('.');
  EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn:ss:", morning(), fs), "2023-11-24 09.05.07.");
  // the literal "/" inside quotes stays
  EXPECT_EQ(FormatDateTime("yyyy'/'mm", morning(), fs), "2023/11");

  // Without a settings argument the global is read. It is restored before the check, so a failure
  // still leaves later tests their default separator.
  const TFormatSettings saved = FormatSettings();
  FormatSettings().DateSeparator = QLatin1Char('.');
  const QString shown = FormatDateTime("yyyy/mm/dd", morning());
  FormatSettings() = saved;
  EXPECT_EQ(shown, "2023.11.24");
}

// A short date format that is itself ddddd, the mask that means the short date, comes out empty.
TEST(FormatDateTime, SelfNamingFormatSettingEnds) {
  TFormatSettings fs;
  fs.ShortDateFormat = QStringLiteral("ddddd");
  EXPECT_EQ(FormatDateTime("c", EncodeDate(2023, 11, 24), fs), "");
}

TEST(FormatDateTime, InvalidValueThrows) {
  EXPECT_THROW(FormatDateTime("yyyy", std::nan("")), EConvertError);
  EXPECT_THROW(FormatDateTime("yyyy", 1e12), EConvertError);
}

// Accepted texts have a four-digit year and a one- or two-digit month and day, optionally followed
// after blanks by hh:nn or hh:nn:ss. Blanks around the whole text are allowed. StrToDateTime gives
// the same value as TryStrToDateTime.
TEST(StrToDateTime, AcceptsTheThreeForms) {
  struct Case {
    const char* text;
    TDateTime expected;
  } const cases[] = {
      {"2023/11/24", EncodeDate(2023, 11, 24)},
      {"2023/1/5", EncodeDate(2023, 1, 5)},
      {"2024/02/29", EncodeDate(2024, 2, 29)},
      {"2023/11/24 09:05", EncodeDateTime(2023, 11, 24, 9, 5, 0, 0)},
      {"2023/11/24 09:05:07", EncodeDateTime(2023, 11, 24, 9, 5, 7, 0)},
      {" 2023/11/24  9:5:7 ", EncodeDateTime(2023, 11, 24, 9, 5, 7, 0)},
      {"1899/12/30 00:00", 0.0},
      {"2099/12/31", EncodeDate(2099, 12, 31)},
  };
  for (const auto& c : cases) {
    const auto v = TryStrToDateTime(QString::fromUtf8(c.text));
    ASSERT_TRUE(v.has_value()) << c.text;
    EXPECT_DOUBLE_EQ(*v, c.expected) << c.text;
    EXPECT_DOUBLE_EQ(StrToDateTime(QString::fromUtf8(c.text)), c.expected) << c.text;
  }
}

// Each of these gives no value from TryStrToDateTime and EConvertError from StrToDateTime. They
// range from impossible dates and times to milliseconds, full-width digits and a time with no
// blank before it.
TEST(StrToDateTime, RefusesEverythingElse) {
  const char* bad[] = {
      "",
      "   ",
      "2023/02/29",
      "2023/13/01",
      "2023/00/10",
      "2023/11/31",
      "2023/11/24 24:00",
      "2023/11/24 09:60",
      "2023/11/24 09:05:60",
      "23/11/24",
      "02023/11/24",
      "2023-11-24",
      "2023/11/24 09",
      "2023/11/24 09:",
      "2023/11/24 09:05:07:",
      "2023/11/24x",
      "2023/11/24 09:05:07.123",
      "2023/11/2409:05",
      "0000/01/01",
      "2023/001/01",
      "2023/1/1 -1:00",
      "\xEF\xBC\x92\xEF\xBC\x90\xEF\xBC\x92\xEF\xBC\x93/11/24",  // full-width digits
  };
  for (const char* text : bad) {
    EXPECT_FALSE(TryStrToDateTime(QString::fromUtf8(text)).has_value()) << text;
    EXPECT_THROW(StrToDateTime(QString::fromUtf8(text)), EConvertError) << text;
  }
}

// Parsing takes the date separator from the settings, so with '-' set a '/' date is refused. The
// round trip uses 23:59:59, the last whole second of a day.
TEST(StrToDateTime, UsesTheSettingsSeparatorsAndRoundTrips) {
  TFormatSettings fs;
  fs.DateSeparator = QLatin1Char('-');
  EXPECT_DOUBLE_EQ(StrToDateTime("2023-11-24 09:05", fs), EncodeDateTime(2023, 11, 24, 9, 5, 0, 0));
  EXPECT_FALSE(TryStrToDateTime("2023/11/24", fs).has_value());
  const TDateTime v = EncodeDateTime(2023, 11, 24, 23, 59, 59, 0);
  EXPECT_DOUBLE_EQ(StrToDateTime(FormatDateTime("yyyy/mm/dd hh:nn:ss", v)), v);
}
