/*
 * Keeps a two-way registry between a data source and its links, and between a data source and its
 * data set, and passes each data-set notice to the links and then to the source's callbacks. Links
 * register through SetDataSource, and a source registers with a data set through SetDataSet. Each
 * side's destructor unhooks itself, so no list keeps a pointer to a dead object.
 */
#include "platform/data/DataSource.h"

namespace data {

TDataLink::~TDataLink() {
  if (source_) source_->RemoveLink(this);
}

void TDataLink::SetDataSource(TDataSource* source) {
  if (source_.data() == source) return;
  if (source_) source_->RemoveLink(this);
  source_ = source;
  if (source) source->AddLink(this);
  // Runs on every change, including a change to nullptr, so a control refreshes for its new source
  // or for having none.
  ActiveChanged();
}

TClientDataSet* TDataLink::DataSet() const {
  // A disabled source hides its data set, so Active, Editing and Edit all read false through here.
  return source_ && source_->Enabled() ? source_->DataSet() : nullptr;
}

bool TDataLink::Active() const {
  TClientDataSet* ds = DataSet();
  return ds && ds->Active();
}

bool TDataLink::Editing() const {
  TClientDataSet* ds = DataSet();
  return ds && (ds->State() == dsEdit || ds->State() == dsInsert);
}

bool TDataLink::Edit() {
  if (source_ && !Editing()) source_->Edit();
  return Editing();
}

TDataSource::TDataSource(QObject* owner) : QObject(owner) {}

TDataSource::~TDataSource() {
  // Detaching the data set first lets the links hear ActiveChanged while the source still lists
  // them.
  SetDataSet(nullptr);
  const QList<TDataLink*> links = links_;
  links_.clear();
  // Clearing source_ before the second round of ActiveChanged means each link then sees no data
  // set. A link destroyed during that call will not reach back into this source.
  for (TDataLink* link : links) link->source_ = nullptr;
  for (TDataLink* link : links) link->ActiveChanged();
}

void TDataSource::SetDataSet(TClientDataSet* dataSet) {
  if (dataSet_.data() == dataSet) return;
  if (dataSet_) dataSet_->sources_.removeAll(this);
  dataSet_ = dataSet;
  if (dataSet) dataSet->sources_.append(this);
  // Iterates over a copy because a link's ActiveChanged may add or remove links.
  for (TDataLink* link : QList<TDataLink*>(links_)) link->ActiveChanged();
  if (OnStateChange) OnStateChange(this);
}

void TDataSource::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  for (TDataLink* link : QList<TDataLink*>(links_)) link->ActiveChanged();
}

TDataSetState TDataSource::State() const {
  return dataSet_ && enabled_ ? dataSet_->State() : dsInactive;
}

void TDataSource::Edit() {
  if (autoEdit_ && dataSet_ && enabled_ && dataSet_->State() == dsBrowse) dataSet_->Edit();
}

void TDataSource::AddLink(TDataLink* link) {
  if (!links_.contains(link)) links_.append(link);
}

void TDataSource::RemoveLink(TDataLink* link) { links_.removeAll(link); }

void TDataSource::DataEvent(int notice, TField* field, int info, bool controlsDisabled) {
  if (!enabled_) return;
  using N = TClientDataSet::Notice;
  const N n = static_cast<N>(notice);
  // Links may come and go while they are told; tell those present at the start that remain.
  const QList<TDataLink*> links = links_;
  for (TDataLink* link : links) {
    if (!links_.contains(link)) continue;
    if (controlsDisabled && !link->ReceivesWhileDisabled()) continue;
    switch (n) {
      case N::Active: link->ActiveChanged(); break;
      case N::DataSet: link->DataSetChanged(); break;
      case N::Scrolled: link->DataSetScrolled(info); break;
      case N::Field: link->RecordChanged(field); break;
      case N::State: link->EditingChanged(); break;
      case N::UpdateData: link->UpdateData(); break;
    }
  }
  // The handlers run only when controls are enabled. An Active notice fires both OnStateChange and
  // OnDataChange, the latter with a null field.
  if (controlsDisabled) return;
  switch (n) {
    case N::Active:
    case N::State:
      if (OnStateChange) OnStateChange(this);
      if (n == N::Active && OnDataChange) OnDataChange(this, nullptr);
      break;
    case N::DataSet:
    case N::Scrolled:
      if (OnDataChange) OnDataChange(this, nullptr);
      break;
    case N::Field:
      if (OnDataChange) OnDataChange(this, field);
      break;
    case N::UpdateData:
      if (OnUpdateData) OnUpdateData(this);
      break;
  }
}

}  // namespace data
