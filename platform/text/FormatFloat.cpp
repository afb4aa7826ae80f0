/*
 * Formats a double by the number mask language. The mask is split at unquoted semicolons, the
 * section is chosen by the value's sign, and scan reduces that section to a Layout of placeholder
 * counts. The value becomes at most 15 significant decimal digits in a Decimal, and roundTo cuts
 * those to what the layout shows. apply then walks the section a second time, writing digits,
 * separators, exponent and literal text. general writes the maskless form for an empty mask and
 * for values too large for fixed notation.
 */
#include "FormatFloat.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int kPrecision = 15;

// |value| as significant decimal digits: value = 0.<digits> x 10^exp10. Zero gives "" and 0.
struct Decimal {
  QByteArray digits;
  int exp10 = 0;
  bool isZero() const { return digits.isEmpty(); }
};

Decimal toDecimal(double value) {
  Decimal d;
  if (value == 0) return d;
  char buf[40];
  // With precision 14, %e writes 15 significant digits as "d.dddddddddddddde+xx"; buf[1] is the
  // point, which is skipped below, and the exponent's sign starts at buf[17].
  std::snprintf(buf, sizeof buf, "%.*e", kPrecision - 1, std::fabs(value));
  // buf: d.dddddddddddddde[+-]xx
  d.digits.append(buf[0]);
  d.digits.append(buf + 2, kPrecision - 1);
  // The +1 moves from d.ddd x 10^e to 0.dddd x 10^(e+1): 123.45 gives digits "123450000000000" and
  // exp10 3.
  d.exp10 = std::atoi(buf + kPrecision + 2) + 1;
  return d;
}

void trimZeros(Decimal& d) {
  while (!d.digits.isEmpty() && d.digits.endsWith('0')) d.digits.chop(1);
}

// Keeps at most `keep` significant digits, rounding half away from zero.
void roundTo(Decimal& d, int keep) {
  if (d.isZero() || keep >= d.digits.size()) {
    trimZeros(d);
    return;
  }
  // keep < 0 means the first digit lies below the last kept place, so the value rounds to zero:
  // 0.04 (exp10 -1) with no decimals keeps -1 digits.
  if (keep < 0) {
    d.digits.clear();
    d.exp10 = 0;
    return;
  }
  // Rounding works on the magnitude, so it is half away from zero. 9.96 kept to two digits becomes
  // "99", which carries through both nines to "100" with exp10 2 and is trimmed to "1", that is
  // 10. With keep 0, 0.6 rounds up to "1" with exp10 1.
  const bool up = d.digits[keep] >= '5';
  d.digits.truncate(keep);
  if (up) {
    int k = keep - 1;
    while (k >= 0 && d.digits[k] == '9') d.digits[k--] = '0';
    if (k >= 0) {
      d.digits[k] = static_cast<char>(d.digits[k] + 1);
    } else {
      d.digits.prepend('1');
      d.exp10 += 1;
    }
  }
  trimZeros(d);
  if (d.isZero()) d.exp10 = 0;
}

QString digitsAt(const Decimal& d, int from, int to) {  // digit positions [from, to)
  QString s;
  for (int k = from; k < to; ++k)
    s += QLatin1Char(k >= 0 && k < d.digits.size() ? d.digits[k] : '0');
  return s;
}

QString general(double value, const TFormatSettings& fs) {
  Decimal d = toDecimal(value);
  roundTo(d, kPrecision);
  if (d.isZero()) return QStringLiteral("0");
  QString out = value < 0 ? QStringLiteral("-") : QString();
  // The scientific form is used for more than 15 whole digits or below 1E-5: 1E-5 is 0.1 x 10^-4
  // and stays fixed as "0.00001", while 1E-6 gives "1E-6".
  if (d.exp10 > kPrecision || d.exp10 < -4) {
    out += QLatin1Char(d.digits[0]);
    if (d.digits.size() > 1) out += fs.DecimalSeparator + digitsAt(d, 1, d.digits.size());
    out += QLatin1Char('E') + QString::number(d.exp10 - 1);
    return out;
  }
  // In the fixed form, 0.0025 (digits "25", exp10 -2) gives "0" and then digit positions -2 to 2,
  // "0025".
  out += d.exp10 > 0 ? digitsAt(d, 0, d.exp10) : QStringLiteral("0");
  if (d.digits.size() > d.exp10) out += fs.DecimalSeparator + digitsAt(d, d.exp10, d.digits.size());
  return out;
}

bool isQuote(QChar c) { return c == QLatin1Char('\'') || c == QLatin1Char('"'); }

QStringList sections(const QString& mask) {
  // The list starts with one empty section, so it is never empty and parts[0] always exists.
  // Quotes stay in the section text for scan and apply.
  QStringList list{QString()};
  QChar quote;
  for (const QChar c : mask) {
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
    } else if (isQuote(c)) {
      quote = c;
    } else if (c == QLatin1Char(';')) {
      list.append(QString());
      continue;
    }
    list.last() += c;
  }
  return list;
}

struct Layout {
  int intPlaces = 0;    // digit placeholders before the decimal point
  int minInt = 0;       // from the first 0 before the point to the point
  int decPlaces = 0;    // digit placeholders after the point
  int minDec = 0;       // up to the last 0 after the point
  bool thousands = false;
  bool scientific = false;
};

// Position of an exponent marker (E followed by + or -) at k.
bool exponentAt(const QString& s, int k) {
  return (s[k] == QLatin1Char('E') || s[k] == QLatin1Char('e')) && k + 1 < s.size() &&
         (s[k + 1] == QLatin1Char('+') || s[k + 1] == QLatin1Char('-'));
}

Layout scan(const QString& section) {
  Layout l;
  bool afterPoint = false;
  int firstZero = -1;
  for (int k = 0; k < section.size(); ++k) {
    const QChar c = section[k];
    if (isQuote(c)) {
      const int close = section.indexOf(c, k + 1);
      // Quoted text is skipped, and an unclosed quote ends the scan.
      k = close < 0 ? section.size() : close;
    } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
      if (afterPoint) {
        ++l.decPlaces;
        if (c == QLatin1Char('0')) l.minDec = l.decPlaces;
      } else {
        if (c == QLatin1Char('0') && firstZero < 0) firstZero = l.intPlaces;
        ++l.intPlaces;
      }
    } else if (c == QLatin1Char('.')) {
      afterPoint = true;
    } else if (c == QLatin1Char(',')) {
      l.thousands = true;
    } else if (exponentAt(section, k)) {
      l.scientific = true;
      // The scan stops at the exponent, so zeros after E+ are exponent digits, not placeholders.
      break;
    }
  }
  // "#,##0.00" has four whole placeholders with its first 0 at index 3, so minInt is 1, and
  // decPlaces and minDec are both 2.
  l.minInt = firstZero < 0 ? 0 : l.intPlaces - firstZero;
  return l;
}

QString apply(const QString& section, const Layout& l, const Decimal& d, bool negative,
              const TFormatSettings& fs) {
  QString intDigits, decDigits, exponent;
  if (l.scientific) {
    // The whole placeholders take the leading digits and the exponent makes up the rest: 12345 by
    // "0.00E+00" rounds to "123" (exp10 5) and is written as 1.23 with exponent 4.
    const int intLen = l.intPlaces > 0 ? l.intPlaces : 1;
    intDigits = digitsAt(d, 0, intLen);
    decDigits = digitsAt(d, intLen, intLen + l.decPlaces);
    exponent = QString::number(d.isZero() ? 0 : d.exp10 - intLen);
  } else {
    intDigits = d.exp10 > 0 ? digitsAt(d, 0, d.exp10) : QString();
    decDigits = digitsAt(d, d.exp10, d.exp10 + l.decPlaces);
  }
  if (!l.scientific && intDigits.size() < l.minInt)
    intDigits = QString(l.minInt - intDigits.size(), QLatin1Char('0')) + intDigits;
  while (decDigits.size() > l.minDec && decDigits.endsWith(QLatin1Char('0'))) decDigits.chop(1);

  QString out = negative ? QStringLiteral("-") : QString();
  const int intLen = intDigits.size();
  int nextInt = 0;  // next digit of intDigits to write
  int intPlaceholder = 0;
  int decPlaceholder = 0;
  bool afterPoint = false;
  auto writeIntUpTo = [&](int end) {  // writes intDigits[nextInt, end)
    for (; nextInt < end; ++nextInt) {
      out += intDigits[nextInt];
      const int left = intLen - 1 - nextInt;
      // A separator follows a digit when the number of digits still to come is a positive multiple
      // of three: 1234567 gives 1,234,567.
      if (l.thousands && !l.scientific && left > 0 && left % 3 == 0) out += fs.ThousandSeparator;
    }
  };
  for (int k = 0; k < section.size(); ++k) {
    const QChar c = section[k];
    if (isQuote(c)) {
      const int close = section.indexOf(c, k + 1);
      const int end = close < 0 ? section.size() : close;
      out += section.mid(k + 1, end - k - 1);
      k = end;
    } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
      if (afterPoint) {
        if (decPlaceholder < decDigits.size()) out += decDigits[decPlaceholder];
        ++decPlaceholder;
      } else {
        ++intPlaceholder;
        // this placeholder holds every digit up to its own place from the right
        writeIntUpTo(intLen - (l.intPlaces - intPlaceholder));
      }
    } else if (c == QLatin1Char('.')) {
      // A second point is ignored.
      if (afterPoint) continue;
      afterPoint = true;
      writeIntUpTo(intLen);
      // The separator is written only when decimals remain after trimming.
      if (!decDigits.isEmpty()) out += fs.DecimalSeparator;
    } else if (c == QLatin1Char(',')) {
      continue;
    } else if (exponentAt(section, k)) {
      writeIntUpTo(intLen);
      out += c;
      const bool expNegative = exponent.startsWith(QLatin1Char('-'));
      const QString expDigits = expNegative ? exponent.mid(1) : exponent;
      if (expNegative) out += QLatin1Char('-');
      else if (section[k + 1] == QLatin1Char('+')) out += QLatin1Char('+');
      k += 2;
      int zeros = 0;
      while (k < section.size() && section[k] == QLatin1Char('0')) {
        ++zeros;
        ++k;
      }
      --k;
      // The counted zeros, capped at four, set the width to pad to. rightJustified pads but never
      // cuts, so exponent 123 with one zero stays "123".
      out += expDigits.rightJustified(qMin(zeros, 4), QLatin1Char('0'));
      // the rest of the section is copied as literal text
      for (++k; k < section.size(); ++k) {
        if (isQuote(section[k])) {
          const int close = section.indexOf(section[k], k + 1);
          const int end = close < 0 ? section.size() : close;
          out += section.mid(k + 1, end - k - 1);
          k = end;
        } else {
          out += section[k];
        }
      }
      break;
    } else {
      out += c;
    }
  }
  writeIntUpTo(intLen);  // a mask without placeholders for them still shows the digits
  return out;
}

}  // namespace

QString FormatFloat(const QString& mask, double value) {
  return FormatFloat(mask, value, FormatSettings());
}

QString FormatFloat(const QString& mask, double value, const TFormatSettings& settings) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  if (mask.isEmpty()) return general(value, settings);

  const QStringList parts = sections(mask);
  auto pick = [&](int index) -> int {
    // A section index counts only when that section exists, is among the first three and is not
    // empty; otherwise the first section is used.
    return index < parts.size() && index < 3 && !parts[index].isEmpty() ? index : 0;
  };
  int index = pick(value > 0 ? 0 : value < 0 ? 1 : 2);
  // An empty first section, as in ";#", leaves only the general form.
  if (parts[index].isEmpty()) return general(value, settings);

  Layout layout = scan(parts[index]);
  Decimal d = toDecimal(value);
  if (layout.scientific) {
    const int intLen = layout.intPlaces > 0 ? layout.intPlaces : 1;
    roundTo(d, intLen + layout.decPlaces);
  } else {
    // Keeping exp10 + decPlaces digits rounds at the last decimal place: 2.345 with two decimals
    // keeps 3 digits and gives 2.35.
    roundTo(d, d.exp10 + layout.decPlaces);
    // The check uses the exponent after rounding.
    if (d.exp10 >= 18) return general(value, settings);
  }
  if (d.isZero() && value != 0) {  // rounded to zero: the zero section, no sign
    index = pick(2);
    layout = scan(parts[index]);
  }
  // Only the first section writes a minus, and it never does so for a value rounded to zero.
  const bool sign = value < 0 && index == 0 && !d.isZero();
  return apply(parts[index], layout, d, sign, settings);
}
