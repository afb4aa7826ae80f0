#pragma once
// The client data set: rows fetched from a provider (or made locally), a cursor over them, an
// edit buffer, calculated and lookup fields, a change log, and the apply that sends the log
// back and reconciles the rows the provider refused.
//
// Fields. Declared fields (made in code and joined with TField::SetDataSet while the data set
// is closed) are matched by name, without regard to case, with the columns of the data packet;
// a declared data field that the packet lacks raises "Field '%s' not found". Without declared
// fields the data set makes one field per packet column when it opens and deletes them when it
// closes. Calculated and lookup fields are computed for each record: lookup fields first, then
// OnCalcFields (state dsCalcFields), after every scroll and after every change in the edit
// buffer.
//
// States. dsInactive (closed), dsBrowse, dsEdit, dsInsert, and dsCalcFields while OnCalcFields
// runs. Edit on an empty data set inserts. Insert places the new row before the current row,
// Append after the last; with IndexFieldNames the row takes its place in that order when posted.
// A field can be written only in dsEdit or dsInsert (calculated fields also in dsCalcFields).
// Post runs BeforePost, then raises EDatabaseError "Field '%s' must have a value" (the field's
// display label) for a required, writable data field that is null. Navigation (First, Last,
// Next, Prior, MoveBy, SetRecNo, Locate, GotoBookmark) first posts a modified edit buffer and
// cancels an unmodified one, and runs BeforeScroll/AfterScroll when the current record
// changes. Values that OnNewRecord and the link fill (below) write do not make the record
// Modified.
//
// Change log. Each row carries its net change against the row as fetched: a row inserted and
// then deleted leaves no trace; a row modified twice keeps its first original values; a row
// changed back to its original values leaves the log; a row modified and then deleted is sent as
// a deletion of the original. ChangeCount counts changed rows, nested rows included.
// MergeChangeLog accepts every change locally, CancelUpdates undoes every change, RevertRecord
// undoes the current row's change.
//
// Nested data sets. A data set joined to a TDataSetField of another (SetDataSetField) shows the
// nested rows of that data set's current record. Its changes live in the root data set's change
// log: ChangeCount, ApplyUpdates and CancelUpdates of a nested data set act on its root. It
// opens and closes with its parent. Link fields: by default a data field of the nested data set
// whose name equals the name of a parent data field with pfInKey in its provider flags is a link
// field; TDataSetField::SetLinkFields names the pairs instead (a nested table whose key column
// bears the parent key's name, or whose link column has another name, needs it).
// Insert and Append fill the link fields with the parent's current values (before OnNewRecord),
// Post fills those still null, and posting the parent fills the null link fields of its
// inserted nested rows, so a nested row never lacks its parent's key. Inserting into a nested
// data set while the parent has no current record raises. Changes made in a nested data set
// while the parent is in dsEdit are not undone by the parent's Cancel; those made while the
// parent is in dsInsert go with the parent's new row (Cancel drops them).
//
// Master and detail. With MasterSource (a data source over the master), MasterFields ("A;B")
// and IndexFieldNames (the detail fields, in the same order), the data set shows the rows whose
// first IndexFieldNames fields equal the master's MasterFields values, ordered by all its
// IndexFieldNames; Insert and Append fill those fields from the master. With PacketRecords 0
// and a provider, the data set fetches on open and whenever the master moves to values it has
// not fetched yet, with its own Params plus one parameter per link, named after the detail
// field and typed after it; fetched rows are kept until Close. Other PacketRecords values
// fetch every row at open.
//
// Apply. ApplyUpdates(MaxErrors) (on a nested data set: its root's) first posts or cancels the
// edit buffers of the root and its nested data sets, builds a TDelta of the changed rows (row
// ids unique within the delta, nested changes under their parent row, an unchanged parent of
// changed nested rows as a modification with nothing assigned), and calls the provider. Only
// data fields travel, with their provider flags in the delta's field definitions; a new value is
// assigned only for fields with pfInUpdate (an insertion: every non-null value; a modification:
// the values that differ from the original), so a field without it is never written; a
// modification or deletion carries the whole row as fetched in its old values. When no row
// changed it returns 0 without a call.
// A provider error propagates and leaves the log as it was. Unless the result says RolledBack,
// the accepted rows leave the log (deleted rows go); the nested rows of a refused row count as
// not applied and stay. Then OnReconcileError of the root runs once per refused row, in the
// order of the result, with a one-record TReconcileDataSet (ReconcileDataSet.h), and its action
// takes effect:
//   raSkip     the row stays in the log as it is (the default without a handler);
//   raAbort    as raSkip, and no handler runs for the remaining refused rows;
//   raCancel   the row's change is undone (an inserted row goes, a deleted row comes back);
//   raCorrect  the corrections written to the reconcile data set's NewValue replace the row's
//              values; the row stays in the log to be sent again;
//   raRefresh  the row takes the server's current values and leaves the log (without current
//              values: as raCancel);
//   raMerge    the server's current values become the row's original values, and also its
//              values in the fields the client did not change; the row stays in the log as a
//              modification (an inserted row becomes a modification of the server's row;
//              without current values: as raSkip).
// It returns the number of refused rows (at least 1 when the result says RolledBack).
//
// Controls. Data sources (DataSource.h) pass changes on to their links. DisableControls
// holds them back (master/detail links excepted) until the matching EnableControls, which
// sends one DataSetChanged.
#include "platform/data/DataPacket.h"
#include "platform/data/DataProvider.h"
#include "platform/data/Field.h"
#include "platform/data/Params.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace data {

class TDataSetField;
class TDataSource;
class TMasterLink;

namespace detail {
struct TRow;
struct TStore;
}  // namespace detail

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };
enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };
enum TReconcileAction { raSkip, raAbort, raMerge, raCorrect, raCancel, raRefresh };
enum TLocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = unsigned;
// Names a row for as long as the data set stays open.
using TBookmark = QByteArray;

class TClientDataSet;
using TDataSetNotifyEvent = std::function<void(TClientDataSet*)>;
// dataSet: the one-record reconcile data set of the refused row (valid during the call only).
using TReconcileErrorEvent = std::function<void(TClientDataSet* dataSet, EReconcileError& error,
                                                TUpdateKind updateKind, TReconcileAction& action)>;

class TClientDataSet : public QObject {
 public:
  explicit TClientDataSet(QObject* owner = nullptr);
  ~TClientDataSet() override;

  QString Name() const { return objectName(); }
  void SetName(const QString& name) { setObjectName(name); }

  // --- fields ---------------------------------------------------------------------------
  const QList<TField*>& Fields() const { return fields_; }
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TField* FindField(const QString& name) const;
  TField* FieldByName(const QString& name) const;  // EDatabaseError "Field '%s' not found"
  // The fields named in "A;B" (blanks around names ignored), raising for a missing one.
  QList<TField*> GetFieldList(const QString& names) const;
  // Column definitions: those of the open data set; while closed, definitions a caller may add
  // for CreateDataSet of a data set without declared fields.
  QList<TFieldDef>& FieldDefs() { return defs_; }
  const QList<TFieldDef>& FieldDefs() const { return defs_; }

  // --- provider ---------------------------------------------------------------------------
  // Not owned; must outlive the data set's use of it.
  IDataProvider* RemoteServer() const { return remoteServer_; }
  void SetRemoteServer(IDataProvider* provider) { remoteServer_ = provider; }
  const QString& ProviderName() const { return providerName_; }
  void SetProviderName(const QString& name) { providerName_ = name; }
  TParams& Params() { return params_; }
  const TParams& Params() const { return params_; }
  // -1 (default): every row at open; 0: master/detail fetch on demand (see above).
  int PacketRecords() const { return packetRecords_; }
  void SetPacketRecords(int n) { packetRecords_ = n; }

  // --- nesting ----------------------------------------------------------------------------
  TDataSetField* DataSetField() const;
  // Joins this data set to a nested data-set field (nullptr: leaves it); this data set must be
  // closed.
  void SetDataSetField(TDataSetField* field);
  TClientDataSet* ParentDataSet() const;   // the data set of DataSetField, or nullptr
  TClientDataSet* RootDataSet();           // the outermost parent, or this data set
  // The data sets of this data set's nested fields that exist.
  QList<TClientDataSet*> NestedDataSets() const;

  // --- master and detail ----------------------------------------------------------------------
  TDataSource* MasterSource() const;
  void SetMasterSource(TDataSource* source);
  const QString& MasterFields() const { return masterFields_; }
  void SetMasterFields(const QString& names);
  const QString& IndexFieldNames() const { return indexFieldNames_; }
  void SetIndexFieldNames(const QString& names);

  // --- opening ----------------------------------------------------------------------------
  bool Active() const { return state_ != dsInactive; }
  void SetActive(bool on) { on ? Open() : Close(); }
  // Fetches through RemoteServer (ProviderName, Params); a nested data set opens on its
  // parent's rows (the parent must be open). Without a provider raises "Missing data provider
  // or data packet".
  void Open();
  void Close();
  // Opens an empty local data set over the declared fields (or FieldDefs); nested fields take
  // the fields of their nested data sets. ApplyUpdates is not possible on it.
  void CreateDataSet();
  // Removes every row and clears the change log (root level only; a nested data set removes
  // the nested rows of the current parent record as deletions).
  void EmptyDataSet();
  TDataSetState State() const { return state_; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool on) { readOnly_ = on; }
  bool CanModify() const { return Active() && !readOnly_; }

  // --- navigation -------------------------------------------------------------------------
  void First();
  void Last();
  void Next();
  void Prior();
  int MoveBy(int distance);  // returns the distance moved
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  bool IsEmpty() const;
  int RecordCount() const;
  // 1-based position of the current record; 0 when empty, -1 in dsInsert.
  int RecNo() const;
  void SetRecNo(int recNo);
  // Finds the first record (in the current order) whose fields equal the values: keyValues is
  // one value, or a QVariantList with one value per field. loCaseInsensitive compares text
  // without regard to case; loPartialKey lets a text value match the start of the field.
  bool Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options = 0);
  // The value of resultFields (a QVariantList for several) in the first record that matches,
  // without moving; null when none matches.
  QVariant Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields);
  TBookmark GetBookmark() const;  // empty when there is no current record
  TBookmark Bookmark() const { return GetBookmark(); }
  void GotoBookmark(const TBookmark& bookmark);  // EDatabaseError "Record not found"
  void SetBookmark(const TBookmark& bookmark) { GotoBookmark(bookmark); }
  bool BookmarkValid(const TBookmark& bookmark) const;
  // Order of two bookmarks in the current order (-1, 0, 1); an invalid one sorts first.
  int CompareBookmarks(const TBookmark& a, const TBookmark& b) const;

  // --- editing ----------------------------------------------------------------------------
  void Edit();
  void Insert();
  void Append();
  void Post();    // does nothing outside dsEdit and dsInsert
  void Cancel();
  void Delete();  // in dsInsert: Cancel
  // Posts a modified edit buffer, cancels an unmodified one.
  void CheckBrowseMode();
  // The edit buffer holds a change not yet posted.
  bool Modified() const { return modified_; }
  TUpdateStatus UpdateStatus() const;

  // --- change log -------------------------------------------------------------------------
  int ChangeCount() const;
  int ApplyUpdates(int maxErrors);
  void CancelUpdates();
  void RevertRecord();
  void MergeChangeLog();

  // --- controls ---------------------------------------------------------------------------
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return controlsDisabled_ > 0; }

  // The value and display text of a field in the record at a 0-based position of the current
  // order, without moving the cursor (calculated fields are computed for it); for grids.
  QVariant RecordValue(int index, TField* field);
  QString RecordDisplayText(int index, TField* field);

  // --- events ------------------------------------------------------------------------------
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent OnNewRecord, OnCalcFields;
  TReconcileErrorEvent OnReconcileError;

 protected:
  // Old, new and current values of a field in the current record (see TField::OldValue).
  virtual QVariant FieldOldValue(const TField* field) const;
  virtual QVariant FieldNewValue(const TField* field) const;
  virtual QVariant FieldCurValue(const TField* field) const;
  virtual void SetFieldNewValue(TField* field, const QVariant& value);

  // For TReconcileDataSet: open over given definitions with one row.
  void OpenOnRow(const QList<TFieldDef>& defs, const QList<QVariant>& values);
  const detail::TRow* CurrentRow() const;

 private:
  friend class TField;
  friend class TDataSetField;
  friend class TDataSource;
  friend class TMasterLink;

  enum class Notice { Active, DataSet, Scrolled, Field, State, UpdateData };

  // fields
  void AttachField(TField* field);
  void DetachField(TField* field);
  void MoveField(TField* field, int index);
  QVariant GetFieldValue(const TField* field) const;
  void SetFieldValue(TField* field, const QVariant& converted);
  void SetLookupKeys(TField* field, const QVariant& value);
  void CheckInactive() const;
  void CheckActive() const;
  void CheckRequired() const;

  // opening
  void OpenCommon();
  void FinishOpen();
  void MapFields();
  void MakeDefaultFields();
  void DropDefaultFields();
  void CloseQuietly();
  void LeaveDataSetField();
  QList<TFieldDef> DefsFromFields() const;
  bool IsPacketDetail() const;
  TParams FetchParams() const;
  void FetchMoreForMaster();

  // rows and cursor
  std::vector<std::unique_ptr<detail::TRow>>* SourceRows() const;
  detail::TRow* RowForDetails() const;
  const QList<QVariant>* CurrentValues() const;
  TDataSetState EffectiveState() const {
    return state_ == dsCalcFields ? calcSavedState_ : state_;
  }
  bool Editing() const;
  void RebuildView(const detail::TRow* keep, int fallbackIndex);
  void SortView();
  bool InRange(const detail::TRow* row) const;
  void ScrollTo(int index, bool bof, bool eof);
  void CalculateFields();
  QVariant LookupValue(const TField* field) const;
  template <class F>
  auto WithRecord(int index, F&& read) -> decltype(read());
  int FindRecord(const QString& keyFields, const QVariant& keyValues, TLocateOptions options);
  void BeginInsert(bool append);
  void FillLinks(bool onlyNull);
  void FillNestedLinks(detail::TRow* row) const;
  void ParentChanged(bool keepPosition);
  void MasterChanged(bool force);
  void ReadMasterValues(QList<QVariant>* values, bool* hasRecord) const;

  // change log
  const TClientDataSet* Root() const;
  // This data set and its open nested data sets, parents before children.
  QList<TClientDataSet*> Tree();
  // Runs change on the rows with every view of the tree let go, then rebuilds the views,
  // keeping each cursor on its row where the row remains.
  void RefreshTree(const std::function<void()>& change);
  void CheckBrowseModeTree();
  TDelta BuildDelta(std::vector<int>* sentIds);
  int ReconcileResult(const TApplyResult& result, const std::vector<int>& sentIds);

  // notification
  void Notify(Notice notice, TField* field = nullptr, int info = 0);

  // state
  TDataSetState state_ = dsInactive;
  TDataSetState calcSavedState_ = dsInactive;
  bool readOnly_ = false;
  bool modified_ = false;
  bool bof_ = true, eof_ = true;
  bool localData_ = false;
  int controlsDisabled_ = 0;
  bool pendingNotice_ = false;
  bool pendingActive_ = false;

  QList<TField*> fields_;
  QList<TFieldDef> defs_;
  int calcCount_ = 0;
  QList<TField*> indexFields_;

  IDataProvider* remoteServer_ = nullptr;
  QString providerName_;
  TParams params_;
  int packetRecords_ = -1;

  QPointer<TDataSetField> dataSetField_;
  int nestedIndex_ = -1;  // which nested list of the parent row

  std::unique_ptr<TMasterLink> masterLink_;
  QString masterFields_, indexFieldNames_;
  QList<QVariant> masterValues_;
  bool masterHasRecord_ = false;
  QList<QList<QVariant>> fetchedKeys_;

  std::shared_ptr<detail::TStore> store_;
  std::vector<detail::TRow*> view_;
  int cur_ = -1;
  const void* lastSource_ = nullptr;

  // edit buffer
  QList<QVariant> editValues_;
  detail::TRow* editRow_ = nullptr;
  std::unique_ptr<detail::TRow> insertRow_;
  const detail::TRow* insertBefore_ = nullptr;

  QList<QVariant> calc_;
  const detail::TRow* tempRow_ = nullptr;
  QList<QVariant> tempCalc_;

  QList<TDataSource*> sources_;
};

}  // namespace data
