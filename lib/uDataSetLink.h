#pragma once
// Joins the client data sets to the grids, chart views, pivot grids and tree lists: a
// widgets::GridDataSet over the data set of a data::TDataSource, with one widgets::GridField
// per data::TField. The link hears the data set through a data link, so the grid follows
// every scroll, Locate, post and refresh, and the grid's moves and edits go to the data set.
//
// The data-bound editors of the screen builder are joined the same way: a
// widgets::BoundSource over the current record of a data source (EditSourceOf), with one
// widgets::BoundField per data::TField (EditFieldOf). An editor's first change puts the data
// set into edit state, as typing into a bound editor does.
//
// A record being inserted is shown at its place: before the current record when the grid
// inserted it, after the last record otherwise (the data set does not say which).
#include <QHash>
#include <QPointer>

#include <memory>
#include <vector>

#include "platform/data/DataSource.h"
#include "platform/widgets/DataLink.h"
#include "platform/widgets/GridData.h"

// The grid field of a data set field.
class TGridField : public widgets::GridField {
 public:
  explicit TGridField(data::TField* aField) : FField(aField) {}
  data::TField* Field() const { return FField; }

  QString fieldName() const override;
  QString displayLabel() const override;
  int displayWidth() const override;
  int size() const override;
  widgets::FieldKind kind() const override;
  int precision() const override;
  QString displayFormat() const override;
  void setDisplayFormat(const QString& f) override;
  bool readOnly() const override;
  bool visible() const override;
  bool calculated() const override;
  unsigned providerFlags() const override;
  bool isDataSetField() const override;

 private:
  QPointer<data::TField> FField;
};

class TGridDataLink : public widgets::GridDataSet, private data::TDataLink {
  Q_OBJECT
 public:
  explicit TGridDataLink(data::TDataSource* aSource, QObject* AOwner = nullptr);
  ~TGridDataLink() override;

  data::TClientDataSet* ClientDataSet() const { return DataSet(); }
  // The grid field of a data set field (null for a field of another data set).
  TGridField* GridFieldOf(data::TField* aField) const;

  QList<widgets::GridField*> fields() const override;
  State state() const override;
  bool readOnly() const override;
  int recordCount() const override;
  int currentIndex() const override;
  void moveTo(int index) override;
  QVariant recordValue(int index, widgets::GridField* field) const override;
  QString recordDisplayText(int index, widgets::GridField* field) const override;
  void edit() override;
  void insert() override;
  void append() override;
  void post() override;
  void cancel() override;
  void remove() override;
  void setFieldValue(widgets::GridField* field, const QVariant& value) override;
  QByteArray bookmark() const override;
  void gotoBookmark(const QByteArray& bookmark) override;

 private:
  void ActiveChanged() override;
  void DataSetChanged() override;
  void DataSetScrolled(int distance) override;
  void RecordChanged(data::TField* field) override;
  void EditingChanged() override;

  void SyncFields();
  data::TField* FieldOf(widgets::GridField* f) const;
  bool Inserting() const;
  // The row of the data set's own list behind a grid index; -1 for the record being
  // inserted.
  int SourceIndex(int index) const;

  std::vector<std::unique_ptr<TGridField>> FFields;
  QHash<data::TField*, TGridField*> FByField;
  int FInsertAt = -1;       // where the record being inserted shows
  int FPendingInsert = -1;  // set while the grid inserts
  int FLastCur = -1;
};

// The grid data source of a data source: made on first use, owned by it, the same each time.
widgets::GridDataSource* GridSourceOf(data::TDataSource* aSource);

// The kind of a data set field as the widgets name it.
widgets::FieldKind FieldKindOf(const data::TField* aField);

// A data set field as a data-bound editor sees it.
class TEditField : public widgets::BoundField {
 public:
  explicit TEditField(data::TField* aField) : FField(aField) {}
  data::TField* Field() const { return FField; }

  QString fieldName() const override;
  QString displayLabel() const override;
  int displayWidth() const override;
  int size() const override;
  widgets::FieldKind kind() const override { return FieldKindOf(FField); }
  int precision() const override;
  QString displayText() const override;
  QString asString() const override;
  QString displayFormat() const override;
  void setDisplayFormat(const QString& f) override;
  bool readOnly() const override;

 private:
  QPointer<data::TField> FField;
};

// The current record of a data source's data set for the data-bound editors. Values go to
// the editors as they show them: dates and times as QDateTime, decimals as their edit text,
// text as text; what an editor writes back is turned into the field's own kind (an empty
// text clears a field that is not text). Writing puts a browsing data set into edit state.
class TEditDataLink : public widgets::BoundSource, private data::TDataLink {
  Q_OBJECT
 public:
  explicit TEditDataLink(data::TDataSource* aSource, QObject* AOwner = nullptr);
  ~TEditDataLink() override;

  data::TClientDataSet* ClientDataSet() const { return DataSet(); }
  // The editor's view of a field of the data set (null for a field of another data set).
  TEditField* EditFieldOf(data::TField* aField);

  widgets::BoundField* field(const QString& name) const override;
  bool isActive() const override;
  QVariant value(const QString& name) const override;
  void setValue(const QString& name, const QVariant& v) override;
  // Puts a browsing data set into edit state (when its data source allows it); an empty one
  // gets its record.
  void beginEdit() override;

  // The value of aField as an editor shows it, and an editor's value as aField stores it.
  static QVariant EditorValue(const data::TField* aField);
  static void StoreEditorValue(data::TField* aField, const QVariant& v);

 private:
  void ActiveChanged() override;
  void DataSetChanged() override;
  void DataSetScrolled(int distance) override;
  void RecordChanged(data::TField* field) override;

  TEditField* FieldNamed(const QString& name) const;
  mutable std::vector<std::unique_ptr<TEditField>> FFields;
};

// The editors' source of a data source: made on first use, owned by it, the same each time.
TEditDataLink* EditSourceOf(data::TDataSource* aSource);
// The editors' view of aField, through the source of aSource.
widgets::BoundField* EditFieldOf(data::TDataSource* aSource, data::TField* aField);
