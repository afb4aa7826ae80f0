/*
 * Implements the behaviour shared by all fields: joining and leaving a data set, reading the
 * current record's value through that data set, and writing values back after the subclass's
 * Convert. Reads go through Value, the data set's GetFieldValue and then Coerce. Writes go through
 * SetValue, Convert and then the data set's SetFieldValue. The As readers turn whatever kind is
 * stored into the kind asked for. Conversions that fail go through InvalidValue, which always
 * raises EDatabaseError.
 */
#include "platform/data/Field.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/Decimal.h"
#include "platform/data/Variant.h"
#include "platform/text/Codec950.h"

#include <cmath>

namespace data {

TField::TField(TFieldType type, QObject* owner) : QObject(owner), dataType_(type) {}

TField::~TField() {
  // Unhooks the field from its data set, so the data set keeps no pointer to it.
  if (dataSet_) dataSet_->DetachField(this);
}

void TField::SetFieldName(const QString& name) {
  if (name == fieldName_) return;
  if (dataSet_) {
    TField* other = dataSet_->FindField(name);
    // A name already used by another field of the same data set is refused; the field's own name
    // passes.
    if (other && other != this) throw EDatabaseError(msg::DuplicateField(name));
  }
  fieldName_ = name;
}

int TField::Index() const { return dataSet_ ? dataSet_->fields_.indexOf(const_cast<TField*>(this)) : -1; }

void TField::SetIndex(int index) {
  if (dataSet_) dataSet_->MoveField(this, index);
}

void TField::SetFieldKind(TFieldKind kind) {
  if (kind == fieldKind_) return;
  if (dataSet_) dataSet_->CheckInactive();
  fieldKind_ = kind;
}

void TField::SetSize(int size) {
  if (dataSet_) dataSet_->CheckInactive();
  size_ = size;
}

void TField::SetDataSet(TClientDataSet* dataSet) {
  if (dataSet_.data() == dataSet) return;
  // Both data sets are checked before anything changes. The duplicate check also comes before
  // DetachField, so a refusal leaves the field in its old data set.
  if (dataSet) dataSet->CheckInactive();
  if (dataSet_) dataSet_->CheckInactive();
  if (dataSet) {
    TField* other = dataSet->FindField(fieldName_);
    // A field with an empty name skips the duplicate check.
    if (other && !fieldName_.isEmpty()) throw EDatabaseError(msg::DuplicateField(fieldName_));
  }
  if (dataSet_) dataSet_->DetachField(this);
  if (dataSet) dataSet->AttachField(this);
}

QVariant TField::Value() const {
  // While OnValidate runs, the pending value is read in place of the stored one.
  if (validating_) return *validating_;
  if (!dataSet_) return QVariant();
  return Coerce(dataSet_->GetFieldValue(this));
}

void TField::SetValue(const QVariant& value) {
  if (!dataSet_) throw EDatabaseError(msg::DataSetClosed());
  // Null bypasses Convert, so every field class accepts null here.
  dataSet_->SetFieldValue(this, VarIsNull(value) ? QVariant() : Convert(value));
}

QVariant TField::Coerce(const QVariant& stored) const {
  // Null and values already in the stored kind skip conversion. A value that does not convert is
  // returned as it is, so reading never raises here.
  if (VarIsNull(stored) || stored.metaType().id() == StoredTypeId()) return stored;
  try {
    return Convert(stored);
  } catch (const Exception&) {
    return stored;
  }
}

int TField::CompareValues(const QVariant& a, const QVariant& b, bool caseInsensitive) const {
  return VarCompare(a, b, caseInsensitive);
}

void TField::InvalidValue(const QVariant& value, const char* kind) const {
  QString text = value.toString();
  // Byte arrays are decoded as code page 950 so the message shows their text.
  if (value.metaType().id() == QMetaType::QByteArray) text = cp950::decode(value.toByteArray());
  throw EDatabaseError(msg::InvalidValue(text, QString::fromLatin1(kind)));
}

QString TField::AsString() const {
  const QVariant v = Value();
  return VarIsNull(v) ? QString() : ToText(v);
}

void TField::SetAsString(const QString& text) { SetValue(text); }

namespace {

bool isNumber(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
      return true;
    default:
      return false;
  }
}

}  // namespace

qlonglong TField::AsLargeInt() const {
  const QVariant v = Value();
  if (VarIsNull(v)) return 0;
  if (v.metaType().id() == QMetaType::Bool) return v.toBool() ? 1 : 0;
  if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float) {
    // Doubles round half away from zero. The 9.2e18 bound stays under the 64-bit limit of about
    // 9.22e18, so the cast cannot overflow.
    const double d = std::round(v.toDouble());
    if (!std::isfinite(d) || std::fabs(d) > 9.2e18) InvalidValue(v, "integer");
    return static_cast<qlonglong>(d);
  }
  if (isNumber(v)) return v.toLongLong();
  QString canon;
  // Text goes through the exact decimal path: "12.5" rounds to "13" and then converts. Text that
  // is not a number, or that does not fit in 64 bits, raises.
  if (!ParseDecimal(v.toString(), &canon)) InvalidValue(v, "integer");
  qlonglong out = 0;
  if (!DecimalToInt64(DecimalRound(canon, 0), &out)) InvalidValue(v, "integer");
  return out;
}

double TField::AsFloat() const {
  const QVariant v = Value();
  if (VarIsNull(v)) return 0;
  if (isNumber(v)) return v.toDouble();
  if (v.metaType().id() == QMetaType::Bool) return v.toBool() ? 1 : 0;
  QString canon;
  if (!ParseDecimal(v.toString(), &canon)) InvalidValue(v, "floating point");
  return DecimalToDouble(canon);
}

TDateTime TField::AsDateTime() const {
  const QVariant v = Value();
  if (VarIsNull(v)) return 0;
  // A number is taken as the date-time's numeric value. Only strings are parsed, and any other
  // kind raises.
  if (isNumber(v)) return v.toDouble();
  if (v.metaType().id() == QMetaType::QString) {
    const auto dt = TryStrToDateTime(v.toString());
    if (dt) return *dt;
  }
  InvalidValue(v, "date and time");
}

bool TField::AsBoolean() const {
  const QVariant v = Value();
  if (VarIsNull(v)) return false;
  if (v.metaType().id() == QMetaType::Bool) return v.toBool();
  // Any nonzero number is true.
  if (isNumber(v)) return v.toDouble() != 0;
  const QString s = v.toString().trimmed();
  // Accepts "true" in any letter case, or exactly "1", after surrounding blanks are trimmed.
  if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1"))
    return true;
  if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || s == QLatin1String("0"))
    return false;
  InvalidValue(v, "boolean");
}

QByteArray TField::AsBytes() const {
  const QVariant v = Value();
  if (VarIsNull(v)) return QByteArray();
  if (v.metaType().id() == QMetaType::QByteArray) return v.toByteArray();
  // A value that is not a byte array is taken as its AsString text, encoded as code page 950.
  return cp950::encode(AsString());
}

QVariant TField::OldValue() const { return dataSet_ ? dataSet_->FieldOldValue(this) : QVariant(); }
QVariant TField::NewValue() const { return dataSet_ ? dataSet_->FieldNewValue(this) : QVariant(); }
// Outside a data set, CurValue gives Unassigned, while OldValue and NewValue give null.
QVariant TField::CurValue() const { return dataSet_ ? dataSet_->FieldCurValue(this) : Unassigned(); }

void TField::SetNewValue(const QVariant& value) {
  if (!dataSet_) throw EDatabaseError(msg::DataSetClosed());
  dataSet_->SetFieldNewValue(this, value);
}

QString TField::DisplayText() const { return FormatValue(Value(), true); }

QString TField::Text() const { return FormatValue(Value(), false); }

TFieldDef TField::Def() const {
  TFieldDef def;
  def.Name = fieldName_;
  def.DataType = dataType_;
  def.Size = size_;
  // Only the four provider flags are kept from providerFlags_. pfRequired and pfReadOnly come from
  // the required and read-only settings.
  def.Flags = providerFlags_ & (pfInUpdate | pfInWhere | pfInKey | pfHidden);
  if (required_) def.Flags |= pfRequired;
  if (readOnly_) def.Flags |= pfReadOnly;
  return def;
}

void TField::AssignDisplay(const TField& other) {
  // Copies only the settings held in this class; the name, kind, size and data set stay as they
  // were.
  displayLabel_ = other.displayLabel_;
  displayWidth_ = other.displayWidth_;
  visible_ = other.visible_;
  required_ = other.required_;
  readOnly_ = other.readOnly_;
  providerFlags_ = other.providerFlags_;
}

}  // namespace data
