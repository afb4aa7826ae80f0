/*
 * Wraps a client data set with factories for fields, lookups and parameters, and with guarded
 * operations that keep nested data sets in step. Each wrapper owns its client data set, except
 * when its owner is a data module: then the set belongs to the module, and every refused row is
 * cancelled and logged. Nested wrappers register in their parent's child list, whose weak pointers
 * read null once a child is gone. Open, Post, Cancel, Delete and ApplyUpdates disable the
 * children's controls around the step and re-enable them even when the step throws, and Delete
 * empties every child first. Parameters carry either named values or unnamed WHERE fragments, and
 * FieldValueText renders a value by field type for the logs and change texts.
 */
#include "lib/uGenServerCDS.h"

#include "lib/uBaseSQLGen.h"
#include "lib/uDateUtil.h"
#include "lib/uLogWriter.h"
#include "lib/uStr.h"
#include "platform/data/Variant.h"
#include "platform/text/Codec950.h"
#include "platform/text/FormatFloat.h"
#include "platform/text/StringList.h"

#include <algorithm>

using namespace data;

namespace {

// The same file name as in uGenCDS.cpp, so both reconcile paths append to one log.
const QString kReconcileLog = QStringLiteral("cdserr.txt");

// Joins field names with ';', the separator used for multi-field key, master and index lists; e.g.
// CODE and SEQ give "CODE;SEQ".
QString JoinNames(const QList<TField*>& aFields) {
  QStringList names;
  for (const TField* f : aFields) names.append(f->FieldName());
  return names.join(QLatin1Char(';'));
}

}  // namespace

// --- TBaseGenCDSList --------------------------------------------------------------------------

int TBaseGenCDSList::Count() const { return static_cast<int>(FItems.size()); }
// Entries are weak pointers, so a deleted data set reads as null, and the callers skip null items.
TServerGenCDS* TBaseGenCDSList::Items(int Index) const { return FItems.at(Index).data(); }
void TBaseGenCDSList::SetItems(int Index, TServerGenCDS* aItem) { FItems[Index] = aItem; }
void TBaseGenCDSList::Add(TServerGenCDS* aItem) { FItems.append(aItem); }
void TBaseGenCDSList::Clear() { FItems.clear(); }

// --- construction ------------------------------------------------------------------------------

TServerGenCDS::TServerGenCDS(QObject* aOwner) : QObject(aOwner) {
  // With a data module as owner, the client data set belongs to the module rather than to this
  // wrapper, and it gets a handler that cancels and logs every refused row. Otherwise the wrapper
  // owns it and no handler is set here.
  if (dynamic_cast<TDataModule*>(aOwner)) {
    FClientDataSet = new TClientDataSet(aOwner);
    FClientDataSet->OnReconcileError = [this](TClientDataSet* ds, EReconcileError& e, TUpdateKind kind,
                                              TReconcileAction& action) {
      LogReconcileError(ds, e, kind, action);
    };
  } else {
    FClientDataSet = new TClientDataSet(this);
  }
}

TServerGenCDS::TServerGenCDS(TServerGenCDS* aParent, TDataSetField* aDataSetField)
    : TServerGenCDS(static_cast<QObject*>(aParent)) {
  FClientDataSet->SetDataSetField(aDataSetField);
  aParent->FChilds.Add(this);
}

TServerGenCDS::~TServerGenCDS() {
  // Empties only the list of weak pointers; the children themselves are deleted further down, as
  // owned objects.
  FChilds.Clear();
  if (FClientDataSet) {
    // A data set of a data module stays behind: it must not call back into this object.
    if (FClientDataSet->parent() != this) FClientDataSet->OnReconcileError = nullptr;
    // The rows go before the fields and children do.
    try {
      FClientDataSet->Close();
    } catch (...) {
      // Destruction goes on: the handlers of a closing data set may raise.
    }
  }
  // Owned components go the last made first: children, then fields, then the data set.
  QList<QPointer<QObject>> owned;
  for (QObject* o : children()) owned.append(o);
  // A QPointer reads null for a child that was already deleted as a side effect of deleting an
  // earlier one, so that child is skipped.
  for (auto it = owned.rbegin(); it != owned.rend(); ++it)
    if (*it) delete it->data();
}

// DefineDataSet runs after construction is complete, so a subclass override that creates fields
// and parameters is actually called.
void TServerGenCDS::AfterConstruction() {
  ui::TwoPhase::AfterConstruction();
  DefineDataSet();
}

// Created once and cached. Later calls return the same source, bound to the client data set and
// parented to this wrapper.
TDataSource* TServerGenCDS::NewDataSource() {
  if (!FDataSource) {
    FDataSource = new TDataSource(this);
    FDataSource->SetDataSet(FClientDataSet);
  }
  return FDataSource;
}

// --- field factories ----------------------------------------------------------------------------

void TServerGenCDS::Place(TField* aField, TField* aColumn) {
  // Attaches the field to the data set. With aColumn given, the field then moves to the index just
  // after that column, e.g. a column at index 3 puts it at 4.
  aField->SetDataSet(FClientDataSet);
  if (aColumn) aField->SetIndex(aColumn->Index() + 1);
}

template <class F, class Setup>
F* TServerGenCDS::NewCalculated(const QString& aFieldName, const QString& aDisplayLabel, TField* aColumn,
                                Setup&& setup) {
  // Every field made here is calculated and parented to this wrapper. Setup runs before Place, so
  // size and formats are already set when the field joins the data set.
  auto* f = new F(this);
  f->SetFieldKind(fkCalculated);
  f->SetFieldName(aFieldName);
  f->SetDisplayLabel(aDisplayLabel);
  setup(f);
  Place(f, aColumn);
  return f;
}

TStringField* TServerGenCDS::NewStringField(const QString& aFieldName, const QString& aDisplayLabel,
                                            int aDisplayWidth, TField* aColumn, int aSize) {
  return NewCalculated<TStringField>(aFieldName, aDisplayLabel, aColumn, [&](TStringField* f) {
    // A positive aSize is the storage size, and aDisplayWidth is then only the shown width.
    // Otherwise aDisplayWidth becomes the size and the display width stays at the field's default;
    // e.g. width 20 with size 0 gives size 20.
    if (aSize >= 1) {
      f->SetSize(aSize);
      f->SetDisplayWidth(aDisplayWidth);
    } else {
      f->SetSize(aDisplayWidth);
    }
  });
}

TWideStringField* TServerGenCDS::NewWideStringField(const QString& aFieldName, const QString& aDisplayLabel,
                                                    int aDisplayWidth, TField* aColumn, int aSize) {
  return NewCalculated<TWideStringField>(aFieldName, aDisplayLabel, aColumn, [&](TWideStringField* f) {
    if (aSize >= 1) {
      f->SetSize(aSize);
      // The display width is twice the given width but never below 100: width 30 gives 100, width
      // 80 gives 160. Without aSize, aDisplayWidth becomes the size and the display width keeps
      // its default.
      f->SetDisplayWidth(std::max(aDisplayWidth * 2, 100));
    } else {
      f->SetSize(aDisplayWidth);
    }
  });
}

TIntegerField* TServerGenCDS::NewIntegerField(const QString& aFieldName, const QString& aDisplayLabel,
                                              const QString& aDisplayFormat, int aDisplayWidth,
                                              TField* aColumn) {
  return NewCalculated<TIntegerField>(aFieldName, aDisplayLabel, aColumn, [&](TIntegerField* f) {
    // The format and width are set exactly as given, an empty format included.
    f->SetDisplayFormat(aDisplayFormat);
    f->SetDisplayWidth(aDisplayWidth);
  });
}

TFloatField* TServerGenCDS::NewFloatField(const QString& aFieldName, const QString& aDisplayLabel,
                                          const QString& aDisplayFormat, int aDisplayWidth,
                                          TField* aColumn) {
  return NewCalculated<TFloatField>(aFieldName, aDisplayLabel, aColumn, [&](TFloatField* f) {
    f->SetDisplayFormat(aDisplayFormat);
    f->SetDisplayWidth(aDisplayWidth);
  });
}

TDateTimeField* TServerGenCDS::NewDateField(const QString& aFieldName, const QString& aDisplayLabel,
                                            TField* aColumn) {
  return NewCalculated<TDateTimeField>(aFieldName, aDisplayLabel, aColumn, [](TDateTimeField* f) {
    // The width of 10 is the length of the text this date mask produces.
    f->SetDisplayFormat(QStringLiteral("yyyy/mm/dd"));
    f->SetDisplayWidth(10);
  });
}

TDateTimeField* TServerGenCDS::NewDateHHNNField(const QString& aFieldName, const QString& aDisplayLabel,
                                                TField* aColumn) {
  return NewCalculated<TDateTimeField>(aFieldName, aDisplayLabel, aColumn, [](TDateTimeField* f) {
    // The width of 16 is the length of the text this date-and-time mask produces.
    f->SetDisplayFormat(QStringLiteral("yyyy/mm/dd hh:nn"));
    f->SetDisplayWidth(16);
  });
}

TBooleanField* TServerGenCDS::NewBooleanField(const QString& aFieldName, const QString& aDisplayLabel,
                                              TField* aColumn) {
  return NewCalculated<TBooleanField>(aFieldName, aDisplayLabel, aColumn, [](TBooleanField*) {});
}

TStringField* TServerGenCDS::NewCalcSField(const QString& FName, const QString& FDisp, int n, TField* aColumn) {
  // Only the size is set; the display width stays at the field's default.
  return NewCalculated<TStringField>(FName, FDisp, aColumn, [&](TStringField* f) { f->SetSize(n); });
}

TIntegerField* TServerGenCDS::NewCalcIField(const QString& FName, const QString& FDisp, int nWid,
                                            const QString& aDispFormat, TField* aColumn) {
  return NewCalculated<TIntegerField>(FName, FDisp, aColumn, [&](TIntegerField* f) {
    f->SetDisplayWidth(nWid);
    // An empty format keeps the field's default, unlike NewCalcFField, which sets the given format
    // even when it is empty.
    if (!aDispFormat.isEmpty()) f->SetDisplayFormat(aDispFormat);
  });
}

TFloatField* TServerGenCDS::NewCalcFField(const QString& FName, const QString& FDisp, int nWid,
                                          const QString& aDispFormat, TField* aColumn) {
  return NewCalculated<TFloatField>(FName, FDisp, aColumn, [&](TFloatField* f) {
    f->SetDisplayFormat(aDispFormat);
    f->SetDisplayWidth(nWid);
  });
}

TDateTimeField* TServerGenCDS::NewCalcDField(const QString& FName, const QString& FDisp, TField* aColumn) {
  // Delegates to NewDateField, as NewCalcBField delegates to NewBooleanField; both already produce
  // calculated fields.
  return NewDateField(FName, FDisp, aColumn);
}

TBooleanField* TServerGenCDS::NewCalcBField(const QString& FName, const QString& FDisp, TField* aColumn) {
  return NewBooleanField(FName, FDisp, aColumn);
}

// --- lookup factories -------------------------------------------------------------------------

void TServerGenCDS::SetupLookup(TField* aField, TServerGenCDS* ALookDataSet, TField* aResult,
                                const QString& aKeyFields, const QString& aLookupKeyFields,
                                TField* aAfter) {
  // The lookup field copies its label, name and display width from the result field, and also its
  // display format when both are numeric fields, so it shows like the column it looks up.
  aField->SetDisplayLabel(aResult->DisplayLabel());
  if (auto* num = dynamic_cast<TNumericField*>(aField))
    if (auto* src = dynamic_cast<const TNumericField*>(aResult)) num->SetDisplayFormat(src->DisplayFormat());
  aField->SetFieldName(aResult->FieldName());
  aField->SetDisplayWidth(aResult->DisplayWidth());
  aField->SetFieldKind(fkLookup);
  aField->SetDataSet(FClientDataSet);
  aField->SetIndex(aAfter->Index() + 1);
  // Lookups resolve against the other wrapper's client data set, and the field sits right after
  // aAfter.
  aField->SetLookupDataSet(ALookDataSet->ClientDataSet());
  // Key lists are ';'-separated names whose entries match up in order.
  aField->SetKeyFields(aKeyFields);
  aField->SetLookupKeyFields(aLookupKeyFields);
  aField->SetLookupResultField(aResult->FieldName());
}

TStringField* TServerGenCDS::NewLookupField(TServerGenCDS* ALookDataSet, TField* AKeyField,
                                            TField* ALookupKeyField, TField* ALookupResultField) {
  auto* f = new TStringField(this);
  // A string lookup takes the result field's size so the looked-up text fits.
  f->SetSize(ALookupResultField->Size());
  SetupLookup(f, ALookDataSet, ALookupResultField, AKeyField->FieldName(), ALookupKeyField->FieldName(),
              AKeyField);
  return f;
}

TStringField* TServerGenCDS::NewLookup2Field(TServerGenCDS* ALookDataSet, TField* AKeyField1, TField* aKeyField2,
                                             TField* ALookupKeyField1, TField* ALookupKeyField2,
                                             TField* ALookupResultField) {
  auto* f = new TStringField(this);
  f->SetSize(ALookupResultField->Size());
  // Two key pairs are joined in order; e.g. keys A and B against lookup keys X and Y give "A;B"
  // matched to "X;Y". The field is placed after the second key.
  SetupLookup(f, ALookDataSet, ALookupResultField, JoinNames({AKeyField1, aKeyField2}),
              JoinNames({ALookupKeyField1, ALookupKeyField2}), aKeyField2);
  return f;
}

TStringField* TServerGenCDS::NewLookup3Field(TServerGenCDS* ALookDataSet, TField* AKeyField1, TField* aKeyField2,
                                             TField* aKeyField3, TField* ALookupKeyField1,
                                             TField* ALookupKeyField2, TField* AlookupKeyField3,
                                             TField* ALookupResultField) {
  auto* f = new TStringField(this);
  // A memo result gives its display width as the size; any other result gives its Size.
  f->SetSize(dynamic_cast<TMemoField*>(ALookupResultField) ? ALookupResultField->DisplayWidth()
                                                          : ALookupResultField->Size());
  SetupLookup(f, ALookDataSet, ALookupResultField, JoinNames({AKeyField1, aKeyField2, aKeyField3}),
              JoinNames({ALookupKeyField1, ALookupKeyField2, AlookupKeyField3}), aKeyField3);
  return f;
}

TIntegerField* TServerGenCDS::NewLookupIntegerField(TServerGenCDS* ALookDataSet, TField* AKeyField,
                                                    TField* ALookupKeyField, TIntegerField* ALookupResultField) {
  // Integer and float lookups copy no size; their label, format, name and width come from
  // SetupLookup.
  auto* f = new TIntegerField(this);
  SetupLookup(f, ALookDataSet, ALookupResultField, AKeyField->FieldName(), ALookupKeyField->FieldName(),
              AKeyField);
  return f;
}

TFloatField* TServerGenCDS::NewLookupFloatField(TServerGenCDS* ALookDataSet, TField* AKeyField,
                                                TField* ALookupKeyField, TFloatField* ALookupResultField) {
  auto* f = new TFloatField(this);
  SetupLookup(f, ALookDataSet, ALookupResultField, AKeyField->FieldName(), ALookupKeyField->FieldName(),
              AKeyField);
  return f;
}

TFMTBCDField* TServerGenCDS::NewLookupFmtBCDField(TServerGenCDS* ALookDataSet, TField* AKeyField,
                                                  TField* ALookupKeyField, TFMTBCDField* ALookupResultField) {
  auto* f = new TFMTBCDField(this);
  // Size, precision and range are copied so the BCD lookup holds the same values as its source
  // field.
  f->SetSize(ALookupResultField->Size());
  f->SetPrecision(ALookupResultField->Precision());
  f->SetMaxValue(ALookupResultField->MaxValue());
  f->SetMinValue(ALookupResultField->MinValue());
  SetupLookup(f, ALookDataSet, ALookupResultField, AKeyField->FieldName(), ALookupKeyField->FieldName(),
              AKeyField);
  return f;
}

TStringField* TServerGenCDS::GenLookupField(TField* aKeyField, TField* aLookupKeyField,
                                            TField* aLookupResultField, const QString& aNewName) {
  // The reverse of NewLookupField: the new field joins aKeyField's data set and looks up rows in
  // this wrapper's client data set, yet it is parented to this wrapper.
  auto* f = new TStringField(this);
  f->SetSize(aLookupResultField->Size());
  f->SetDisplayLabel(aLookupResultField->DisplayLabel());
  // An empty aNewName keeps the result field's name; otherwise the new field takes aNewName.
  f->SetFieldName(aNewName.isEmpty() ? aLookupResultField->FieldName() : aNewName);
  f->SetDisplayWidth(aLookupResultField->DisplayWidth());
  f->SetFieldKind(fkLookup);
  f->SetDataSet(aKeyField->DataSet());
  f->SetIndex(aKeyField->Index() + 1);
  f->SetLookupDataSet(FClientDataSet);
  f->SetKeyFields(aKeyField->FieldName());
  f->SetLookupKeyFields(aLookupKeyField->FieldName());
  f->SetLookupResultField(aLookupResultField->FieldName());
  return f;
}

// --- parameters -------------------------------------------------------------------------------

TParam* TServerGenCDS::CreateStringParam(const QString& aName, const QString& aValue) {
  TParam* p = Params().CreateParam(TParamDataType::ftString, aName, ptInput);
  p->SetAsString(aValue);
  return p;
}

TParam* TServerGenCDS::CreateIntegerParam(const QString& aName, int aValue) {
  TParam* p = Params().CreateParam(TParamDataType::ftInteger, aName, ptInput);
  p->SetAsInteger(aValue);
  return p;
}

void TServerGenCDS::SetParamCondition(const QString& cCond) {
  // Replaces every parameter with the single condition, so an empty condition leaves no parameters
  // at all.
  Params().Clear();
  AddSqlParam(cCond);
}

void TServerGenCDS::AddSqlParam(const QString& aWhere) {
  if (aWhere.isEmpty()) return;
  // Conditions travel as unnamed string parameters whose value is a WHERE fragment; an empty
  // fragment is not added.
  Params().CreateParam(TParamDataType::ftString, QString(), ptInput)->SetAsString(aWhere);
}

void TServerGenCDS::AddSQLWhereLike(const QString& cFld, const QString& cVal) {
  // An empty value adds nothing. Otherwise TBaseSQLGen builds the LIKE condition and its WHERE
  // text is added.
  if (cVal.isEmpty()) return;
  TBaseSQLGen gen;
  gen.WhereLike(cFld, cVal);
  AddSqlParam(gen.GenWhere());
}

void TServerGenCDS::AddSQLInLike(const QString& aFieldName, const QString& aValue) {
  TStringList items;
  // aValue is split as comma text. For example, field NAME with "AB,,CD" skips the empty item and
  // adds one parenthesized fragment with two LIKE terms, for %AB% and %CD%, joined by OR. When
  // every item is empty, nothing is added.
  items.SetCommaText(aValue);
  QString cond;
  for (int i = 0; i < items.Count(); ++i) {
    const QString& item = items[i];
    if (item.isEmpty()) continue;
    if (!cond.isEmpty()) cond += QStringLiteral(" OR ");
    cond += aFieldName + QStringLiteral(" LIKE ") + QuotedStr(QLatin1Char('%') + item + QLatin1Char('%'));
  }
  if (!cond.isEmpty()) AddSqlParam(QLatin1Char('(') + cond + QLatin1Char(')'));
}

void TServerGenCDS::QueryBetweenDate(const QString& aFieldName, TDateTime bDate, TDateTime eDate) {
  // A bound of 0 or less is left out. The end bound compares strictly against eDate + 1, so an end
  // date of the 10th yields "field < the 11th" and every time on the 10th is included.
  if (bDate > 0) AddSqlParam(aFieldName + QStringLiteral(" >= ") + DateToQuotedYMD(bDate));
  if (eDate > 0) AddSqlParam(aFieldName + QStringLiteral(" < ") + DateToQuotedYMD(eDate + 1));
}

void TServerGenCDS::LinkToMaster(TDataSource* aDataSource, const QList<TField*>& aMasterFields,
                                 const QList<TField*>& aFields, int aPacketRecords) {
  // Master and detail field names are joined with ';' in matching order; aPacketRecords is passed
  // to the client data set unchanged.
  FClientDataSet->SetMasterSource(aDataSource);
  FClientDataSet->SetMasterFields(JoinNames(aMasterFields));
  FClientDataSet->SetIndexFieldNames(JoinNames(aFields));
  FClientDataSet->SetPacketRecords(aPacketRecords);
}

// --- guarded operations ---------------------------------------------------------------------

void TServerGenCDS::DisableChildControls() {
  // Null entries are children that were already deleted, so they are skipped.
  for (int i = 0; i < FChilds.Count(); ++i)
    if (TServerGenCDS* c = FChilds.Items(i)) c->DisableControls();
}

void TServerGenCDS::EnableChildControls() {
  for (int i = 0; i < FChilds.Count(); ++i)
    if (TServerGenCDS* c = FChilds.Items(i)) c->EnableControls();
}

template <class F>
void TServerGenCDS::Guarded(F&& step) {
  // Child controls are re-enabled on both the normal path and the exception path, and the
  // exception is then rethrown unchanged, so a failed step never leaves the children disabled.
  DisableChildControls();
  try {
    step();
  } catch (...) {
    EnableChildControls();
    throw;
  }
  EnableChildControls();
}

void TServerGenCDS::EmptyChilds() {
  // Each child row is removed through the child's own Delete, so the grandchildren are emptied
  // first as well.
  for (int i = 0; i < FChilds.Count(); ++i) {
    TServerGenCDS* c = FChilds.Items(i);
    if (!c) continue;
    while (!c->IsEmpty()) c->Delete();
  }
}

void TServerGenCDS::Open() {
  Guarded([this] { FClientDataSet->Open(); });
}

bool TServerGenCDS::PostCheck() const {
  const TDataSetState s = FClientDataSet->State();
  return s == dsEdit || s == dsInsert;
}

void TServerGenCDS::Post() {
  // Outside the edit or insert state, Post does nothing rather than raising.
  if (!PostCheck()) return;
  Guarded([this] { FClientDataSet->Post(); });
}

void TServerGenCDS::Cancel() {
  Guarded([this] { FClientDataSet->Cancel(); });
}

void TServerGenCDS::Delete() {
  Guarded([this] {
    // The children are emptied before the master row is removed, all while their controls are
    // disabled.
    EmptyChilds();
    FClientDataSet->Delete();
  });
}

int TServerGenCDS::ApplyUpdates(int MaxErrors) {
  // A pending edit is posted first so that it joins the change log being sent. The return value is
  // the client data set's count of errors.
  if (FClientDataSet->Modified()) FClientDataSet->Post();
  int errors = 0;
  Guarded([&] { errors = FClientDataSet->ApplyUpdates(MaxErrors); });
  return errors;
}

// True when there is a pending edit or a non-empty change log.
bool TServerGenCDS::CheckCanApply() { return PostCheck() || ChangeCount() > 0; }

void TServerGenCDS::CreateDataSet() {
  // The provider name is cleared before the set is created, so it is not tied to a server
  // provider.
  FClientDataSet->SetProviderName(QString());
  FClientDataSet->CreateDataSet();
}

// There is one slot: a second push overwrites the first, and PopBookmark returns to the latest
// one.
void TServerGenCDS::PushBookmark() { FBookmark = FClientDataSet->GetBookmark(); }

void TServerGenCDS::PopBookmark() { FClientDataSet->GotoBookmark(FBookmark); }

void TServerGenCDS::ForceDeleteChilds() {
  // Every delete of this set, including deletes not made through Delete(), now empties the
  // children first. This replaces any BeforeDelete handler already set.
  FClientDataSet->BeforeDelete = [this](TClientDataSet*) { EmptyChilds(); };
}

QString TServerGenCDS::UpdateLog() const {
  // A null value shows as the fixed blank marker text rather than as an empty string.
  const auto text = [](const TField* f, const QVariant& v) {
    return VarIsNull(v) ? QStringLiteral("空白") : FieldValueText(f, v);
  };
  QString out;
  for (const TField* f : FClientDataSet->Fields()) {
    // Only stored data fields count; calculated and lookup fields, blobs, nested data sets and
    // unchanged values are skipped. For example, a field labelled Qty going from 1 to 2 yields
    // "Qty:1->2" followed by CR LF.
    if (f->FieldKind() != fkData) continue;
    const TFieldType t = f->DataType();
    if (t == TFieldType::ftBlob || t == TFieldType::ftDataSet) continue;
    const QVariant oldValue = f->OldValue();
    const QVariant newValue = f->Value();
    if (VarEquals(oldValue, newValue)) continue;
    out += f->DisplayLabel() + QLatin1Char(':') + text(f, oldValue) + QStringLiteral("->") +
           text(f, newValue) + QStringLiteral("\r\n");
  }
  return out;
}

void TServerGenCDS::LogReconcileError(TClientDataSet* DataSet, EReconcileError& E, TUpdateKind,
                                      TReconcileAction& Action) {
  // Every refused row is cancelled without asking. The error text and each field's name and value
  // are logged every time, not only when the marker file exists as in TBaseGenCDS.
  Action = raCancel;
  AppendTextLog(kReconcileLog, E.Message(), true);
  for (const TField* f : DataSet->Fields())
    AppendTextLog(kReconcileLog, f->FieldName() + QLatin1Char(':') + FieldValueText(f, f->Value()), true);
}

// --- value texts ----------------------------------------------------------------------------

QString FieldValueText(const TField* aField, const QVariant& aValue) {
  // A null value gives an empty string whatever the field type.
  if (VarIsNull(aValue)) return QString();
  switch (aField->DataType()) {
    case TFieldType::ftDateTime:
    case TFieldType::ftSQLTimeStamp:
    case TFieldType::ftDate:
    case TFieldType::ftTime: {
      // Date-only fields use "ddddd", time-only fields "tt", and datetime and timestamp fields
      // "c". A value that is not a number, or not a valid date-time, falls back to its plain text.
      const char* mask = aField->DataType() == TFieldType::ftDate   ? "ddddd"
                         : aField->DataType() == TFieldType::ftTime ? "tt"
                                                                    : "c";
      bool ok = false;
      const double d = aValue.toDouble(&ok);
      if (ok && IsValidDateTime(d)) return FormatDateTime(QString::fromLatin1(mask), d);
      return aValue.toString();
    }
    case TFieldType::ftFloat: {
      bool ok = false;
      const double d = aValue.toDouble(&ok);
      // FormatFloat gets an empty format string; a non-numeric value falls back to its plain text.
      return ok ? FormatFloat(QString(), d) : aValue.toString();
    }
    case TFieldType::ftBoolean: {
      QString yes = QStringLiteral("True"), no = QStringLiteral("False");
      if (const auto* b = dynamic_cast<const TBooleanField*>(aField)) {
        // DisplayValues holds "true text;false text", and an empty half keeps True or False; e.g.
        // "Yes;" shows Yes for true and False for false.
        const QStringList parts = b->DisplayValues().split(QLatin1Char(';'));
        if (!parts.value(0).isEmpty()) yes = parts.value(0);
        if (!parts.value(1).isEmpty()) no = parts.value(1);
      }
      return aValue.toBool() ? yes : no;
    }
    case TFieldType::ftBlob:
      // Raw bytes are decoded with cp950::decode; any other value type is converted to text as it
      // is.
      return aValue.metaType().id() == QMetaType::QByteArray ? cp950::decode(aValue.toByteArray())
                                                              : aValue.toString();
    default:
      return aValue.toString();
  }
}
