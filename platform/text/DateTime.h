#pragma once
// Date and time values as the system stores them: a double counting days since
// 1899-12-30 00:00, whose fraction is the time of day. Before that day the whole part is
// negative and the fraction still counts forwards from midnight (-1.25 is 1899-12-29 06:00).
// Values are local wall-clock times; nothing here does time-zone arithmetic.
//
// Mask language of FormatDateTime (letters in any case; a run counts only equal letters):
//   y, yy   two-digit year          yyy, yyyy  four-digit year
//   m, mm   month, 1 or 2 digits    mmm, mmmm  short or long month name
//   d, dd   day, 1 or 2 digits      ddd, dddd  short or long day name
//   ddddd   short date format       dddddd     long date format
//   h, hh   hour                    n, nn      minute
//   s, ss   second                  z, zzz     millisecond, 1 or 3 digits
//   t, tt   short or long time format
//   c       short date format, then a blank and the long time format unless the time is 00:00:00.000
//   am/pm, a/p  the text as written in the mask, first or second half; makes h a 12-hour clock
//   ampm    TimeAMString or TimePMString; makes h a 12-hour clock
//   '...' and "..."  literal text
//   /  the date separator         :  the time separator
// An m or mm whose last preceding letter is h means minutes. An empty mask works as "c".
// Any other character is copied as it is.
#include "platform/text/FormatSettings.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <cstdint>
#include "platform/text/Exception.h"

#include <optional>
#include <stdexcept>

using TDateTime = double;

// A date or time text or value that cannot be converted.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
  QString ClassName() const override { return QStringLiteral("EConvertError"); }
};

// Date and time fields of the SQL time-stamp kind that data sets and the server exchange.
struct TSQLTimeStamp {
  int16_t Year = 0;
  uint16_t Month = 0;
  uint16_t Day = 0;
  uint16_t Hour = 0;
  uint16_t Minute = 0;
  uint16_t Second = 0;
  uint32_t Fractions = 0;  // milliseconds
};

struct TDateTimeParts {
  int Year = 0, Month = 0, Day = 0;
  int Hour = 0, Minute = 0, Second = 0, MSec = 0;
  int DayOfWeek = 0;  // 0 = Sunday
};

// Years 1 to 9999. Anything outside, NaN and infinities throw EConvertError.
TDateTimeParts DecodeDateTime(TDateTime value);
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec);
// True when the value decodes to a date of years 1 to 9999.
bool IsValidDateTime(TDateTime value);

// Conversions with Qt's types. A QDateTime in another time spec is first shown in local
// time; the result of DateTimeToQDateTime is in local time. Invalid Qt values throw
// EConvertError, as do values DecodeDateTime refuses.
TDateTime QDateToDateTime(const QDate& date);
TDateTime QDateTimeToDateTime(const QDateTime& dateTime);
QDate DateTimeToQDate(TDateTime value);
QTime DateTimeToQTime(TDateTime value);
QDateTime DateTimeToQDateTime(TDateTime value);

// Formats value by the mask language above. Throws EConvertError for a value that
// DecodeDateTime refuses.
QString FormatDateTime(const QString& mask, TDateTime value);
QString FormatDateTime(const QString& mask, TDateTime value, const TFormatSettings& settings);

// Reads "yyyy/mm/dd", "yyyy/mm/dd hh:nn" or "yyyy/mm/dd hh:nn:ss" written with the date and
// time separators of the settings: a four-digit year, one or two digits for the other
// fields, one or more blanks between date and time, blanks around the whole allowed.
// Nothing else is accepted, and every field must be in range (2023/02/29 is refused).
std::optional<TDateTime> TryStrToDateTime(const QString& text);
std::optional<TDateTime> TryStrToDateTime(const QString& text, const TFormatSettings& settings);
// As TryStrToDateTime, throwing EConvertError with the offending text in the message.
TDateTime StrToDateTime(const QString& text);
TDateTime StrToDateTime(const QString& text, const TFormatSettings& settings);
