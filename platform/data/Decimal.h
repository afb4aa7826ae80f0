#pragma once
// Exact decimal numbers kept as text, for fields of precision and scale. The canonical form
// is an optional "-", the whole part without leading zeros ("0" when it is zero), and, only
// when there are any, a "." and the decimal digits without trailing zeros: "0", "-12.5",
// "1234567890123456789.01". Zero never carries a sign. No step goes through binary floating
// point except DecimalFromDouble and DecimalToDouble themselves.
#include <QString>
#include <QtGlobal>

namespace data {

// Reads blanks around an optional sign, digits with at most one "." (at least one digit), and an
// optional exponent ("1.5E3", "2e-2"). Writes the canonical form; false when text is not a
// number.
bool ParseDecimal(const QString& text, QString* canonical);

// The canonical value rounded half away from zero to at most scale decimal digits.
QString DecimalRound(const QString& canonical, int scale);

// Digits of the whole part, 0 for a value below 1 ("0.5" has 0, "12.5" has 2).
int DecimalWholeDigits(const QString& canonical);
int DecimalScale(const QString& canonical);

// -1, 0 or 1.
int DecimalCompare(const QString& a, const QString& b);

// The double closest to the value, and a double's value with 15 significant digits (as the
// number formatter shows it), so 0.1 + 0.2 becomes "0.3".
double DecimalToDouble(const QString& canonical);
QString DecimalFromDouble(double value);

// The whole part, cut towards zero; false when it does not fit 64 bits.
bool DecimalToInt64(const QString& canonical, qlonglong* value);

// The value with exactly scale decimal digits, zeros added ("1.5" with scale 2 is "1.50").
QString DecimalFixed(const QString& canonical, int scale);

}  // namespace data
