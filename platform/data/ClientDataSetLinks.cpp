// The client data set: nested data sets and master/detail links.
#include "platform/data/ClientDataSet.h"

#include "platform/data/DataSource.h"
#include "platform/data/EngineInternal.h"
#include "platform/data/Fields.h"
#include "platform/data/RecordStore.h"
#include "platform/data/Variant.h"

#include <algorithm>

namespace data {

using detail::TRow;
using detail::TRows;
using detail::TStore;

namespace {

// Maps a field type to the parameter type used to send it: memo onto string, autoinc onto integer,
// every date and time type onto ftDateTime, and any type not listed onto ftUnknown.
TParamDataType paramTypeOf(TFieldType t) {
  switch (t) {
    case TFieldType::ftString:
    case TFieldType::ftMemo: return TParamDataType::ftString;
    case TFieldType::ftWideString:
    case TFieldType::ftWideMemo: return TParamDataType::ftWideString;
    case TFieldType::ftSmallint: return TParamDataType::ftSmallint;
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc: return TParamDataType::ftInteger;
    case TFieldType::ftLargeint: return TParamDataType::ftLargeint;
    case TFieldType::ftFloat: return TParamDataType::ftFloat;
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd: return TParamDataType::ftBCD;
    case TFieldType::ftSQLTimeStamp:
    case TFieldType::ftDateTime:
    case TFieldType::ftDate:
    case TFieldType::ftTime: return TParamDataType::ftDateTime;
    case TFieldType::ftBoolean: return TParamDataType::ftBoolean;
    case TFieldType::ftBlob: return TParamDataType::ftBlob;
    default: return TParamDataType::ftUnknown;
  }
}

}  // namespace

// --- nesting, master and detail ------------------------------------------------------------------

TDataSetField* TClientDataSet::DataSetField() const { return dataSetField_.data(); }

TClientDataSet* TClientDataSet::ParentDataSet() const {
  return dataSetField_ ? dataSetField_->DataSet() : nullptr;
}

// Walks up ParentDataSet until a set with no parent is reached; a set that is not nested is its
// own root.
TClientDataSet* TClientDataSet::RootDataSet() {
  TClientDataSet* ds = this;
  while (ds->ParentDataSet()) ds = ds->ParentDataSet();
  return ds;
}

const TClientDataSet* TClientDataSet::Root() const {
  const TClientDataSet* ds = this;
  while (ds->ParentDataSet()) ds = ds->ParentDataSet();
  return ds;
}

// One entry for each TDataSetField among fields_ that has a nested set attached, in field order.
QList<TClientDataSet*> TClientDataSet::NestedDataSets() const {
  QList<TClientDataSet*> out;
  for (TField* f : fields_)
    if (auto* dsf = dynamic_cast<TDataSetField*>(f))
      if (dsf->nested_) out.append(dsf->nested_.data());
  return out;
}

// The set must be closed; a set already on the new field is detached from it, this set leaves its
// old field, and it opens at once if the new field's data set is active.
void TClientDataSet::SetDataSetField(TDataSetField* field) {
  if (dataSetField_.data() == field) return;
  CheckInactive();
  if (field && field->nested_ && field->nested_.data() != this) field->nested_->LeaveDataSetField();
  LeaveDataSetField();
  dataSetField_ = field;
  if (field) {
    field->nested_ = this;
    if (field->DataSet() && field->DataSet()->Active()) Open();
  }
}

void TClientDataSet::LeaveDataSetField() {
  if (!dataSetField_) return;
  CloseQuietly();
  // The field's back pointer is cleared only if it still points at this set, so it is left alone
  // once another set has taken the field.
  if (dataSetField_->nested_.data() == this) dataSetField_->nested_ = nullptr;
  dataSetField_ = nullptr;
}

TDataSource* TClientDataSet::MasterSource() const {
  return masterLink_ ? masterLink_->DataSource() : nullptr;
}

// The master link is created on the first non-null source; setting null without a link does
// nothing.
void TClientDataSet::SetMasterSource(TDataSource* source) {
  if (!masterLink_) {
    if (!source) return;
    masterLink_ = std::make_unique<TMasterLink>(this);
  }
  masterLink_->SetDataSource(source);
}

void TClientDataSet::SetMasterFields(const QString& names) {
  masterFields_ = names;
  if (Active()) MasterChanged(true);
}

// While active, every named field must be a data field, or it throws before anything changes; then
// the view is rebuilt in the new order, keeping the current row.
void TClientDataSet::SetIndexFieldNames(const QString& names) {
  if (Active()) {
    QList<TField*> list = GetFieldList(names);
    for (TField* f : list)
      if (f->FieldKind() != fkData) throw EDatabaseError(msg::FieldNotFound(f->FieldName()));
    indexFieldNames_ = names;
    indexFields_ = list;
    const TRow* keep = CurrentRow();
    RebuildView(keep, cur_);
    Notify(Notice::DataSet);
    return;
  }
  indexFieldNames_ = names;
}

// True when detail rows are fetched per master record: a master source is set, packetRecords_ is
// 0, master fields are named, and the set is not nested.
bool TClientDataSet::IsPacketDetail() const {
  return masterLink_ && masterLink_->DataSource() && packetRecords_ == 0 &&
         !masterFields_.isEmpty() && !dataSetField_;
}

void TClientDataSet::ReadMasterValues(QList<QVariant>* values, bool* hasRecord) const {
  values->clear();
  *hasRecord = false;
  TClientDataSet* master = masterLink_ ? masterLink_->DataSet() : nullptr;
  if (!master || !master->Active() || masterFields_.isEmpty()) return;
  // An empty master has no record unless it is inserting one.
  if (master->IsEmpty() && master->EffectiveState() != dsInsert) return;
  const QList<TField*> masterFields = master->GetFieldList(masterFields_);
  const QStringList detailNames = detail::SplitNames(indexFieldNames_);
  *hasRecord = true;
  for (int i = 0; i < masterFields.size(); ++i) {
    QVariant v = masterFields[i]->Value();
    // Master value i is converted to the type of detail index field i; a missing field or a failed
    // conversion keeps the master's value as it is.
    if (TField* d = i < detailNames.size() ? FindField(detailNames[i]) : nullptr) {
      try {
        v = d->Convert(v);
      } catch (const Exception&) {
      }
    }
    values->append(v);
  }
}

// Returns params_ plus, for a packet detail, one parameter per index field, named after it and
// valued from masterValues_ at the same position; its type comes from the detail field, else the
// master field.
TParams TClientDataSet::FetchParams() const {
  TParams params = params_;
  if (!IsPacketDetail()) return params;
  const QStringList names = detail::SplitNames(indexFieldNames_);
  TClientDataSet* master = masterLink_->DataSet();
  const QStringList masterNames = detail::SplitNames(masterFields_);
  for (int i = 0; i < names.size() && i < masterNames.size(); ++i) {
    TParamDataType type = TParamDataType::ftUnknown;
    if (TField* d = FindField(names[i])) type = paramTypeOf(d->DataType());
    else if (TField* m = master ? master->FindField(masterNames[i]) : nullptr)
      type = paramTypeOf(m->DataType());
    TParam* p = params.FindParam(names[i]);
    if (!p) p = params.CreateParam(type, names[i]);
    const QVariant v = masterValues_.value(i);
    // If the value does not fit the chosen type, the type is reset to ftUnknown and the value set
    // again.
    try {
      p->SetValue(v);
    } catch (const Exception&) {
      p->SetDataType(TParamDataType::ftUnknown);
      p->SetValue(v);
    }
  }
  return params;
}

// Fetches the rows for the current master values; the packet's fields must match defs_ in count
// and in name (ignoring case), or it throws before any row is added; the key is then recorded in
// fetchedKeys_ so it is not fetched again.
void TClientDataSet::FetchMoreForMaster() {
  TDataPacket packet = remoteServer_->GetRecords(providerName_, FetchParams());
  if (packet.Fields.size() != defs_.size())
    throw EDatabaseError(QStringLiteral("%1: the provider's fields changed").arg(Name()));
  for (int i = 0; i < defs_.size(); ++i)
    if (packet.Fields[i].Name.compare(defs_[i].Name, Qt::CaseInsensitive) != 0)
      throw EDatabaseError(QStringLiteral("%1: the provider's fields changed").arg(Name()));
  TRows rows = store_->FromPacket(packet.Rows, defs_);
  for (auto& r : rows) store_->Rows.push_back(std::move(r));
  fetchedKeys_.append(masterValues_);
}

void TClientDataSet::MasterChanged(bool force) {
  if (!Active()) return;
  QList<QVariant> values;
  bool has = false;
  ReadMasterValues(&values, &has);
  // Nothing happens unless forced or the has-record flag or the values changed.
  if (!force && has == masterHasRecord_ && values == masterValues_) return;
  CheckBrowseMode();
  masterValues_ = values;
  masterHasRecord_ = has;
  // A fetch happens only for a packet detail whose master has a record, without local data, with a
  // server, for a key not fetched yet and with no null in the key.
  if (IsPacketDetail() && has && !localData_ && remoteServer_ && !fetchedKeys_.contains(values) &&
      std::none_of(values.begin(), values.end(), [](const QVariant& v) { return VarIsNull(v); }))
    FetchMoreForMaster();
  // A new master key starts the detail view at its first row.
  RebuildView(nullptr, 0);
  bof_ = true;
  eof_ = view_.empty();
  CalculateFields();
  for (TClientDataSet* child : NestedDataSets()) child->ParentChanged(false);
  Notify(Notice::DataSet);
}

// A row passes when there is no master filter and fails when the master has no record; otherwise
// the first n index fields are compared with the master values, n being the shorter list's length.
bool TClientDataSet::InRange(const TRow* row) const {
  if (!masterLink_ || !masterLink_->DataSource() || masterFields_.isEmpty()) return true;
  if (!masterHasRecord_) return false;
  const int n = std::min(static_cast<int>(masterValues_.size()), static_cast<int>(indexFields_.size()));
  for (int i = 0; i < n; ++i) {
    TField* f = indexFields_[i];
    if (f->CompareValues(f->Coerce(row->Values.value(f->slot_)), masterValues_[i]) != 0) return false;
  }
  return true;
}

}  // namespace data
