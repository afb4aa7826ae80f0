/*
 * Adapts client data sets to the widget layer's grid and editor interfaces. TGridField and
 * TEditField wrap one TField each and answer with neutral defaults when it is null. TGridDataLink
 * shows the data set's records as indexed rows. It keeps its wrapper list in step with the data
 * set's fields, and while the data set inserts, a row at FInsertAt that is not yet in the data set
 * shifts every later grid index by one. It also turns data set notifications into grid signals.
 * TEditDataLink serves bound editors by field name, converting values both ways. GridSourceOf and
 * EditSourceOf keep one adapter as a direct child of a data source and reuse it.
 */
#include "lib/uDataSetLink.h"

#include "platform/data/Fields.h"
#include "platform/text/DateTime.h"

#include <QDateTime>

using data::TClientDataSet;
using data::TField;
using data::TFieldType;
using widgets::FieldKind;

// ---------------------------------------------------------------------------------------
// Fields

FieldKind FieldKindOf(const TField* aField) {
  // A null field is Other, as is any type not listed below.
  if (!aField) return FieldKind::Other;
  switch (aField->DataType()) {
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
      // A blob counts as a picture only when the field is a graphic field.
      return dynamic_cast<const data::TGraphicField*>(aField) ? FieldKind::Graphic : FieldKind::Blob;
    default:
      return FieldKind::Other;
  }
}

namespace {
// Only numeric and date-time fields carry a display format; for any other field the getter gives
// an empty text and the setter does nothing.
QString displayFormatOf(TField* aField) {
  if (auto* n = dynamic_cast<data::TNumericField*>(aField)) return n->DisplayFormat();
  if (auto* d = dynamic_cast<data::TDateTimeField*>(aField)) return d->DisplayFormat();
  return QString();
}

void setDisplayFormatOf(TField* aField, const QString& f) {
  if (auto* n = dynamic_cast<data::TNumericField*>(aField)) n->SetDisplayFormat(f);
  if (auto* d = dynamic_cast<data::TDateTimeField*>(aField)) d->SetDisplayFormat(f);
}
}  // namespace

QString TGridField::fieldName() const { return FField ? FField->FieldName() : QString(); }
QString TGridField::displayLabel() const { return FField ? FField->DisplayLabel() : QString(); }
int TGridField::displayWidth() const { return FField ? FField->DisplayWidth() : 0; }
int TGridField::size() const { return FField ? FField->Size() : 0; }
int TGridField::precision() const { return FField ? FField->Precision() : 0; }
// Without a field the wrapper reads as read-only and invisible, so the grid neither edits nor
// shows it.
bool TGridField::readOnly() const { return !FField || FField->ReadOnly(); }
bool TGridField::visible() const { return FField && FField->Visible(); }
// Lookup fields count as calculated too.
bool TGridField::calculated() const { return FField && (FField->Calculated() || FField->Lookup()); }
unsigned TGridField::providerFlags() const { return FField ? FField->ProviderFlags() : 0; }
bool TGridField::isDataSetField() const { return FField && FField->DataType() == TFieldType::ftDataSet; }

FieldKind TGridField::kind() const { return FieldKindOf(FField); }

QString TGridField::displayFormat() const { return displayFormatOf(FField); }
void TGridField::setDisplayFormat(const QString& f) { setDisplayFormatOf(FField, f); }

// ---------------------------------------------------------------------------------------
// The link

TGridDataLink::TGridDataLink(data::TDataSource* aSource, QObject* AOwner) : widgets::GridDataSet(AOwner) {
  // The source must be set before SyncFields, since the field list comes from its data set;
  // FLastCur then records the starting row.
  SetDataSource(aSource);
  SyncFields();
  FLastCur = currentIndex();
}

TGridDataLink::~TGridDataLink() = default;

// Rebuilds only when the sequence of field pointers has changed, so the wrappers already handed to
// a grid survive an ordinary refresh. A rebuild destroys all previous wrappers and makes new ones
// in field order.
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

// Const lookups sync first through a const_cast, so the answer always reflects the data set's
// present fields.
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

// Any data set state other than edit, insert or inactive is shown to the grid as browse.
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

// Insert state alone is not enough: until EditingChanged has placed the new row, FInsertAt is -1
// and the grid sees no extra row.
bool TGridDataLink::Inserting() const { return state() == State::Insert && FInsertAt >= 0; }

// The row being inserted is counted on top of the stored records: 5 records plus an insert give 6
// rows.
int TGridDataLink::recordCount() const {
  TClientDataSet* ds = DataSet();
  if (!ds || !Active()) return 0;
  return ds->RecordCount() + (Inserting() ? 1 : 0);
}

// RecNo counts from 1, so record 3 is row 2. A RecNo of 0 or less means no current record, which
// is -1.
int TGridDataLink::currentIndex() const {
  TClientDataSet* ds = DataSet();
  if (!ds || !Active()) return -1;
  if (Inserting()) return FInsertAt;
  const int recNo = ds->RecNo();
  return recNo > 0 ? recNo - 1 : -1;
}

// Maps a grid row to a stored record. With FInsertAt 2: rows 0 and 1 stay 0 and 1, row 2 is the
// new record (-1), and row 3 becomes record 2.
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
    // After the post the target row is clamped into 1..RecordCount: on 4 records, asking for index
    // 7 lands on RecNo 4.
    if (ds->RecordCount() > 0) ds->SetRecNo(qBound(1, index + 1, ds->RecordCount()));
    return;
  }
  // Grid rows count from 0 and RecNo from 1.
  ds->SetRecNo(index + 1);
}

// The new row (src -1) has no stored record, so it and the row being edited are read from the
// field's current value.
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

// FPendingInsert tells EditingChanged, which the Insert call triggers, where the grid wanted the
// row: before the current one, or 0 on an empty set. It is reset afterwards even when Insert
// throws, so a later insert made elsewhere goes to the end.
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

// The value is written straight to the field; the data set's state is left to whoever called.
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
  // Opening or closing the data set ends any insert row, so FInsertAt goes back to -1 before the
  // grid is told.
  SyncFields();
  FInsertAt = -1;
  FLastCur = currentIndex();
  emit activeChanged();
}

// A refresh may change the fields, so they are synced before the grid rereads its rows.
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

// Grid signals fire only when the insert row appears or goes away, since that is when the row
// count and positions shift. stateChanged fires on every call.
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

// The grid adapter is found among the source's direct children, so repeated calls share one
// adapter and one link, which is owned by that adapter.
widgets::GridDataSource* GridSourceOf(data::TDataSource* aSource) {
  if (!aSource) return nullptr;
  if (auto* g = aSource->findChild<widgets::GridDataSource*>(QString(), Qt::FindDirectChildrenOnly)) return g;
  auto* g = new widgets::GridDataSource(aSource);
  g->setDataSet(new TGridDataLink(aSource, g));
  return g;
}

// ---------------------------------------------------------------------------------------
// The data-bound editors

QString TEditField::fieldName() const { return FField ? FField->FieldName() : QString(); }
QString TEditField::displayLabel() const { return FField ? FField->DisplayLabel() : QString(); }
int TEditField::displayWidth() const { return FField ? FField->DisplayWidth() : 0; }
int TEditField::size() const { return FField ? FField->Size() : 0; }
int TEditField::precision() const { return FField ? FField->Precision() : 0; }
QString TEditField::displayText() const { return FField ? FField->DisplayText() : QString(); }
QString TEditField::asString() const { return FField ? FField->AsString() : QString(); }
QString TEditField::displayFormat() const { return displayFormatOf(FField); }
void TEditField::setDisplayFormat(const QString& f) { setDisplayFormatOf(FField, f); }
// Unlike the grid's wrapper, calculated and lookup fields are read-only to editors.
bool TEditField::readOnly() const { return !FField || FField->ReadOnly() || FField->Calculated() || FField->Lookup(); }

TEditDataLink::TEditDataLink(data::TDataSource* aSource, QObject* AOwner) : widgets::BoundSource(AOwner) {
  SetDataSource(aSource);
}

// Detaches from the source before the link is destroyed.
TEditDataLink::~TEditDataLink() { SetDataSource(nullptr); }

// Only fields of the linked data set are served. Wrappers are made on first request and kept for
// the link's lifetime, so the same field always yields the same wrapper.
TEditField* TEditDataLink::EditFieldOf(TField* aField) {
  if (!aField || aField->DataSet() != DataSet()) return nullptr;
  for (const auto& f : FFields)
    if (f->Field() == aField) return f.get();
  FFields.push_back(std::make_unique<TEditField>(aField));
  return FFields.back().get();
}

// Looking a field up by name may create its wrapper, hence the const_cast.
TEditField* TEditDataLink::FieldNamed(const QString& name) const {
  TClientDataSet* ds = DataSet();
  TField* f = ds ? ds->FindField(name) : nullptr;
  return f ? const_cast<TEditDataLink*>(this)->EditFieldOf(f) : nullptr;
}

widgets::BoundField* TEditDataLink::field(const QString& name) const { return FieldNamed(name); }

bool TEditDataLink::isActive() const { return Active(); }

// Dates become QDateTime values, and a time is placed on 1899-12-30. Decimal and float fields go
// out as the field's own text. A null field gives an invalid QVariant.
QVariant TEditDataLink::EditorValue(const TField* aField) {
  if (!aField || aField->IsNull()) return QVariant();
  switch (aField->DataType()) {
    case TFieldType::ftDate:
    case TFieldType::ftDateTime:
    case TFieldType::ftSQLTimeStamp:
      return DateTimeToQDateTime(aField->AsDateTime());
    case TFieldType::ftTime:
      return QDateTime(QDate(1899, 12, 30), DateTimeToQTime(aField->AsDateTime()));
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd:
    case TFieldType::ftFloat:
      return aField->Text();
    case TFieldType::ftBlob:
      return aField->AsBytes();
    default:
      return aField->Value();
  }
}

void TEditDataLink::StoreEditorValue(TField* aField, const QVariant& v) {
  const bool text = aField->DataType() == TFieldType::ftString || aField->DataType() == TFieldType::ftWideString ||
                    aField->DataType() == TFieldType::ftMemo || aField->DataType() == TFieldType::ftWideMemo;
  // A blank or whitespace-only string clears any field that is not text: "  " written to an
  // integer field makes it null, while a text field keeps the spaces.
  if (!v.isValid() || v.isNull() || (!text && v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())) {
    aField->Clear();
    return;
  }
  switch (aField->DataType()) {
    case TFieldType::ftDate:
    case TFieldType::ftDateTime:
    case TFieldType::ftSQLTimeStamp:
    case TFieldType::ftTime:
      // A date, date-time or time value is converted to the field's date-time. Anything else is
      // handed over as a string for the field to parse.
      if (v.typeId() == QMetaType::QDate) {
        aField->SetAsDateTime(QDateToDateTime(v.toDate()));
      } else if (v.typeId() == QMetaType::QDateTime) {
        aField->SetAsDateTime(QDateTimeToDateTime(v.toDateTime()));
      } else if (v.typeId() == QMetaType::QTime) {
        aField->SetAsDateTime(QDateTimeToDateTime(QDateTime(QDate(1899, 12, 30), v.toTime())));
      } else {
        aField->SetAsString(v.toString());
      }
      return;
    default:
      // A string going into a field that is not text is set through SetText, so the field parses
      // it as it would typed input.
      if (v.typeId() == QMetaType::QString && !text) {
        aField->SetText(v.toString());
        return;
      }
      aField->SetValue(v);
  }
}

QVariant TEditDataLink::value(const QString& name) const {
  TEditField* f = FieldNamed(name);
  return f && Active() ? EditorValue(f->Field()) : QVariant();
}

void TEditDataLink::setValue(const QString& name, const QVariant& v) {
  TEditField* f = FieldNamed(name);
  if (!f || !Active()) return;
  TField* field = f->Field();
  // An editor writes only what the user changed: the same value puts nothing into edit state.
  if (EditorValue(field) == v || (!v.isValid() && field->IsNull())) return;
  // The link enters edit state first, so the value is written into the record's edit buffer.
  Edit();
  StoreEditorValue(field, v);
}

void TEditDataLink::beginEdit() {
  TClientDataSet* ds = DataSet();
  // On an empty data set the first key makes the record (Edit inserts one), as the first value
  // written would.
  if (ds && Active() && ds->State() == data::dsBrowse) Edit();
}

// Opening, refreshing and scrolling all make the editors reread every field.
void TEditDataLink::ActiveChanged() { emit recordChanged(); }
void TEditDataLink::DataSetChanged() { emit recordChanged(); }
void TEditDataLink::DataSetScrolled(int) { emit recordChanged(); }

// A null field means the whole record changed, so every editor rereads; otherwise only that
// field's editors are told.
void TEditDataLink::RecordChanged(TField* field) {
  if (field)
    emit fieldChanged(field->FieldName());
  else
    emit recordChanged();
}

// Like GridSourceOf, this reuses the link already under the source; a new one is owned by the
// source itself.
TEditDataLink* EditSourceOf(data::TDataSource* aSource) {
  if (!aSource) return nullptr;
  if (auto* e = aSource->findChild<TEditDataLink*>(QString(), Qt::FindDirectChildrenOnly)) return e;
  return new TEditDataLink(aSource, aSource);
}

// A null source or a field of another data set gives null.
widgets::BoundField* EditFieldOf(data::TDataSource* aSource, TField* aField) {
  TEditDataLink* link = EditSourceOf(aSource);
  return link ? link->EditFieldOf(aField) : nullptr;
}
