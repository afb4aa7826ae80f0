// Client data sets against a real OrlimMSvr serving the test module ITestRM: nested rows
// inserted and fetched back, refused rows reconciled with the server's current values, a
// rolled-back apply, master and detail fetched on demand, and the not-signed-in error.
#include "TestData.h"

#include "platform/remoting/RODataModule.h"
#include "shell/CGLibrary_Intf.h"
#include "tests/support/ServerSuite.h"

#include <QUuid>

#include <memory>

using namespace data;
using namespace testdata;

namespace {

// Makes a QString from a UTF-8 literal, so the non-ASCII test text survives.
QString U(const char* s) { return QString::fromUtf8(s); }

// The user name for the signed-in sessions. SignIn derives both Login arguments from this one
// string.
const QString kUser = U("6789王大明");

// The provider seam over the remote data module ITestRM.
class Remote : public IDataProvider {
 public:
  Remote(const ServerProcess& server, const QString& user) {
    channel_.TargetURL = server.declarationUrl();
    module_ = std::make_unique<ro::TRODataModuleClient>(&message_, &channel_, U("ITestRM"));
    // An empty user leaves the session signed out.
    // WithoutSignInTheErrorReachesTheCallerAndTheLogStays relies on this.
    if (!user.isEmpty()) SignIn(user);
  }
  void SignIn(const QString& user) {
    // The service shares module_'s message and channel. The sign-in test shows that a later SignIn
    // lets the module's calls succeed. The second argument is the user text after its first four
    // characters.
    CGLibrary::CoCGService::Create(&message_, &channel_)->Login(user, user.mid(4));
  }
  TDataPacket GetRecords(const QString& provider, const TParams& params) override {
    // The client's parameters are converted with ro::ToDataParams before the call.
    return module_->GetRecords(provider, ro::ToDataParams(params));
  }
  TApplyResult ApplyUpdates(const QString& provider, const TDelta& delta, int maxErrors) override {
    return module_->ApplyUpdates(provider, delta, maxErrors);
  }

 private:
  ro::TROBinMessage message_;
  ro::TROHTTPChannel channel_;
  std::unique_ptr<ro::TRODataModuleClient> module_;
};

// A fresh upper-case GUID in text form, so every case and detail row is new on the shared server.
QString NewKey() { return QUuid::createUuid().toString().toUpper(); }

// One case of the provider pTest, fetched by its key, with its default fields.
struct CaseSet {
  TClientDataSet ds;
  explicit CaseSet(Remote& remote, const QString& id) {
    ds.SetName(QStringLiteral("cdTest"));
    ds.SetRemoteServer(&remote);
    ds.SetProviderName(QStringLiteral("pTest"));
    ds.Params().CreateParam(TParamDataType::ftString, QStringLiteral("ID"))->SetAsString(id);
    ds.Open();
    // Every level's key is named ID; the nested rows link by MASTERID and DETAILID.
    static_cast<TDataSetField*>(F("qDetail"))->SetLinkFields(QStringLiteral("ID"), QStringLiteral("MASTERID"));
    auto* qSub = static_cast<TDataSetField*>(Details()->FieldByName(QStringLiteral("qSub")));
    qSub->SetLinkFields(QStringLiteral("ID"), QStringLiteral("DETAILID"));
  }
  TField* F(const char* name) { return ds.FieldByName(QString::fromLatin1(name)); }
  TClientDataSet* Details() { return static_cast<TDataSetField*>(F("qDetail"))->NestedDataSet(); }
};

class DataSetE2E : public ServerSuite {
 protected:
  // The server is started once for the whole suite with the test modules enabled.
  static void SetUpTestSuite() { StartServer({U("--test-modules")}); }
  // A new case with two nested details, applied; returns its key.
  static QString NewCase(Remote& remote) {
    const QString id = NewKey();
    CaseSet c(remote, id);
    c.ds.Append();
    c.F("ID")->SetAsString(id);
    c.F("NAME")->SetAsString(U("台北大樓"));
    c.F("AMOUNT")->SetAsString(U("1234.5"));
    c.F("QTY")->SetAsInteger(3);
    c.ds.Post();
    TClientDataSet* det = c.Details();
    for (int i = 1; i <= 2; ++i) {
      det->Append();
      det->FieldByName(U("ID"))->SetAsString(NewKey());
      det->FieldByName(U("SEQ"))->SetAsInteger(i);
      det->FieldByName(U("ITEM"))->SetAsString(i == 1 ? U("滅火器") : U("警報器"));
      det->Post();
    }
    // ApplyUpdates returns the number of refused changes. 0 means every row was written.
    EXPECT_EQ(c.ds.ApplyUpdates(0), 0);
    return id;
  }
};

}  // namespace

TEST_F(DataSetE2E, NestedRowsGoToTheServerAndComeBack) {
  Remote remote(*server, kUser);
  const QString id = NewKey();
  {
    CaseSet c(remote, id);
    EXPECT_TRUE(c.ds.IsEmpty());
    EXPECT_EQ(c.F("ID")->ProviderFlags() & pfInKey, pfInKey);
    // The nested rows are added while the case itself is still being inserted.
    c.ds.Append();
    TClientDataSet* det = c.Details();
    det->Append();
    det->FieldByName(U("ID"))->SetAsString(U("{D0000000-0000-0000-0000-000000000001}") + id.mid(5, 4));
    det->FieldByName(U("ITEM"))->SetAsString(U("滅火器"));
    TClientDataSet* sub = static_cast<TDataSetField*>(det->FieldByName(U("qSub")))->NestedDataSet();
    sub->Append();  // the detail is posted first; its key reaches the sub row
    sub->FieldByName(U("TXT"))->SetAsString(U("𠮟 第一項"));
    sub->Post();
    c.F("ID")->SetAsString(id);
    c.F("NAME")->SetAsString(U("新北大樓"));
    c.F("AMOUNT")->SetAsString(U("0.1"));
    c.ds.Post();
    EXPECT_EQ(det->FieldByName(U("MASTERID"))->AsString(), id);  // filled from the new key
    // One logged change for each of the master, the detail and the sub row.
    EXPECT_EQ(c.ds.ChangeCount(), 3);
    // Applying through the innermost nested data set sends the whole tree and clears the root's
    // log.
    EXPECT_EQ(sub->ApplyUpdates(0), 0);  // any nested data set applies the root
    EXPECT_EQ(c.ds.ChangeCount(), 0);
  }
  CaseSet again(remote, id);
  ASSERT_EQ(again.ds.RecordCount(), 1);
  EXPECT_EQ(again.F("NAME")->AsString(), U("新北大樓"));
  EXPECT_EQ(again.F("AMOUNT")->AsString(), U("0.1"));
  // KINDNAME comes back with no provider flags.
  EXPECT_EQ(again.F("KINDNAME")->ProviderFlags(), 0);
  TClientDataSet* det = again.Details();
  ASSERT_EQ(det->RecordCount(), 1);
  EXPECT_EQ(det->FieldByName(U("MASTERID"))->AsString(), id);
  TClientDataSet* sub = static_cast<TDataSetField*>(det->FieldByName(U("qSub")))->NestedDataSet();
  ASSERT_EQ(sub->RecordCount(), 1);
  EXPECT_EQ(sub->FieldByName(U("TXT"))->AsString(), U("𠮟 第一項"));
  EXPECT_FALSE(sub->FieldByName(U("ID"))->IsNull());  // given by the server
}

// One apply sends a detail edit, a detail deletion and a master edit together. The re-fetch shows
// only the edited detail is left.
TEST_F(DataSetE2E, ChangesAndDeletionsOfNestedRows) {
  Remote remote(*server, kUser);
  const QString id = NewCase(remote);
  {
    CaseSet c(remote, id);
    TClientDataSet* det = c.Details();
    ASSERT_EQ(Column(*det, U("ITEM")), QStringList({U("滅火器"), U("警報器")}));
    det->First();
    det->Edit();
    det->FieldByName(U("NOTE"))->SetAsString(U("已更換"));
    det->Post();
    det->Last();
    det->Delete();
    c.ds.Edit();
    c.F("QTY")->SetAsInteger(4);
    EXPECT_EQ(c.ds.ApplyUpdates(0), 0);  // posts the case first
  }
  CaseSet again(remote, id);
  EXPECT_EQ(again.F("QTY")->AsInteger(), 4);
  EXPECT_EQ(Column(*again.Details(), U("NOTE")), QStringList({U("已更換")}));
}

// Two Remote objects give two separate sessions. The other session saves a new NAME first, so my
// edit, based on the fetched value, is refused. The handler sees the server's current value, the
// fetched old value and my new value. QTY has no conflict, so its CurValue is unassigned.
TEST_F(DataSetE2E, RefusedChangesAreReconciledWithTheServersValues) {
  Remote mine(*server, kUser), theirs(*server, kUser);
  const QString id = NewCase(mine);
  struct Case {
    const char* name;
    TReconcileAction action;
    int changesAfter;
  } cases[] = {{"refresh", raRefresh, 0}, {"cancel", raCancel, 0}, {"merge", raMerge, 1}, {"skip", raSkip, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const QString theirName = U("他人修改 ") + QString::fromLatin1(k.name);
    const QString myName = U("我的修改 ") + QString::fromLatin1(k.name);
    CaseSet me(mine, id);
    const QString fetched = me.F("NAME")->AsString();
    CaseSet other(theirs, id);
    other.ds.Edit();
    other.F("NAME")->SetAsString(theirName);
    ASSERT_EQ(other.ds.ApplyUpdates(0), 0);
    me.ds.Edit();
    me.F("NAME")->SetAsString(myName);
    me.ds.Post();
    QString message;
    QVariant cur, old, sent;
    me.ds.OnReconcileError = [&](TClientDataSet* rds, EReconcileError& e, TUpdateKind kind, TReconcileAction& a) {
      message = e.Message();
      EXPECT_EQ(kind, TUpdateKind::ukModify);
      cur = rds->FieldByName(U("NAME"))->CurValue();
      old = rds->FieldByName(U("NAME"))->OldValue();
      sent = rds->FieldByName(U("NAME"))->NewValue();
      EXPECT_TRUE(VarIsUnassigned(rds->FieldByName(U("QTY"))->CurValue()));  // not in conflict
      a = k.action;
    };
    // With -1 the refusal is counted (1) and passed to OnReconcileError.
    EXPECT_EQ(me.ds.ApplyUpdates(-1), 1);
    EXPECT_TRUE(message.contains(U("已被修改"))) << message.toStdString();
    EXPECT_EQ(cur, QVariant(theirName));
    EXPECT_EQ(old, QVariant(fetched));
    EXPECT_EQ(sent, QVariant(myName));
    EXPECT_EQ(me.ds.ChangeCount(), k.changesAfter);
    // Refresh takes the server's value and Cancel returns to the fetched value, both clearing the
    // log. Merge and Skip keep my value with one change still logged.
    const QString expected = k.action == raRefresh ? theirName : k.action == raCancel ? fetched : myName;
    EXPECT_EQ(me.F("NAME")->AsString(), expected);
    // The handler captures this iteration's locals, so it is cleared before the follow-up applies.
    me.ds.OnReconcileError = nullptr;
    if (k.action == raMerge) {
      // Merge makes the server's value the new old value, so the next apply matches the server's
      // check and writes my name.
      EXPECT_EQ(me.F("NAME")->OldValue(), QVariant(theirName));
      EXPECT_EQ(me.ds.ApplyUpdates(-1), 0);  // passes the server's check now
      CaseSet check(theirs, id);
      EXPECT_EQ(check.F("NAME")->AsString(), myName);
    }
    if (k.action == raSkip) {
      EXPECT_EQ(me.ds.ApplyUpdates(-1), 1);  // still stale: refused again
      EXPECT_EQ(me.ds.ChangeCount(), 1);
    }
  }
}

// With maxErrors 0, a single refusal on the master rolls back the whole apply. The detail's note
// is not written, and both changes stay in the log.
TEST_F(DataSetE2E, MaxErrorsZeroRollsBackAndKeepsTheLog) {
  Remote mine(*server, kUser), theirs(*server, kUser);
  const QString id = NewCase(mine);
  CaseSet me(mine, id);
  CaseSet other(theirs, id);
  other.ds.Edit();
  other.F("NAME")->SetAsString(U("先改"));
  ASSERT_EQ(other.ds.ApplyUpdates(0), 0);
  TClientDataSet* det = me.Details();
  det->Edit();
  det->FieldByName(U("NOTE"))->SetAsString(U("不會寫入"));
  det->Post();
  me.ds.Edit();
  me.F("NAME")->SetAsString(U("後改"));
  me.ds.Post();
  EXPECT_EQ(me.ds.ApplyUpdates(0), 1);
  EXPECT_EQ(me.ds.ChangeCount(), 2);
  CaseSet check(theirs, id);
  EXPECT_EQ(check.F("NAME")->AsString(), U("先改"));
  EXPECT_TRUE(check.Details()->FieldByName(U("NOTE"))->IsNull());
}

TEST_F(DataSetE2E, DetailFetchedOnDemandWithTheMastersKey) {
  Remote remote(*server, kUser);
  const QString a = NewCase(remote), b = NewCase(remote);
  CaseSet master(remote, a);
  TDataSource source;
  source.SetDataSet(&master.ds);
  TClientDataSet notes;
  notes.SetRemoteServer(&remote);
  notes.SetProviderName(QStringLiteral("pTestNotes"));
  // The notes data set follows the master through the source. PacketRecords 0 means nothing is
  // fetched at Open, and Append fills MASTERID from the master's ID.
  notes.SetMasterSource(&source);
  notes.SetMasterFields(QStringLiteral("ID"));
  notes.SetIndexFieldNames(QStringLiteral("MASTERID"));
  notes.SetPacketRecords(0);
  notes.Open();
  EXPECT_TRUE(notes.IsEmpty());
  notes.Append();
  EXPECT_EQ(notes.FieldByName(U("MASTERID"))->AsString(), a);
  notes.FieldByName(U("ID"))->SetAsString(NewKey());
  notes.FieldByName(U("TXT"))->SetAsString(U("備註一"));
  notes.Post();
  EXPECT_EQ(notes.ApplyUpdates(0), 0);
  notes.Close();
  notes.Open();
  EXPECT_EQ(Column(notes, U("TXT")), QStringList({U("備註一")}));
  // Another master: fetched with its own key, nothing of the first shows.
  master.ds.Params().ParamByName(U("ID"))->SetAsString(b);
  master.ds.Close();
  master.ds.Open();
  EXPECT_TRUE(notes.IsEmpty());
}

TEST_F(DataSetE2E, WithoutSignInTheErrorReachesTheCallerAndTheLogStays) {
  Remote remote(*server, kUser);
  const QString id = NewCase(remote);
  CaseSet c(remote, id);
  c.ds.Edit();
  c.F("NAME")->SetAsString(U("未登入時的修改"));
  c.ds.Post();
  Remote anonymous(*server, {});
  c.ds.SetRemoteServer(&anonymous);
  // The not-signed-in error reaches the caller as its own exception type, and the pending change
  // is kept. Signing in on the same Remote then lets the same log apply.
  EXPECT_THROW(c.ds.ApplyUpdates(0), CGLibrary::ENotLogin);
  EXPECT_EQ(c.ds.ChangeCount(), 1);
  anonymous.SignIn(kUser);
  EXPECT_EQ(c.ds.ApplyUpdates(0), 0);
  EXPECT_EQ(c.ds.ChangeCount(), 0);
  TClientDataSet closed;
  closed.SetRemoteServer(&anonymous);
  closed.SetProviderName(QStringLiteral("pTestKinds"));
  // The same Remote is now signed in, so a new data set opens through it and Lookup reads KINDNAME
  // from the row whose KIND is "A".
  closed.Open();
  EXPECT_EQ(closed.Lookup(U("KIND"), U("A"), U("KINDNAME")), QVariant(U("甲類場所")));
}
