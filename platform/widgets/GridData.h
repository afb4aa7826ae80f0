#pragma once
// What grids, pivot grids, tree lists and charts see of a data set: its fields in order with
// the settings that shape columns, its records by position, a current record that moves
// both ways (the data set moves the grid, the grid moves the data set), editing of the
// current record, and bookmarks. The data layer implements it over its client data sets;
// the widgets never see a data set directly.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include "platform/widgets/DataLink.h"

namespace widgets {

// Provider flags, with the bit values of the data packets.
enum GridProviderFlag : unsigned {
  gpfInKey = 0x04,
  gpfInWhere = 0x08,
  gpfInUpdate = 0x10,
  gpfHidden = 0x20,
};

class GridField : public BoundField {
 public:
  virtual bool visible() const = 0;
  // Computed for each record (calculated and lookup fields).
  virtual bool calculated() const = 0;
  // GridProviderFlag bits.
  virtual unsigned providerFlags() const = 0;
  // A field holding nested detail records.
  virtual bool isDataSetField() const { return false; }
  bool isNumeric() const {
    switch (kind()) {
      case FieldKind::Integer:
      case FieldKind::Float:
      case FieldKind::Currency:
      case FieldKind::BCD:
      case FieldKind::FMTBCD:
        return true;
      default:
        return false;
    }
  }
  bool isMemo() const { return kind() == FieldKind::Memo; }
  bool isDateTime() const {
    return kind() == FieldKind::Date || kind() == FieldKind::Time || kind() == FieldKind::DateTime ||
           kind() == FieldKind::SQLTimeStamp;
  }
  // The current record's values are not needed by the grids; the data layer's fields give
  // them for the data-bound editors.
  QString displayText() const override { return QString(); }
  QString asString() const override { return QString(); }
};

class GridDataSet : public QObject {
  Q_OBJECT
 public:
  enum class State { Inactive, Browse, Edit, Insert };
  using QObject::QObject;

  virtual QList<GridField*> fields() const = 0;
  GridField* findField(const QString& name) const;
  virtual State state() const = 0;
  bool isActive() const { return state() != State::Inactive; }
  // A data set that refuses every change.
  virtual bool readOnly() const { return false; }

  // Records in the data set's current order; an inserted record not yet posted counts as
  // one of them at its place.
  virtual int recordCount() const = 0;
  // Position of the current record, -1 when there is none.
  virtual int currentIndex() const = 0;
  // Makes the record at index current (a pending edit is posted first, as any navigation
  // does). Raises what the data set raises.
  virtual void moveTo(int index) = 0;
  // Values without moving the current record; dates and times as the program's date
  // numbers (double days since 1899-12-30), null as an invalid QVariant.
  virtual QVariant recordValue(int index, GridField* field) const = 0;
  // The value as displayed (the field's display format).
  virtual QString recordDisplayText(int index, GridField* field) const = 0;

  // Editing the current record.
  virtual void edit() = 0;
  virtual void insert() = 0;  // a new record before the current one
  virtual void append() = 0;  // a new record after the last one
  virtual void post() = 0;
  virtual void cancel() = 0;
  virtual void remove() = 0;
  virtual void setFieldValue(GridField* field, const QVariant& value) = 0;

  // Bookmarks of the current record; valid while the data set stays open.
  virtual QByteArray bookmark() const = 0;
  virtual void gotoBookmark(const QByteArray& bookmark) = 0;

 signals:
  void activeChanged();        // opened or closed (fields may have changed)
  void dataSetChanged();       // records came, went or changed order
  void currentChanged();       // another current record (scrolled, located)
  void recordChanged(int index);  // values of one record changed
  void stateChanged();         // into or out of editing
};

// A data source: what the grids are bound to. It names a data set (or none).
class GridDataSource : public QObject {
  Q_OBJECT
 public:
  explicit GridDataSource(QObject* owner = nullptr, GridDataSet* dataSet = nullptr)
      : QObject(owner), m_dataSet(dataSet) {}
  GridDataSet* dataSet() const { return m_dataSet; }
  void setDataSet(GridDataSet* ds) {
    if (m_dataSet == ds) return;
    m_dataSet = ds;
    emit dataSetReplaced();
  }

 signals:
  void dataSetReplaced();

 private:
  QPointer<GridDataSet> m_dataSet;
};

inline GridField* GridDataSet::findField(const QString& name) const {
  for (GridField* f : fields())
    if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0) return f;
  return nullptr;
}

}  // namespace widgets
