// The bound data set without a server: construction and ownership through a connection,
// reconcile handlers, the delete actions and their question, the lookup item, the
// parameter mapping and the debug marker.
#include "tests/lib/DataFieldHelper.h"
#include "lib/uGenCDS.h"

#include "lib/uDialog.h"

#include "platform/remoting/ROException.h"
#include "platform/ui/Action.h"
#include "platform/ui/ModalSeam.h"
#include "tests/platform/data/TestData.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

using namespace data;

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

class TTestConnection : public TBaseGenRODataSnapConnection {
 public:
  using TBaseGenRODataSnapConnection::TBaseGenRODataSnapConnection;
  // ConstructionOwnershipAndHandlers expects ServerName() to return this name right after the
  // connection is built.
  void InitServerName() override { SetServerName(U("ITestRM")); }
};

// Nested level of TKindCDS. NAME is required, so each item must set it before Post.
class TItemCDS : public TBaseGenCDS {
 public:
  using TBaseGenCDS::TBaseGenCDS;
  TStringField* NAME = nullptr;
  void DefineDataSet() override {
    NAME = DataField<TStringField>(this, U("NAME"), 20);
    NAME->SetRequired(true);
  }
};

// Top level with a provider. The qItem data set field carries the nested Items level, which is why
// Childs().Count() is 1.
class TKindCDS : public TBaseGenCDS {
 public:
  using TBaseGenCDS::TBaseGenCDS;
  TStringField* KIND = nullptr;
  TStringField* KINDNAME = nullptr;
  TDataSetField* qItem = nullptr;
  TItemCDS* Items = nullptr;
  void DefineDataSet() override {
    ClientDataSet()->SetProviderName(U("pTestKinds"));
    KIND = DataField<TStringField>(this, U("KIND"), 2);
    KIND->SetDisplayLabel(U("代碼"));
    KINDNAME = DataField<TStringField>(this, U("KINDNAME"), 20);
    KINDNAME->SetDisplayLabel(U("申請類別"));
    // The display width takes part in the lookup column width: max(10, 2 x 4) x 8 + 16 = 96.
    KINDNAME->SetDisplayWidth(10);
    qItem = DataField<TDataSetField>(this, U("qItem"));
    // Items is built on qItem, so its records belong to the current KIND record.
    Items = ui::create<TItemCDS>(this, qItem);
  }
  // The kind record is posted first, so the items appended after it belong to that record. Each
  // item is named "<kind>-<i>", for example "A-0" and "A-1".
  void AddRow(const QString& kind, const QString& name, int items) {
    Append();
    KIND->SetAsString(kind);
    KINDNAME->SetAsString(name);
    Post();
    for (int i = 0; i < items; ++i) {
      Items->Append();
      Items->NAME->SetAsString(QStringLiteral("%1-%2").arg(kind).arg(i));
      Items->Post();
    }
  }
};

// The connection has no message and no channel, so anything that reaches the server fails. It is
// owned by window, and window's destruction ends it at the end of each test.
struct Fixture : ::testing::Test {
  ro::TROBinMessage* noMessage = nullptr;
  ro::TROHTTPChannel* noChannel = nullptr;
  QObject window;
  TTestConnection* con = ui::create<TTestConnection>(&window, noMessage, noChannel);
};

using BoundDataSet = Fixture;

}  // namespace

TEST_F(BoundDataSet, ConstructionOwnershipAndHandlers) {
  EXPECT_EQ(con->ServerName(), U("ITestRM"));
  EXPECT_EQ(con->parent(), &window);

  // QPointer goes null when the data set is deleted, which lets the test see it go with the
  // connection.
  QPointer<TKindCDS> loose = ui::create<TKindCDS>(con);  // no owner: goes with the connection
  EXPECT_EQ(loose->parent(), con);
  EXPECT_EQ(loose->Connection(), con);
  EXPECT_EQ(loose->ClientDataSet()->RemoteServer(), con);
  // Only the top level, which has a remote server, gets a reconcile error handler.
  // AutoCancelReconcileError starts false.
  EXPECT_TRUE(loose->ClientDataSet()->OnReconcileError);
  EXPECT_FALSE(loose->AutoCancelReconcileError);
  // The nested level has no provider and no handler of its own.
  EXPECT_EQ(loose->Items->Connection(), con);
  EXPECT_EQ(loose->Items->ClientDataSet()->RemoteServer(), nullptr);
  EXPECT_FALSE(loose->Items->ClientDataSet()->OnReconcileError);
  EXPECT_EQ(loose->Childs().Count(), 1);

  QObject screen;
  auto* owned = ui::create<TKindCDS>(con, &screen);
  EXPECT_EQ(owned->parent(), &screen);
  // The cast selects the constructor that copies another data set. The twin takes that data set's
  // connection and is owned by it, but it is not among its Childs.
  auto* twin = ui::create<TKindCDS>(static_cast<TBaseGenCDS*>(owned));  // CreateByCDS
  EXPECT_EQ(twin->parent(), owned);
  EXPECT_EQ(twin->Connection(), con);
  EXPECT_EQ(twin->ClientDataSet()->RemoteServer(), con);
  EXPECT_EQ(owned->Childs().Count(), 1);  // only its nested level

  // Without a message and channel a fetch fails with a clear error.
  EXPECT_THROW(loose->Open(), ro::EROException);
  EXPECT_FALSE(loose->Active());

  // Deleting the connection also deletes the data set it owns.
  delete con;
  EXPECT_TRUE(loose.isNull());
}

TEST_F(BoundDataSet, DeleteActionsAskFirst) {
  TKindCDS* ds = ui::create<TKindCDS>(con);
  ds->CreateDataSet();
  ui::Action act(U("刪除"));
  // AcNotEmpty enables the action only while the data set has records. AcDeleteExecute asks before
  // it deletes.
  act.OnUpdate = [&](QObject* s) { ds->AcNotEmpty(s); };
  act.OnExecute = [&](QObject* s) { ds->AcDeleteExecute(s); };
  act.update();
  EXPECT_FALSE(act.isEnabled());
  ds->AddRow(U("A"), U("甲類"), 2);
  act.update();
  EXPECT_TRUE(act.isEnabled());
  ds->AddRow(U("B"), U("乙類"), 1);
  // The delete acts on the current record, here A with its two items.
  ds->First();
  {
    ui::ModalScript script;
    // The question is a TAskDialog. Cancel leaves both records and A's two items in place.
    script.then([](const ui::ModalRequest& r) {
      EXPECT_NE(dynamic_cast<TAskDialog*>(r.dialog), nullptr);
      return ui::ModalAnswer::of(ui::mrCancel);
    });
    EXPECT_TRUE(act.execute());
    EXPECT_TRUE(script.unexpected().isEmpty());
  }
  EXPECT_EQ(ds->RecordCount(), 2);
  EXPECT_EQ(ds->Items->RecordCount(), 2);
  {
    ui::ModalScript script;
    script.answer(ui::mrOk);
    // With mrOk the current record A goes and B becomes current. Items now shows B's single item.
    ds->AskDeleteRecord(false);
    EXPECT_TRUE(script.unexpected().isEmpty());
  }
  EXPECT_EQ(ds->RecordCount(), 1);
  EXPECT_EQ(ds->KIND->AsString(), U("B"));
  EXPECT_EQ(ds->Items->RecordCount(), 1);

  ds->AddRow(U("C"), U("丙類"), 3);
  // Deletes every record without asking: no modal script is in place here.
  ds->ExDeleteAll();
  EXPECT_TRUE(ds->IsEmpty());
  act.update();
  EXPECT_FALSE(act.isEnabled());
}

TEST_F(BoundDataSet, LookupPropertiesListTheRows) {
  TKindCDS* ds = ui::create<TKindCDS>(con);
  // A width of 0 turns on DropDownAutoSize. The list columns come from the given fields, in the
  // given order.
  TLookupComboRepositoryItem* auto0 = ds->NewLookupProperties(ds->KIND, {ds->KIND, ds->KINDNAME}, 0);
  EXPECT_EQ(auto0->parent(), ds);
  EXPECT_TRUE(auto0->DropDownAutoSize);
  EXPECT_EQ(auto0->DropDownWidth, 0);
  EXPECT_TRUE(auto0->SyncMode);
  EXPECT_EQ(auto0->ClearKey, 46);
  EXPECT_EQ(auto0->DropDownRows, 20);
  EXPECT_FALSE(auto0->ImmediateDropDownWhenActivated);
  EXPECT_EQ(auto0->ListSource, ds->NewDataSource());
  EXPECT_EQ(auto0->KeyFieldNames, U("KIND"));
  ASSERT_EQ(auto0->ListColumns.size(), 2);
  // 代碼: max(2, 2 x 2) x 8 + 16; 申請類別: max(10, 2 x 4) x 8 + 16.
  EXPECT_EQ(auto0->ListColumns[0].Width, 48);
  EXPECT_EQ(auto0->ListColumns[1].Width, 96);
  EXPECT_EQ(auto0->ListColumns[1].FieldName, U("KINDNAME"));
  EXPECT_EQ(auto0->ListColumns[1].HeaderAlignment, Qt::AlignCenter);
  EXPECT_EQ(auto0->Properties.keyColumn, ds->KIND->Index());
  EXPECT_EQ(auto0->Properties.listColumns, QList<int>({0, 1}));
  // A fixed width turns DropDownAutoSize off and is kept as DropDownWidth.
  TLookupComboRepositoryItem* fixed = ds->NewLookupProperties(ds->KIND, {ds->KINDNAME}, 240);
  EXPECT_FALSE(fixed->DropDownAutoSize);
  EXPECT_EQ(fixed->DropDownWidth, 240);

  // The model follows the data set: no rows before it is created, one row per record, edits shown
  // at once, and no rows after Close.
  QAbstractItemModel* m = auto0->Properties.model;
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->rowCount(), 0);
  ds->CreateDataSet();
  ds->AddRow(U("A"), U("甲類"), 0);
  ds->AddRow(U("B"), U("乙類"), 0);
  EXPECT_EQ(m->rowCount(), 2);
  EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), U("申請類別"));
  EXPECT_EQ(m->index(1, 1).data().toString(), U("乙類"));
  EXPECT_EQ(m->index(0, 0).data(Qt::EditRole).toString(), U("A"));
  ds->Edit();
  ds->KINDNAME->SetAsString(U("乙類場所"));
  ds->Post();
  EXPECT_EQ(m->index(1, 1).data().toString(), U("乙類場所"));
  ds->Close();
  EXPECT_EQ(m->rowCount(), 0);
}

TEST(BoundDataSetParams, TheParametersTravelWithTheirTypes) {
  TParams p;
  // The first parameter has no name. It still travels, and its name is compared like the others.
  p.CreateParam(TParamDataType::ftString, QString())->SetAsString(U("M.NAME LIKE '%台北%'"));
  // FixedChar has no type of its own on the wire and is sent as ftString.
  p.CreateParam(TParamDataType::ftFixedChar, U("FLAG"))->SetAsFixedChar(U("Y"));
  p.CreateParam(TParamDataType::ftWideString, U("W"))->SetAsWideString(U("𠮟"));
  p.CreateParam(TParamDataType::ftInteger, U("N"))->SetAsInteger(7);
  p.CreateParam(TParamDataType::ftFloat, U("F"))->SetAsFloat(0.5);
  p.CreateParam(TParamDataType::ftDateTime, U("D"))->SetAsDateTime(45000.5);
  p.CreateParam(TParamDataType::ftBoolean, U("B"))->SetAsBoolean(true);
  // A parameter that is never set goes out with a null value.
  p.CreateParam(TParamDataType::ftString, U("NUL"));
  // Order, names and values are kept one to one, so w[i] matches p[i].
  const ro::TRODataParams w = TBaseGenRODataSnapConnection::ToDataParams(p);
  ASSERT_EQ(w.size(), 8);
  const TFieldType expected[] = {TFieldType::ftString,  TFieldType::ftString,   TFieldType::ftWideString,
                                 TFieldType::ftInteger, TFieldType::ftFloat,    TFieldType::ftDateTime,
                                 TFieldType::ftBoolean, TFieldType::ftString};
  for (int i = 0; i < w.size(); ++i) {
    EXPECT_EQ(w[i].DataType, expected[i]) << i;
    EXPECT_EQ(w[i].Name, p[i]->Name());
    EXPECT_EQ(w[i].Value, p[i]->Value());
  }
  EXPECT_TRUE(w[7].Value.isNull());
}

TEST(BoundDataSetParams, TheDebugMarkerIsAskedAtEachCall) {
  QTemporaryDir dir;
  // Only the path is set at first: the file does not exist yet, so logging starts off.
  const QString marker = dir.filePath(U("winter.jpg"));
  const QString link = dir.filePath(U("link.jpg"));
  // Returns the previous marker, which is restored at the end so later tests see the default.
  const QString before = SetDebugLogMarker(marker);
  EXPECT_EQ(before, U("/winter.jpg"));
  EXPECT_FALSE(DebugLogEnabled());
  QFile f(marker);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  // The file is looked up at each call, so creating it turns logging on with no new setting.
  EXPECT_TRUE(DebugLogEnabled());
  ASSERT_TRUE(QFile::link(marker, link));
  SetDebugLogMarker(link);
  EXPECT_TRUE(DebugLogEnabled());  // links are followed
  QFile::remove(marker);
  // The link is still there, but its target is gone, so logging is off again.
  EXPECT_FALSE(DebugLogEnabled());  // a dangling link is no marker
  SetDebugLogMarker(before);
  EXPECT_EQ(DebugLogMarker(), U("/winter.jpg"));
}
