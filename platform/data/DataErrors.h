#pragma once
// Errors of the data set engine. Every one is an Exception (platform/text/Exception.h), so the
// program's handlers show its message.
#include "platform/text/Exception.h"

#include <QString>

namespace data {

// Anything a data set, a field or a parameter refuses: wrong state, a missing field, a value
// that does not fit, a required field left empty.
class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
  QString ClassName() const override { return QStringLiteral("EDatabaseError"); }
};

// The error handed to a reconcile handler for one row the provider refused.
class EReconcileError : public EDatabaseError {
 public:
  EReconcileError(QString message, int errorCode, QString context = QString())
      : EDatabaseError(std::move(message)), errorCode_(errorCode), context_(std::move(context)) {}
  QString ClassName() const override { return QStringLiteral("EReconcileError"); }
  int ErrorCode() const { return errorCode_; }
  // Further detail of the refusal; empty when the provider sent none.
  const QString& Context() const { return context_; }

 private:
  int errorCode_;
  QString context_;
};

// The engine's messages, one place for all of them.
namespace msg {
QString FieldRequired(const QString& displayName);        // Field '%s' must have a value
QString FieldNotFound(const QString& fieldName);          // Field '%s' not found
QString ParamNotFound(const QString& paramName);          // Parameter '%s' not found
QString NotEditing();                                     // Dataset not in edit or insert mode
QString DataSetClosed();                                  // ... on a closed dataset
QString DataSetOpen();                                    // ... on an open dataset
QString DataSetEmpty();                                   // ... on an empty dataset
QString DataSetReadOnly();                                // Cannot modify a read-only dataset
QString FieldReadOnly(const QString& displayName);        // Field '%s' cannot be modified
QString RecordNotFound();                                 // Record not found
QString InvalidValue(const QString& text, const QString& kind);  // '%s' is not a valid %s value
QString OutOfRange(const QString& value, const QString& displayName, const QString& min,
                   const QString& max);
QString NoProvider(const QString& dataSetName);
QString NoMasterRecord();
QString NoParentDataSet();
QString DuplicateField(const QString& fieldName);  // Duplicate field name '%s'
QString NoFields(const QString& dataSetName);
}  // namespace msg

}  // namespace data
