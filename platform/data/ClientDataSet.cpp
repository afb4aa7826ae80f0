// The client data set: construction, fields, values, opening and closing, notices.
#include "platform/data/ClientDataSet.h"

#include "platform/data/DataSource.h"
#include "platform/data/EngineInternal.h"
#include "platform/data/Fields.h"
#include "platform/data/RecordStore.h"
#include "platform/data/Variant.h"

namespace data {

using detail::TRow;
using detail::TRows;
using detail::TStore;

TClientDataSet::TClientDataSet(QObject* owner) : QObject(owner) {}

// Closes without events first, which deletes the default fields, then cuts every remaining link.
// Sources and fields are walked over copies so each loop stays valid if a call edits the list.
// Declared fields are not deleted; they are left with no data set and slot -1.
TClientDataSet::~TClientDataSet() {
  CloseQuietly();
  masterLink_.reset();
  for (TDataSource* s : QList<TDataSource*>(sources_)) s->SetDataSet(nullptr);
  sources_.clear();
  LeaveDataSetField();
  for (TField* f : QList<TField*>(fields_)) {
    f->dataSet_ = nullptr;
    f->slot_ = -1;
  }
  fields_.clear();
}

// --- fields ------------------------------------------------------------------------------------

TField* TClientDataSet::FindField(const QString& name) const {
  // Linear, case-insensitive scan in field order, so with two fields of the same name the first
  // one wins.
  for (TField* f : fields_)
    if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0) return f;
  return nullptr;
}

TField* TClientDataSet::FieldByName(const QString& name) const {
  TField* f = FindField(name);
  if (!f) throw EDatabaseError(msg::FieldNotFound(name));
  return f;
}

// Keeps the order of the names and repeats a field named twice; the first missing name raises
// through FieldByName.
QList<TField*> TClientDataSet::GetFieldList(const QString& names) const {
  QList<TField*> out;
  for (const QString& n : detail::SplitNames(names)) out.append(FieldByName(n));
  return out;
}

// The slot stays -1 until MapFields assigns one when the data set opens.
void TClientDataSet::AttachField(TField* field) {
  fields_.append(field);
  field->dataSet_ = this;
  field->slot_ = -1;
}

// Also drops the field from indexFields_, so the index order never refers to a detached field.
void TClientDataSet::DetachField(TField* field) {
  fields_.removeAll(field);
  indexFields_.removeAll(field);
  field->dataSet_ = nullptr;
  field->slot_ = -1;
}

void TClientDataSet::MoveField(TField* field, int index) {
  const int from = fields_.indexOf(field);
  if (from < 0) return;
  // The index is clamped to the list: with 5 fields, 9 becomes 4 and -3 becomes 0.
  const int to = std::clamp(index, 0, static_cast<int>(fields_.size()) - 1);
  if (from == to) return;
  fields_.move(from, to);
  if (Active()) Notify(Notice::DataSet);
}

void TClientDataSet::CheckInactive() const {
  if (Active()) throw EDatabaseError(msg::DataSetOpen());
}

void TClientDataSet::CheckActive() const {
  if (!Active()) throw EDatabaseError(msg::DataSetClosed());
}

bool TClientDataSet::Editing() const {
  const TDataSetState s = EffectiveState();
  return s == dsEdit || s == dsInsert;
}

// Order of precedence: a temporary row read without moving the cursor, then the edit buffer, then
// the current row of the view. Returns null when there is no current record.
const QList<QVariant>* TClientDataSet::CurrentValues() const {
  if (tempRow_) return &tempRow_->Values;
  if (Editing()) return &editValues_;
  if (cur_ >= 0 && cur_ < static_cast<int>(view_.size())) return &view_[cur_]->Values;
  return nullptr;
}

const TRow* TClientDataSet::CurrentRow() const {
  if (cur_ >= 0 && cur_ < static_cast<int>(view_.size())) return view_[cur_];
  return nullptr;
}

// Data fields read their column slot from the current values. Calculated and lookup fields read
// their own slot from calc_, or from tempCalc_ while a temporary row is read.
QVariant TClientDataSet::GetFieldValue(const TField* field) const {
  if (!Active() || field->slot_ < 0) return QVariant();
  if (field->FieldKind() == fkData) {
    const QList<QVariant>* values = CurrentValues();
    return values ? values->value(field->slot_) : QVariant();
  }
  return (tempRow_ ? tempCalc_ : calc_).value(field->slot_);
}

void TClientDataSet::SetFieldValue(TField* field, const QVariant& value) {
  CheckActive();
  if (field->slot_ < 0) throw EDatabaseError(msg::FieldNotFound(field->FieldName()));
  if (field->FieldKind() != fkData) {
    // While OnCalcFields runs, writes go straight into the calculated values with no events and no
    // notice; a slot beyond the list is dropped.
    if (state_ == dsCalcFields) {
      QList<QVariant>& calc = tempRow_ ? tempCalc_ : calc_;
      if (field->slot_ < calc.size()) calc[field->slot_] = value;
      return;
    }
    if (!Editing()) throw EDatabaseError(msg::NotEditing());
    // Writing a lookup field stores nothing in the field itself; it sets the key fields of this
    // data set instead.
    if (field->Lookup()) {
      SetLookupKeys(field, value);
      return;
    }
    if (field->slot_ < calc_.size()) calc_[field->slot_] = value;
    if (field->OnChange) field->OnChange(field);
    Notify(Notice::Field, field);
    return;
  }
  if (!Editing() || state_ == dsCalcFields) throw EDatabaseError(msg::NotEditing());
  if (field->ReadOnly()) throw EDatabaseError(msg::FieldReadOnly(field->DisplayName()));
  // A nested data-set field accepts no value; the write is ignored without an error.
  if (field->DataType() == TFieldType::ftDataSet) return;
  if (field->OnValidate) {
    // validating_ points at the pending value only while OnValidate runs, and is cleared on the
    // exception path too. A handler that throws leaves the buffer unchanged.
    field->validating_ = &value;
    try {
      field->OnValidate(field);
    } catch (...) {
      field->validating_ = nullptr;
      throw;
    }
    field->validating_ = nullptr;
  }
  // The edit buffer can be shorter than the column list, so it is grown before the slot is
  // written.
  if (editValues_.size() < defs_.size()) editValues_.resize(defs_.size());
  editValues_[field->slot_] = value;
  modified_ = true;
  if (field->OnChange) field->OnChange(field);
  // Calculated fields are recomputed before the notice, so controls see values that agree with the
  // new one.
  CalculateFields();
  Notify(Notice::Field, field);
}

// Searches the lookup data set for the record whose result field equals the written value, and
// takes that record's lookup key fields. A null value, or an absent or closed lookup data set,
// nulls every key field. With KeyFields "A;B" and a found list [1, 2], A gets 1 and B gets 2.
void TClientDataSet::SetLookupKeys(TField* field, const QVariant& value) {
  TClientDataSet* lookup = field->LookupDataSet();
  const QList<TField*> keys = GetFieldList(field->KeyFields());
  QVariant found;
  if (!VarIsNull(value) && lookup && lookup->Active())
    found = lookup->Lookup(field->LookupResultField(), value, field->LookupKeyFields());
  for (int i = 0; i < keys.size(); ++i) {
    QVariant v;
    if (!VarIsNull(found)) v = keys.size() == 1 ? found : found.toList().value(i);
    keys[i]->SetValue(v);
  }
}

// Skips calculated, optional, read-only and nested data-set fields, and checks the edit buffer;
// the first null field in field order raises.
void TClientDataSet::CheckRequired() const {
  for (TField* f : fields_) {
    if (f->FieldKind() != fkData || !f->Required() || f->ReadOnly() ||
        f->DataType() == TFieldType::ftDataSet)
      continue;
    if (VarIsNull(editValues_.value(f->slot_)))
      throw EDatabaseError(msg::FieldRequired(f->DisplayName()));
  }
}

// --- opening -------------------------------------------------------------------------------------

void TClientDataSet::Open() {
  if (Active()) return;
  TClientDataSet* parent = ParentDataSet();
  // A nested data set needs its parent open; any other data set needs both a provider name and a
  // provider.
  if (dataSetField_ && (!parent || !parent->Active())) throw EDatabaseError(msg::NoParentDataSet());
  if (!dataSetField_ && (providerName_.isEmpty() || !remoteServer_))
    throw EDatabaseError(msg::NoProvider(Name()));
  if (BeforeOpen) BeforeOpen(this);
  // Any failure while opening closes the data set without events and rethrows, so BeforeOpen has
  // run but AfterOpen never does.
  try {
    if (dataSetField_) {
      const int col = dataSetField_->slot_;
      // The nested columns come from the parent column's child definitions. When it has none, they
      // come from the declared data fields.
      defs_ = col >= 0 && col < parent->defs_.size() ? parent->defs_[col].Children : QList<TFieldDef>();
      if (defs_.isEmpty()) defs_ = DefsFromFields();
      const std::vector<int> nested = detail::NestedColumns(parent->defs_);
      // The position of this column among the parent's nested columns. With nested columns 2 and
      // 5, column 5 gives 1.
      nestedIndex_ = static_cast<int>(std::find(nested.begin(), nested.end(), col) - nested.begin());
      // Shares the parent's row store, so nested edits land in the root's rows and change log.
      store_ = parent->store_;
      localData_ = parent->localData_;
    } else {
      localData_ = false;
      ReadMasterValues(&masterValues_, &masterHasRecord_);
      TDataPacket packet = remoteServer_->GetRecords(providerName_, FetchParams());
      auto store = std::make_shared<TStore>();
      store->Rows = store->FromPacket(packet.Rows, packet.Fields);
      defs_ = packet.Fields;
      store_ = store;
      fetchedKeys_.clear();
      // For an on-demand detail, the master values just read count as already fetched.
      if (IsPacketDetail()) fetchedKeys_.append(masterValues_);
    }
    OpenCommon();
  } catch (...) {
    CloseQuietly();
    throw;
  }
  // Outside the try, so an exception from AfterOpen or AfterScroll leaves the data set open.
  FinishOpen();
}

void TClientDataSet::CreateDataSet() {
  if (Active()) Close();
  // Declared fields take precedence over FieldDefs.
  const QList<TFieldDef> defs = fields_.isEmpty() ? defs_ : DefsFromFields();
  if (defs.isEmpty()) throw EDatabaseError(msg::NoFields(Name()));
  if (BeforeOpen) BeforeOpen(this);
  try {
    defs_ = defs;
    store_ = std::make_shared<TStore>();
    localData_ = true;
    masterValues_.clear();
    ReadMasterValues(&masterValues_, &masterHasRecord_);
    OpenCommon();
  } catch (...) {
    CloseQuietly();
    throw;
  }
  FinishOpen();
}

// Runs no BeforeOpen, AfterOpen or notice. The values are padded with nulls, or cut, to the number
// of definitions.
void TClientDataSet::OpenOnRow(const QList<TFieldDef>& defs, const QList<QVariant>& values) {
  defs_ = defs;
  store_ = std::make_shared<TStore>();
  auto row = store_->NewRow(defs);
  row->Values = values;
  row->Values.resize(defs.size());
  store_->Rows.push_back(std::move(row));
  localData_ = true;
  OpenCommon();
}

QList<TFieldDef> TClientDataSet::DefsFromFields() const {
  QList<TFieldDef> defs;
  for (TField* f : fields_)
    if (f->FieldKind() == fkData) defs.append(f->Def());
  return defs;
}

// Default fields are made only when no field is declared, and are flagged so CloseQuietly deletes
// them.
void TClientDataSet::MakeDefaultFields() {
  if (!fields_.isEmpty()) return;
  for (const TFieldDef& def : defs_) {
    TField* f = CreateField(def, this);
    f->defaultField_ = true;
    AttachField(f);
  }
}

void TClientDataSet::DropDefaultFields() {
  // Walked over a copy because deleting a field may change fields_.
  for (TField* f : QList<TField*>(fields_))
    if (f->defaultField_) delete f;
}

// Each data field gets the index of the column with its name, ignoring case. Calculated fields are
// numbered from 0 in field order. With columns [Id, Name] and fields Name, Total (calculated), Id,
// Tax (calculated), the slots are 1, 0, 0 and 1.
void TClientDataSet::MapFields() {
  calcCount_ = 0;
  for (TField* f : fields_) {
    if (f->FieldKind() == fkData) {
      int col = -1;
      for (int i = 0; i < defs_.size(); ++i)
        if (defs_[i].Name.compare(f->FieldName(), Qt::CaseInsensitive) == 0) {
          col = i;
          break;
        }
      if (col < 0) throw EDatabaseError(msg::FieldNotFound(f->FieldName()));
      f->slot_ = col;
      if (auto* dsf = dynamic_cast<TDataSetField*>(f)) dsf->childDefs_ = defs_[col].Children;
    } else {
      f->slot_ = calcCount_++;
    }
  }
  indexFields_.clear();
  for (TField* f : GetFieldList(indexFieldNames_)) {
    if (f->FieldKind() != fkData) throw EDatabaseError(msg::FieldNotFound(f->FieldName()));
    indexFields_.append(f);
  }
}

// The order matters: fields exist before they are mapped, calc_ is sized from calcCount_ before
// CalculateFields, and nested children open last because they show the parent's current row.
void TClientDataSet::OpenCommon() {
  MakeDefaultFields();
  MapFields();
  state_ = dsBrowse;
  modified_ = false;
  calc_ = QList<QVariant>(calcCount_);
  RebuildView(nullptr, 0);
  bof_ = true;
  eof_ = view_.empty();
  CalculateFields();
  for (TClientDataSet* child : NestedDataSets()) child->Open();
}

void TClientDataSet::FinishOpen() {
  Notify(Notice::Active);
  if (AfterOpen) AfterOpen(this);
  // AfterScroll runs after open only when there is a first record to land on.
  if (!IsEmpty() && AfterScroll) AfterScroll(this);
}

void TClientDataSet::Close() {
  if (!Active()) return;
  if (BeforeClose) BeforeClose(this);
  CloseQuietly();
  Notify(Notice::Active);
  if (AfterClose) AfterClose(this);
}

// Closes nested children first; each sends its own Active notice, while no Before/AfterClose event
// runs at any level. Slots are reset before the default fields are deleted.
void TClientDataSet::CloseQuietly() {
  for (TClientDataSet* child : NestedDataSets()) {
    if (!child->Active()) continue;
    child->CloseQuietly();
    child->Notify(Notice::Active);
  }
  state_ = dsInactive;
  modified_ = false;
  editValues_.clear();
  editRow_ = nullptr;
  insertRow_.reset();
  insertBefore_ = nullptr;
  view_.clear();
  cur_ = -1;
  bof_ = eof_ = true;
  calc_.clear();
  tempRow_ = nullptr;
  tempCalc_.clear();
  store_.reset();
  lastSource_ = nullptr;
  fetchedKeys_.clear();
  masterValues_.clear();
  masterHasRecord_ = false;
  nestedIndex_ = -1;
  for (TField* f : fields_) f->slot_ = -1;
  DropDefaultFields();
}

void TClientDataSet::EmptyDataSet() {
  CheckActive();
  // A nested data set deletes its visible rows one by one, so each is logged as a deletion. The
  // root cancels every open edit in its tree, then clears all rows.
  if (dataSetField_) {
    Cancel();
    First();
    while (!IsEmpty()) Delete();
    return;
  }
  for (TClientDataSet* ds : Tree())
    if (ds->Editing()) ds->Cancel();
  RefreshTree([this] { store_->Rows.clear(); });
}

// --- old, new and current values ------------------------------------------------------------------

QVariant TClientDataSet::FieldOldValue(const TField* field) const {
  if (!Active() || field->FieldKind() != fkData || field->slot_ < 0) return QVariant();
  // A temporary row takes precedence. Otherwise dsInsert has no old value, dsEdit reads the row
  // being edited, and browsing reads the current row. Rows still marked inserted have no original.
  const TRow* row = tempRow_;
  if (!row) {
    if (EffectiveState() == dsInsert) return QVariant();
    row = EffectiveState() == dsEdit ? editRow_ : CurrentRow();
  }
  if (!row || row->Status == usInserted) return QVariant();
  return field->Coerce(row->Original().value(field->slot_));
}

QVariant TClientDataSet::FieldNewValue(const TField* field) const { return field->Value(); }

// No current server value is kept here, so this always returns unassigned.
QVariant TClientDataSet::FieldCurValue(const TField*) const { return Unassigned(); }

void TClientDataSet::SetFieldNewValue(TField* field, const QVariant& value) { field->SetValue(value); }

// --- controls ------------------------------------------------------------------------------------

void TClientDataSet::DisableControls() { ++controlsDisabled_; }

void TClientDataSet::EnableControls() {
  // Extra calls at zero are ignored; only the call that brings the count back to zero sends a
  // notice. A held-back Active notice takes precedence over DataSetChanged.
  if (controlsDisabled_ == 0) return;
  if (--controlsDisabled_ > 0) return;
  const bool active = pendingActive_, any = pendingNotice_;
  pendingActive_ = pendingNotice_ = false;
  if (active) Notify(Notice::Active);
  else if (any) Notify(Notice::DataSet);
}

void TClientDataSet::Notify(Notice notice, TField* field, int info) {
  // While controls are disabled the notice is still delivered, flagged as disabled, and remembered
  // for EnableControls.
  const bool disabled = controlsDisabled_ > 0;
  if (disabled) {
    pendingNotice_ = true;
    if (notice == Notice::Active) pendingActive_ = true;
  }
  // Walks a copy and skips sources removed by an earlier delivery.
  for (TDataSource* s : QList<TDataSource*>(sources_))
    if (sources_.contains(s)) s->DataEvent(static_cast<int>(notice), field, info, disabled);
}

}  // namespace data
