/*
 * Builds an in-memory client data set whose first field is an integer RecId made in the
 * constructor. Each adder creates a field owned by the data set, sets its label, name and display
 * settings, and attaches it last. The order of the adder calls is therefore the column order. The
 * new-record handler numbers the first field from a counter and then hands the record to
 * OnNewMemRecord.
 */
#include "lib/uMemDataSet.h"

using namespace data;

TMemDataSet::TMemDataSet(QObject* AOwner) : TClientDataSet(AOwner) {
  auto* recId = new TIntegerField(this);
  recId->SetFieldName(QStringLiteral("RecId"));
  recId->SetDataSet(this);
  // Only this handler changes FLastRecId, and nothing here resets it. After three records, a Close
  // and an Open, the next record therefore gets 4.
  OnNewRecord = [this](TClientDataSet* ds) {
    // The first field is numbered whatever its name. The check only skips a data set that has no
    // fields at all.
    if (!Fields().isEmpty()) Fields().first()->SetValue(++FLastRecId);
    if (OnNewMemRecord) OnNewMemRecord(ds);
  };
}

TMemDataSet::~TMemDataSet() = default;

void TMemDataSet::AfterConstruction() {
  ui::TwoPhase::AfterConstruction();
  // The comparison ignores case, so "recid" is labelled as well. A first field with any other name
  // keeps its label.
  if (!Fields().isEmpty() && Fields().first()->FieldName().toUpper() == QLatin1String("RECID"))
    Fields().first()->SetDisplayLabel(QStringLiteral("資料序號"));
}

void TMemDataSet::Open() {
  // CreateDataSet builds an empty data set from the field definitions. Calling Open on a set that
  // is already open keeps its rows.
  if (!Active()) CreateDataSet();
}

template <class T>
T* TMemDataSet::AddField(const QString& FName, const QString& FDisp) {
  // Attaching the field to the data set is left to each adder, which does it only after size,
  // width and format are set.
  auto* f = new T(this);
  f->SetDisplayLabel(FDisp);
  f->SetFieldName(FName);
  return f;
}

TStringField* TMemDataSet::AddSField(const QString& FName, const QString& FDisp, int n) {
  auto* f = AddField<TStringField>(FName, FDisp);
  f->SetSize(n);
  f->SetDataSet(this);
  return f;
}

TWideStringField* TMemDataSet::AddWField(const QString& FName, const QString& FDisp, int nSize, int nDisp) {
  auto* f = AddField<TWideStringField>(FName, FDisp);
  f->SetSize(nSize);
  f->SetDisplayWidth(nDisp);
  f->SetDataSet(this);
  return f;
}

TIntegerField* TMemDataSet::AddIField(const QString& FName, const QString& FDisp, int nWid,
                                      const QString& aDispFormat) {
  auto* f = AddField<TIntegerField>(FName, FDisp);
  f->SetDisplayWidth(nWid);
  if (!aDispFormat.isEmpty()) f->SetDisplayFormat(aDispFormat);
  f->SetDataSet(this);
  return f;
}

TFloatField* TMemDataSet::AddFField(const QString& FName, const QString& FDisp, int nWid,
                                    const QString& aDispFormat) {
  auto* f = AddField<TFloatField>(FName, FDisp);
  f->SetDisplayWidth(nWid);
  if (!aDispFormat.isEmpty()) f->SetDisplayFormat(aDispFormat);
  f->SetDataSet(this);
  return f;
}

TDateTimeField* TMemDataSet::AddDField(const QString& FName, const QString& FDisp) {
  auto* f = AddField<TDateTimeField>(FName, FDisp);
  f->SetDisplayWidth(10);
  f->SetDisplayFormat(QStringLiteral("yyyy/mm/dd"));
  f->SetDataSet(this);
  return f;
}

TSQLTimeStampField* TMemDataSet::AddQField(const QString& FName, const QString& FDisp) {
  auto* f = AddField<TSQLTimeStampField>(FName, FDisp);
  f->SetDisplayWidth(10);
  f->SetDisplayFormat(QStringLiteral("yyyy/mm/dd"));
  f->SetDataSet(this);
  return f;
}

TMemoField* TMemDataSet::AddMField(const QString& FName, const QString& FDisp, int n) {
  auto* f = AddField<TMemoField>(FName, FDisp);
  f->SetDisplayWidth(n);
  f->SetDataSet(this);
  return f;
}

TGraphicField* TMemDataSet::AddGField(const QString& FName, const QString& FDisp) {
  auto* f = AddField<TGraphicField>(FName, FDisp);
  f->SetDataSet(this);
  return f;
}

TBlobField* TMemDataSet::AddLField(const QString& FName, const QString& FDisp) {
  auto* f = AddField<TBlobField>(FName, FDisp);
  f->SetDataSet(this);
  return f;
}

TBooleanField* TMemDataSet::AddBField(const QString& FName, const QString& FDisp) {
  auto* f = AddField<TBooleanField>(FName, FDisp);
  f->SetDataSet(this);
  return f;
}

TIntegerField* TMemDataSet::CalIField(const QString& FName, const QString& FDisp, int nWid,
                                      const QString& aDispFormat) {
  // The field is built directly, not through AddField, so that it is marked calculated before it
  // joins the data set.
  auto* f = new TIntegerField(this);
  f->SetFieldKind(fkCalculated);
  f->SetFieldName(FName);
  f->SetDisplayLabel(FDisp);
  f->SetDisplayWidth(nWid);
  if (!aDispFormat.isEmpty()) f->SetDisplayFormat(aDispFormat);
  f->SetDataSet(this);
  return f;
}

void TMemDataSet::ClearColumns() {
  Close();  // fields leave a closed data set only
  while (FieldCount() > 1) delete Fields().last();
}

TDataSource* TMemDataSet::NewDataSource() {
  auto* ds = new TDataSource(this);
  ds->SetDataSet(this);
  return ds;
}

QString TMemDataSet::ParamValue(const QString& AName) const {
  const TParam* p = FindParam(AName);
  return p ? p->AsString() : QString();
}

void TMemDataSet::PSReset() {
  // RecNo counts from 1, so an open set already on its first record does not move.
  if (Active() && RecNo() != 1) First();
}

void TMemDataSet::PSSetParams(const TParams& AParams) {
  // An empty parameter list keeps the current parameters, and the data set is closed in both
  // cases.
  if (AParams.Count() > 0) Params() = AParams;
  Close();
}
