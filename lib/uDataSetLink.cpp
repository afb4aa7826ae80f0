#include "lib/uDataSetLink.h"

#include "platform/data/Fields.h"

using data::TClientDataSet;
using data::TField;
using data::TFieldType;
using widgets::FieldKind;

// ---------------------------------------------------------------------------------------
// Fields

QString TGridField::fieldName() const { return FField ? FField->FieldName() : QString(); }
QString TGridField::displayLabel() const { return FField ? FField->DisplayLabel() : QString(); }
int TGridField::displayWidth() const { return FField ? FField->DisplayWidth() : 0; }
int TGridField::size() const { return FField ? FField->Size() : 0; }
int TGridField::precision() const { return FField ? FField->Precision() : 0; }
bool TGridField::readOnly() const { return !FField || FField->ReadOnly(); }
bool TGridField::visible() const { return FField && FField->Visible(); }
bool TGridField::calculated() const { return FField && (FField->Calculated() || FField->Lookup()); }
unsigned TGridField::providerFlags() const { return FField ? FField->ProviderFlags() : 0; }
bool TGridField::isDataSetField() const { return FField && FField->DataType() == TFieldType::ftDataSet; }

FieldKind TGridField::kind() const {
  if (!FField) return FieldKind::Other;
  switch (FField->DataType()) {
    case TFieldType::ftString:
    case TFieldType::ftWideString:
      return FieldKind::String;
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftAutoInc:
      return FieldKind::Integer;
    case TFieldType::ftFloat:
      return FieldKind::Float;
    case TFieldType::ftBCD:
      return FieldKind::BCD;
    case TFieldType::ftFMTBcd:
      return FieldKind::FMTBCD;
    case TFieldType::ftSQLTimeStamp:
      return FieldKind::SQLTimeStamp;
    case TFieldType::ftDateTime:
      return FieldKind::DateTime;
    case TFieldType::ftDate:
      return FieldKind::Date;
    case TFieldType::ftTime:
      return FieldKind::Time;
    case TFieldType::ftBoolean:
      return FieldKind::Boolean;
    case TFieldType::ftMemo:
    case TFieldType::ftWideMemo:
      return FieldKind::Memo;
    case TFieldType::ftBlob:
      return dynamic_cast<data::TGraphicField*>(FField.data()) ? FieldKind::Graphic : FieldKind::Blob;
    default:
      return FieldKind::Other;
  }
}

QString TGridField::displayFormat() const {
  if (auto* n = dynamic_cast<data::TNumericField*>(FField.data())) return n->DisplayFormat();
  if (auto* d = dynamic_cast<data::TDateTimeField*>(FField.data())) return d->DisplayFormat();
  return QString();
}

void TGridField::setDisplayFormat(const QString& f) {
  if (auto* n = dynamic_cast<data::TNumericField*>(FField.data())) n->SetDisplayFormat(f);
  if (auto* d = dynamic_cast<data::TDateTimeField*>(FField.data())) d->SetDisplayFormat(f);
}

// ---------------------------------------------------------------------------------------
// The link

TGridDataLink::TGridDataLink(data::TDataSource* aSource, QObject* AOwner) : widgets::GridDataSet(AOwner) {
  SetDataSource(aSource);
  SyncFields();
  FLastCur = currentIndex();
}

TGridDataLink::~TGridDataLink() = default;

void TGridDataLink::SyncFields() {
  TClientDataSet* ds = DataSet();
  QList<TField*> now = ds ? ds->Fields() : QList<TField*>();
  bool same = int(now.size()) == int(FFields.size());
  for (int i = 0; same && i < now.size(); ++i) same = FFields[size_t(i)]->Field() == now[i];
  if (same) return;
  FFields.clear();
  FByField.clear();
  for (TField* f : now) {
    FFields.push_back(std::make_unique<TGridField>(f));
    FByField.insert(f, FFields.back().get());
  }
}

TGridField* TGridDataLink::GridFieldOf(TField* aField) const {
  const_cast<TGridDataLink*>(this)->SyncFields();
  return FByField.value(aField);
}

QList<widgets::GridField*> TGridDataLink::fields() const {
  const_cast<TGridDataLink*>(this)->SyncFields();
  QList<widgets::GridField*> out;
  for (const auto& f : FFields) out.append(f.get());
  return out;
}

TField* TGridDataLink::FieldOf(widgets::GridField* f) const {
  auto* g = dynamic_cast<TGridField*>(f);
  return g ? g->Field() : nullptr;
}

widgets::GridDataSet::State TGridDataLink::state() const {
  TClientDataSet* ds = DataSet();
  if (!ds || !Active()) return State::Inactive;
  switch (ds->State()) {
    case data::dsEdit: return State::Edit;
    case data::dsInsert: return State::Insert;
    case data::dsInactive: return State::Inactive;
    default: return State::Browse;
  }
}

bool TGridDataLink::readOnly() const {
  TClientDataSet* ds = DataSet();
  return !ds || !ds->CanModify();
}

bool TGridDataLink::Inserting() const { return state() == State::Insert && FInsertAt >= 0; }

int TGridDataLink::recordCount() const {
  TClientDataSet* ds = DataSet();
  if (!ds || !Active()) return 0;
  return ds->RecordCount() + (Inserting() ? 1 : 0);
}

int TGridDataLink::currentIndex() const {
  TClientDataSet* ds = DataSet();
  if (!ds || !Active()) return -1;
  if (Inserting()) return FInsertAt;
  const int recNo = ds->RecNo();
  return recNo > 0 ? recNo - 1 : -1;
}

int TGridDataLink::SourceIndex(int index) const {
  if (!Inserting()) return index;
  if (index == FInsertAt) return -1;
  return index > FInsertAt ? index - 1 : index;
}

void TGridDataLink::moveTo(int index) {
  TClientDataSet* ds = DataSet();
  if (!ds || !Active() || index == currentIndex()) return;
  if (Inserting()) {
    if (index == FInsertAt) return;
    // Moving on posts the new record, which then stands where the grid showed it, so the
    // grid's positions become the data set's own.
    ds->Post();
    if (ds->RecordCount() > 0) ds->SetRecNo(qBound(1, index + 1, ds->RecordCount()));
    return;
  }
  ds->SetRecNo(index + 1);
}

QVariant TGridDataLink::recordValue(int index, widgets::GridField* field) const {
  TClientDataSet* ds = DataSet();
  TField* f = FieldOf(field);
  if (!ds || !f || !Active()) return QVariant();
  const int src = SourceIndex(index);
  // The record being edited or inserted shows its edit buffer.
  if (src < 0 || (state() == State::Edit && index == currentIndex())) return f->Value();
  return ds->RecordValue(src, f);
}

QString TGridDataLink::recordDisplayText(int index, widgets::GridField* field) const {
  TClientDataSet* ds = DataSet();
  TField* f = FieldOf(field);
  if (!ds || !f || !Active()) return QString();
  const int src = SourceIndex(index);
  if (src < 0 || (state() == State::Edit && index == currentIndex())) return f->DisplayText();
  return ds->RecordDisplayText(src, f);
}

void TGridDataLink::edit() {
  if (TClientDataSet* ds = DataSet()) ds->Edit();
}

void TGridDataLink::insert() {
  TClientDataSet* ds = DataSet();
  if (!ds) return;
  FPendingInsert = qMax(0, currentIndex());
  try {
    ds->Insert();
  } catch (...) {
    FPendingInsert = -1;
    throw;
  }
  FPendingInsert = -1;
}

void TGridDataLink::append() {
  if (TClientDataSet* ds = DataSet()) ds->Append();
}

void TGridDataLink::post() {
  if (TClientDataSet* ds = DataSet()) ds->Post();
}

void TGridDataLink::cancel() {
  if (TClientDataSet* ds = DataSet()) ds->Cancel();
}

void TGridDataLink::remove() {
  if (TClientDataSet* ds = DataSet()) ds->Delete();
}

void TGridDataLink::setFieldValue(widgets::GridField* field, const QVariant& value) {
  TField* f = FieldOf(field);
  if (!f) return;
  f->SetValue(value);
}

QByteArray TGridDataLink::bookmark() const {
  TClientDataSet* ds = DataSet();
  return ds ? ds->GetBookmark() : QByteArray();
}

void TGridDataLink::gotoBookmark(const QByteArray& bookmark) {
  if (TClientDataSet* ds = DataSet()) ds->GotoBookmark(bookmark);
}

// --- what the data set says -----------------------------------------------------------------

void TGridDataLink::ActiveChanged() {
  SyncFields();
  FInsertAt = -1;
  FLastCur = currentIndex();
  emit activeChanged();
}

void TGridDataLink::DataSetChanged() {
  SyncFields();
  emit dataSetChanged();
  FLastCur = currentIndex();
  emit currentChanged();
}

void TGridDataLink::DataSetScrolled(int) {
  FLastCur = currentIndex();
  emit currentChanged();
}

void TGridDataLink::RecordChanged(TField*) { emit recordChanged(currentIndex()); }

void TGridDataLink::EditingChanged() {
  TClientDataSet* ds = DataSet();
  const bool inserting = ds && ds->State() == data::dsInsert;
  if (inserting && FInsertAt < 0) {
    // Inserted by the grid: before the record that was current; by others: at the end.
    FInsertAt = FPendingInsert >= 0 ? FPendingInsert : ds->RecordCount();
    emit dataSetChanged();
    emit currentChanged();
  } else if (!inserting && FInsertAt >= 0) {
    FInsertAt = -1;
    emit dataSetChanged();
    emit currentChanged();
  }
  emit stateChanged();
}

widgets::GridDataSource* GridSourceOf(data::TDataSource* aSource) {
  if (!aSource) return nullptr;
  if (auto* g = aSource->findChild<widgets::GridDataSource*>(QString(), Qt::FindDirectChildrenOnly)) return g;
  auto* g = new widgets::GridDataSource(aSource);
  g->setDataSet(new TGridDataLink(aSource, g));
  return g;
}
