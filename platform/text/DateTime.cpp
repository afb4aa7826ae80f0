/*
 * Converts between TDateTime doubles and calendar fields through Qt's Julian day numbers, formats
 * values by the mask language and reads one fixed date-time text form. splitValue is the single
 * path from a double to a day count and a millisecond count, and both DecodeDateTime and
 * IsValidDateTime use it. encodeParts and combine build the double back, after range checks that
 * throw EConvertError. Formatter walks a mask once, appends to its out string and recurses into
 * the settings' date and time formats. TryStrToDateTime reads the text field by field with
 * readNumber and readChar, which advance one shared position.
 */
#include "DateTime.h"

#include <cmath>

namespace {

constexpr qint64 kMSecPerDay = 86400000;
// Julian day number of 1899-12-30, day 0 of TDateTime.
constexpr qint64 kBaseJulianDay = 2415019;
// These are the day numbers of the first and last accepted dates, and they agree with the year
// check in encodeParts.
constexpr qint64 kMinDay = -693593;  // 0001-01-01
constexpr qint64 kMaxDay = 2958465;  // 9999-12-31

// Before day 0 the time is subtracted, because the whole part is negative while the time still
// counts forwards: day -1 at 06:00 gives -1 - 0.25 = -1.25.
TDateTime combine(qint64 day, qint64 msecOfDay) {
  const double time = static_cast<double>(msecOfDay) / kMSecPerDay;
  return day >= 0 ? static_cast<double>(day) + time : static_cast<double>(day) - time;
}

TDateTime encodeParts(const QDate& date, qint64 msecOfDay) {
  // QDate also holds years outside 1 to 9999, so the range is checked here to keep every encoded
  // day inside kMinDay..kMaxDay.
  if (!date.isValid() || date.year() < 1 || date.year() > 9999)
    throw EConvertError(QStringLiteral("日期超出範圍"));
  return combine(date.toJulianDay() - kBaseJulianDay, msecOfDay);
}

qint64 msecOfDay(int hour, int minute, int second, int msec) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      msec < 0 || msec > 999)
    throw EConvertError(QStringLiteral("時間不正確"));
  // 13:45:30.250 gives ((13*60+45)*60+30)*1000+250 = 49530250, and the arithmetic is done in 64
  // bits.
  return ((hour * 60LL + minute) * 60 + second) * 1000 + msec;
}

bool splitValue(TDateTime value, qint64& day, qint64& msec) {
  if (!std::isfinite(value)) return false;
  double whole = 0;
  const double frac = std::modf(value, &whole);
  // This loose check leaves one day to spare and comes before the cast, so a huge finite double
  // never reaches the qint64 conversion; the exact range is checked after rounding.
  if (whole < kMinDay - 1 || whole > kMaxDay + 1) return false;
  day = static_cast<qint64>(whole);
  // The magnitude of the fraction is used because a negative value's fraction also counts forwards
  // from midnight; 0.9999999999 of a day rounds to 86400000 ms.
  msec = std::llround(std::fabs(frac) * kMSecPerDay);
  if (msec >= kMSecPerDay) {  // rounds up to the next midnight
    msec -= kMSecPerDay;
    day += 1;
  }
  return day >= kMinDay && day <= kMaxDay;
}

QString number(int value, int digits) {
  // The number is padded to at least digits places and never cut: number(7, 2) is "07", and
  // number(2024, 2) stays "2024".
  return QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'));
}

char16_t upperAscii(QChar c) {
  const char16_t u = c.unicode();
  // Only ASCII letters are folded, so mask letters match in either case and every other character
  // compares unchanged.
  return (u >= u'a' && u <= u'z') ? static_cast<char16_t>(u - 32) : u;
}

// Matches word at pos without regard to ASCII case, and returns false when the text ends before
// the word does.
bool startsWithCI(const QString& s, int pos, const char* word) {
  for (int k = 0; word[k]; ++k) {
    if (pos + k >= s.size()) return false;
    if (upperAscii(s[pos + k]) != upperAscii(QLatin1Char(word[k]))) return false;
  }
  return true;
}

// Formats one decoded value, leaving the result in out; each Formatter serves one call. use12_ is
// set by the first am/pm marker found and then stays set for every later h, including those in
// nested formats.
class Formatter {
 public:
  Formatter(const TDateTimeParts& p, const TFormatSettings& fs) : p_(p), fs_(fs) {}

  void run(const QString& mask, int depth) {
    if (depth > 2) return;  // a format setting that names itself ends here
    // lastToken starts as a blank, so an m with no letter before it is a month.
    char16_t lastToken = u' ';
    const int n = mask.size();
    int i = 0;
    while (i < n) {
      const QChar starter = mask[i];
      char16_t token = upperAscii(starter);
      if (token >= u'A' && token <= u'Z') {
        // Only letters update lastToken, so in "hh:mm" the colon is passed over and mm means
        // minutes, while in "hh dd mm" the d comes between and mm is the month.
        if (token == u'M' && lastToken == u'H') token = u'N';
        lastToken = token;
      }
      ++i;
      // Counts the run of the exact character that started the token, case included, so "Mm" is
      // two runs of one; i ends past the run.
      auto count = [&] {
        int c = 1;
        while (i < n && mask[i] == starter) {
          ++i;
          ++c;
        }
        return c;
      };
      switch (token) {
        case u'Y': {
          const int c = count();
          // yy on 2024 gives "24"; three or more y give the full year.
          out += c <= 2 ? number(p_.Year % 100, 2) : number(p_.Year, 4);
          break;
        }
        case u'M': {
          const int c = count();
          // Month names come from the settings by index Month - 1; value() gives an empty text
          // when a list is too short.
          if (c <= 2) out += number(p_.Month, c);
          else if (c == 3) out += fs_.ShortMonthNames.value(p_.Month - 1);
          else out += fs_.LongMonthNames.value(p_.Month - 1);
          break;
        }
        case u'D': {
          const int c = count();
          // ddddd and longer runs format the settings' date format one depth down.
          if (c <= 2) out += number(p_.Day, c);
          else if (c == 3) out += fs_.ShortDayNames.value(p_.DayOfWeek);
          else if (c == 4) out += fs_.LongDayNames.value(p_.DayOfWeek);
          else if (c == 5) run(fs_.ShortDateFormat, depth + 1);
          else run(fs_.LongDateFormat, depth + 1);
          break;
        }
        case u'H': {
          const int c = count();
          // Looks past this run for an am/pm marker before the next h. Once use12_ is set it is
          // never cleared, so hour 0 becomes 12 and hour 13 becomes 1.
          if (twelveHourAhead(mask, i)) use12_ = true;
          int h = p_.Hour;
          if (use12_) {
            if (h == 0) h = 12;
            else if (h > 12) h -= 12;
          }
          // The width is capped at two, so hhh writes the same as hh.
          out += number(h, c > 2 ? 2 : c);
          break;
        }
        case u'N': {
          const int c = count();
          out += number(p_.Minute, c > 2 ? 2 : c);
          break;
        }
        case u'S': {
          const int c = count();
          out += number(p_.Second, c > 2 ? 2 : c);
          break;
        }
        case u'Z': {
          const int c = count();
          // z gives at least 1 digit, zz at least 2, and zzz or more at least 3: 5 ms gives "5",
          // "05" or "005".
          out += number(p_.MSec, c > 3 ? 3 : c);
          break;
        }
        case u'T': {
          const int c = count();
          run(c == 1 ? fs_.ShortTimeFormat : fs_.LongTimeFormat, depth + 1);
          break;
        }
        case u'C': {
          // The whole run is consumed, so cc writes the date and time once, just as c does.
          count();
          dateAndTime(depth);
          break;
        }
        case u'A': {
          // i is already past the starter, so pos points back at the a.
          const int pos = i - 1;
          const bool pm = p_.Hour >= 12;
          if (startsWithCI(mask, pos, "am/pm")) {
            // The marker's own text is copied with its case: "AM/PM" gives "AM" or "PM", and
            // "am/pm" gives "am" or "pm".
            out += mask.mid(pos + (pm ? 3 : 0), 2);
            i = pos + 5;
            use12_ = true;
          } else if (startsWithCI(mask, pos, "a/p")) {
            out += mask[pos + (pm ? 2 : 0)];
            i = pos + 3;
            use12_ = true;
          } else if (startsWithCI(mask, pos, "ampm")) {
            out += pm ? fs_.TimePMString : fs_.TimeAMString;
            i = pos + 4;
            use12_ = true;
          } else {
            // An a that starts no marker is copied alone; a following a is handled as a new token.
            out += starter;
          }
          break;
        }
        case u'/':
          // A null separator writes nothing.
          if (!fs_.DateSeparator.isNull()) out += fs_.DateSeparator;
          break;
        case u':':
          if (!fs_.TimeSeparator.isNull()) out += fs_.TimeSeparator;
          break;
        case u'\'':
        case u'"': {
          // Text up to the next quote of the same kind is copied; an unclosed quote copies the
          // rest of the mask.
          const int close = mask.indexOf(starter, i);
          const int end = close < 0 ? n : close;
          out += mask.mid(i, end - i);
          i = close < 0 ? n : close + 1;
          break;
        }
        default:
          out += starter;
      }
    }
  }

  void dateAndTime(int depth) {
    run(fs_.ShortDateFormat, depth + 1);
    // The time is added only when some time field is non-zero, so midnight shows the date alone.
    if (p_.Hour || p_.Minute || p_.Second || p_.MSec) {
      out += QLatin1Char(' ');
      run(fs_.LongTimeFormat, depth + 1);
    }
  }

  QString out;

 private:
  // After an h: does the next a or h outside quotes start an am/pm marker?
  static bool twelveHourAhead(const QString& mask, int from) {
    QChar quote;
    for (int k = from; k < mask.size(); ++k) {
      const QChar c = mask[k];
      // Inside quotes, characters are skipped until the same kind of quote closes them.
      if (!quote.isNull()) {
        if (c == quote) quote = QChar();
        continue;
      }
      if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        quote = c;
        continue;
      }
      const char16_t u = upperAscii(c);
      // A later h decides for itself, so the search stops there.
      if (u == u'H') return false;
      if (u == u'A')
        return startsWithCI(mask, k, "am/pm") || startsWithCI(mask, k, "a/p") ||
               startsWithCI(mask, k, "ampm");
    }
    return false;
  }

  // The parts and settings are held by reference, so they must outlive the Formatter, as they do
  // in FormatDateTime.
  const TDateTimeParts& p_;
  const TFormatSettings& fs_;
  bool use12_ = false;
};

// Reads 1..maxDigits ASCII digits (exactly maxDigits when exact) at pos.
bool readNumber(const QString& s, int& pos, int minDigits, int maxDigits, int& value) {
  // Reading stops after maxDigits, so "20231" read with four digits gives 2023 and leaves pos at
  // the 1. It succeeds only with at least minDigits digits, and pos is advanced even on failure.
  int k = 0;
  value = 0;
  while (k < maxDigits && pos < s.size() && s[pos] >= QLatin1Char('0') &&
         s[pos] <= QLatin1Char('9')) {
    value = value * 10 + (s[pos].unicode() - u'0');
    ++pos;
    ++k;
  }
  return k >= minDigits;
}

bool readChar(const QString& s, int& pos, QChar c) {
  if (pos < s.size() && s[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

}  // namespace

TDateTimeParts DecodeDateTime(TDateTime value) {
  qint64 day = 0, msec = 0;
  if (!splitValue(value, day, msec)) throw EConvertError(QStringLiteral("日期時間超出範圍"));
  const QDate d = QDate::fromJulianDay(kBaseJulianDay + day);
  TDateTimeParts p;
  p.Year = d.year();
  p.Month = d.month();
  p.Day = d.day();
  // QDate numbers Monday 1 to Sunday 7, and modulo 7 makes Sunday 0.
  p.DayOfWeek = d.dayOfWeek() % 7;
  // 49530250 ms gives hour 13, minute 825 % 60 = 45, second 49530 % 60 = 30 and 250 ms.
  p.Hour = static_cast<int>(msec / 3600000);
  p.Minute = static_cast<int>(msec / 60000 % 60);
  p.Second = static_cast<int>(msec / 1000 % 60);
  p.MSec = static_cast<int>(msec % 1000);
  return p;
}

bool IsValidDateTime(TDateTime value) {
  qint64 day = 0, msec = 0;
  return splitValue(value, day, msec);
}

TDateTime EncodeDate(int year, int month, int day) {
  // An impossible date such as 2023-02-29 is refused here, before the year range is checked.
  if (!QDate::isValid(year, month, day)) throw EConvertError(QStringLiteral("日期不正確"));
  return encodeParts(QDate(year, month, day), 0);
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  // The day is 0, so the result is the fraction of a day alone: 12:00 gives 0.5.
  return combine(0, msecOfDay(hour, minute, second, msec));
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int msec) {
  if (!QDate::isValid(year, month, day)) throw EConvertError(QStringLiteral("日期不正確"));
  return encodeParts(QDate(year, month, day), msecOfDay(hour, minute, second, msec));
}

TDateTime QDateToDateTime(const QDate& date) {
  if (!date.isValid()) throw EConvertError(QStringLiteral("日期不正確"));
  return encodeParts(date, 0);
}

TDateTime QDateTimeToDateTime(const QDateTime& dateTime) {
  if (!dateTime.isValid()) throw EConvertError(QStringLiteral("日期時間不正確"));
  const QDateTime local =
      dateTime.timeSpec() == Qt::LocalTime ? dateTime : dateTime.toLocalTime();
  return encodeParts(local.date(), local.time().msecsSinceStartOfDay());
}

QDate DateTimeToQDate(TDateTime value) {
  // The value goes through DecodeDateTime, so an out-of-range value throws the same EConvertError.
  const TDateTimeParts p = DecodeDateTime(value);
  return QDate(p.Year, p.Month, p.Day);
}

QTime DateTimeToQTime(TDateTime value) {
  const TDateTimeParts p = DecodeDateTime(value);
  return QTime(p.Hour, p.Minute, p.Second, p.MSec);
}

QDateTime DateTimeToQDateTime(TDateTime value) {
  const TDateTimeParts p = DecodeDateTime(value);
  return QDateTime(QDate(p.Year, p.Month, p.Day), QTime(p.Hour, p.Minute, p.Second, p.MSec),
                   Qt::LocalTime);
}

QString FormatDateTime(const QString& mask, TDateTime value) {
  return FormatDateTime(mask, value, FormatSettings());
}

QString FormatDateTime(const QString& mask, TDateTime value, const TFormatSettings& settings) {
  const TDateTimeParts parts = DecodeDateTime(value);
  Formatter f(parts, settings);
  // dateAndTime at depth 0 is exactly the output of a lone c.
  if (mask.isEmpty()) f.dateAndTime(0);
  else f.run(mask, 0);
  return f.out;
}

std::optional<TDateTime> TryStrToDateTime(const QString& text) {
  return TryStrToDateTime(text, FormatSettings());
}

std::optional<TDateTime> TryStrToDateTime(const QString& text, const TFormatSettings& settings) {
  // Only surrounding whitespace is dropped; inner blanks still count.
  const QString s = text.trimmed();
  int pos = 0;
  int y = 0, m = 0, d = 0, h = 0, n = 0, sec = 0;
  // The year takes exactly four digits, and month and day take one or two, so "2024/2/9" is read.
  if (!readNumber(s, pos, 4, 4, y) || !readChar(s, pos, settings.DateSeparator) ||
      !readNumber(s, pos, 1, 2, m) || !readChar(s, pos, settings.DateSeparator) ||
      !readNumber(s, pos, 1, 2, d))
    return std::nullopt;
  if (pos < s.size()) {
    // At least one blank must separate date and time; any further blanks are skipped.
    if (!readChar(s, pos, QLatin1Char(' '))) return std::nullopt;
    while (readChar(s, pos, QLatin1Char(' '))) {
    }
    if (!readNumber(s, pos, 1, 2, h) || !readChar(s, pos, settings.TimeSeparator) ||
        !readNumber(s, pos, 1, 2, n))
      return std::nullopt;
    // Seconds are optional, but anything after the minutes must be a separator followed by
    // seconds.
    if (pos < s.size() &&
        (!readChar(s, pos, settings.TimeSeparator) || !readNumber(s, pos, 1, 2, sec)))
      return std::nullopt;
    // Any trailing character makes the whole text fail.
    if (pos != s.size()) return std::nullopt;
  }
  // These checks mean EncodeDateTime never throws for an accepted text, so failure stays nullopt.
  // Digits are never negative, so only upper bounds are tested for the time. "2024/2/29 8:05"
  // gives 2024-02-29 08:05:00.
  if (y < 1 || !QDate::isValid(y, m, d) || h > 23 || n > 59 || sec > 59) return std::nullopt;
  return EncodeDateTime(y, m, d, h, n, sec, 0);
}

TDateTime StrToDateTime(const QString& text) { return StrToDateTime(text, FormatSettings()); }

TDateTime StrToDateTime(const QString& text, const TFormatSettings& settings) {
  if (const auto v = TryStrToDateTime(text, settings)) return *v;
  // The message quotes the text as passed, before trimming.
  throw EConvertError(QStringLiteral("'%1' 不是正確的日期時間").arg(text));
}
