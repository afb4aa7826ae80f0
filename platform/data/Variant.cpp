/*
 * Gives QVariant the engine's value rules: an unassigned marker with its own metatype, a null test
 * covering both invalid and unassigned values, kind tests, and one ordering, VarCompare.
 * VarCompare tries nulls, then text with text, integer with integer, bool with bool, bytes with
 * bytes, integer against float as doubles, then both as exact decimals, and finally their text.
 */
#include "platform/data/Variant.h"

#include "platform/data/Decimal.h"

#include <QByteArray>
#include <QString>

namespace data {

QVariant Unassigned() { return QVariant::fromValue(TUnassigned{}); }

bool VarIsUnassigned(const QVariant& v) {
  return v.metaType() == QMetaType::fromType<TUnassigned>();
}

// Unassigned counts as null, so getters returning it sort and test like null.
bool VarIsNull(const QVariant& v) { return !v.isValid() || VarIsUnassigned(v); }

// ULongLong is left out; asDecimal reads it separately so values above the signed range are not
// wrapped by toLongLong.
bool VarIsInteger(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
      return true;
    default:
      return false;
  }
}

bool VarIsFloat(const QVariant& v) {
  return v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float;
}

namespace {

bool isText(const QVariant& v) { return v.metaType().id() == QMetaType::QString; }

template <class T>
int cmp(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// A number as exact decimal text, or empty when it is none.
QString asDecimal(const QVariant& v) {
  // Bools read as 1 or 0; text counts only when ParseDecimal accepts it.
  if (VarIsInteger(v)) return QString::number(v.toLongLong());
  if (v.metaType().id() == QMetaType::ULongLong) return QString::number(v.toULongLong());
  if (VarIsFloat(v)) return DecimalFromDouble(v.toDouble());
  if (v.metaType().id() == QMetaType::Bool) return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
  if (isText(v)) {
    QString canon;
    if (ParseDecimal(v.toString(), &canon)) return canon;
  }
  return QString();
}

}  // namespace

int VarCompare(const QVariant& a, const QVariant& b, bool caseInsensitive) {
  const bool an = VarIsNull(a), bn = VarIsNull(b);
  // A null sorts before any value, so (null, 5) gives -1; a null against an unassigned gives 0.
  if (an || bn) return an && bn ? 0 : (an ? -1 : 1);
  if (isText(a) && isText(b)) {
    const int c = QString::compare(a.toString(), b.toString(),
                                   caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  if (VarIsInteger(a) && VarIsInteger(b)) return cmp(a.toLongLong(), b.toLongLong());
  if (a.metaType().id() == QMetaType::Bool && b.metaType().id() == QMetaType::Bool)
    return cmp(a.toBool(), b.toBool());
  if (a.metaType().id() == QMetaType::QByteArray && b.metaType().id() == QMetaType::QByteArray)
    return cmp(a.toByteArray(), b.toByteArray());
  // Needs at least one float: integer 2 against double 2.5 gives -1.
  if ((VarIsFloat(a) || VarIsInteger(a)) && (VarIsFloat(b) || VarIsInteger(b)) && (VarIsFloat(a) || VarIsFloat(b)))
    return cmp(a.toDouble(), b.toDouble());
  // Reached, for one, by text 10 against integer 9: both become decimals and compare by value,
  // giving 1 where their text would give -1.
  const QString da = asDecimal(a), db = asDecimal(b);
  if (!da.isEmpty() && !db.isEmpty()) return DecimalCompare(da, db);
  // Pairs with no numeric reading compare by text, so text abc against integer 3 compares abc with
  // 3.
  return cmp(a.toString(), b.toString());
}

}  // namespace data
