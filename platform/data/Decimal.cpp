/*
 * Works on decimal numbers as digit strings. ParseDecimal turns text with a sign, a point and an
 * exponent into the canonical form. Every other function takes that form, splits it into sign,
 * whole digits and fraction digits, works on it digit by digit and joins the result back.
 * Rounding, comparing and fixing a scale therefore never lose digits to binary floating point.
 * Only the two double conversions go through QLocale's C format and QString::number.
 */
#include "platform/data/Decimal.h"

#include <QLocale>

#include <cmath>

namespace data {

namespace {

// A decimal as sign, whole digits and fraction digits (both plain digit strings).
struct Parts {
  bool negative = false;
  QString whole;  // no leading zeros; empty for zero
  QString frac;   // no trailing zeros
};

Parts split(const QString& canonical) {
  Parts p;
  QString s = canonical;
  if (s.startsWith(QLatin1Char('-'))) {
    p.negative = true;
    s.remove(0, 1);
  }
  const int dot = s.indexOf(QLatin1Char('.'));
  p.whole = dot < 0 ? s : s.left(dot);
  p.frac = dot < 0 ? QString() : s.mid(dot + 1);
  // A lone "0" whole part becomes empty, so zero has no whole digits.
  if (p.whole == QLatin1String("0")) p.whole.clear();
  return p;
}

// Strips leading and trailing zeros, so parts built by hand, such as whole "0012" with fraction
// "500", join as "12.5". Zero returns "0" before any sign is added, so zero is never negative.
QString join(Parts p) {
  while (!p.whole.isEmpty() && p.whole.front() == QLatin1Char('0')) p.whole.remove(0, 1);
  while (!p.frac.isEmpty() && p.frac.back() == QLatin1Char('0')) p.frac.chop(1);
  if (p.whole.isEmpty() && p.frac.isEmpty()) return QStringLiteral("0");
  QString s = p.negative ? QStringLiteral("-") : QString();
  s += p.whole.isEmpty() ? QStringLiteral("0") : p.whole;
  if (!p.frac.isEmpty()) s += QLatin1Char('.') + p.frac;
  return s;
}

// Adds one unit in the last place of digits (a string of decimal digits); may grow by one.
QString increment(QString digits) {
  // Walks from the right: each 9 becomes 0 and the carry moves left. "199" gives "200", and "99"
  // gives "100" through the final prepend.
  int i = digits.size() - 1;
  while (i >= 0) {
    if (digits[i] == QLatin1Char('9')) {
      digits[i] = QLatin1Char('0');
      --i;
    } else {
      digits[i] = QChar(digits[i].unicode() + 1);
      return digits;
    }
  }
  return QLatin1Char('1') + digits;
}

int compareMagnitude(const Parts& a, const Parts& b) {
  // Whole parts carry no leading zeros, so the longer one is larger, and parts of equal length
  // compare digit by digit as text.
  if (a.whole.size() != b.whole.size()) return a.whole.size() < b.whole.size() ? -1 : 1;
  if (a.whole != b.whole) return a.whole < b.whole ? -1 : 1;
  const int n = static_cast<int>(std::max(a.frac.size(), b.frac.size()));
  // Fractions are padded with zeros to equal length, so "0.5" against "0.45" compares "50" with
  // "45".
  const QString fa = a.frac.leftJustified(n, QLatin1Char('0'));
  const QString fb = b.frac.leftJustified(n, QLatin1Char('0'));
  if (fa != fb) return fa < fb ? -1 : 1;
  return 0;
}

}  // namespace

bool ParseDecimal(const QString& text, QString* canonical) {
  const QString s = text.trimmed();
  int i = 0;
  const int n = s.size();
  Parts p;
  if (i < n && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
    p.negative = s[i] == QLatin1Char('-');
    ++i;
  }
  QString whole, frac;
  while (i < n && s[i].isDigit() && s[i].unicode() < 128) whole += s[i++];
  if (i < n && s[i] == QLatin1Char('.')) {
    ++i;
    while (i < n && s[i].isDigit() && s[i].unicode() < 128) frac += s[i++];
  }
  if (whole.isEmpty() && frac.isEmpty()) return false;
  long long exponent = 0;
  if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
    ++i;
    bool neg = false;
    if (i < n && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
      neg = s[i] == QLatin1Char('-');
      ++i;
    }
    const int start = i;
    while (i < n && s[i].isDigit() && s[i].unicode() < 128) {
      exponent = exponent * 10 + (s[i].unicode() - '0');
      // Bounding the exponent also keeps the zero padding below from growing without limit.
      if (exponent > 400) return false;  // far outside any precision a field holds
      ++i;
    }
    if (i == start) return false;
    if (neg) exponent = -exponent;
  }
  if (i != n) return false;
  // Move the point by the exponent.
  QString digits = whole + frac;
  // The point moves by the exponent over all the digits. "2e-2" gives point -1, so one zero is
  // prepended, and whole "" with fraction "02" joins as "0.02". "1.5E3" pads "15" to "1500".
  long long point = whole.size() + exponent;
  if (point < 0) {
    digits = QString(static_cast<int>(-point), QLatin1Char('0')) + digits;
    point = 0;
  } else if (point > digits.size()) {
    digits += QString(static_cast<int>(point - digits.size()), QLatin1Char('0'));
  }
  p.whole = digits.left(static_cast<int>(point));
  p.frac = digits.mid(static_cast<int>(point));
  if (canonical) {
    *canonical = join(p);
    if (*canonical == QLatin1String("-0")) *canonical = QStringLiteral("0");
  }
  return true;
}

QString DecimalRound(const QString& canonical, int scale) {
  if (scale < 0) scale = 0;
  Parts p = split(canonical);
  // A value already within the scale is returned as given.
  if (p.frac.size() <= scale) return canonical;
  // Only the first dropped digit decides. Because the sign is kept apart, this rounds half away
  // from zero.
  const bool up = p.frac[scale] >= QLatin1Char('5');
  QString digits = p.whole + p.frac.left(scale);
  // "0.995" with scale 2: the digits "99" grow to "100", which splits into whole "1" and fraction
  // "00" and joins as "1".
  if (up) digits = increment(digits.isEmpty() ? QStringLiteral("0") : digits);
  Parts r;
  r.negative = p.negative;
  r.whole = digits.left(digits.size() - scale);
  r.frac = digits.right(scale);
  const QString out = join(r);
  return out == QLatin1String("-0") ? QStringLiteral("0") : out;
}

int DecimalWholeDigits(const QString& canonical) {
  return static_cast<int>(split(canonical).whole.size());
}

int DecimalScale(const QString& canonical) { return static_cast<int>(split(canonical).frac.size()); }

int DecimalCompare(const QString& a, const QString& b) {
  const Parts pa = split(a), pb = split(b);
  const bool za = pa.whole.isEmpty() && pa.frac.isEmpty();
  const bool zb = pb.whole.isEmpty() && pb.frac.isEmpty();
  // Signs are compared first, with zero counted as 0. For two negatives, the larger magnitude is
  // the smaller value.
  const int sa = za ? 0 : (pa.negative ? -1 : 1);
  const int sb = zb ? 0 : (pb.negative ? -1 : 1);
  if (sa != sb) return sa < sb ? -1 : 1;
  if (sa == 0) return 0;
  const int m = compareMagnitude(pa, pb);
  return sa > 0 ? m : -m;
}

double DecimalToDouble(const QString& canonical) {
  return QLocale::c().toDouble(canonical);
}

QString DecimalFromDouble(double value) {
  if (!std::isfinite(value)) return QString();
  QString canon;
  // Fifteen significant digits hide the binary error of sums such as 0.1 + 0.2. Exponent output
  // such as "1e+20" is read by ParseDecimal. A non-finite value gives an empty string.
  ParseDecimal(QString::number(value, 'g', 15), &canon);
  return canon;
}

bool DecimalToInt64(const QString& canonical, qlonglong* value) {
  const Parts p = split(canonical);
  // A value below 1 has no whole digits and reads as 0. Dropping the fraction cuts towards zero,
  // and toLongLong fails on overflow.
  if (p.whole.isEmpty()) {
    *value = 0;
    return true;
  }
  bool ok = false;
  const qlonglong v = (p.negative ? QLatin1Char('-') + p.whole : p.whole).toLongLong(&ok);
  if (ok) *value = v;
  return ok;
}

QString DecimalFixed(const QString& canonical, int scale) {
  const QString r = DecimalRound(canonical, scale);
  if (scale <= 0) return r;
  const Parts p = split(r);
  QString s = p.negative ? QStringLiteral("-") : QString();
  s += p.whole.isEmpty() ? QStringLiteral("0") : p.whole;
  // "1.5" with scale 2 pads to "1.50", and a value that rounds to zero shows as "0.00".
  s += QLatin1Char('.') + p.frac.leftJustified(scale, QLatin1Char('0'));
  return s;
}

}  // namespace data
