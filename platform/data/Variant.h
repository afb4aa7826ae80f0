#pragma once
// Field values are QVariant. A null value is an invalid QVariant (QVariant()), and empty text
// is not null. "Unassigned" is a third state that only the old, new and current values of a
// field take: no value was sent or none is known (a field left unchanged by a modification,
// a row for which the server sent no current values).
#include <QMetaType>
#include <QVariant>

namespace data {

struct TUnassigned {
  bool operator==(const TUnassigned&) const { return true; }
};

QVariant Unassigned();
bool VarIsUnassigned(const QVariant& v);
// True for null (and for unassigned, which holds no value either).
bool VarIsNull(const QVariant& v);
inline bool VarIsEmptyOrNull(const QVariant& v) { return VarIsNull(v); }

// True for the integer kinds of QVariant, and for double and float.
bool VarIsInteger(const QVariant& v);
bool VarIsFloat(const QVariant& v);

// Compares two values of any kinds the engine stores: null sorts first; numbers (integers,
// doubles, decimal text against a number) compare by value; text compares by code unit,
// or without regard to case when caseInsensitive; bytes compare bytewise. Values of kinds that
// cannot be ordered against each other compare by their text.
int VarCompare(const QVariant& a, const QVariant& b, bool caseInsensitive = false);
inline bool VarEquals(const QVariant& a, const QVariant& b) { return VarCompare(a, b) == 0; }

}  // namespace data

Q_DECLARE_METATYPE(data::TUnassigned)
