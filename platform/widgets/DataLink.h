#pragma once
// What data-bound editors see of data: a field (name, label, widths, kind, texts) and a
// data source (the current record of a data set, its values and its change signals).
// The data layer provides both; editors never see a data set directly.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class QAbstractItemModel;

namespace widgets {

enum class FieldKind {
  String, Integer, Float, Currency, BCD, FMTBCD, Boolean,
  Date, Time, DateTime, SQLTimeStamp, Memo, Blob, Graphic, Other
};

class BoundField {
 public:
  virtual ~BoundField() = default;
  virtual QString fieldName() const = 0;
  virtual QString displayLabel() const = 0;
  virtual int displayWidth() const = 0;  // characters
  virtual int size() const = 0;          // characters or bytes of a string field; scale of a BCD
  virtual FieldKind kind() const = 0;
  virtual int precision() const { return 0; }
  virtual QString displayText() const = 0;  // the current record's value as shown
  virtual QString asString() const = 0;
  virtual QString displayFormat() const { return QString(); }
  virtual void setDisplayFormat(const QString&) {}
  virtual bool readOnly() const { return false; }
  // A lookup field: the rows its value is chosen from (null for other fields).
  virtual QAbstractItemModel* lookupModel() const { return nullptr; }
  virtual int lookupKeyColumn() const { return 0; }
  virtual QList<int> lookupListColumns() const { return {}; }
};

class BoundSource : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual BoundField* field(const QString& name) const = 0;
  virtual bool isActive() const = 0;
  // The current record's value of a field; a null QVariant for a null value.
  virtual QVariant value(const QString& name) const = 0;
  // Sets a value of the current record (the data set goes into edit state). May throw.
  virtual void setValue(const QString& name, const QVariant& v) = 0;
  // The user began to change a value of the current record in an editor: a data set goes
  // into edit state at once (an empty one gets its record), as it does on the first key typed
  // into a bound editor, so that what depends on an edit in progress (an upload command) sees
  // it before the value is posted.
  virtual void beginEdit() {}

 signals:
  void recordChanged();                    // another record, opened, closed, cancelled
  void fieldChanged(const QString& name);  // a value of the current record changed
};

}  // namespace widgets
