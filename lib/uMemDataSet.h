#pragma once
// A data set that lives only in memory, for lists that never go to the server (the files
// chosen in the attachment picker, for example): one-line field adders with the program's
// display conventions, a parameter collection, and the hooks a provider uses to read it
// with parameters.
//
// The first field is the record number "RecId" (label "資料序號"): every new record gets
// the next number when it is inserted. Open makes an empty data set over the fields; Close
// lets the rows go. Make one with ui::create<TMemDataSet>(owner).
//
// OnNewRecord numbers the records; a handler of the caller's own goes to
// OnNewMemRecord, which runs right after the number is given.
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"
#include "platform/ui/TwoPhase.h"

#include <QString>

class TMemDataSet : public data::TClientDataSet, public ui::TwoPhase {
 public:
  explicit TMemDataSet(QObject* AOwner = nullptr);
  ~TMemDataSet() override;
  // Labels the record-number field "資料序號".
  void AfterConstruction() override;

  data::TDataSetNotifyEvent OnNewMemRecord;

  // An empty data set over the fields (nothing when already open).
  void Open();
  void SetActive(bool on) { on ? Open() : Close(); }

  // Field adders: data fields added last; the data set must be closed.
  data::TStringField* AddSField(const QString& FName, const QString& FDisp, int n);
  data::TWideStringField* AddWField(const QString& FName, const QString& FDisp, int nSize, int nDisp);
  // aDispFormat only when not empty.
  data::TIntegerField* AddIField(const QString& FName, const QString& FDisp, int nWid,
                                 const QString& aDispFormat);
  data::TFloatField* AddFField(const QString& FName, const QString& FDisp, int nWid,
                               const QString& aDispFormat);
  // "yyyy/mm/dd", width 10.
  data::TDateTimeField* AddDField(const QString& FName, const QString& FDisp);
  data::TSQLTimeStampField* AddQField(const QString& FName, const QString& FDisp);
  data::TMemoField* AddMField(const QString& FName, const QString& FDisp, int n);
  data::TGraphicField* AddGField(const QString& FName, const QString& FDisp);
  data::TBlobField* AddLField(const QString& FName, const QString& FDisp);
  data::TBooleanField* AddBField(const QString& FName, const QString& FDisp);
  // A calculated integer field (filled by OnCalcFields).
  data::TIntegerField* CalIField(const QString& FName, const QString& FDisp, int nWid,
                                 const QString& aDispFormat);

  // Closes the data set and frees every field but the first (the record number).
  void ClearColumns();
  // A new data source over this data set on every call, owned by the data set.
  data::TDataSource* NewDataSource();

  // The parameters (Params()): by name, raising for a missing one; or null; or the value
  // as text, empty for a missing one.
  data::TParam* ParamByName(const QString& AName) const { return Params().ParamByName(AName); }
  data::TParam* FindParam(const QString& AName) const { return Params().FindParam(AName); }
  QString ParamValue(const QString& AName) const;

  // Provider support: the parameters; back to the first record; new parameters (when any
  // are given) and the data set closed.
  data::TParams& PSGetParams() { return Params(); }
  void PSReset();
  void PSSetParams(const data::TParams& AParams);

 private:
  template <class T>
  T* AddField(const QString& FName, const QString& FDisp);
  int FLastRecId = 0;
};
