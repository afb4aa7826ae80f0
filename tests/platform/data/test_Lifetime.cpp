// Objects going away in any order, events in their order, and the engine's delta and packets
// through the real codec.
#include "TestData.h"

#include <QPointer>

#include <memory>

using namespace data;
using namespace testdata;

namespace {

// The flags of a key field: used in updates, in where clauses and as the key.
constexpr uint16_t kKey = pfInUpdate | pfInWhere | pfInKey;

// One root row with a nested row and one without, covering FMTBCD, time stamp, blob, memo and
// nested fields for the lifetime and codec tests.
TDataPacket NestedPacket() {
  TDataPacket p;
  p.Fields = {Def(QStringLiteral("ID"), TFieldType::ftString, 38, kKey),
              Def(QStringLiteral("AMT"), TFieldType::ftFMTBcd),
              Def(QStringLiteral("AT"), TFieldType::ftSQLTimeStamp),
              Def(QStringLiteral("PIC"), TFieldType::ftBlob),
              Nested(QStringLiteral("qD"), {Def(QStringLiteral("ID"), TFieldType::ftString, 38),
                                             Def(QStringLiteral("N"), TFieldType::ftInteger, 0, kKey),
                                             Def(QStringLiteral("MEMO"), TFieldType::ftMemo)})};
  // AMT is the second field, and its precision and scale are set after the list is built.
  p.Fields[1].Precision = 10;
  p.Fields[1].Scale = 2;
  // Each Row takes the top-level values, with the nested field's slot left null, then one list of
  // nested rows per nested field. B's {{}} gives qD no rows.
  p.Rows = {Row({QStringLiteral("A"), QStringLiteral("1.25"), 45000.5, QByteArray("\x01\x02", 2), QVariant()},
                {{Row({QStringLiteral("A"), qlonglong(1), QString::fromUtf8("第一")})}}),
            Row({QStringLiteral("B"), QVariant(), QVariant(), QVariant(), QVariant()}, {{}})};
  return p;
}

}  // namespace

// Both fields are owned by owner, not by the data set, so deleting either object on its own must
// leave the other usable.
TEST(Lifetime, FieldsOwnedElsewhereOutliveOrPrecedeTheirDataSet) {
  QObject owner;
  auto* ds = new TClientDataSet;
  auto* f = new TStringField(&owner);
  f->SetFieldName(QStringLiteral("K"));
  f->SetDataSet(ds);
  auto* g = new TIntegerField(&owner);
  g->SetFieldName(QStringLiteral("N"));
  g->SetDataSet(ds);
  ds->CreateDataSet();
  ds->Append();
  f->SetAsString(QStringLiteral("x"));
  // Post keeps the value in the record, so f still reads it after g is gone.
  ds->Post();
  delete g;  // a field leaves its open data set
  EXPECT_EQ(ds->FieldCount(), 1);
  EXPECT_EQ(f->AsString(), "x");
  delete ds;  // the data set lets go of the fields it does not own
  EXPECT_EQ(f->DataSet(), nullptr);
  // With no data set left, the field reads as null.
  EXPECT_TRUE(f->IsNull());
}

// Each pass deletes a different object first (the nested field, the root or the child), then lets
// owner delete the rest. The data source must hear that its data set is gone.
TEST(Lifetime, NestedDataSetsAndTheirFieldsGoInAnyOrder) {
  TFakeProvider provider;
  provider.packets[QStringLiteral("p")] = NestedPacket();
  for (int order = 0; order < 3; ++order) {
    SCOPED_TRACE(order);
    auto owner = std::make_unique<QObject>();
    auto* root = new TClientDataSet(owner.get());
    root->SetRemoteServer(&provider);
    root->SetProviderName(QStringLiteral("p"));
    // The fields come from the definitions but are owned by owner, so the root does not delete
    // them with itself.
    for (const TFieldDef& d : NestedPacket().Fields) CreateField(d, owner.get())->SetDataSet(root);
    auto* qD = static_cast<TDataSetField*>(root->FieldByName(QStringLiteral("qD")));
    auto* child = new TClientDataSet(owner.get());
    // The child is declared and tied to qD before Open, so opening the root fills it from A's
    // nested rows.
    child->SetDataSetField(qD);
    root->Open();
    EXPECT_EQ(child->RecordCount(), 1);
    TDataSource src;
    src.SetDataSet(child);
    QPointer<TClientDataSet> watch(child);
    if (order == 0) delete qD;  // the nested field first: the child closes and is let go
    if (order == 1) delete root;
    if (order == 2) delete child;
    // In order 2 the child is gone. Otherwise it outlives its root or field but is closed.
    if (watch) {
      EXPECT_FALSE(watch->Active());
    }
    if (order == 0) {
      EXPECT_EQ(watch->DataSetField(), nullptr);
    }
    owner.reset();
    // When owner deletes the child, the data source drops its pointer instead of keeping a
    // dangling one.
    EXPECT_EQ(src.DataSet(), nullptr);
  }
}

// Opening with no declared fields builds them from the packet, along with a nested data set for
// qD. Closing the root destroys that data set, which the QPointer shows.
TEST(Lifetime, DefaultNestedDataSetsGoWithTheirField) {
  TFakeProvider provider;
  provider.packets[QStringLiteral("p")] = NestedPacket();
  TClientDataSet root;
  root.SetRemoteServer(&provider);
  root.SetProviderName(QStringLiteral("p"));
  root.Open();
  QPointer<TClientDataSet> child =
      static_cast<TDataSetField*>(root.FieldByName(QStringLiteral("qD")))->NestedDataSet();
  EXPECT_EQ(child->FieldByName(QStringLiteral("MEMO"))->AsString(), QString::fromUtf8("第一"));
  root.Close();
  EXPECT_TRUE(child.isNull());
}

TEST(Events, RunInTheirOrder) {
  TClientDataSet ds;
  ds.SetName(QStringLiteral("cd"));
  auto* k = new TStringField(&ds);
  k->SetFieldName(QStringLiteral("K"));
  k->SetDataSet(&ds);
  QStringList log;
  // note builds a handler that appends the given name. Since the name is a string literal, the
  // captured pointer stays valid as long as the handler does.
  const auto note = [&log](const char* what) { return [&log, what](TClientDataSet*) { log << what; }; };
  ds.BeforeOpen = note("BeforeOpen");
  ds.AfterOpen = note("AfterOpen");
  ds.BeforeInsert = note("BeforeInsert");
  ds.OnNewRecord = note("OnNewRecord");
  ds.AfterInsert = note("AfterInsert");
  ds.BeforePost = note("BeforePost");
  ds.AfterPost = note("AfterPost");
  ds.BeforeEdit = note("BeforeEdit");
  ds.AfterEdit = note("AfterEdit");
  ds.BeforeCancel = note("BeforeCancel");
  ds.AfterCancel = note("AfterCancel");
  ds.BeforeDelete = note("BeforeDelete");
  ds.AfterDelete = note("AfterDelete");
  ds.BeforeClose = note("BeforeClose");
  ds.AfterClose = note("AfterClose");
  // OnChange falls between AfterInsert and BeforePost because the field is set while inserting.
  k->OnChange = [&log](TField*) { log << "OnChange"; };
  ds.CreateDataSet();
  ds.Append();
  k->SetAsString(QStringLiteral("a"));
  ds.Post();
  ds.Edit();
  ds.Cancel();
  // Delete acts on the row posted earlier, which is left current after Cancel.
  ds.Delete();
  ds.Close();
  EXPECT_EQ(log, QStringList({"BeforeOpen", "AfterOpen", "BeforeInsert", "OnNewRecord", "AfterInsert",
                              "OnChange", "BeforePost", "AfterPost", "BeforeEdit", "AfterEdit",
                              "BeforeCancel", "AfterCancel", "BeforeDelete", "AfterDelete",
                              "BeforeClose", "AfterClose"}));
}

// A throwing BeforeInsert or OnNewRecord undoes the whole insertion: the state returns to browse
// and no row is left behind.
TEST(Events, AnAbortingBeforeEventStopsTheStep) {
  TClientDataSet ds;
  auto* k = new TStringField(&ds);
  k->SetFieldName(QStringLiteral("K"));
  k->SetDataSet(&ds);
  ds.CreateDataSet();
  ds.BeforeInsert = [](TClientDataSet*) { throw EDatabaseError(QString::fromUtf8("不可新增")); };
  EXPECT_THROW(ds.Append(), EDatabaseError);
  EXPECT_EQ(ds.State(), dsBrowse);
  ds.BeforeInsert = nullptr;
  ds.OnNewRecord = [](TClientDataSet*) { throw EDatabaseError(QStringLiteral("no")); };
  EXPECT_THROW(ds.Append(), EDatabaseError);
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_TRUE(ds.IsEmpty());
}

// The packet crosses the codec on the way in, and inside onApply the delta and apply result cross
// it too. Each encode and decode pair must give back equal values.
TEST(Codec, PacketsOpenAndDeltasTravel) {
  TFakeProvider provider;
  // The packet goes through the codec before the data set sees it.
  provider.packets[QStringLiteral("p")] = DecodePacket(EncodePacket(NestedPacket()));
  TClientDataSet ds;
  ds.SetRemoteServer(&provider);
  ds.SetProviderName(QStringLiteral("p"));
  ds.Open();
  EXPECT_EQ(ds.FieldByName(QStringLiteral("AMT"))->AsString(), "1.25");
  EXPECT_EQ(ds.FieldByName(QStringLiteral("PIC"))->AsBytes(), QByteArray("\x01\x02", 2));
  TClientDataSet* child = static_cast<TDataSetField*>(ds.FieldByName(QStringLiteral("qD")))->NestedDataSet();
  // A modification, a nested insertion under it, a new row with a nested row, a deletion.
  ds.Edit();
  ds.FieldByName(QStringLiteral("AMT"))->SetAsString(QStringLiteral("2.5"));
  ds.Post();
  child->Append();
  child->FieldByName(QStringLiteral("N"))->SetAsInteger(2);
  child->Post();
  ds.Append();
  ds.FieldByName(QStringLiteral("ID"))->SetAsString(QStringLiteral("C"));
  child->Append();
  child->FieldByName(QStringLiteral("N"))->SetAsInteger(1);
  child->FieldByName(QStringLiteral("MEMO"))->SetAsString(QString());
  child->Post();
  ds.Post();
  // Locate moves to B, so Delete removes it after the other changes are already in the log.
  ASSERT_TRUE(ds.Locate(QStringLiteral("ID"), QStringLiteral("B")));
  ds.Delete();
  // The provider refuses the first nested change of the first delta row, the N=2 insertion under
  // A. Its current values give MEMO, the third column, as server.
  provider.onApply = [](const QString&, const TDelta& d, int) {
    const TDelta back = DecodeDelta(EncodeDelta(d));
    EXPECT_TRUE(back == d);
    TApplyResult r;
    TApplyError e;
    e.RowId = d.Rows[0].Details[0][0].RowId;
    e.Message = QStringLiteral("refused");
    e.HasCurrent = true;
    e.CurrentValues = {QStringLiteral("A"), qlonglong(2), QStringLiteral("server")};
    r.Errors.push_back(e);
    r.ErrorCount = 1;
    return DecodeApplyResult(EncodeApplyResult(r));
  };
  QVariant cur;
  // raRefresh makes the refused row take the server's values, and cur records MEMO's current value
  // as the reconcile data set sees it.
  ds.OnReconcileError = [&](TClientDataSet* rds, EReconcileError&, TUpdateKind, TReconcileAction& a) {
    cur = rds->FieldByName(QStringLiteral("MEMO"))->CurValue();
    a = raRefresh;
  };
  // ApplyUpdates returns the error count, here the one refused row.
  EXPECT_EQ(ds.ApplyUpdates(-1), 1);
  ASSERT_EQ(provider.deltas.size(), 1u);
  const TDelta& d = provider.deltas[0];
  // The root rows arrive as modify, delete, insert, not in the order the changes were made, and
  // nested changes travel inside their parent row.
  ASSERT_EQ(d.Rows.size(), 3u);
  EXPECT_EQ(d.Rows[0].Kind, TUpdateKind::ukModify);
  EXPECT_EQ(d.Rows[1].Kind, TUpdateKind::ukDelete);
  EXPECT_EQ(d.Rows[2].Kind, TUpdateKind::ukInsert);
  EXPECT_EQ(d.Rows[2].Details[0][0].NewValues[0], QVariant(QStringLiteral("C")));  // parent key
  EXPECT_EQ(d.Rows[2].Details[0][0].NewValues[2], QVariant(QString(""))); // empty, not null
  EXPECT_EQ(cur, QVariant(QStringLiteral("server")));
  EXPECT_EQ(ds.ChangeCount(), 0);
  // After the refresh, A's nested rows are its first row and the refused one, now showing the
  // server's MEMO.
  ASSERT_TRUE(ds.Locate(QStringLiteral("ID"), QStringLiteral("A")));
  EXPECT_EQ(Column(*child, QStringLiteral("MEMO")), QStringList({QString::fromUtf8("第一"), "server"}));
}
