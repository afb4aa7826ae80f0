/*
 * Self-contained text helpers with no shared state: 256-bit character sets, SQL quoting of single
 * values and comma lists, fixed-width fields measured either in code-page-950 bytes or in
 * characters, vertical text, and filtering by a character set.
 */
#include "uStr.h"

#include "platform/text/Codec950.h"
#include "platform/text/FormatFloat.h"
#include "platform/text/StringList.h"

TCharSet CharSetOf(std::string_view chars) {
  TCharSet set;
  // The cast sends bytes 0x80..0xFF to positions 128..255; a plain char could be negative and
  // become a huge position, which bitset::set refuses.
  for (const char c : chars) set.set(static_cast<unsigned char>(c));
  return set;
}

QString QuotedStr(const QString& aText) {
  QString doubled = aText;
  doubled.replace(QLatin1Char('\''), QLatin1String("''"));
  return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

QString CommaTextToQuotedList(const QString& aText) {
  TStringList items;
  items.SetCommaText(aText);
  QStringList quoted;
  for (int i = 0; i < items.Count(); ++i) quoted << QuotedStr(items[i]);
  return quoted.join(QLatin1Char(','));
}

QString PadAnsiToWidth(const QString& aText, int aWidth) {
  if (aWidth <= 0) return {};
  // Width counts bytes, so the cut and the padding both work on the encoded bytes, and only the
  // result is decoded.
  QByteArray bytes = cp950::truncateBytes(cp950::encode(aText), aWidth);
  if (bytes.size() < aWidth) bytes.append(aWidth - bytes.size(), ' ');
  return cp950::decode(bytes);
}

QString FloatToWidthStr(double aValue, int aWidth, int aDecimals) {
  TFormatSettings fs;
  fs.DecimalSeparator = QLatin1Char('.');
  QString mask = QStringLiteral("0");
  // For example, aDecimals 2 gives the mask "0.00", and 0 keeps "0", so no point appears.
  if (aDecimals > 0) mask += QLatin1Char('.') + QString(aDecimals, QLatin1Char('0'));
  return FormatFloat(mask, aValue, fs).rightJustified(aWidth, QLatin1Char(' '));
}

QString IntToZeroStr(int aValue, int aWidth) {
  return FloatToWidthStr(aValue, aWidth, 0).replace(QLatin1Char(' '), QLatin1Char('0'));
}

QString ToVerticalText(const QString& aText) {
  QString out;
  for (int i = 0; i < aText.size(); ++i) {
    const QChar c = aText[i];
    if (c == QLatin1Char('(')) {
      out += QChar(0xFE35);
    } else if (c == QLatin1Char(')')) {
      out += QChar(0xFE36);
    } else {
      out += c;
      // a character outside the basic plane stays whole on its line
      if (c.isHighSurrogate() && i + 1 < aText.size() && aText[i + 1].isLowSurrogate())
        out += aText[++i];
    }
    out += QLatin1Char('\n');
  }
  return out;
}

void RemoveCharSet(QString& S, const TCharSet& aChars) {
  // bitset::test throws std::out_of_range for positions from 256 up, so the range check has to
  // come first.
  S.removeIf([&](QChar c) { return c.unicode() < 256 && aChars.test(c.unicode()); });
}
