#pragma once
// The server data set: one client data set wrapped with what every screen needs again and
// again: a fixed place where a subclass declares its provider, parameters and fields
// (DefineDataSet), field factories with the program's display settings, parameters that
// carry SQL condition text, master/detail linking, child data sets for nested details, and
// edit operations that keep the controls of the nested children quiet while they run.
//
// Construction is two-phase (platform/ui/TwoPhase.h): make a data set with
// ui::create<T>(owner) or ui::create<T>(parent, nestedField); AfterConstruction then runs
// DefineDataSet, so the declarations exist before create returns.
//
// Ownership. Fields made by the factories and the data source of NewDataSource belong to
// this object. The client data set belongs to the owner when the owner is a TDataModule,
// else to this object. A child data set belongs to its parent and is listed in the parent's
// Childs(), which does not own it; destroying the parent destroys the children first (the
// last made first), then the fields, then the client data set.
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"
#include "platform/ui/TwoPhase.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

// A container of non-visual components. A server data set owned by one leaves its client
// data set to the module and logs refused rows instead of asking (LogReconcileError).
class TDataModule : public QObject {
 public:
  explicit TDataModule(QObject* AOwner = nullptr) : QObject(AOwner) {}
};

class TServerGenCDS;

// The child data sets of a server data set, in the order they were made. It only refers to
// them; a child that is destroyed on its own reads as null and is passed over.
class TBaseGenCDSList {
 public:
  int Count() const;
  TServerGenCDS* Items(int Index) const;
  void SetItems(int Index, TServerGenCDS* aItem);
  void Add(TServerGenCDS* aItem);
  void Clear();

 private:
  QList<QPointer<TServerGenCDS>> FItems;
};

class TServerGenCDS : public QObject, public ui::TwoPhase {
 public:
  // Create: the client data set is made here (see the ownership rule above).
  explicit TServerGenCDS(QObject* aOwner = nullptr);
  // CreateByDataSetField: a child showing the nested rows of aDataSetField, owned by
  // aParent and appended to its Childs().
  TServerGenCDS(TServerGenCDS* aParent, data::TDataSetField* aDataSetField);
  ~TServerGenCDS() override;

  // Runs DefineDataSet.
  void AfterConstruction() override;

  // Declares the provider name, the parameters and the persistent fields (and nested
  // children). Runs once, at the end of construction.
  virtual void DefineDataSet() = 0;
  // True while a record is being edited or inserted, else when the change log holds rows.
  virtual bool CheckCanApply();
  // Posts a modified edit buffer, then sends the change log with MaxErrors (on a child: the
  // root's log) while the children's controls are held back; returns the number of refused
  // rows.
  virtual int ApplyUpdates(int MaxErrors);

  data::TClientDataSet* ClientDataSet() const { return FClientDataSet; }
  // A data source over the client data set, made on the first call and the same afterwards.
  data::TDataSource* NewDataSource();
  bool Active() const { return FClientDataSet->Active(); }
  void SetActive(bool aOn) { FClientDataSet->SetActive(aOn); }
  data::TBookmark Bookmark() const { return FClientDataSet->GetBookmark(); }
  void SetBookmark(const data::TBookmark& aBookmark) { FClientDataSet->GotoBookmark(aBookmark); }
  int PacketRecords() const { return FClientDataSet->PacketRecords(); }
  void SetPacketRecords(int n) { FClientDataSet->SetPacketRecords(n); }
  const TBaseGenCDSList& Childs() const { return FChilds; }

  // --- field factories -----------------------------------------------------------------
  // Calculated fields of this data set. aColumn (not null) places the new field right after
  // that field; otherwise it goes last. The data set must be closed.
  // aSize >= 1: Size aSize and DisplayWidth aDisplayWidth; otherwise Size aDisplayWidth.
  data::TStringField* NewStringField(const QString& aFieldName, const QString& aDisplayLabel,
                                     int aDisplayWidth, data::TField* aColumn, int aSize);
  // As NewStringField; with aSize >= 1 the display width is twice aDisplayWidth, at least 100.
  data::TWideStringField* NewWideStringField(const QString& aFieldName, const QString& aDisplayLabel,
                                             int aDisplayWidth, data::TField* aColumn, int aSize);
  data::TIntegerField* NewIntegerField(const QString& aFieldName, const QString& aDisplayLabel,
                                       const QString& aDisplayFormat, int aDisplayWidth,
                                       data::TField* aColumn);
  data::TFloatField* NewFloatField(const QString& aFieldName, const QString& aDisplayLabel,
                                   const QString& aDisplayFormat, int aDisplayWidth,
                                   data::TField* aColumn);
  // "yyyy/mm/dd", width 10.
  data::TDateTimeField* NewDateField(const QString& aFieldName, const QString& aDisplayLabel,
                                     data::TField* aColumn);
  // "yyyy/mm/dd hh:nn", width 16.
  data::TDateTimeField* NewDateHHNNField(const QString& aFieldName, const QString& aDisplayLabel,
                                         data::TField* aColumn);
  data::TBooleanField* NewBooleanField(const QString& aFieldName, const QString& aDisplayLabel,
                                       data::TField* aColumn);
  // The NewCalc family: as above, the kind set after the field joined the data set.
  data::TStringField* NewCalcSField(const QString& FName, const QString& FDisp, int n, data::TField* aColumn);
  // aDispFormat only when not empty.
  data::TIntegerField* NewCalcIField(const QString& FName, const QString& FDisp, int nWid,
                                     const QString& aDispFormat, data::TField* aColumn);
  // aDispFormat always.
  data::TFloatField* NewCalcFField(const QString& FName, const QString& FDisp, int nWid,
                                   const QString& aDispFormat, data::TField* aColumn);
  data::TDateTimeField* NewCalcDField(const QString& FName, const QString& FDisp, data::TField* aColumn);
  data::TBooleanField* NewCalcBField(const QString& FName, const QString& FDisp, data::TField* aColumn);

  // --- lookup factories ----------------------------------------------------------------
  // Lookup fields of this data set into ALookDataSet's, named, labelled and sized after
  // the result field and placed right after the (last) key field.
  data::TStringField* NewLookupField(TServerGenCDS* ALookDataSet, data::TField* AKeyField,
                                     data::TField* ALookupKeyField, data::TField* ALookupResultField);
  data::TStringField* NewLookup2Field(TServerGenCDS* ALookDataSet, data::TField* AKeyField1,
                                      data::TField* aKeyField2, data::TField* ALookupKeyField1,
                                      data::TField* ALookupKeyField2, data::TField* ALookupResultField);
  // A memo result field gives the size of its display width.
  data::TStringField* NewLookup3Field(TServerGenCDS* ALookDataSet, data::TField* AKeyField1,
                                      data::TField* aKeyField2, data::TField* aKeyField3,
                                      data::TField* ALookupKeyField1, data::TField* ALookupKeyField2,
                                      data::TField* AlookupKeyField3, data::TField* ALookupResultField);
  data::TIntegerField* NewLookupIntegerField(TServerGenCDS* ALookDataSet, data::TField* AKeyField,
                                             data::TField* ALookupKeyField,
                                             data::TIntegerField* ALookupResultField);
  data::TFloatField* NewLookupFloatField(TServerGenCDS* ALookDataSet, data::TField* AKeyField,
                                         data::TField* ALookupKeyField, data::TFloatField* ALookupResultField);
  data::TFMTBCDField* NewLookupFmtBCDField(TServerGenCDS* ALookDataSet, data::TField* AKeyField,
                                           data::TField* ALookupKeyField,
                                           data::TFMTBCDField* ALookupResultField);
  // The other way round: a lookup field of aKeyField's data set that looks up in this
  // one; named aNewName, or after the result field when aNewName is empty.
  data::TStringField* GenLookupField(data::TField* aKeyField, data::TField* aLookupKeyField,
                                     data::TField* aLookupResultField, const QString& aNewName);

  // --- parameters ----------------------------------------------------------------------
  data::TParam* CreateStringParam(const QString& aName, const QString& aValue);
  data::TParam* CreateIntegerParam(const QString& aName, int aValue);
  // Clears the parameters; a non-empty condition becomes the one unnamed string parameter.
  void SetParamCondition(const QString& cCond);
  // A non-empty condition becomes one more unnamed string parameter.
  void AddSqlParam(const QString& aWhere);
  // The condition cFld LIKE 'cVal' (brackets escaped) as one more parameter.
  void AddSQLWhereLike(const QString& cFld, const QString& cVal);
  // "(F LIKE '%a%' OR F LIKE '%b%')" from the comma text aValue, as one more parameter.
  // Empty items are passed over: "%%" would match every row and void the whole filter.
  void AddSQLInLike(const QString& aFieldName, const QString& aValue);
  // "F >= 'bDate'" and "F < 'the day after eDate'", each its own parameter, each only for
  // a date > 0.
  void QueryBetweenDate(const QString& aFieldName, TDateTime bDate, TDateTime eDate);
  data::TParams& Params() { return FClientDataSet->Params(); }

  // MasterSource, MasterFields (names joined by ";"), IndexFieldNames, PacketRecords.
  void LinkToMaster(data::TDataSource* aDataSource, const QList<data::TField*>& aMasterFields,
                    const QList<data::TField*>& aFields, int aPacketRecords);

  // --- pass-throughs -------------------------------------------------------------------
  void Close() { FClientDataSet->Close(); }
  void First() { FClientDataSet->First(); }
  void Prior() { FClientDataSet->Prior(); }
  void Next() { FClientDataSet->Next(); }
  void Last() { FClientDataSet->Last(); }
  bool Bof() const { return FClientDataSet->Bof(); }
  bool Eof() const { return FClientDataSet->Eof(); }
  bool IsEmpty() const { return FClientDataSet->IsEmpty(); }
  int RecordCount() const { return FClientDataSet->RecordCount(); }
  bool Locate(const QString& KeyFields, const QVariant& KeyValues, data::TLocateOptions Options = 0) {
    return FClientDataSet->Locate(KeyFields, KeyValues, Options);
  }
  bool Modified() const { return FClientDataSet->Modified(); }
  int ChangeCount() const { return FClientDataSet->ChangeCount(); }
  void Edit() { FClientDataSet->Edit(); }
  void Append() { FClientDataSet->Append(); }
  void CancelUpdates() { FClientDataSet->CancelUpdates(); }
  void DisableControls() { FClientDataSet->DisableControls(); }
  void EnableControls() { FClientDataSet->EnableControls(); }
  data::TField* FieldByName(const QString& aName) const { return FClientDataSet->FieldByName(aName); }

  // --- operations with the children's controls held back ---------------------------------
  void Open();
  // Only while editing or inserting (PostCheck).
  void Post();
  void Cancel();
  // Deletes the nested rows of the current record first, depth first.
  void Delete();

  bool PostCheck() const;
  // An empty local data set over the declared fields (the provider name is cleared).
  void CreateDataSet();
  // One slot: Push replaces what an earlier Push saved.
  void PushBookmark();
  void PopBookmark();
  // A delete started anywhere (a grid, a navigator) empties the children first.
  void ForceDeleteChilds();
  // "label:old->new" for each changed data field of the current record (blob, graphic and
  // nested fields left out; null written "空白"), each line ended by CR LF.
  QString UpdateLog() const;

 protected:
  // The handler of a data set owned by a data module: cancels the refused row and writes
  // the message and each field's value to "cdserr.txt".
  void LogReconcileError(data::TClientDataSet* DataSet, data::EReconcileError& E,
                         data::TUpdateKind UpdateKind, data::TReconcileAction& Action);
  void DisableChildControls();
  void EnableChildControls();
  void EmptyChilds();

 private:
  // Runs step between DisableChildControls and EnableChildControls (the latter always).
  template <class F>
  void Guarded(F&& step);
  void Place(data::TField* aField, data::TField* aColumn);
  // A calculated field of class F named and labelled, shaped by setup, placed after aColumn.
  template <class F, class Setup>
  F* NewCalculated(const QString& aFieldName, const QString& aDisplayLabel, data::TField* aColumn, Setup&& setup);
  void SetupLookup(data::TField* aField, TServerGenCDS* ALookDataSet, data::TField* aResult,
                   const QString& aKeyFields, const QString& aLookupKeyFields, data::TField* aAfter);

  data::TBookmark FBookmark;
  QPointer<data::TDataSource> FDataSource;
  QPointer<data::TClientDataSet> FClientDataSet;
  TBaseGenCDSList FChilds;
};

// The value of a field as text, as a log or a dialog shows it: empty for null, dates by
// the field's default mask, booleans by its display values, bytes read as code page 950.
QString FieldValueText(const data::TField* aField, const QVariant& aValue);
