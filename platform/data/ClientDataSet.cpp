#include "platform/data/ClientDataSet.h"

#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"
#include "platform/data/RecordStore.h"
#include "platform/data/Variant.h"

#include <QtEndian>

#include <algorithm>

namespace data {

using detail::TRow;
using detail::TRows;
using detail::TStore;

// The detail side of a master/detail pair: follows the master's data source, also while the
// master's controls are disabled.
class TMasterLink : public TDataLink {
 public:
  explicit TMasterLink(TClientDataSet* detail) : detail_(detail) {}
  bool ReceivesWhileDisabled() const override { return true; }
  void ActiveChanged() override { detail_->MasterChanged(true); }
  void DataSetChanged() override { detail_->MasterChanged(false); }
  void DataSetScrolled(int) override { detail_->MasterChanged(false); }
  void RecordChanged(TField* field) override {
    if (field) detail_->MasterChanged(false);
  }

 private:
  TClientDataSet* detail_;
};

namespace {

QStringList splitNames(const QString& names) {
  QStringList out;
  for (const QString& n : names.split(QLatin1Char(';'))) {
    const QString t = n.trimmed();
    if (!t.isEmpty()) out.append(t);
  }
  return out;
}

TBookmark bookmarkOf(int id) {
  QByteArray b(4, '\0');
  qToBigEndian<qint32>(id, b.data());
  return b;
}

int idOf(const TBookmark& b) {
  if (b.size() != 4) return 0;
  return qFromBigEndian<qint32>(b.constData());
}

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

TClientDataSet::TClientDataSet(QObject* owner) : QObject(owner) {}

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
  for (TField* f : fields_)
    if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0) return f;
  return nullptr;
}

TField* TClientDataSet::FieldByName(const QString& name) const {
  TField* f = FindField(name);
  if (!f) throw EDatabaseError(msg::FieldNotFound(name));
  return f;
}

QList<TField*> TClientDataSet::GetFieldList(const QString& names) const {
  QList<TField*> out;
  for (const QString& n : splitNames(names)) out.append(FieldByName(n));
  return out;
}

void TClientDataSet::AttachField(TField* field) {
  fields_.append(field);
  field->dataSet_ = this;
  field->slot_ = -1;
}

void TClientDataSet::DetachField(TField* field) {
  fields_.removeAll(field);
  indexFields_.removeAll(field);
  field->dataSet_ = nullptr;
  field->slot_ = -1;
}

void TClientDataSet::MoveField(TField* field, int index) {
  const int from = fields_.indexOf(field);
  if (from < 0) return;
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
    if (state_ == dsCalcFields) {
      QList<QVariant>& calc = tempRow_ ? tempCalc_ : calc_;
      if (field->slot_ < calc.size()) calc[field->slot_] = value;
      return;
    }
    if (!Editing()) throw EDatabaseError(msg::NotEditing());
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
  if (field->DataType() == TFieldType::ftDataSet) return;
  if (field->OnValidate) {
    field->validating_ = &value;
    try {
      field->OnValidate(field);
    } catch (...) {
      field->validating_ = nullptr;
      throw;
    }
    field->validating_ = nullptr;
  }
  if (editValues_.size() < defs_.size()) editValues_.resize(defs_.size());
  editValues_[field->slot_] = value;
  modified_ = true;
  if (field->OnChange) field->OnChange(field);
  CalculateFields();
  Notify(Notice::Field, field);
}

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

void TClientDataSet::CheckRequired() const {
  for (TField* f : fields_) {
    if (f->FieldKind() != fkData || !f->Required() || f->ReadOnly() ||
        f->DataType() == TFieldType::ftDataSet)
      continue;
    if (VarIsNull(editValues_.value(f->slot_)))
      throw EDatabaseError(msg::FieldRequired(f->DisplayName()));
  }
}

// --- nesting, master and detail ------------------------------------------------------------------

TDataSetField* TClientDataSet::DataSetField() const { return dataSetField_.data(); }

TClientDataSet* TClientDataSet::ParentDataSet() const {
  return dataSetField_ ? dataSetField_->DataSet() : nullptr;
}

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

QList<TClientDataSet*> TClientDataSet::NestedDataSets() const {
  QList<TClientDataSet*> out;
  for (TField* f : fields_)
    if (auto* dsf = dynamic_cast<TDataSetField*>(f))
      if (dsf->nested_) out.append(dsf->nested_.data());
  return out;
}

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
  if (dataSetField_->nested_.data() == this) dataSetField_->nested_ = nullptr;
  dataSetField_ = nullptr;
}

TDataSource* TClientDataSet::MasterSource() const {
  return masterLink_ ? masterLink_->DataSource() : nullptr;
}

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

bool TClientDataSet::IsPacketDetail() const {
  return masterLink_ && masterLink_->DataSource() && packetRecords_ == 0 &&
         !masterFields_.isEmpty() && !dataSetField_;
}

void TClientDataSet::ReadMasterValues(QList<QVariant>* values, bool* hasRecord) const {
  values->clear();
  *hasRecord = false;
  TClientDataSet* master = masterLink_ ? masterLink_->DataSet() : nullptr;
  if (!master || !master->Active() || masterFields_.isEmpty()) return;
  if (master->IsEmpty() && master->EffectiveState() != dsInsert) return;
  const QList<TField*> masterFields = master->GetFieldList(masterFields_);
  const QStringList detailNames = splitNames(indexFieldNames_);
  *hasRecord = true;
  for (int i = 0; i < masterFields.size(); ++i) {
    QVariant v = masterFields[i]->Value();
    if (TField* d = i < detailNames.size() ? FindField(detailNames[i]) : nullptr) {
      try {
        v = d->Convert(v);
      } catch (const Exception&) {
      }
    }
    values->append(v);
  }
}

TParams TClientDataSet::FetchParams() const {
  TParams params = params_;
  if (!IsPacketDetail()) return params;
  const QStringList names = splitNames(indexFieldNames_);
  TClientDataSet* master = masterLink_->DataSet();
  const QStringList masterNames = splitNames(masterFields_);
  for (int i = 0; i < names.size() && i < masterNames.size(); ++i) {
    TParamDataType type = TParamDataType::ftUnknown;
    if (TField* d = FindField(names[i])) type = paramTypeOf(d->DataType());
    else if (TField* m = master ? master->FindField(masterNames[i]) : nullptr)
      type = paramTypeOf(m->DataType());
    TParam* p = params.FindParam(names[i]);
    if (!p) p = params.CreateParam(type, names[i]);
    const QVariant v = masterValues_.value(i);
    try {
      p->SetValue(v);
    } catch (const Exception&) {
      p->SetDataType(TParamDataType::ftUnknown);
      p->SetValue(v);
    }
  }
  return params;
}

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
  if (!force && has == masterHasRecord_ && values == masterValues_) return;
  CheckBrowseMode();
  masterValues_ = values;
  masterHasRecord_ = has;
  if (IsPacketDetail() && has && !localData_ && remoteServer_ && !fetchedKeys_.contains(values) &&
      std::none_of(values.begin(), values.end(), [](const QVariant& v) { return VarIsNull(v); }))
    FetchMoreForMaster();
  RebuildView(nullptr, 0);
  bof_ = true;
  eof_ = view_.empty();
  CalculateFields();
  for (TClientDataSet* child : NestedDataSets()) child->ParentChanged(false);
  Notify(Notice::DataSet);
}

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

// --- opening -------------------------------------------------------------------------------------

void TClientDataSet::Open() {
  if (Active()) return;
  TClientDataSet* parent = ParentDataSet();
  if (dataSetField_ && (!parent || !parent->Active())) throw EDatabaseError(msg::NoParentDataSet());
  if (!dataSetField_ && (providerName_.isEmpty() || !remoteServer_))
    throw EDatabaseError(msg::NoProvider(Name()));
  if (BeforeOpen) BeforeOpen(this);
  try {
    if (dataSetField_) {
      const int col = dataSetField_->slot_;
      defs_ = col >= 0 && col < parent->defs_.size() ? parent->defs_[col].Children : QList<TFieldDef>();
      if (defs_.isEmpty()) defs_ = DefsFromFields();
      const std::vector<int> nested = detail::NestedColumns(parent->defs_);
      nestedIndex_ = static_cast<int>(std::find(nested.begin(), nested.end(), col) - nested.begin());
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
      if (IsPacketDetail()) fetchedKeys_.append(masterValues_);
    }
    OpenCommon();
  } catch (...) {
    CloseQuietly();
    throw;
  }
  FinishOpen();
}

void TClientDataSet::CreateDataSet() {
  if (Active()) Close();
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

void TClientDataSet::MakeDefaultFields() {
  if (!fields_.isEmpty()) return;
  for (const TFieldDef& def : defs_) {
    TField* f = CreateField(def, this);
    f->defaultField_ = true;
    AttachField(f);
  }
}

void TClientDataSet::DropDefaultFields() {
  for (TField* f : QList<TField*>(fields_))
    if (f->defaultField_) delete f;
}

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
  if (!IsEmpty() && AfterScroll) AfterScroll(this);
}

void TClientDataSet::Close() {
  if (!Active()) return;
  if (BeforeClose) BeforeClose(this);
  CloseQuietly();
  Notify(Notice::Active);
  if (AfterClose) AfterClose(this);
}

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

// --- rows and cursor -----------------------------------------------------------------------------

TRows* TClientDataSet::SourceRows() const {
  if (!store_) return nullptr;
  if (!dataSetField_) return &store_->Rows;
  TClientDataSet* parent = ParentDataSet();
  TRow* row = parent ? parent->RowForDetails() : nullptr;
  if (!row || nestedIndex_ < 0 || nestedIndex_ >= static_cast<int>(row->Details.size())) return nullptr;
  return &row->Details[static_cast<size_t>(nestedIndex_)];
}

TRow* TClientDataSet::RowForDetails() const {
  if (EffectiveState() == dsInsert) return insertRow_.get();
  if (cur_ >= 0 && cur_ < static_cast<int>(view_.size())) return view_[cur_];
  return nullptr;
}

void TClientDataSet::RebuildView(const TRow* keep, int fallbackIndex) {
  view_.clear();
  TRows* source = SourceRows();
  lastSource_ = source;
  if (source) {
    view_.reserve(source->size());
    for (const auto& r : *source)
      if (r->Status != usDeleted && InRange(r.get())) view_.push_back(r.get());
  }
  SortView();
  cur_ = -1;
  if (keep) {
    const auto it = std::find(view_.begin(), view_.end(), keep);
    if (it != view_.end()) cur_ = static_cast<int>(it - view_.begin());
  }
  if (cur_ < 0 && !view_.empty())
    cur_ = std::clamp(fallbackIndex, 0, static_cast<int>(view_.size()) - 1);
  if (view_.empty()) bof_ = eof_ = true;
}

void TClientDataSet::SortView() {
  if (indexFields_.isEmpty()) return;
  std::stable_sort(view_.begin(), view_.end(), [this](const TRow* a, const TRow* b) {
    for (TField* f : indexFields_) {
      const int c = f->CompareValues(f->Coerce(a->Values.value(f->slot_)),
                                     f->Coerce(b->Values.value(f->slot_)));
      if (c != 0) return c < 0;
    }
    return false;
  });
}

bool TClientDataSet::IsEmpty() const { return view_.empty(); }

int TClientDataSet::RecordCount() const { return static_cast<int>(view_.size()); }

int TClientDataSet::RecNo() const {
  if (EffectiveState() == dsInsert) return -1;
  return cur_ >= 0 ? cur_ + 1 : 0;
}

void TClientDataSet::ScrollTo(int index, bool bof, bool eof) {
  if (index == cur_) {
    bof_ = bof;
    eof_ = eof;
    return;
  }
  if (BeforeScroll) BeforeScroll(this);
  const int old = cur_;
  cur_ = index;
  bof_ = bof;
  eof_ = eof;
  CalculateFields();
  for (TClientDataSet* child : NestedDataSets()) child->ParentChanged(false);
  Notify(Notice::Scrolled, nullptr, cur_ - old);
  if (AfterScroll) AfterScroll(this);
}

void TClientDataSet::First() {
  CheckActive();
  CheckBrowseMode();
  ScrollTo(view_.empty() ? -1 : 0, true, view_.empty());
}

void TClientDataSet::Last() {
  CheckActive();
  CheckBrowseMode();
  ScrollTo(static_cast<int>(view_.size()) - 1, view_.empty(), true);
}

void TClientDataSet::Next() { MoveBy(1); }

void TClientDataSet::Prior() { MoveBy(-1); }

int TClientDataSet::MoveBy(int distance) {
  CheckActive();
  CheckBrowseMode();
  if (view_.empty()) {
    bof_ = eof_ = true;
    return 0;
  }
  const int target = std::clamp(cur_ + distance, 0, static_cast<int>(view_.size()) - 1);
  const int moved = target - cur_;
  if (moved != 0) ScrollTo(target, false, false);
  if (distance > 0 && moved < distance) eof_ = true;
  if (distance < 0 && moved > distance) bof_ = true;
  return moved;
}

void TClientDataSet::SetRecNo(int recNo) {
  CheckActive();
  CheckBrowseMode();
  if (view_.empty()) return;
  ScrollTo(std::clamp(recNo, 1, static_cast<int>(view_.size())) - 1, false, false);
}

int TClientDataSet::FindRecord(const QString& keyFields, const QVariant& keyValues,
                               TLocateOptions options) {
  const QList<TField*> fields = GetFieldList(keyFields);
  if (fields.isEmpty()) return -1;
  QList<QVariant> keys;
  if (fields.size() == 1) {
    const QVariantList list = keyValues.metaType().id() == QMetaType::QVariantList
                                  ? keyValues.toList()
                                  : QVariantList{keyValues};
    keys.append(list.value(0));
  } else {
    keys = keyValues.toList();
    if (keys.size() != fields.size())
      throw EDatabaseError(QStringLiteral("%1 key values given for %2 key fields")
                               .arg(keys.size())
                               .arg(fields.size()));
  }
  const bool partial = options & loPartialKey;
  const bool noCase = options & loCaseInsensitive;
  const auto isText = [](const TField* f) {
    const TFieldType t = f->DataType();
    return t == TFieldType::ftString || t == TFieldType::ftWideString ||
           t == TFieldType::ftMemo || t == TFieldType::ftWideMemo;
  };
  for (int i = 0; i < keys.size(); ++i) {
    if (VarIsNull(keys[i])) {
      keys[i] = QVariant();
      continue;
    }
    try {
      // A text key is compared as given (a partial key may be longer than a cut would
      // allow); any other key as the field would store it.
      keys[i] = isText(fields[i]) ? QVariant(keys[i].toString()) : fields[i]->Convert(keys[i]);
    } catch (const Exception&) {
      return -1;  // no record can hold a value the field refuses
    }
  }
  for (int r = 0; r < static_cast<int>(view_.size()); ++r) {
    bool match = true;
    for (int i = 0; i < fields.size() && match; ++i) {
      TField* f = fields[i];
      const QVariant v = f->FieldKind() == fkData ? f->Coerce(view_[r]->Values.value(f->slot_))
                                                  : RecordValue(r, f);
      const QVariant& k = keys[i];
      if (VarIsNull(k) || VarIsNull(v)) {
        match = VarIsNull(k) && VarIsNull(v);
      } else if (isText(f)) {
        const Qt::CaseSensitivity cs = noCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
        match = partial ? v.toString().startsWith(k.toString(), cs)
                        : v.toString().compare(k.toString(), cs) == 0;
      } else {
        match = f->CompareValues(v, k, noCase) == 0;
      }
    }
    if (match) return r;
  }
  return -1;
}

bool TClientDataSet::Locate(const QString& keyFields, const QVariant& keyValues,
                            TLocateOptions options) {
  CheckActive();
  CheckBrowseMode();
  const int r = FindRecord(keyFields, keyValues, options);
  if (r < 0) return false;
  ScrollTo(r, false, false);
  return true;
}

QVariant TClientDataSet::Lookup(const QString& keyFields, const QVariant& keyValues,
                                const QString& resultFields) {
  if (!Active()) return QVariant();
  const int r = FindRecord(keyFields, keyValues, 0);
  if (r < 0) return QVariant();
  const QList<TField*> results = GetFieldList(resultFields);
  if (results.size() == 1) return RecordValue(r, results[0]);
  QVariantList out;
  for (TField* f : results) out.append(RecordValue(r, f));
  return out;
}

TBookmark TClientDataSet::GetBookmark() const {
  const TRow* row = CurrentRow();
  return row ? bookmarkOf(row->Id) : TBookmark();
}

void TClientDataSet::GotoBookmark(const TBookmark& bookmark) {
  CheckActive();
  CheckBrowseMode();
  const int id = idOf(bookmark);
  for (int i = 0; i < static_cast<int>(view_.size()); ++i) {
    if (view_[i]->Id == id && id != 0) {
      ScrollTo(i, false, false);
      return;
    }
  }
  throw EDatabaseError(msg::RecordNotFound());
}

bool TClientDataSet::BookmarkValid(const TBookmark& bookmark) const {
  const int id = idOf(bookmark);
  return id != 0 && std::any_of(view_.begin(), view_.end(), [id](const TRow* r) { return r->Id == id; });
}

int TClientDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
  const auto pos = [this](const TBookmark& bm) {
    const int id = idOf(bm);
    for (int i = 0; i < static_cast<int>(view_.size()); ++i)
      if (view_[i]->Id == id && id != 0) return i;
    return -1;
  };
  const int pa = pos(a), pb = pos(b);
  return pa < pb ? -1 : (pa > pb ? 1 : 0);
}

// --- calculated and lookup fields ----------------------------------------------------------------

void TClientDataSet::CalculateFields() {
  if (calcCount_ == 0 || !Active() || state_ == dsCalcFields) return;
  QList<QVariant>& calc = tempRow_ ? tempCalc_ : calc_;
  calc = QList<QVariant>(calcCount_);
  if (!CurrentValues()) return;
  calcSavedState_ = state_;
  state_ = dsCalcFields;
  struct Restore {
    TClientDataSet* ds;
    ~Restore() { ds->state_ = ds->calcSavedState_; }
  } restore{this};
  for (TField* f : fields_) {
    if (!f->Lookup() || f->slot_ < 0) continue;
    const QVariant v = LookupValue(f);
    try {
      calc[f->slot_] = f->Convert(v);
    } catch (const Exception&) {
      calc[f->slot_] = v;
    }
  }
  if (OnCalcFields) OnCalcFields(this);
}

QVariant TClientDataSet::LookupValue(const TField* field) const {
  TClientDataSet* lookup = field->LookupDataSet();
  if (!lookup || !lookup->Active() || lookup == this) return QVariant();
  QVariantList keys;
  for (TField* k : GetFieldList(field->KeyFields())) {
    const QVariant v = k->Value();
    if (VarIsNull(v)) return QVariant();
    keys.append(v);
  }
  if (keys.isEmpty()) return QVariant();
  return lookup->Lookup(field->LookupKeyFields(), keys.size() == 1 ? keys[0] : QVariant(keys),
                        field->LookupResultField());
}

template <class F>
auto TClientDataSet::WithRecord(int index, F&& read) -> decltype(read()) {
  if (!Active() || index < 0 || index >= static_cast<int>(view_.size()) || state_ == dsCalcFields ||
      tempRow_)
    return read();
  if (index == cur_ && !Editing()) return read();
  tempRow_ = view_[index];
  struct Restore {
    TClientDataSet* ds;
    ~Restore() {
      ds->tempRow_ = nullptr;
      ds->tempCalc_.clear();
    }
  } restore{this};
  CalculateFields();
  return read();
}

QVariant TClientDataSet::RecordValue(int index, TField* field) {
  if (!field || field->DataSet() != this || index < 0 || index >= RecordCount()) return QVariant();
  if (field->FieldKind() == fkData) return field->Coerce(view_[index]->Values.value(field->slot_));
  return WithRecord(index, [field] { return field->Value(); });
}

QString TClientDataSet::RecordDisplayText(int index, TField* field) {
  if (!field || field->DataSet() != this || index < 0 || index >= RecordCount()) return QString();
  return WithRecord(index, [field] { return field->DisplayText(); });
}

// --- editing -------------------------------------------------------------------------------------

void TClientDataSet::Edit() {
  CheckActive();
  if (Editing()) return;
  if (view_.empty() || cur_ < 0) {
    Insert();
    return;
  }
  if (!CanModify()) throw EDatabaseError(msg::DataSetReadOnly());
  if (BeforeEdit) BeforeEdit(this);
  editRow_ = view_[cur_];
  editValues_ = editRow_->Values;
  editValues_.resize(defs_.size());
  modified_ = false;
  state_ = dsEdit;
  Notify(Notice::State);
  if (AfterEdit) AfterEdit(this);
}

void TClientDataSet::Insert() { BeginInsert(false); }

void TClientDataSet::Append() { BeginInsert(true); }

void TClientDataSet::BeginInsert(bool append) {
  CheckActive();
  CheckBrowseMode();
  if (!CanModify()) throw EDatabaseError(msg::DataSetReadOnly());
  if (dataSetField_ && !SourceRows()) throw EDatabaseError(msg::NoMasterRecord());
  if (BeforeInsert) BeforeInsert(this);
  insertRow_ = store_->NewRow(defs_);
  insertBefore_ = !append && cur_ >= 0 ? view_[cur_] : nullptr;
  editValues_ = insertRow_->Values;
  editRow_ = nullptr;
  state_ = dsInsert;
  try {
    FillLinks(false);
    CalculateFields();
    for (TClientDataSet* child : NestedDataSets()) child->ParentChanged(false);
    if (OnNewRecord) OnNewRecord(this);
  } catch (...) {
    std::unique_ptr<TRow> dropped = std::move(insertRow_);
    state_ = dsBrowse;
    editValues_.clear();
    insertBefore_ = nullptr;
    modified_ = false;
    CalculateFields();
    for (TClientDataSet* child : NestedDataSets()) child->ParentChanged(false);
    throw;
  }
  modified_ = false;
  CalculateFields();
  Notify(Notice::State);
  Notify(Notice::DataSet);
  if (AfterInsert) AfterInsert(this);
}

void TClientDataSet::FillLinks(bool onlyNull) {
  const auto put = [&](TField* f, const QVariant& v) {
    if (f->slot_ < 0 || f->slot_ >= editValues_.size()) return;
    if (onlyNull && !VarIsNull(editValues_[f->slot_])) return;
    try {
      editValues_[f->slot_] = f->Convert(v);
    } catch (const Exception&) {
    }
  };
  if (TClientDataSet* parent = ParentDataSet()) {
    for (TField* f : fields_) {
      if (f->FieldKind() != fkData) continue;
      TField* pf = parent->FindField(f->FieldName());
      if (pf && pf->FieldKind() == fkData && (pf->ProviderFlags() & pfInKey)) put(f, pf->Value());
    }
  }
  if (masterLink_ && masterHasRecord_) {
    for (int i = 0; i < masterValues_.size() && i < indexFields_.size(); ++i)
      put(indexFields_[i], masterValues_[i]);
  }
}

void TClientDataSet::FillNestedLinks(TRow* row) const {
  const std::vector<int> nested = detail::NestedColumns(defs_);
  for (size_t k = 0; k < nested.size() && k < row->Details.size(); ++k) {
    const QList<TFieldDef>& childDefs = defs_[nested[k]].Children;
    for (TField* pf : fields_) {
      if (pf->FieldKind() != fkData || !(pf->ProviderFlags() & pfInKey) || pf->slot_ < 0) continue;
      int childCol = -1;
      for (int c = 0; c < childDefs.size(); ++c)
        if (childDefs[c].Name.compare(pf->FieldName(), Qt::CaseInsensitive) == 0) childCol = c;
      if (childCol < 0) continue;
      for (auto& child : row->Details[k])
        if (child->Status == usInserted && VarIsNull(child->Values.value(childCol)))
          child->Values[childCol] = row->Values.value(pf->slot_);
    }
  }
}

void TClientDataSet::Post() {
  CheckActive();
  if (state_ != dsEdit && state_ != dsInsert) return;
  Notify(Notice::UpdateData);
  for (TClientDataSet* child : NestedDataSets())
    if (child->Active()) child->CheckBrowseMode();
  FillLinks(true);
  if (BeforePost) BeforePost(this);
  CheckRequired();
  TRow* row = nullptr;
  if (state_ == dsEdit) {
    row = editRow_;
    bool changed = false;
    for (int c = 0; c < editValues_.size() && !changed; ++c)
      changed = !(row->Values.value(c) == editValues_[c]);
    if (changed) {
      if (row->Status == usUnmodified) {
        row->Old = row->Values;
        row->Status = usModified;
      }
      row->Values = editValues_;
      if (row->Status == usModified && row->Values == row->Old) {
        // Changed back to what was fetched: nothing left to send.
        row->Status = usUnmodified;
        row->Old.clear();
      }
    }
  } else {
    TRows* source = SourceRows();
    if (!source) throw EDatabaseError(msg::NoMasterRecord());
    std::unique_ptr<TRow> r = std::move(insertRow_);
    r->Values = editValues_;
    r->Status = usInserted;
    FillNestedLinks(r.get());
    row = r.get();
    auto pos = source->end();
    if (insertBefore_)
      pos = std::find_if(source->begin(), source->end(),
                         [this](const std::unique_ptr<TRow>& x) { return x.get() == insertBefore_; });
    source->insert(pos, std::move(r));
  }
  const bool inserted = state_ == dsInsert;
  state_ = dsBrowse;
  modified_ = false;
  editValues_.clear();
  editRow_ = nullptr;
  const bool ordered = !indexFields_.isEmpty() || (masterLink_ && masterLink_->DataSource());
  if (ordered) {
    RebuildView(row, cur_);
  } else if (inserted) {
    // Unordered: the new row goes where it went among the rows, without a rebuild.
    const auto at = insertBefore_ ? std::find(view_.begin(), view_.end(), insertBefore_) : view_.end();
    const int index = static_cast<int>(at - view_.begin());
    view_.insert(view_.begin() + index, row);
    cur_ = index;
  }
  insertBefore_ = nullptr;
  bof_ = eof_ = view_.empty();
  CalculateFields();
  for (TClientDataSet* child : NestedDataSets()) child->ParentChanged(true);
  Notify(Notice::State);
  Notify(Notice::DataSet);
  if (AfterPost) AfterPost(this);
}

void TClientDataSet::Cancel() {
  if (!Active() || (state_ != dsEdit && state_ != dsInsert)) return;
  if (BeforeCancel) BeforeCancel(this);
  for (TClientDataSet* child : NestedDataSets()) child->Cancel();
  std::unique_ptr<TRow> dropped = std::move(insertRow_);
  state_ = dsBrowse;
  modified_ = false;
  editValues_.clear();
  editRow_ = nullptr;
  insertBefore_ = nullptr;
  RebuildView(CurrentRow(), cur_);
  CalculateFields();
  for (TClientDataSet* child : NestedDataSets()) child->ParentChanged(!dropped);
  Notify(Notice::State);
  Notify(Notice::DataSet);
  dropped.reset();
  if (AfterCancel) AfterCancel(this);
}

void TClientDataSet::Delete() {
  CheckActive();
  if (state_ == dsInsert) {
    Cancel();
    return;
  }
  if (view_.empty() || cur_ < 0) throw EDatabaseError(msg::DataSetEmpty());
  if (!CanModify()) throw EDatabaseError(msg::DataSetReadOnly());
  if (BeforeDelete) BeforeDelete(this);
  if (state_ == dsEdit) {
    for (TClientDataSet* child : NestedDataSets()) child->Cancel();
    state_ = dsBrowse;
    editValues_.clear();
    editRow_ = nullptr;
    modified_ = false;
    Notify(Notice::State);
  }
  if (view_.empty() || cur_ < 0) throw EDatabaseError(msg::DataSetEmpty());
  TRow* row = view_[cur_];
  const int pos = cur_;
  std::unique_ptr<TRow> removed;
  if (row->Status == usInserted) {
    TRows* source = SourceRows();
    auto it = std::find_if(source->begin(), source->end(),
                           [row](const std::unique_ptr<TRow>& x) { return x.get() == row; });
    removed = std::move(*it);
    source->erase(it);
  } else {
    row->Status = usDeleted;
  }
  // The other rows keep their order: the row just leaves the view.
  view_.erase(view_.begin() + pos);
  cur_ = view_.empty() ? -1 : std::min(pos, static_cast<int>(view_.size()) - 1);
  bof_ = eof_ = view_.empty();
  CalculateFields();
  for (TClientDataSet* child : NestedDataSets()) child->ParentChanged(false);
  Notify(Notice::DataSet);
  removed.reset();
  if (AfterDelete) AfterDelete(this);
  if (AfterScroll) AfterScroll(this);
}

void TClientDataSet::CheckBrowseMode() {
  if (!Active()) return;
  for (TClientDataSet* child : NestedDataSets()) child->CheckBrowseMode();
  if (state_ != dsEdit && state_ != dsInsert) return;
  Notify(Notice::UpdateData);
  if (modified_) Post();
  else Cancel();
}

TUpdateStatus TClientDataSet::UpdateStatus() const {
  if (!Active()) return usUnmodified;
  if (EffectiveState() == dsInsert) return usInserted;
  const TRow* row = CurrentRow();
  return row ? row->Status : usUnmodified;
}

void TClientDataSet::ParentChanged(bool keepPosition) {
  if (!Active()) return;
  if (Editing()) {
    // The parent settles its children before it moves; a child still editing is let go.
    state_ = dsBrowse;
    insertRow_.reset();
    editValues_.clear();
    editRow_ = nullptr;
    modified_ = false;
    Notify(Notice::State);
  }
  TRows* source = SourceRows();
  const TRow* keep = keepPosition && source == lastSource_ ? CurrentRow() : nullptr;
  RebuildView(keep, 0);
  if (!keep) {
    bof_ = true;
    eof_ = view_.empty();
  }
  CalculateFields();
  for (TClientDataSet* child : NestedDataSets()) child->ParentChanged(keep != nullptr);
  Notify(Notice::DataSet);
}

// --- old, new and current values ------------------------------------------------------------------

QVariant TClientDataSet::FieldOldValue(const TField* field) const {
  if (!Active() || field->FieldKind() != fkData || field->slot_ < 0) return QVariant();
  const TRow* row = tempRow_;
  if (!row) {
    if (EffectiveState() == dsInsert) return QVariant();
    row = EffectiveState() == dsEdit ? editRow_ : CurrentRow();
  }
  if (!row || row->Status == usInserted) return QVariant();
  return field->Coerce(row->Original().value(field->slot_));
}

QVariant TClientDataSet::FieldNewValue(const TField* field) const { return field->Value(); }

QVariant TClientDataSet::FieldCurValue(const TField*) const { return Unassigned(); }

void TClientDataSet::SetFieldNewValue(TField* field, const QVariant& value) { field->SetValue(value); }

// --- controls ------------------------------------------------------------------------------------

void TClientDataSet::DisableControls() { ++controlsDisabled_; }

void TClientDataSet::EnableControls() {
  if (controlsDisabled_ == 0) return;
  if (--controlsDisabled_ > 0) return;
  const bool active = pendingActive_, any = pendingNotice_;
  pendingActive_ = pendingNotice_ = false;
  if (active) Notify(Notice::Active);
  else if (any) Notify(Notice::DataSet);
}

void TClientDataSet::Notify(Notice notice, TField* field, int info) {
  const bool disabled = controlsDisabled_ > 0;
  if (disabled) {
    pendingNotice_ = true;
    if (notice == Notice::Active) pendingActive_ = true;
  }
  for (TDataSource* s : QList<TDataSource*>(sources_))
    if (sources_.contains(s)) s->DataEvent(static_cast<int>(notice), field, info, disabled);
}

}  // namespace data
