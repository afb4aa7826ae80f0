#pragma once
// Number texts by a mask, the program's own mask language:
//   0   a digit, written even when it is a leading or trailing zero
//   #   a digit, left out when it is a leading or trailing zero
//   .   the decimal point (the settings' DecimalSeparator), written only when a decimal
//       digit follows it
//   ,   anywhere in a section: group the whole part by thousands (ThousandSeparator)
//   E+ E- e+ e-  scientific notation; the 0s after the sign give the least exponent digits;
//       E+ always writes the exponent's sign, E- only a minus
//   '...' "..."  literal text; any other character is copied as it is
//   ;   separates up to three sections: positive; negative; zero. A missing or empty
//       section falls back to the first one, which writes a leading "-" for a negative value.
//       The negative section writes no sign of its own.
// Digits the whole part needs beyond its placeholders go at the first placeholder.
// Rounding is half away from zero on the value's 15 significant decimal digits. A value that
// rounds to zero is written by the zero section (or the first) and never carries a sign.
// An empty mask, and a value of 1E18 or more outside scientific notation, give the general
// form (up to 15 significant digits: "1.5", "1E20", "1E-7"). NaN and infinities give
// "NAN", "INF" and "-INF".
#include "platform/text/FormatSettings.h"

#include <QString>

QString FormatFloat(const QString& mask, double value);
QString FormatFloat(const QString& mask, double value, const TFormatSettings& settings);
