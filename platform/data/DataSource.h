#pragma once
// A data source joins bound controls (and detail data sets) to a data set. Each control holds
// a TDataLink on the source and hears about the data set through its virtual functions.
#include "platform/data/ClientDataSet.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

namespace data {

class TDataSource;

class TDataLink {
 public:
  TDataLink() = default;
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;
  virtual ~TDataLink();

  TDataSource* DataSource() const { return source_.data(); }
  void SetDataSource(TDataSource* source);
  TClientDataSet* DataSet() const;
  bool Active() const;   // the data set is open
  bool Editing() const;  // the data set is in dsEdit or dsInsert
  // Puts the data set into dsEdit when the source allows it (AutoEdit); returns Editing().
  bool Edit();

  // The data set opened or closed.
  virtual void ActiveChanged() {}
  // Rows changed (open, post, delete, cancel, apply, another order, EnableControls).
  virtual void DataSetChanged() {}
  // The cursor moved by distance records.
  virtual void DataSetScrolled(int distance) { (void)distance; }
  // A value of the current record changed (field), or the whole record (nullptr).
  virtual void RecordChanged(TField* field) { (void)field; }
  // The data set entered or left dsEdit/dsInsert.
  virtual void EditingChanged() {}
  // The data set is about to post: write pending edits to the fields.
  virtual void UpdateData() {}
  // True for links that hear about changes also while controls are disabled (detail data
  // sets).
  virtual bool ReceivesWhileDisabled() const { return false; }

 private:
  friend class TDataSource;
  QPointer<TDataSource> source_;
};

class TDataSource : public QObject {
 public:
  explicit TDataSource(QObject* owner = nullptr);
  ~TDataSource() override;

  TClientDataSet* DataSet() const { return dataSet_.data(); }
  void SetDataSet(TClientDataSet* dataSet);
  // A disabled source passes nothing on, and its links see no data set.
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  // Edit() of links may put the data set into dsEdit (default true).
  bool AutoEdit() const { return autoEdit_; }
  void SetAutoEdit(bool on) { autoEdit_ = on; }
  TDataSetState State() const;
  // With AutoEdit, puts a browsing data set into dsEdit.
  void Edit();

  const QList<TDataLink*>& Links() const { return links_; }

  std::function<void(TDataSource*)> OnStateChange;
  std::function<void(TDataSource*, TField*)> OnDataChange;  // nullptr: the whole record
  std::function<void(TDataSource*)> OnUpdateData;

 private:
  friend class TDataLink;
  friend class TClientDataSet;
  void AddLink(TDataLink* link);
  void RemoveLink(TDataLink* link);
  // From the data set: one notice for every link (disabled: only the links that receive
  // while disabled).
  void DataEvent(int notice, TField* field, int info, bool controlsDisabled);

  QPointer<TClientDataSet> dataSet_;
  QList<TDataLink*> links_;
  bool enabled_ = true;
  bool autoEdit_ = true;
};

}  // namespace data
