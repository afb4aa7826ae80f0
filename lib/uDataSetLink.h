#pragma once
// Joins the client data sets to the grids, chart views, pivot grids and tree lists: a
// widgets::GridDataSet over the data set of a data::TDataSource, with one widgets::GridField
// per data::TField. The link hears the data set through a data link, so the grid follows
// every scroll, Locate, post and refresh, and the grid's moves and edits go to the data set.
//
// A record being inserted is shown at its place: before the current record when the grid
// inserted it, after the last record otherwise (the data set does not say which).
#include <QHash>
#include <QPointer>

#include <memory>
#include <vector>

#include "platform/data/DataSource.h"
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
