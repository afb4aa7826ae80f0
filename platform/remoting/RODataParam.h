#pragma once
// The parameters a client data set sends with a records request: ordered, named or
// unnamed. An unnamed string parameter carries one condition of a WHERE text; a named one
// carries a value the provider compares with the field of that name.
#include "platform/data/DataPacket.h"
#include "platform/data/Params.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace ro {

struct TRODataParam {
  QString Name;  // empty: an unnamed parameter
  // ftString (a fixed-char parameter travels as ftString too), ftWideString, ftSmallint,
  // ftInteger, ftLargeint, ftFloat, ftBCD, ftDate, ftTime, ftDateTime, ftSQLTimeStamp,
  // ftBoolean or ftBlob.
  data::TFieldType DataType = data::TFieldType::ftString;
  // Null is QVariant(); otherwise as a packet value of DataType (see DataPacket.h).
  QVariant Value;

  // The value as text: empty for null.
  QString AsString() const { return Value.isNull() ? QString() : Value.toString(); }
  bool operator==(const TRODataParam& o) const {
    return Name == o.Name && DataType == o.DataType && Value == o.Value &&
           Value.isNull() == o.Value.isNull();
  }
};

using TRODataParams = QList<TRODataParam>;

// Shorthands for the usual kinds.
inline TRODataParam StringParam(const QString& name, const QString& value) {
  return {name, data::TFieldType::ftString, QVariant(value)};
}
inline TRODataParam IntegerParam(const QString& name, qlonglong value) {
  return {name, data::TFieldType::ftInteger, QVariant(value)};
}

// The parameters of a client data set as the records request carries them (fixed-char text
// travels as text).
TRODataParams ToDataParams(const data::TParams& params);

}  // namespace ro
