/*
 * Implements the field classes declared in Fields.h, which turn incoming values into one stored
 * form per type and render them back as text. Each Convert takes any QVariant and returns null for
 * null input, the stored value, or refuses it through InvalidValue or an EDatabaseError built from
 * msg::OutOfRange. The typed readers (AsLargeInt, AsFloat, AsDateTime, AsBoolean, AsString) read
 * Value() and give zero, false or empty text when it is null. ToText and FormatValue render stored
 * values, applying display or edit masks. CreateField builds a configured field from a TFieldDef.
 */
#include "platform/data/Fields.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/Decimal.h"
#include "platform/data/Variant.h"
#include "platform/text/Codec950.h"
#include "platform/text/FormatFloat.h"

#include <QDate>
#include <QDateTime>

#include <cmath>
#include <limits>

namespace data {

namespace {


// Text that takes at most maxBytes bytes in code page 950, cut between characters.
QString cutToBytes(const QString& text, int maxBytes) {
  // A Size of zero or less means no limit. The size*2 test skips byte counting when two bytes per
  // UTF-16 unit would still fit, e.g. 10 units with maxBytes 20.
  if (maxBytes <= 0 || text.size() * 2 <= maxBytes || cp950::byteLength(text) <= maxBytes)
    return text;
  int used = 0;
  int i = 0;
  while (i < text.size()) {
    // A surrogate pair is measured and kept as one character, so the cut never falls inside it.
    const int len = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
    const int bytes = cp950::byteLength(text.mid(i, len));
    // Stops before the first character that would overflow. For example, with maxBytes 5 and "ab"
    // followed by two double-byte characters: 1+1+2 = 4 bytes are used, the last character would
    // make 6, so three characters are kept.
    if (used + bytes > maxBytes) break;
    used += bytes;
    i += len;
  }
  return text.left(i);
}

// Turns any variant into text for the converters below. Bytes are decoded as code page 950, and
// bools become "True"/"False", the exact words TBooleanField::Convert accepts. Floats go through
// FormatFloat with no mask; everything else uses QVariant::toString.
QString valueText(const QVariant& v) {
  if (v.metaType().id() == QMetaType::QByteArray) return cp950::decode(v.toByteArray());
  if (v.metaType().id() == QMetaType::Bool)
    return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
  if (VarIsFloat(v)) return FormatFloat(QString(), v.toDouble());
  return v.toString();
}

}  // namespace

// --- text ------------------------------------------------------------------------------------

TStringField::TStringField(QObject* owner) : TStringField(TFieldType::ftString, owner) {}

// Size is measured in code page 950 bytes for this class, and in UTF-16 units for
// TWideStringField.
TStringField::TStringField(TFieldType type, QObject* owner) : TField(type, owner) { size_ = 20; }

QVariant TStringField::Convert(const QVariant& value) const {
  if (VarIsNull(value)) return QVariant();
  // Non-text values are first turned into text by valueText, so a number or bool is stored as its
  // text form, cut to Size bytes.
  return cutToBytes(valueText(value), Size());
}

TWideStringField::TWideStringField(QObject* owner) : TStringField(TFieldType::ftWideString, owner) {}

QVariant TWideStringField::Convert(const QVariant& value) const {
  if (VarIsNull(value)) return QVariant();
  QString s = valueText(value);
  // If the last unit kept would be a high surrogate, the cut moves one unit earlier. For example,
  // Size 3 with "ab" plus an emoji (4 units) keeps only "ab", 2 units.
  if (Size() > 0 && s.size() > Size()) {
    int n = Size();
    if (s[n - 1].isHighSurrogate()) --n;
    s.truncate(n);
  }
  return s;
}

// --- numbers ---------------------------------------------------------------------------------

void TNumericField::SetAsString(const QString& text) {
  // Surrounding blanks are trimmed, so text of only spaces clears the field instead of being
  // refused.
  QString s = text.trimmed();
  if (s.isEmpty()) {
    Clear();
    return;
  }
  // Removes the current thousand separator, e.g. "1,234" becomes "1234" when the separator is ','.
  // The remaining text goes to SetValue.
  s.remove(FormatSettings().ThousandSeparator);
  SetValue(s);
}

// The base class copies the shared settings; masks are copied only when the source is also
// numeric.
void TNumericField::AssignDisplay(const TField& other) {
  TField::AssignDisplay(other);
  if (auto* n = dynamic_cast<const TNumericField*>(&other)) {
    displayFormat_ = n->displayFormat_;
    editFormat_ = n->editFormat_;
  }
}

QString TNumericField::FormatValue(const QVariant& value, bool forDisplay) const {
  if (!value.isValid()) return QString();
  const QString mask = MaskFor(forDisplay);
  if (mask.isEmpty()) return ToText(value);
  bool ok = false;
  double d = value.toDouble(&ok);
  if (!ok) {
    QString canon;
    if (!ParseDecimal(value.toString(), &canon)) return ToText(value);
    d = DecimalToDouble(canon);
  }
  return FormatFloat(mask, d);
}

// Defaults to the 32-bit range. Width 11 fits "-2147483648".
TIntegerField::TIntegerField(QObject* owner)
    : TIntegerField(TFieldType::ftInteger, std::numeric_limits<int32_t>::min(),
                    std::numeric_limits<int32_t>::max(), 11, owner) {}

TIntegerField::TIntegerField(TFieldType type, qlonglong min, qlonglong max, int width, QObject* owner)
    : TNumericField(type, owner), min_(min), max_(max), width_(width) {}

// Branches in order: integers, unsigned 64-bit, bool (0 or 1), floats (rounded), then anything
// else as decimal text. Every result then passes the [min_, max_] check.
QVariant TIntegerField::Convert(const QVariant& value) const {
  if (VarIsNull(value)) return QVariant();
  qlonglong n = 0;
  if (VarIsInteger(value)) {
    n = value.toLongLong();
  } else if (value.metaType().id() == QMetaType::ULongLong) {
    // Checked before the cast, because an unsigned value of 2^63 or more would turn negative when
    // cast to qlonglong.
    if (value.toULongLong() > static_cast<qulonglong>(max_)) InvalidValue(value, "integer");
    n = static_cast<qlonglong>(value.toULongLong());
  } else if (value.metaType().id() == QMetaType::Bool) {
    n = value.toBool() ? 1 : 0;
  } else if (VarIsFloat(value)) {
    const double d = std::round(value.toDouble());
    // std::round takes halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3. The 9.2e18
    // bound keeps the cast below 2^63, about 9.223e18.
    if (!std::isfinite(d) || std::fabs(d) > 9.2e18) InvalidValue(value, "integer");
    n = static_cast<qlonglong>(d);
  } else {
    // Text must be a whole decimal that fits in 64 bits; "1.5" has scale 1 and is refused.
    QString canon;
    if (!ParseDecimal(valueText(value), &canon) || DecimalScale(canon) != 0 ||
        !DecimalToInt64(canon, &n))
      InvalidValue(value, "integer");
  }
  // For example, a Smallint given 40000 raises OutOfRange with "40000", "-32768" and "32767".
  if (n < min_ || n > max_)
    throw EDatabaseError(msg::OutOfRange(QString::number(n), DisplayName(), QString::number(min_),
                                         QString::number(max_)));
  return n;
}

qlonglong TIntegerField::AsLargeInt() const {
  const QVariant v = Value();
  // Null reads as 0, the same as a stored zero.
  return v.isValid() ? v.toLongLong() : 0;
}

// Width 6 fits "-32768".
TSmallintField::TSmallintField(QObject* owner)
    : TIntegerField(TFieldType::ftSmallint, -32768, 32767, 6, owner) {}

TLargeintField::TLargeintField(QObject* owner)
    : TIntegerField(TFieldType::ftLargeint, std::numeric_limits<qlonglong>::min(),
                    std::numeric_limits<qlonglong>::max(), 15, owner) {}

TAutoIncField::TAutoIncField(QObject* owner)
    : TIntegerField(TFieldType::ftAutoInc, std::numeric_limits<int32_t>::min(),
                    std::numeric_limits<int32_t>::max(), 11, owner) {}

TFloatField::TFloatField(QObject* owner) : TNumericField(TFieldType::ftFloat, owner) {}

QVariant TFloatField::Convert(const QVariant& value) const {
  if (VarIsNull(value)) return QVariant();
  double d = 0;
  // Bool is refused here, although valueText would have made it "True". Text must parse as a
  // decimal.
  if (VarIsFloat(value) || VarIsInteger(value) || value.metaType().id() == QMetaType::ULongLong) {
    d = value.toDouble();
  } else {
    QString canon;
    if (value.metaType().id() == QMetaType::Bool || !ParseDecimal(valueText(value), &canon))
      InvalidValue(value, "floating point");
    d = DecimalToDouble(canon);
  }
  // Applies to doubles passed in directly too, so infinity and NaN are never stored.
  if (!std::isfinite(d)) InvalidValue(value, "floating point");
  return d;
}

double TFloatField::AsFloat() const {
  const QVariant v = Value();
  return v.isValid() ? v.toDouble() : 0;
}

QString TFloatField::ToText(const QVariant& value) const {
  return FormatFloat(QString(), value.toDouble());
}

// --- decimals --------------------------------------------------------------------------------

TBCDField::TBCDField(QObject* owner) : TBCDField(TFieldType::ftBCD, 4, owner) {}

// For decimal fields, size_ holds the scale: 4 for TBCDField and 8 for TFMTBCDField by default.
TBCDField::TBCDField(TFieldType type, int scale, QObject* owner) : TNumericField(type, owner) {
  size_ = scale;
}

TFMTBCDField::TFMTBCDField(QObject* owner) : TBCDField(TFieldType::ftFMTBcd, 8, owner) {}

// Blank text leaves canon empty, which removes the limit. Other text must parse, and is kept in
// canonical decimal form for DecimalCompare.
void TBCDField::SetMinValue(const QString& v) {
  QString canon;
  if (!v.trimmed().isEmpty() && !ParseDecimal(v, &canon)) InvalidValue(v, "BCD");
  minValue_ = canon;
}

void TBCDField::SetMaxValue(const QString& v) {
  QString canon;
  if (!v.trimmed().isEmpty() && !ParseDecimal(v, &canon)) InvalidValue(v, "BCD");
  maxValue_ = canon;
}

QVariant TBCDField::Convert(const QVariant& value) const {
  if (VarIsNull(value)) return QVariant();
  QString canon;
  if (VarIsFloat(value)) {
    // Floats pass through DecimalFromDouble; an empty result means no decimal text could be made,
    // and the value is refused.
    canon = DecimalFromDouble(value.toDouble());
    if (canon.isEmpty()) InvalidValue(value, "BCD");
  } else if (VarIsInteger(value) || value.metaType().id() == QMetaType::ULongLong) {
    // Integer text is already plain decimal, so it skips ParseDecimal.
    canon = value.toString();
  } else if (value.metaType().id() == QMetaType::Bool || !ParseDecimal(valueText(value), &canon)) {
    InvalidValue(value, "BCD");
  }
  // A negative Size is treated as scale 0.
  const int scale = std::max(0, Size());
  canon = DecimalRound(canon, scale);
  // The whole part may use precision - scale digits. For example, precision 5 and scale 2 allow 3
  // digits, so 1234.5 rounds to 1234.50, has 4 whole digits, and is refused with the range
  // -999.99..999.99.
  if (precision_ > 0 && DecimalWholeDigits(canon) > std::max(0, precision_ - scale)) {
    const int whole = std::max(0, precision_ - scale);
    // When precision does not exceed scale, no whole digits are allowed: precision 2 and scale 2
    // give the range -0.99..0.99.
    QString top = whole > 0 ? QString(whole, QLatin1Char('9')) : QStringLiteral("0");
    if (scale > 0) top += QLatin1Char('.') + QString(scale, QLatin1Char('9'));
    throw EDatabaseError(msg::OutOfRange(canon, DisplayName(), QLatin1Char('-') + top, top));
  }
  // Limits are checked after rounding, so they apply to the value actually stored.
  if ((!minValue_.isEmpty() && DecimalCompare(canon, minValue_) < 0) ||
      (!maxValue_.isEmpty() && DecimalCompare(canon, maxValue_) > 0))
    throw EDatabaseError(msg::OutOfRange(canon, DisplayName(), minValue_, maxValue_));
  return canon;
}

int TBCDField::CompareValues(const QVariant& a, const QVariant& b, bool) const {
  const bool an = VarIsNull(a), bn = VarIsNull(b);
  // Null sorts before any value, and two nulls are equal. The case flag is ignored.
  if (an || bn) return an && bn ? 0 : (an ? -1 : 1);
  QString ca, cb;
  // Compares exactly as decimals; if either side fails to parse, falls back to VarCompare.
  if (ParseDecimal(valueText(a), &ca) && ParseDecimal(valueText(b), &cb)) return DecimalCompare(ca, cb);
  return VarCompare(a, b);
}

qlonglong TBCDField::AsLargeInt() const {
  const QVariant v = Value();
  if (!v.isValid()) return 0;
  qlonglong n = 0;
  // Rounds to a whole number with DecimalRound first; a result beyond 64 bits is refused.
  if (!DecimalToInt64(DecimalRound(v.toString(), 0), &n)) InvalidValue(v, "integer");
  return n;
}

double TBCDField::AsFloat() const {
  const QVariant v = Value();
  // The conversion to double can lose digits of long decimals.
  return v.isValid() ? DecimalToDouble(v.toString()) : 0;
}

TFieldDef TBCDField::Def() const {
  TFieldDef def = TField::Def();
  def.Precision = precision_;
  // Size reports the scale, the same value written to Scale.
  def.Scale = Size();
  def.Size = Size();
  return def;
}

void TBCDField::AssignDisplay(const TField& other) {
  TNumericField::AssignDisplay(other);
  if (auto* b = dynamic_cast<const TBCDField*>(&other)) {
    minValue_ = b->minValue_;
    maxValue_ = b->maxValue_;
  }
}

QString TBCDField::FormatValue(const QVariant& value, bool forDisplay) const {
  if (!value.isValid()) return QString();
  const QString mask = MaskFor(forDisplay);
  if (mask.isEmpty()) return ToText(value);
  // The mask is applied to the nearest double, so digits beyond double precision are not shown
  // exactly.
  return FormatFloat(mask, DecimalToDouble(value.toString()));
}

// --- dates and times -------------------------------------------------------------------------

TDateTimeField::TDateTimeField(QObject* owner) : TDateTimeField(TFieldType::ftDateTime, owner) {}

TDateTimeField::TDateTimeField(TFieldType type, QObject* owner) : TField(type, owner) {}

// Numbers are taken as TDateTime values directly, Qt dates and times are converted, and strings go
// through TryStrToDateTime. Any other type, and any result that fails IsValidDateTime, is refused.
QVariant TDateTimeField::Convert(const QVariant& value) const {
  if (VarIsNull(value)) return QVariant();
  double d = 0;
  if (VarIsFloat(value) || VarIsInteger(value)) {
    d = value.toDouble();
  } else if (value.metaType().id() == QMetaType::QDateTime) {
    d = QDateTimeToDateTime(value.toDateTime());
  } else if (value.metaType().id() == QMetaType::QDate) {
    d = QDateToDateTime(value.toDate());
  } else if (value.metaType().id() == QMetaType::QString) {
    const auto dt = TryStrToDateTime(value.toString());
    if (!dt) InvalidValue(value, "date and time");
    d = *dt;
  } else {
    InvalidValue(value, "date and time");
  }
  if (!IsValidDateTime(d)) InvalidValue(value, "date and time");
  return d;
}

TDateTime TDateTimeField::AsDateTime() const {
  const QVariant v = Value();
  // Null reads as 0.
  return v.isValid() ? v.toDouble() : 0;
}

void TDateTimeField::SetAsString(const QString& text) {
  if (text.trimmed().isEmpty()) {
    Clear();
    return;
  }
  // Only the blank test uses trimmed text; the original text is what goes to SetValue.
  SetValue(text);
}

void TDateTimeField::AssignDisplay(const TField& other) {
  TField::AssignDisplay(other);
  if (auto* d = dynamic_cast<const TDateTimeField*>(&other)) displayFormat_ = d->displayFormat_;
}

QString TDateTimeField::ToText(const QVariant& value) const {
  try {
    // If FormatDateTime raises an Exception for a stored number, the raw variant text is shown
    // instead of failing.
    return FormatDateTime(DefaultMask(), value.toDouble());
  } catch (const Exception&) {
    return value.toString();
  }
}

QString TDateTimeField::FormatValue(const QVariant& value, bool forDisplay) const {
  if (!value.isValid()) return QString();
  // Editing always uses DefaultMask; the display format applies only when displaying.
  const QString mask = forDisplay && !displayFormat_.isEmpty() ? displayFormat_ : DefaultMask();
  try {
    return FormatDateTime(mask, value.toDouble());
  } catch (const Exception&) {
    return value.toString();
  }
}

TDateField::TDateField(QObject* owner) : TDateTimeField(TFieldType::ftDate, owner) {}

QVariant TDateField::Convert(const QVariant& value) const {
  const QVariant v = TDateTimeField::Convert(value);
  // std::trunc drops the time of day by moving toward zero, e.g. 45000.75 becomes 45000.
  return v.isValid() ? QVariant(std::trunc(v.toDouble())) : v;
}

TTimeField::TTimeField(QObject* owner) : TDateTimeField(TFieldType::ftTime, owner) {}

QVariant TTimeField::Convert(const QVariant& value) const {
  if (value.metaType().id() == QMetaType::QString) {
    // A time of day alone: hh:nn or hh:nn:ss.
    const QStringList parts = value.toString().trimmed().split(FormatSettings().TimeSeparator);
    // Time-only text is tried first, e.g. "13:05" with ':' as separator gives EncodeTime(13, 5, 0,
    // 0). Text that does not fit falls through to the general conversion below.
    if (parts.size() == 2 || parts.size() == 3) {
      bool ok[3] = {true, true, true};
      const int h = parts[0].toInt(&ok[0]);
      const int m = parts[1].toInt(&ok[1]);
      const int s = parts.size() == 3 ? parts[2].toInt(&ok[2]) : 0;
      // Out-of-range parts such as "25:00" are not refused here; they fall through to
      // TDateTimeField::Convert.
      if (ok[0] && ok[1] && ok[2] && h >= 0 && h < 24 && m >= 0 && m < 60 && s >= 0 && s < 60)
        return EncodeTime(h, m, s, 0);
    }
  }
  const QVariant v = TDateTimeField::Convert(value);
  if (!v.isValid()) return v;
  const double d = v.toDouble();
  // Keeps only the fraction of the day; fabs makes it positive for negative values, e.g. -1.25
  // becomes 0.25.
  return std::fabs(d - std::trunc(d));
}

void TTimeField::SetAsString(const QString& text) {
  if (text.trimmed().isEmpty()) {
    Clear();
    return;
  }
  SetValue(text);
}

TSQLTimeStampField::TSQLTimeStampField(QObject* owner)
    : TDateTimeField(TFieldType::ftSQLTimeStamp, owner) {}

TSQLTimeStamp TSQLTimeStampField::AsSQLTimeStamp() const {
  TSQLTimeStamp ts;
  const QVariant v = Value();
  // Null gives a default-constructed TSQLTimeStamp.
  if (!v.isValid()) return ts;
  const TDateTimeParts p = DecodeDateTime(v.toDouble());
  ts.Year = static_cast<int16_t>(p.Year);
  ts.Month = static_cast<uint16_t>(p.Month);
  ts.Day = static_cast<uint16_t>(p.Day);
  ts.Hour = static_cast<uint16_t>(p.Hour);
  ts.Minute = static_cast<uint16_t>(p.Minute);
  ts.Second = static_cast<uint16_t>(p.Second);
  // Fractions holds milliseconds, not finer units.
  ts.Fractions = static_cast<uint32_t>(p.MSec);
  return ts;
}

void TSQLTimeStampField::SetAsSQLTimeStamp(const TSQLTimeStamp& ts) {
  TDateTime d = 0;
  try {
    // Fractions is passed as milliseconds. If encoding fails, the refusal shows the date and time
    // parts without the fractions.
    d = EncodeDateTime(ts.Year, ts.Month, ts.Day, ts.Hour, ts.Minute, ts.Second,
                       static_cast<int>(ts.Fractions));
  } catch (const Exception&) {
    InvalidValue(QStringLiteral("%1/%2/%3 %4:%5:%6")
                     .arg(ts.Year)
                     .arg(ts.Month)
                     .arg(ts.Day)
                     .arg(ts.Hour)
                     .arg(ts.Minute)
                     .arg(ts.Second),
                 "date and time");
  }
  SetValue(d);
}

// --- booleans --------------------------------------------------------------------------------

TBooleanField::TBooleanField(QObject* owner) : TField(TFieldType::ftBoolean, owner) {}

// Part 0 of the semicolon list is the true text and part 1 the false text. A missing part is empty
// and is skipped by both matchers in Convert.
QString TBooleanField::trueText() const { return displayValues_.section(QLatin1Char(';'), 0, 0); }
QString TBooleanField::falseText() const { return displayValues_.section(QLatin1Char(';'), 1, 1); }

// Bools pass through, and any nonzero number is true (0.5 included). Text is checked in two
// rounds: exact words first, then prefixes, true before false. With "Yes;No", "y" gives true, "NO"
// gives false and "x" is refused.
QVariant TBooleanField::Convert(const QVariant& value) const {
  if (VarIsNull(value)) return QVariant();
  if (value.metaType().id() == QMetaType::Bool) return value.toBool();
  if (VarIsInteger(value) || VarIsFloat(value)) return value.toDouble() != 0;
  const QString s = valueText(value).trimmed();
  const auto matches = [&](const QString& word) {
    return !s.isEmpty() && !word.isEmpty() && word.startsWith(s, Qt::CaseInsensitive);
  };
  const auto exact = [&](const QString& word) {
    return !word.isEmpty() && s.compare(word, Qt::CaseInsensitive) == 0;
  };
  // Exact matches come first, so "False" is false even if the true text happened to start with
  // those letters.
  if (exact(trueText()) || exact(QStringLiteral("True")) || s == QLatin1String("1")) return true;
  if (exact(falseText()) || exact(QStringLiteral("False")) || s == QLatin1String("0")) return false;
  if (matches(trueText())) return true;
  if (matches(falseText())) return false;
  InvalidValue(value, "boolean");
}

bool TBooleanField::AsBoolean() const {
  const QVariant v = Value();
  // Null reads as false.
  return v.isValid() && v.toBool();
}

void TBooleanField::SetAsString(const QString& text) {
  if (text.trimmed().isEmpty()) {
    Clear();
    return;
  }
  SetValue(text);
}

void TBooleanField::AssignDisplay(const TField& other) {
  TField::AssignDisplay(other);
  if (auto* b = dynamic_cast<const TBooleanField*>(&other)) displayValues_ = b->displayValues_;
}

QString TBooleanField::ToText(const QVariant& value) const {
  // Shows the configured texts, so with "Yes;No" a true value reads "Yes".
  return value.toBool() ? trueText() : falseText();
}

// --- blobs and memos -------------------------------------------------------------------------

TBlobField::TBlobField(QObject* owner) : TBlobField(TFieldType::ftBlob, owner) {}

TBlobField::TBlobField(TFieldType type, QObject* owner) : TField(type, owner) {}

QVariant TBlobField::Convert(const QVariant& value) const {
  if (VarIsNull(value)) return QVariant();
  // Strings are stored as their code page 950 bytes; any other type is refused.
  if (value.metaType().id() == QMetaType::QByteArray) return value.toByteArray();
  if (value.metaType().id() == QMetaType::QString) return cp950::encode(value.toString());
  InvalidValue(value, "blob");
}

QString TBlobField::AsString() const {
  const QVariant v = Value();
  return v.isValid() ? cp950::decode(v.toByteArray()) : QString();
}

// Blank text is not treated as clearing here; it is encoded and stored like any other text.
void TBlobField::SetAsString(const QString& text) { SetValue(cp950::encode(text)); }

QString TBlobField::ToText(const QVariant& value) const { return cp950::decode(value.toByteArray()); }

QString TBlobField::FormatValue(const QVariant& value, bool) const {
  return value.isValid() ? QStringLiteral("(BLOB)") : QStringLiteral("(blob)");
}

// Uses the ftBlob type, so CreateField makes a TBlobField for ftBlob, never this class.
TGraphicField::TGraphicField(QObject* owner) : TBlobField(TFieldType::ftBlob, owner) {}

TMemoField::TMemoField(QObject* owner) : TMemoField(TFieldType::ftMemo, owner) {}

TMemoField::TMemoField(TFieldType type, QObject* owner) : TBlobField(type, owner) {}

QVariant TMemoField::Convert(const QVariant& value) const {
  if (VarIsNull(value)) return QVariant();
  // Bytes are decoded as code page 950 by valueText, so a memo always holds a QString.
  return valueText(value);
}

QString TMemoField::AsString() const {
  const QVariant v = Value();
  return v.isValid() ? v.toString() : QString();
}

// Re-encodes the text, so bytes that do not decode cleanly may not come back unchanged.
QByteArray TMemoField::AsBytes() const { return cp950::encode(AsString()); }

TWideMemoField::TWideMemoField(QObject* owner) : TMemoField(TFieldType::ftWideMemo, owner) {}

// --- nested data sets ------------------------------------------------------------------------

TDataSetField::TDataSetField(QObject* owner) : TField(TFieldType::ftDataSet, owner) {}

TDataSetField::~TDataSetField() {
  // Detaches the nested data set from this field before the field is destroyed.
  if (nested_) nested_->LeaveDataSetField();
}

// The data set is created with this field as its QObject owner and named after the field. nested_
// is not assigned here; the return relies on SetDataSetField filling it, which TClientDataSet can
// do as a friend.
TClientDataSet* TDataSetField::NestedDataSet() {
  if (!nested_) {
    auto* ds = new TClientDataSet(this);
    ds->SetName(FieldName());
    ds->SetDataSetField(this);
  }
  return nested_.data();
}

// The field holds no value of its own, so every value converts to null.
QVariant TDataSetField::Convert(const QVariant&) const { return QVariant(); }

QList<std::pair<QString, QString>> TDataSetField::Links(const QList<TFieldDef>& childDefs) const {
  QList<std::pair<QString, QString>> pairs;
  const auto split = [](const QString& names) {
    QStringList out;
    for (const QString& n : names.split(QLatin1Char(';')))
      if (!n.trimmed().isEmpty()) out.append(n.trimmed());
    return out;
  };
  // Explicit names win. They are paired by position, blanks are dropped, and extra names on the
  // longer side are ignored: "A;B;C" with "X;Y" gives (A,X) and (B,Y).
  if (!linkParent_.trimmed().isEmpty()) {
    const QStringList parent = split(linkParent_), nested = split(linkNested_);
    for (int i = 0; i < parent.size() && i < nested.size(); ++i) pairs.append({parent[i], nested[i]});
    return pairs;
  }
  if (!DataSet()) return pairs;
  for (TField* pf : DataSet()->Fields()) {
    // Only data fields flagged pfInKey link. Names are matched without regard to case, and each
    // pair keeps each side's own spelling.
    if (pf->FieldKind() != fkData || !(pf->ProviderFlags() & pfInKey)) continue;
    for (const TFieldDef& d : childDefs)
      if (d.Name.compare(pf->FieldName(), Qt::CaseInsensitive) == 0) pairs.append({pf->FieldName(), d.Name});
  }
  return pairs;
}

TFieldDef TDataSetField::Def() const {
  TFieldDef def = TField::Def();
  def.Size = 0;
  // Children come from the nested data set's data fields when it has any fields; otherwise from
  // the stored child definitions.
  if (nested_ && !nested_->Fields().isEmpty()) {
    for (TField* f : nested_->Fields())
      if (f->FieldKind() == fkData) def.Children.append(f->Def());
  } else {
    def.Children = childDefs_;
  }
  return def;
}

// --- factory ---------------------------------------------------------------------------------

TField* CreateField(const TFieldDef& def, QObject* owner) {
  TField* f = nullptr;
  switch (def.DataType) {
    case TFieldType::ftString: f = new TStringField(owner); break;
    case TFieldType::ftWideString: f = new TWideStringField(owner); break;
    case TFieldType::ftSmallint: f = new TSmallintField(owner); break;
    case TFieldType::ftInteger: f = new TIntegerField(owner); break;
    case TFieldType::ftLargeint: f = new TLargeintField(owner); break;
    case TFieldType::ftAutoInc: f = new TAutoIncField(owner); break;
    case TFieldType::ftFloat: f = new TFloatField(owner); break;
    case TFieldType::ftBCD: f = new TBCDField(owner); break;
    case TFieldType::ftFMTBcd: f = new TFMTBCDField(owner); break;
    case TFieldType::ftSQLTimeStamp: f = new TSQLTimeStampField(owner); break;
    case TFieldType::ftDateTime: f = new TDateTimeField(owner); break;
    case TFieldType::ftDate: f = new TDateField(owner); break;
    case TFieldType::ftTime: f = new TTimeField(owner); break;
    case TFieldType::ftBoolean: f = new TBooleanField(owner); break;
    case TFieldType::ftMemo: f = new TMemoField(owner); break;
    case TFieldType::ftWideMemo: f = new TWideMemoField(owner); break;
    case TFieldType::ftBlob: f = new TBlobField(owner); break;
    case TFieldType::ftDataSet: {
      auto* ds = new TDataSetField(owner);
      // Child definitions are stored so that Def can report them before any nested data set
      // exists.
      ds->SetChildDefs(def.Children);
      f = ds;
      break;
    }
    case TFieldType::ftUnknown:
      break;
  }
  // Reached for ftUnknown, and for any type the switch does not list.
  if (!f)
    throw EDatabaseError(QStringLiteral("Field '%1' is of an unknown type").arg(def.Name));
  f->SetFieldName(def.Name);
  // Only string and decimal fields take a size from the definition. Decimal fields take Scale as
  // their Size, plus Precision; other types keep their constructor defaults.
  switch (def.DataType) {
    case TFieldType::ftString:
    case TFieldType::ftWideString:
      f->SetSize(def.Size);
      break;
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd:
      f->SetSize(def.Scale);
      // The cast relies on both cases of the first switch having created a TBCDField or a
      // subclass.
      static_cast<TBCDField*>(f)->SetPrecision(def.Precision);
      break;
    default:
      break;
  }
  f->SetRequired(def.has(pfRequired));
  f->SetReadOnly(def.has(pfReadOnly));
  // Only these four provider flags are copied from the definition; required and read-only are set
  // above.
  f->SetProviderFlags(def.Flags & (pfInUpdate | pfInWhere | pfInKey | pfHidden));
  return f;
}

}  // namespace data
