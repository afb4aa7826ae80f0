#pragma once
// Data sets bound to a remote data module of the server.
//
// TBaseGenRODataSnapConnection is the connection to one remote data module over a remoting
// message and HTTP channel (the main window's, shared by every window, so all requests
// carry one session); each module's subclass names its module in InitServerName. It serves
// the client data sets as their provider: records requests and updates requests of the
// module.
//
// TBaseGenCDS is a server data set (uGenServerCDS.h) whose client data set fetches from
// and applies to such a connection. Refused rows go to the reconcile dialog (RecError.h),
// one at a time, or, with AutoCancelReconcileError, are cancelled without asking and, when
// the debug marker file exists, written to "cdserr.txt" beside the program.
//
// Failures of a request itself (the server cannot be reached, the session is gone, the
// server raised) reach the caller of Open or ApplyUpdates as exceptions, and an apply that
// raised leaves the change log as it was: the caller never sees success for changes the
// server did not commit. When the message's OnServerException handler signs in again, the
// message sends the request once more and that answer stands.
//
// Construction is two-phase: ui::create<TCCMRMDataSnapConnection>(owner, message, channel),
// ui::create<TCCMCDS>(connection[, owner]), ui::create<TCCMCDS>(otherCDS),
// ui::create<TDetailCDS>(parentCDS, nestedField).
#include "lib/uGenServerCDS.h"
#include "lib/uLayOut.h"
#include "platform/data/DataProvider.h"
#include "platform/remoting/RODataModule.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <memory>

namespace ro {
class TROBinMessage;
class TROHTTPChannel;
}  // namespace ro

class TBaseGenRODataSnapConnection : public QObject, public ui::TwoPhase, public data::IDataProvider {
 public:
  // CreateByChannel: the requests go over aMessage and aChannel (not owned; they must
  // outlive the connection). AfterConstruction runs InitServerName.
  TBaseGenRODataSnapConnection(QObject* AOwner, ro::TROBinMessage* aMessage, ro::TROHTTPChannel* aChannel);
  ~TBaseGenRODataSnapConnection() override;
  void AfterConstruction() override;

  // Sets ServerName to the module's name ("ICCMRM", "ICGMRM", "ICHMRM", "IPostRM").
  virtual void InitServerName() = 0;

  ro::TROBinMessage* Message() const { return FMessage; }
  void SetMessage(ro::TROBinMessage* aMessage);
  ro::TROHTTPChannel* Channel() const { return FChannel; }
  void SetChannel(ro::TROHTTPChannel* aChannel);
  const QString& ServerName() const { return FServerName; }
  void SetServerName(const QString& aName);

  // The provider seam of the client data sets.
  data::TDataPacket GetRecords(const QString& providerName, const data::TParams& params) override;
  data::TApplyResult ApplyUpdates(const QString& providerName, const data::TDelta& delta,
                                  int maxErrors) override;

  // The parameters as the records request carries them (fixed-char text travels as text).
  static ro::TRODataParams ToDataParams(const data::TParams& aParams);

 private:
  ro::TRODataModuleClient& Client();

  ro::TROBinMessage* FMessage = nullptr;
  ro::TROHTTPChannel* FChannel = nullptr;
  QString FServerName;
  std::unique_ptr<ro::TRODataModuleClient> FClient;
};

// A lookup combo-box repository item over a data set's rows, as NewLookupProperties makes
// it. Properties (the editor's settings) holds the list model, the key column and the list
// columns with their widths in characters; the other settings of the item are kept here.
class TLookupComboRepositoryItem : public TevEditRepositoryLookupComboBoxItem {
  Q_OBJECT
 public:
  using TevEditRepositoryLookupComboBoxItem::TevEditRepositoryLookupComboBoxItem;

  struct TListColumn {
    QString FieldName;
    Qt::Alignment HeaderAlignment = Qt::AlignCenter;
    int Width = 0;  // pixels
  };

  bool SyncMode = false;  // the list's data set follows the choice
  int ClearKey = 0;       // the shortcut that clears the value (46: Del)
  int DropDownRows = 8;
  int DropDownWidth = 0;
  bool DropDownAutoSize = false;
  bool ImmediateDropDownWhenActivated = true;
  data::TDataSource* ListSource = nullptr;
  QString KeyFieldNames;
  QList<TListColumn> ListColumns;
};

// The rows of a data set as a read-only table model: one column per field, display texts
// (the value itself under Qt::EditRole), field labels as headers, centred. It follows the
// data set through a data link.
class TDataSetListModel : public QAbstractTableModel, private data::TDataLink {
  Q_OBJECT
 public:
  explicit TDataSetListModel(data::TDataSource* aSource, QObject* AOwner = nullptr);
  ~TDataSetListModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  void ActiveChanged() override;
  void DataSetChanged() override;
  void RecordChanged(data::TField* field) override;
  void Reload();
  QList<data::TField*> FFields;
  int FRows = 0;
};

class TBaseGenCDS : public TServerGenCDS {
 public:
  // CreateByConnection: fetches from and applies to aCon; owned by aOwner, or by aCon
  // when aOwner is null (then it goes with the connection).
  explicit TBaseGenCDS(TBaseGenRODataSnapConnection* aCon, QObject* aOwner = nullptr);
  // CreateByCDS: on aCDS's connection, owned by aCDS (not one of its children).
  explicit TBaseGenCDS(TBaseGenCDS* aCDS);
  // CreateByDataSetField: the nested rows of aDataSetField, owned by aParent and listed
  // among its children; no provider of its own (the rows travel with the parent).
  TBaseGenCDS(TBaseGenCDS* aParent, data::TDataSetField* aDataSetField);

  // The inherited step (DefineDataSet), then the reconcile handler for a data set that has
  // a provider.
  void AfterConstruction() override;

  TBaseGenRODataSnapConnection* Connection() const { return FConnectioin; }

  // Refused rows are cancelled without asking (and logged when DebugLogEnabled).
  bool AutoCancelReconcileError = false;

  // The client data set's reconcile handler.
  void CDSReconcileError(data::TClientDataSet* DataSet, data::EReconcileError& E,
                         data::TUpdateKind UpdateKind, data::TReconcileAction& Action);
  // Asks "刪除本筆資料 ?"; on yes deletes the record (nested rows first) and with IsApply
  // sends the change log at once (no refused row allowed).
  void AskDeleteRecord(bool IsApply);
  void AcDeleteExecute(QObject* Sender);
  void AcDeleteApplyExecute(QObject* Sender);
  // An action's enable rule: enabled exactly when the data set holds a record.
  void AcNotEmpty(QObject* Sender);
  // Deletes every record, from the first.
  void ExDeleteAll();
  // A lookup combo item listing this data set's rows: key aKey, list columns aList (width
  // max(display width, 2 x label length) x 8 + 16 pixels), drop-down width nWidth or sized
  // to its content when nWidth <= 0. Owned by this data set.
  TLookupComboRepositoryItem* NewLookupProperties(data::TField* aKey, const QList<data::TField*>& aList,
                                                  int nWidth);

 private:
  TBaseGenRODataSnapConnection* FConnectioin = nullptr;
};

// True when the debug marker file exists at the moment of the call (links followed).
bool DebugLogEnabled();
// The marker file: "/winter.jpg" unless set otherwise. Returns the one it replaces.
QString DebugLogMarker();
QString SetDebugLogMarker(const QString& aPath);
