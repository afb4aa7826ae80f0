/*
 * Binds client data sets to a remote data module. The connection builds one remoting client from
 * its message, channel and server name on first use, drops it when any of the three is set, and
 * serves GetRecords and ApplyUpdates as the data sets' provider. TBaseGenCDS makes that connection
 * its client data set's remote server and, after construction, sends refused rows either to an
 * automatic cancel with optional logging or to the reconcile dialog. TDataSetListModel mirrors a
 * data source's rows for the lookup combo items that NewLookupProperties builds. A marker file
 * path, checked on every call, switches the reconcile log on.
 */
#include "lib/uGenCDS.h"

#include "lib/RecError.h"
#include "lib/uDialog.h"
#include "lib/uLogWriter.h"
#include "platform/remoting/ROBinMessage.h"
#include "platform/remoting/ROHTTPChannel.h"
#include "platform/ui/Action.h"

#include <QFileInfo>

#include <algorithm>

using namespace data;

namespace {

// The same file name as the log written by TServerGenCDS::LogReconcileError, so both reconcile
// paths append to one file.
const QString kReconcileLog = QStringLiteral("cdserr.txt");

// A function-local static, so the path is set up on first use and SetDebugLogMarker can replace it
// for the rest of the run.
QString& MarkerPath() {
  static QString path = QStringLiteral("/winter.jpg");
  return path;
}

}  // namespace

// Checks the file system on every call, so creating or removing the marker takes effect at the
// next refused row without a restart.
bool DebugLogEnabled() { return QFileInfo::exists(MarkerPath()); }

QString DebugLogMarker() { return MarkerPath(); }

// Returns the previous path so a caller can put it back, e.g. point it at a temporary file and
// afterwards restore the old one.
QString SetDebugLogMarker(const QString& aPath) {
  QString old = MarkerPath();
  MarkerPath() = aPath;
  return old;
}

// --- connection ---------------------------------------------------------------------------------

TBaseGenRODataSnapConnection::TBaseGenRODataSnapConnection(QObject* AOwner, ro::TROBinMessage* aMessage,
                                                           ro::TROHTTPChannel* aChannel)
    : QObject(AOwner), FMessage(aMessage), FChannel(aChannel) {}

// Children are first collected as QPointers and then deleted newest first. If deleting one child
// also deletes another, that guard reads null, so nothing is deleted twice.
TBaseGenRODataSnapConnection::~TBaseGenRODataSnapConnection() {
  // The data sets made without an owner go first, while the connection is still whole.
  QList<QPointer<QObject>> owned;
  for (QObject* o : children()) owned.append(o);
  for (auto it = owned.rbegin(); it != owned.rend(); ++it)
    if (*it) delete it->data();
}

// The base step runs before InitServerName, so the subclass override is reached only once the
// object is fully constructed, which a call from the constructor could not do.
void TBaseGenRODataSnapConnection::AfterConstruction() {
  ui::TwoPhase::AfterConstruction();
  InitServerName();
}

// Each setter drops the cached client, so the next request builds a new one from the current
// message, channel and name.
void TBaseGenRODataSnapConnection::SetMessage(ro::TROBinMessage* aMessage) {
  FMessage = aMessage;
  FClient.reset();
}

void TBaseGenRODataSnapConnection::SetChannel(ro::TROHTTPChannel* aChannel) {
  FChannel = aChannel;
  FClient.reset();
}

void TBaseGenRODataSnapConnection::SetServerName(const QString& aName) {
  FServerName = aName;
  FClient.reset();
}

// Throws before any request when the message or channel is null, with the server name in the text.
// The client is built on first use and kept until a setter resets it.
ro::TRODataModuleClient& TBaseGenRODataSnapConnection::Client() {
  if (!FMessage || !FChannel)
    throw ro::EROException(QStringLiteral("資料模組 %1 沒有連線").arg(FServerName));
  if (!FClient) FClient = std::make_unique<ro::TRODataModuleClient>(FMessage, FChannel, FServerName);
  return *FClient;
}

ro::TRODataParams TBaseGenRODataSnapConnection::ToDataParams(const TParams& aParams) {
  return ro::ToDataParams(aParams);
}

// Both provider calls go through Client(), so an unset message or channel raises here, in the
// caller's Open or ApplyUpdates.
TDataPacket TBaseGenRODataSnapConnection::GetRecords(const QString& providerName, const TParams& params) {
  return Client().GetRecords(providerName, ToDataParams(params));
}

TApplyResult TBaseGenRODataSnapConnection::ApplyUpdates(const QString& providerName, const TDelta& delta,
                                                        int maxErrors) {
  return Client().ApplyUpdates(providerName, delta, maxErrors);
}

// --- list model ---------------------------------------------------------------------------------

TDataSetListModel::TDataSetListModel(TDataSource* aSource, QObject* AOwner) : QAbstractTableModel(AOwner) {
  // The data link is attached first so Reload can reach the data set through DataSet().
  SetDataSource(aSource);
  Reload();
}

// Detaching the link stops the data source from calling back into a model that is being destroyed.
TDataSetListModel::~TDataSetListModel() { SetDataSource(nullptr); }

// Resets the whole model. The field list and row count are rebuilt from the data set, or left
// empty when there is no data set or it is closed.
void TDataSetListModel::Reload() {
  beginResetModel();
  FFields.clear();
  FRows = 0;
  if (TClientDataSet* ds = DataSet(); ds && ds->Active()) {
    FFields = ds->Fields();
    FRows = ds->RecordCount();
  }
  endResetModel();
}

void TDataSetListModel::ActiveChanged() { Reload(); }
void TDataSetListModel::DataSetChanged() { Reload(); }

void TDataSetListModel::RecordChanged(TField*) {
  TClientDataSet* ds = DataSet();
  if (!ds || !ds->Active()) return;
  // A changed row or field count means rows were added, removed or restructured, which a
  // single-row notice cannot express, so the model resets instead.
  if (ds->RecordCount() != FRows || ds->FieldCount() != FFields.size()) {
    Reload();
    return;
  }
  // RecNo counts from 1, so record 3 is row 2. A RecNo below 1 gives a negative row, and then
  // nothing is emitted.
  const int row = ds->RecNo() - 1;
  if (row >= 0 && row < FRows) emit dataChanged(index(row, 0), index(row, static_cast<int>(FFields.size()) - 1));
}

int TDataSetListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FRows; }

int TDataSetListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FFields.size());
}

QVariant TDataSetListModel::data(const QModelIndex& index, int role) const {
  TClientDataSet* ds = DataSet();
  // Checks against the live RecordCount, not FRows, so a read that comes between a change and the
  // next Reload returns an empty value rather than an out-of-range record.
  if (!ds || !ds->Active() || !index.isValid() || index.row() >= ds->RecordCount() ||
      index.column() >= FFields.size())
    return {};
  TField* f = FFields[index.column()];
  // Views get the display text and EditRole gets the raw value; every other role gets an empty
  // QVariant.
  if (role == Qt::DisplayRole) return ds->RecordDisplayText(index.row(), f);
  if (role == Qt::EditRole) return ds->RecordValue(index.row(), f);
  return {};
}

QVariant TDataSetListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Only horizontal headers are labelled. Vertical headers and out-of-range sections give an empty
  // value.
  if (orientation != Qt::Horizontal || section < 0 || section >= FFields.size()) return {};
  if (role == Qt::DisplayRole) return FFields[section]->DisplayLabel();
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
  return {};
}

// --- bound data set ------------------------------------------------------------------------------

TBaseGenCDS::TBaseGenCDS(TBaseGenRODataSnapConnection* aCon, QObject* aOwner)
    : TServerGenCDS(aOwner ? aOwner : static_cast<QObject*>(aCon)), FConnectioin(aCon) {
  // With no owner, the connection becomes the parent, so the data set is deleted in the
  // connection's destructor. The connection is set as the remote server that fetch and apply go
  // through.
  ClientDataSet()->SetRemoteServer(aCon);
}

TBaseGenCDS::TBaseGenCDS(TBaseGenCDS* aCDS)
    : TServerGenCDS(static_cast<QObject*>(aCDS)), FConnectioin(aCDS->Connection()) {
  // Shares the source's connection. The parent is aCDS itself, so this data set is deleted
  // together with aCDS.
  ClientDataSet()->SetRemoteServer(FConnectioin);
}

TBaseGenCDS::TBaseGenCDS(TBaseGenCDS* aParent, TDataSetField* aDataSetField)
    : TServerGenCDS(aParent, aDataSetField), FConnectioin(aParent->Connection()) {}

void TBaseGenCDS::AfterConstruction() {
  TServerGenCDS::AfterConstruction();
  // Only a data set with a remote server gets this handler, and it replaces any handler that the
  // TServerGenCDS constructor set. The nested constructor sets no remote server.
  if (ClientDataSet()->RemoteServer()) {
    ClientDataSet()->OnReconcileError = [this](TClientDataSet* ds, EReconcileError& e, TUpdateKind kind,
                                               TReconcileAction& action) {
      CDSReconcileError(ds, e, kind, action);
    };
  }
}

void TBaseGenCDS::CDSReconcileError(TClientDataSet* DataSet, EReconcileError& E, TUpdateKind UpdateKind,
                                    TReconcileAction& Action) {
  // Auto-cancel drops the refused row without a dialog. It is logged only while the marker file
  // exists: first the error text, then one name:value line per field.
  if (AutoCancelReconcileError) {
    Action = raCancel;
    if (DebugLogEnabled()) {
      AppendTextLog(kReconcileLog, E.Message(), true);
      for (const TField* f : DataSet->Fields())
        AppendTextLog(kReconcileLog, f->FieldName() + QLatin1Char(':') + FieldValueText(f, f->Value()), true);
    }
    return;
  }
  // Otherwise the action is whatever the user chooses in the dialog.
  Action = AskReconcileAction(DataSet, UpdateKind, E);
}

void TBaseGenCDS::AskDeleteRecord(bool IsApply) {
  if (!AskDelete()) return;
  // Goes through TServerGenCDS::Delete, which empties the nested data sets before it removes the
  // row.
  Delete();
  // A maxErrors of 0 lets the apply tolerate no refused row.
  if (IsApply) ApplyUpdates(0);
}

void TBaseGenCDS::AcDeleteExecute(QObject*) { AskDeleteRecord(false); }

void TBaseGenCDS::AcDeleteApplyExecute(QObject*) { AskDeleteRecord(true); }

void TBaseGenCDS::AcNotEmpty(QObject* Sender) {
  // Only a QAction sender is updated; any other sender is ignored.
  if (auto* action = qobject_cast<QAction*>(Sender)) action->setEnabled(!IsEmpty());
}

void TBaseGenCDS::ExDeleteAll() {
  // Deletes the current record again and again, starting from the first. The loop stops as soon as
  // the data set is empty or at Eof.
  First();
  while (!Eof() && !IsEmpty()) Delete();
}

TLookupComboRepositoryItem* TBaseGenCDS::NewLookupProperties(TField* aKey, const QList<TField*>& aList,
                                                             int nWidth) {
  // Parented to this data set, so it is deleted along with it.
  auto* item = new TLookupComboRepositoryItem(this);
  item->SyncMode = true;
  item->ClearKey = 46;
  item->DropDownRows = 20;
  // A positive width fixes the drop-down width; zero or a negative value lets it size to its
  // content.
  if (nWidth > 0)
    item->DropDownWidth = nWidth;
  else
    item->DropDownAutoSize = true;
  item->ImmediateDropDownWhenActivated = false;
  // NewDataSource returns this data set's single cached data source, so every lookup item built
  // here shares it.
  item->ListSource = NewDataSource();
  item->KeyFieldNames = aKey->FieldName();

  widgets::LookupProperties& p = item->Properties;
  // The list model follows that same data source and is owned by the item.
  p.model = new TDataSetListModel(item->ListSource, item);
  p.keyColumn = aKey->Index();
  for (TField* f : aList) {
    // The width in characters is the larger of the display width and twice the label length. For
    // example, display width 10 with a 4-character label gives max(10, 8) = 10, and 10 x 8 + 16 =
    // 96 pixels; a 7-character label gives 14 and 128 pixels.
    const int chars = std::max(f->DisplayWidth(), 2 * static_cast<int>(f->DisplayLabel().size()));
    item->ListColumns.append({f->FieldName(), Qt::AlignCenter, chars * 8 + 16});
    // listColumns and listWidths run in parallel: entry i of each belongs to field i of aList.
    p.listColumns.append(f->Index());
    p.listWidths.append(chars);
  }
  return item;
}
