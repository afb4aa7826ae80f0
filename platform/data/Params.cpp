/*
 * Converts values given to a parameter into the stored form its data type calls for, reads them
 * back in other forms, and keeps the owning parameter list. SetValue is the single conversion
 * point: typed setters first fix dataType_, then either assign directly (text and boolean setters)
 * or route through SetValue, which applies range and format checks. A parameter whose type is
 * still ftUnknown takes its type from the first value it gets. TParams owns each TParam through
 * unique_ptr and looks names up without regard to case, first match winning.
 */
#include "platform/data/Params.h"

#include "platform/data/Decimal.h"
#include "platform/text/Codec950.h"

#include <QByteArray>

#include <cmath>
#include <limits>

namespace data {

namespace {

bool isText(TParamDataType t) {
  return t == TParamDataType::ftString || t == TParamDataType::ftFixedChar ||
         t == TParamDataType::ftWideString;
}

bool isWhole(TParamDataType t) {
  return t == TParamDataType::ftSmallint || t == TParamDataType::ftInteger ||
         t == TParamDataType::ftLargeint;
}

// Unsigned 32-bit kinds also map to ftInteger and ULongLong to ftLargeint; an invalid QVariant and
// any kind not listed, such as dates, give ftUnknown.
TParamDataType typeOf(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::QString: return TParamDataType::ftString;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UInt: return TParamDataType::ftInteger;
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return TParamDataType::ftLargeint;
    case QMetaType::Double:
    case QMetaType::Float: return TParamDataType::ftFloat;
    case QMetaType::Bool: return TParamDataType::ftBoolean;
    case QMetaType::QByteArray: return TParamDataType::ftBlob;
    default: return TParamDataType::ftUnknown;
  }
}

// Never returns, so callers use it as a one-line guard; the message carries the value's text and
// the kind word.
[[noreturn]] void invalid(const QVariant& v, const char* kind) {
  throw EDatabaseError(msg::InvalidValue(v.toString(), QString::fromLatin1(kind)));
}

// Doubles must be finite and integral (3.0 gives 3, 3.5 raises), bools give 1 or 0, and everything
// else must read as decimal text of scale 0 that DecimalToInt64 accepts.
qlonglong toWhole(const QVariant& v) {
  if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float) {
    const double d = v.toDouble();
    // Checked before the cast because casting a non-finite or too-large double to an integer is
    // undefined behaviour.
    if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.2e18) invalid(v, "integer");
    return static_cast<qlonglong>(d);
  }
  if (v.metaType().id() == QMetaType::Bool) return v.toBool() ? 1 : 0;
  QString canon;
  if (!ParseDecimal(v.toString(), &canon) || DecimalScale(canon) != 0) invalid(v, "integer");
  qlonglong out = 0;
  if (!DecimalToInt64(canon, &out)) invalid(v, "integer");
  return out;
}

}  // namespace

void TParam::SetValue(const QVariant& v) {
  // A null value still lets an ftUnknown parameter pick up a type from the QVariant's kind, but
  // what is stored is always QVariant(), so IsNull holds afterwards.
  if (!v.isValid() || v.isNull()) {
    if (dataType_ == TParamDataType::ftUnknown) dataType_ = typeOf(v);
    value_ = QVariant();
    return;
  }
  // The first non-null value fixes the type for later calls: SetValue(5) on an ftUnknown parameter
  // makes it ftInteger, after which text that is not a whole number raises.
  if (dataType_ == TParamDataType::ftUnknown) dataType_ = typeOf(v);
  switch (dataType_) {
    case TParamDataType::ftString:
    case TParamDataType::ftFixedChar:
    case TParamDataType::ftWideString:
      // Byte arrays go through cp950::decode; every other kind goes through QVariant::toString.
      value_ = v.metaType().id() == QMetaType::QByteArray ? cp950::decode(v.toByteArray())
                                                           : v.toString();
      return;
    case TParamDataType::ftSmallint: {
      const qlonglong n = toWhole(v);
      // toWhole only guarantees a 64-bit value, so narrower types check again: 40000 passes
      // toWhole and is refused here; a refusal throws before value_ changes.
      if (n < -32768 || n > 32767) invalid(v, "smallint");
      value_ = n;
      return;
    }
    case TParamDataType::ftInteger: {
      const qlonglong n = toWhole(v);
      if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
        invalid(v, "integer");
      value_ = n;
      return;
    }
    case TParamDataType::ftLargeint:
      value_ = toWhole(v);
      return;
    case TParamDataType::ftFloat:
    case TParamDataType::ftDateTime: {
      bool ok = false;
      const double d = v.toDouble(&ok);
      if (!ok || !std::isfinite(d)) invalid(v, dataType_ == TParamDataType::ftFloat ? "floating point" : "date and time");
      value_ = d;
      return;
    }
    case TParamDataType::ftBCD: {
      QString canon;
      // Only Double goes through DecimalFromDouble; Float and other kinds go through their text,
      // and an empty canonical string from either path counts as refusal.
      if (v.metaType().id() == QMetaType::Double) canon = DecimalFromDouble(v.toDouble());
      else if (!ParseDecimal(v.toString(), &canon)) canon.clear();
      if (canon.isEmpty()) invalid(v, "BCD");
      value_ = canon;
      return;
    }
    case TParamDataType::ftBoolean:
      // Never refuses: whatever QVariant::toBool gives is kept.
      value_ = v.toBool();
      return;
    case TParamDataType::ftBlob:
      // Text becomes its UTF-8 bytes; other kinds go through toByteArray.
      value_ = v.metaType().id() == QMetaType::QString ? v.toString().toUtf8() : v.toByteArray();
      return;
    case TParamDataType::ftUnknown:
      // Reached only when typeOf found no match, so the value is kept in its own kind.
      value_ = v;
      return;
  }
}

QString TParam::AsString() const {
  if (IsNull()) return QString();
  if (value_.metaType().id() == QMetaType::Bool)
    return value_.toBool() ? QStringLiteral("True") : QStringLiteral("False");
  return value_.toString();
}

void TParam::SetAsString(const QString& s) {
  // Keeps ftFixedChar or ftWideString; stores without SetValue, so no conversion takes place.
  if (!isText(dataType_)) dataType_ = TParamDataType::ftString;
  value_ = s;
}

void TParam::SetAsFixedChar(const QString& s) {
  dataType_ = TParamDataType::ftFixedChar;
  value_ = s;
}

void TParam::SetAsWideString(const QString& s) {
  dataType_ = TParamDataType::ftWideString;
  value_ = s;
}

// Goes through toWhole, so a stored 2.5 raises while BCD text of scale 0 is read exactly; null
// reads as 0.
qlonglong TParam::AsInteger() const { return IsNull() ? 0 : toWhole(value_); }

void TParam::SetAsInteger(qlonglong v) {
  // Keeps ftSmallint or ftLargeint so SetValue range-checks against that type: SetAsInteger(70000)
  // on an ftSmallint raises and leaves the old value.
  if (!isWhole(dataType_)) dataType_ = TParamDataType::ftInteger;
  SetValue(v);
}

double TParam::AsFloat() const {
  if (IsNull()) return 0;
  bool ok = false;
  const double d = value_.toDouble(&ok);
  if (!ok) invalid(value_, "floating point");
  return d;
}

void TParam::SetAsFloat(double v) {
  dataType_ = TParamDataType::ftFloat;
  SetValue(v);
}

TDateTime TParam::AsDateTime() const {
  if (IsNull()) return 0;
  if (value_.metaType().id() == QMetaType::QString) return StrToDateTime(value_.toString());
  return value_.toDouble();
}

void TParam::SetAsDateTime(TDateTime v) {
  dataType_ = TParamDataType::ftDateTime;
  SetValue(v);
}

bool TParam::AsBoolean() const { return IsNull() ? false : value_.toBool(); }

void TParam::SetAsBoolean(bool v) {
  dataType_ = TParamDataType::ftBoolean;
  value_ = v;
}

TParam* TParams::Items(int index) const {
  if (index < 0 || index >= Count())
    throw EDatabaseError(QStringLiteral("List index out of bounds (%1)").arg(index));
  // The pointer is to a heap object, so it stays valid when the vector grows.
  return items_[static_cast<size_t>(index)].get();
}

TParam* TParams::CreateParam(TParamDataType dataType, const QString& name, TParamType paramType) {
  items_.push_back(std::make_unique<TParam>(name, dataType, paramType));
  return items_.back().get();
}

void TParams::AddParam(const TParam& param) { items_.push_back(std::make_unique<TParam>(param)); }

// Removes only the first entry with that address and destroys it; a pointer not in the list is
// ignored.
void TParams::RemoveParam(TParam* param) {
  for (auto it = items_.begin(); it != items_.end(); ++it) {
    if (it->get() == param) {
      items_.erase(it);
      return;
    }
  }
}

// Linear scan, so with duplicate names the earlier parameter hides the later ones.
TParam* TParams::FindParam(const QString& name) const {
  if (name.isEmpty()) return nullptr;
  for (const auto& p : items_)
    if (p->Name().compare(name, Qt::CaseInsensitive) == 0) return p.get();
  return nullptr;
}

TParam* TParams::ParamByName(const QString& name) const {
  TParam* p = FindParam(name);
  if (!p) throw EDatabaseError(msg::ParamNotFound(name));
  return p;
}

// Copies are built before items_ is replaced, so a failed copy leaves the list as it was, and
// self-assignment copies before anything is destroyed.
void TParams::Assign(const TParams& other) {
  std::vector<std::unique_ptr<TParam>> copy;
  copy.reserve(other.items_.size());
  for (const auto& p : other.items_) copy.push_back(std::make_unique<TParam>(*p));
  items_ = std::move(copy);
}

// Order matters: the same parameters in another order compare unequal.
bool TParams::operator==(const TParams& o) const {
  if (items_.size() != o.items_.size()) return false;
  for (size_t i = 0; i < items_.size(); ++i)
    if (!(*items_[i] == *o.items_[i])) return false;
  return true;
}

}  // namespace data
