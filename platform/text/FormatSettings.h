#pragma once
// Program-wide settings for date, time and number texts. Date and time separators are
// "/" and ":" whatever the desktop locale says; the masks are this program's own
// mask language (see DateTime.h and FormatFloat.h), never handed to Qt.
#include <QChar>
#include <QString>
#include <QStringList>

struct TFormatSettings {
  QChar DateSeparator = QLatin1Char('/');
  QChar TimeSeparator = QLatin1Char(':');
  QString ShortDateFormat = QStringLiteral("yyyy/mm/dd");
  QString LongDateFormat = QStringLiteral("yyyy/mm/dd");
  QString ShortTimeFormat = QStringLiteral("hh:nn:ss");
  QString LongTimeFormat = QStringLiteral("hh:nn:ss");
  QChar DecimalSeparator = QLatin1Char('.');
  QChar ThousandSeparator = QLatin1Char(',');
  QString TimeAMString = QStringLiteral("AM");
  QString TimePMString = QStringLiteral("PM");
  // Index 0 is January / Sunday.
  QStringList ShortMonthNames = {
      QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
      QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
      QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
  QStringList LongMonthNames = {
      QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
      QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
      QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
      QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
  QStringList ShortDayNames = {QStringLiteral("Sun"), QStringLiteral("Mon"), QStringLiteral("Tue"),
                               QStringLiteral("Wed"), QStringLiteral("Thu"), QStringLiteral("Fri"),
                               QStringLiteral("Sat")};
  QStringList LongDayNames = {QStringLiteral("Sunday"),   QStringLiteral("Monday"),
                              QStringLiteral("Tuesday"),  QStringLiteral("Wednesday"),
                              QStringLiteral("Thursday"), QStringLiteral("Friday"),
                              QStringLiteral("Saturday")};
};

// The program-wide settings. Change them only at start-up, before other threads run:
// the formatters read them without a lock.
TFormatSettings& FormatSettings();
