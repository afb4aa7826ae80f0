/*
 * Builds the engine's error message texts. Each function returns one fixed English sentence, with
 * names, values or range bounds put into its %1 to %4 placeholders by QString::arg. The data set
 * code wraps them in EDatabaseError when it throws, for example msg::DataSetReadOnly() when a row
 * may not be changed.
 */
#include "platform/data/DataErrors.h"

namespace data::msg {

QString FieldRequired(const QString& displayName) {
  return QStringLiteral("Field '%1' must have a value").arg(displayName);
}
QString FieldNotFound(const QString& fieldName) {
  return QStringLiteral("Field '%1' not found").arg(fieldName);
}
QString ParamNotFound(const QString& paramName) {
  return QStringLiteral("Parameter '%1' not found").arg(paramName);
}
QString NotEditing() { return QStringLiteral("Dataset not in edit or insert mode"); }
QString DataSetClosed() {
  return QStringLiteral("Cannot perform this operation on a closed dataset");
}
QString DataSetOpen() { return QStringLiteral("Cannot perform this operation on an open dataset"); }
QString DataSetEmpty() {
  return QStringLiteral("Cannot perform this operation on an empty dataset");
}
QString DataSetReadOnly() { return QStringLiteral("Cannot modify a read-only dataset"); }
QString FieldReadOnly(const QString& displayName) {
  return QStringLiteral("Field '%1' cannot be modified").arg(displayName);
}
QString RecordNotFound() { return QStringLiteral("Record not found"); }
QString InvalidValue(const QString& text, const QString& kind) {
  // The two-argument arg fills %1 and %2 in one pass, so a text that itself contains "%2" is not
  // substituted a second time.
  return QStringLiteral("'%1' is not a valid %2 value").arg(text, kind);
}
QString OutOfRange(const QString& value, const QString& displayName, const QString& min,
                   const QString& max) {
  // Value, field name, lower bound and upper bound go into %1 to %4 in that order, for example
  // "300 is not a valid value for field 'Qty'. The allowed range is 0 to 255".
  return QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
      .arg(value, displayName, min, max);
}
QString NoProvider(const QString& dataSetName) {
  return QStringLiteral("%1: Missing data provider or data packet").arg(dataSetName);
}
// This is thrown when an insert or post in a nested or detail set finds no row list of a parent to
// put the row into.
QString NoMasterRecord() { return QStringLiteral("Cannot insert a detail record without a master record"); }
QString NoParentDataSet() {
  return QStringLiteral("Cannot open a nested dataset while its parent is closed");
}

QString DuplicateField(const QString& fieldName) {
  return QStringLiteral("Duplicate field name '%1'").arg(fieldName);
}
QString NoFields(const QString& dataSetName) {
  return QStringLiteral("%1: Cannot create a dataset without fields").arg(dataSetName);
}

}  // namespace data::msg
