/*
 * Turns the local clock or a local QDateTime into SQL time stamps and TDateTime values, and
 * formats dates as "yyyy/mm/dd" text, giving empty text or 0 when the value is not a usable date.
 */
#include "uDateUtil.h"

#include "lib/uStr.h"

#include <QDateTime>

TSQLTimeStamp LocalSQLTimeStamp(bool aWithMSec) {
  return SQLTimeStampOf(QDateTime::currentDateTime(), aWithMSec);
}

TSQLTimeStamp SQLTimeStampOf(const QDateTime& aLocal, bool aWithMSec) {
  const QDate d = aLocal.date();
  const QTime t = aLocal.time();
  TSQLTimeStamp ts;
  ts.Year = static_cast<int16_t>(d.year());
  ts.Month = static_cast<uint16_t>(d.month());
  ts.Day = static_cast<uint16_t>(d.day());
  ts.Hour = static_cast<uint16_t>(t.hour());
  ts.Minute = static_cast<uint16_t>(t.minute());
  ts.Second = static_cast<uint16_t>(t.second());
  // Fractions gets the raw millisecond count (0 to 999), not scaled to a finer unit.
  ts.Fractions = aWithMSec ? static_cast<uint32_t>(t.msec()) : 0;
  return ts;
}

TDateTime LocalNow() {
  const QDateTime now = QDateTime::currentDateTime();
  const QTime t = now.time();
  // The time is rebuilt from hour, minute and second, so the milliseconds are dropped before
  // conversion.
  return QDateTimeToDateTime(
      QDateTime(now.date(), QTime(t.hour(), t.minute(), t.second()), Qt::LocalTime));
}

QString DateToYMD(TDateTime aDate) {
  // Written as !(aDate > 0) rather than aDate <= 0, so a NaN value, which fails every comparison,
  // is also rejected.
  if (!(aDate > 0) || !IsValidDateTime(aDate)) return {};
  return FormatDateTime(QStringLiteral("yyyy/mm/dd"), aDate);
}

QString DateToQuotedYMD(TDateTime aDate) { return QuotedStr(DateToYMD(aDate)); }

int YearOfDate(TDateTime aDate) {
  if (!IsValidDateTime(aDate)) return 0;
  return DecodeDateTime(aDate).Year;
}
