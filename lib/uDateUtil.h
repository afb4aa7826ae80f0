#pragma once
// Local clock and the "yyyy/mm/dd" date texts.
#include "platform/text/DateTime.h"

#include <QDateTime>
#include <QString>

// The local clock as an SQL time stamp; Fractions holds the milliseconds when aWithMSec,
// else 0.
TSQLTimeStamp LocalSQLTimeStamp(bool aWithMSec);

// aLocal (a local date and time) as an SQL time stamp, with its milliseconds in Fractions
// when aWithMSec, else 0. LocalSQLTimeStamp is this of the clock.
TSQLTimeStamp SQLTimeStampOf(const QDateTime& aLocal, bool aWithMSec);

// The local date and time to the second.
TDateTime LocalNow();

// aDate as "yyyy/mm/dd" (the "/" is the settings' date separator) when aDate is after
// 1899/12/30 00:00, else empty text; a value no date can be made of also gives empty text.
QString DateToYMD(TDateTime aDate);

// DateToYMD as an SQL string literal: '2023/11/24', or '' for a date <= 0.
QString DateToQuotedYMD(TDateTime aDate);

// The year of aDate; 0 for a value no date can be made of.
int YearOfDate(TDateTime aDate);
