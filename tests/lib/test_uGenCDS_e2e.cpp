// Data sets bound to the test module ITestRM of a real OrlimMSvr: nested rows fetched,
// edited and applied, condition parameters read by the server, master and detail fetched
// on demand, every reconcile action chosen in the dialog, the automatic cancel with its
// log, and the lost session.
#include "tests/lib/DataFieldHelper.h"
#include "lib/RecError.h"
#include "lib/uGenCDS.h"

#include "platform/os/ProgramPath.h"
#include "platform/remoting/ROBinMessage.h"
#include "platform/remoting/ROHTTPChannel.h"
#include "platform/text/DateTime.h"
#include "platform/ui/ModalSeam.h"
#include "shell/CGLibrary_Intf.h"
#include "tests/platform/data/TestData.h"
#include "tests/support/ServerSuite.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

using namespace data;
using testdata::Column;

namespace {

// Converts a UTF-8 literal to QString, so the non-ASCII names, labels and messages below compare
// exactly with what the server and the dialogs return.
QString U(const char* s) { return QString::fromUtf8(s); }

// Every Client signs in with this name; SignIn sends the characters after its first four as the
// password.
const QString kUser = U("6789王大明");

// Each call gives a new braced, upper-case GUID of 38 characters, the size of every key field
// here, so rows made by one test never meet rows that other tests leave on the shared server.
QString NewKey() { return QUuid::createUuid().toString().toUpper(); }

// Key fields take part in the key, the where clause and the update.
constexpr TProviderFlags kKey = pfInKey | pfInWhere | pfInUpdate;

class TTestRMDataSnapConnection : public TBaseGenRODataSnapConnection {
 public:
  using TBaseGenRODataSnapConnection::TBaseGenRODataSnapConnection;
  // Binds every data set made under this connection to the server module ITestRM.
  void InitServerName() override { SetServerName(U("ITestRM")); }
};

class TSubCDS : public TBaseGenCDS {
 public:
  using TBaseGenCDS::TBaseGenCDS;
  TField* TXT = nullptr;
  void DefineDataSet() override {
    // The ID carries no pfInUpdate, so it is never written back; DETAILID is filled through the
    // link that the detail's qSub field declares.
    DataField<TAutoIncField>(this, U("ID"), 0, pfInKey | pfInWhere);
    DataField<TStringField>(this, U("DETAILID"), 38);
    TXT = DataField<TWideStringField>(this, U("TXT"), 100);
  }
};

class TDetailCDS : public TBaseGenCDS {
 public:
  using TBaseGenCDS::TBaseGenCDS;
  // Field pointers are set by DefineDataSet and stay null until it runs.
  TStringField *ID = nullptr, *MASTERID = nullptr, *ITEM = nullptr, *NOTE = nullptr;
  TIntegerField* SEQ = nullptr;
  TSubCDS* Subs = nullptr;
  void DefineDataSet() override {
    ID = DataField<TStringField>(this, U("ID"), 38, kKey);
    MASTERID = DataField<TStringField>(this, U("MASTERID"), 38);
    SEQ = DataField<TIntegerField>(this, U("SEQ"));
    ITEM = DataField<TStringField>(this, U("ITEM"), 40);  // the server requires it
    ITEM->SetDisplayLabel(U("項目"));
    // NOTE has pfInUpdate only, without pfInWhere.
    NOTE = DataField<TStringField>(this, U("NOTE"), 40, pfInUpdate);
    auto* qSub = DataField<TDataSetField>(this, U("qSub"));
    // The nested sub rows are tied to this row by DETAILID = ID.
    qSub->SetLinkFields(U("ID"), U("DETAILID"));
    // The sub level is built over the qSub field, so it holds only the current detail's rows and
    // is applied together with the case.
    Subs = ui::create<TSubCDS>(this, qSub);
  }
};

// One case of pTest with its nested details.
class TCaseCDS : public TBaseGenCDS {
 public:
  using TBaseGenCDS::TBaseGenCDS;
  TStringField *ID = nullptr, *NAME = nullptr, *KIND = nullptr, *KINDNAME = nullptr;
  TIntegerField* QTY = nullptr;
  TBCDField* AMOUNT = nullptr;
  TDateTimeField* ADATE = nullptr;
  TMemoField* MEMO = nullptr;
  TBlobField* PHOTO = nullptr;
  TDetailCDS* Details = nullptr;
  void DefineDataSet() override {
    ClientDataSet()->SetName(U("cdCase"));
    // The pTest provider reads the ID parameter, which Fetch sets before each open.
    ClientDataSet()->SetProviderName(U("pTest"));
    CreateStringParam(U("ID"), QString());
    ID = DataField<TStringField>(this, U("ID"), 38, kKey);
    NAME = DataField<TStringField>(this, U("NAME"), 60);
    NAME->SetDisplayLabel(U("名稱"));
    ADATE = DataField<TDateTimeField>(this, U("ADATE"));
    AMOUNT = DataField<TBCDField>(this, U("AMOUNT"));
    AMOUNT->SetSize(2);
    QTY = DataField<TIntegerField>(this, U("QTY"));
    QTY->SetDisplayLabel(U("數量"));
    // MEMO and PHOTO are updated but, lacking pfInWhere, are kept out of the where clause.
    MEMO = DataField<TMemoField>(this, U("MEMO"), 0, pfInUpdate);
    PHOTO = DataField<TBlobField>(this, U("PHOTO"), 0, pfInUpdate);
    KIND = DataField<TStringField>(this, U("KIND"), 1);
    // Flags 0 keep KINDNAME out of the key, where clause and update; the server fills it from
    // KIND, so KIND "A" reads back as 甲類場所 in the first test.
    KINDNAME = DataField<TStringField>(this, U("KINDNAME"), 20, 0);
    auto* qDetail = DataField<TDataSetField>(this, U("qDetail"));
    // Detail rows follow the case by MASTERID = ID, which is how a detail appended during the
    // case's insert receives the case key on post.
    qDetail->SetLinkFields(U("ID"), U("MASTERID"));
    Details = ui::create<TDetailCDS>(this, qDetail);
  }
  // Reopens for one key; an unknown key opens an empty data set, which is how every new case below
  // begins before Append.
  void Fetch(const QString& id) {
    Close();
    Params().ParamByName(U("ID"))->SetAsString(id);
    Open();
  }
};

class TListCDS : public TBaseGenCDS {
 public:
  using TBaseGenCDS::TBaseGenCDS;
  void DefineDataSet() override {
    ClientDataSet()->SetProviderName(U("pTestList"));
    DataField<TStringField>(this, U("ID"), 38, kKey);
    DataField<TStringField>(this, U("NAME"), 60);
  }
  // Gives the NAME of every fetched row, in the order the server sent them.
  QStringList Names() { return Column(*ClientDataSet(), U("NAME")); }
};

// Unlike the nested details, these notes come from their own provider and follow a case only
// through LinkToMaster.
class TNotesCDS : public TBaseGenCDS {
 public:
  using TBaseGenCDS::TBaseGenCDS;
  TStringField *ID = nullptr, *MASTERID = nullptr, *TXT = nullptr;
  void DefineDataSet() override {
    ClientDataSet()->SetProviderName(U("pTestNotes"));
    ID = DataField<TStringField>(this, U("ID"), 38, kKey);
    MASTERID = DataField<TStringField>(this, U("MASTERID"), 38);
    TXT = DataField<TStringField>(this, U("TXT"), 100);
  }
};

// A plain server data set kept by a data module: refused rows are logged, never asked.
class TModuleCaseCDS : public TServerGenCDS {
 public:
  using TServerGenCDS::TServerGenCDS;
  TStringField* NAME = nullptr;
  void DefineDataSet() override {
    ClientDataSet()->SetProviderName(U("pTest"));
    // Same provider and parameter as the case, but with only the key and NAME, so a fetched row
    // can be edited without nested levels.
    CreateStringParam(U("ID"), QString());
    DataField<TStringField>(this, U("ID"), 38, kKey);
    NAME = DataField<TStringField>(this, U("NAME"), 60);
  }
};

// One client: the shared message and channel, a window and its connection.
struct Client {
  // The connection and every sign-in call share this message and channel, so they share the
  // session that SignIn and SignOut change.
  ro::TROBinMessage message;
  ro::TROHTTPChannel channel;
  // Owns the connection, so the connection and every data set made under it go when the Client
  // does.
  QObject window;
  TTestRMDataSnapConnection* con = nullptr;

  // An empty user leaves the client signed out.
  Client(const ServerProcess& server, const QString& user) {
    channel.TargetURL = server.declarationUrl();
    con = ui::create<TTestRMDataSnapConnection>(&window, &message, &channel);
    if (!user.isEmpty()) SignIn(user);
  }
  void SignIn(const QString& user) { CGLibrary::CoCGService::Create(&message, &channel)->Login(user, user.mid(4)); }
  void SignOut() { CGLibrary::CoCGService::Create(&message, &channel)->LogOut(); }
  // Each call makes a new case data set under the connection.
  TCaseCDS* NewCase() { return ui::create<TCaseCDS>(con); }
};

// Finds the grid row of a field label in the reconcile dialog; -1 when not listed.
int RowOf(const TReconcileErrorForm& f, const QString& label) {
  // Row 0 of the grid holds the column headers, so the search starts at row 1; column 0 holds the
  // field labels.
  for (int r = 1; r < f.UpdateData->rowCount(); ++r)
    if (f.Cell(0, r) == label) return r;
  return -1;
}

// Null when the modal request is not a reconcile form; the tests dereference the result directly.
TReconcileErrorForm* Form(const ui::ModalRequest& r) { return dynamic_cast<TReconcileErrorForm*>(r.dialog); }

class BoundDataSetE2E : public ServerSuite {
 protected:
  // The server process is started once for the whole suite, with the test modules enabled.
  static void SetUpTestSuite() { StartServer({U("--test-modules")}); }

  // A new case with a name and two nested details, applied; returns its key.
  static QString NewCase(Client& c, const QString& name = U("台北大樓")) {
    const QString id = NewKey();
    TCaseCDS* cds = c.NewCase();
    // Fetching a fresh key opens an empty data set to insert into.
    cds->Fetch(id);
    cds->Append();
    cds->ID->SetAsString(id);
    cds->NAME->SetAsString(name);
    cds->QTY->SetAsInteger(3);
    cds->ADATE->SetAsDateTime(EncodeDate(2023, 11, 24));
    // The case is posted before the details are appended, so each detail takes MASTERID from the
    // case's key.
    cds->Post();
    for (int i = 1; i <= 2; ++i) {
      cds->Details->Append();
      cds->Details->ID->SetAsString(NewKey());
      cds->Details->SEQ->SetAsInteger(i);
      cds->Details->ITEM->SetAsString(i == 1 ? U("滅火器") : U("警報器"));
      cds->Details->Post();
    }
    // Zero refused rows is the expected result; the data set is destroyed right after, so the
    // caller keeps only the key.
    EXPECT_EQ(cds->ApplyUpdates(0), 0);
    ui::destroy(cds);
    return id;
  }

  // The other client renames the case; then mine changes the name of its stale copy.
  static void MakeStale(Client& theirs, TCaseCDS* mine, const QString& id, const QString& theirName,
                        const QString& myName) {
    // The other client fetches and renames the case and applies at once, so the original values
    // held by mine no longer match the server.
    TCaseCDS* other = theirs.NewCase();
    other->Fetch(id);
    other->Edit();
    other->NAME->SetAsString(theirName);
    // This ASSERT returns only from the helper; the calling test goes on.
    ASSERT_EQ(other->ApplyUpdates(0), 0);
    ui::destroy(other);
    mine->Edit();
    mine->NAME->SetAsString(myName);
    // Mine is posted but not applied, leaving one modified row in its log for the caller to send.
    mine->Post();
  }

  // Reads the name through a new data set, so the answer is the server's value, not a cached copy
  // held by another data set.
  QString ServerName(Client& c, const QString& id) {
    TCaseCDS* check = c.NewCase();
    check->Fetch(id);
    const QString name = check->NAME->AsString();
    ui::destroy(check);
    return name;
  }

};

}  // namespace

TEST_F(BoundDataSetE2E, NestedRowsAreFetchedEditedAndApplied) {
  Client c(*server, kUser);
  const QString id = NewKey();
  TCaseCDS* cds = c.NewCase();
  // A new key fetches no row, and the insert starts from that empty set.
  cds->Fetch(id);
  EXPECT_TRUE(cds->IsEmpty());
  cds->Append();
  cds->ID->SetAsString(id);
  cds->NAME->SetAsString(U("新北大樓"));
  cds->AMOUNT->SetAsString(U("1234.5"));
  cds->MEMO->SetAsString(U("第一行\r\n第二行"));
  cds->KIND->SetAsString(U("A"));
  cds->Details->Append();  // the case is still being inserted: its key reaches the row on post
  cds->Details->ID->SetAsString(NewKey());
  cds->Details->ITEM->SetAsString(U("滅火器"));
  cds->Details->Subs->Append();
  // The text begins with a character outside the Basic Multilingual Plane, carried as a surrogate
  // pair.
  cds->Details->Subs->TXT->SetAsString(U("𠮟 第一項"));
  cds->Details->Subs->Post();
  cds->Post();
  EXPECT_EQ(cds->Details->MASTERID->AsString(), id);
  // One inserted row on each of the three levels.
  EXPECT_EQ(cds->ChangeCount(), 3);
  // There are pending changes, so the data set can apply.
  EXPECT_TRUE(cds->CheckCanApply());
  EXPECT_EQ(cds->Details->Subs->ApplyUpdates(0), 0);  // any level sends the whole log
  EXPECT_EQ(cds->ChangeCount(), 0);

  TCaseCDS* again = c.NewCase();
  again->Fetch(id);
  ASSERT_EQ(again->RecordCount(), 1);
  EXPECT_EQ(again->NAME->AsString(), U("新北大樓"));
  EXPECT_EQ(again->AMOUNT->AsString(), U("1234.5"));
  EXPECT_EQ(again->MEMO->AsString(), U("第一行\r\n第二行"));
  // Set by the server from KIND "A", not by this client.
  EXPECT_EQ(again->KINDNAME->AsString(), U("甲類場所"));
  ASSERT_EQ(again->Details->RecordCount(), 1);
  ASSERT_EQ(again->Details->Subs->RecordCount(), 1);
  EXPECT_EQ(again->Details->Subs->TXT->AsString(), U("𠮟 第一項"));

  // Edits on every level, a record left in edit state, and the update log of the case.
  again->Details->Append();
  again->Details->ID->SetAsString(NewKey());
  again->Details->SEQ->SetAsInteger(2);
  again->Details->ITEM->SetAsString(U("警報器"));
  again->Details->Post();
  again->Details->First();
  again->Details->Edit();
  again->Details->NOTE->SetAsString(U("已更換"));
  again->Details->Post();
  again->Edit();
  again->QTY->SetAsInteger(4);
  again->NAME->SetAsString(U("新北大樓二館"));
  // The log covers only the case record being edited, listing display labels with old and new
  // values; QTY was never set, so it shows 空白 as its old value.
  EXPECT_EQ(again->UpdateLog(), U("名稱:新北大樓->新北大樓二館\r\n數量:空白->4\r\n"));
  EXPECT_EQ(again->ApplyUpdates(0), 0);  // posts the case first
  EXPECT_EQ(again->ChangeCount(), 0);

  cds->Fetch(id);
  EXPECT_EQ(cds->QTY->AsInteger(), 4);
  // The detail rows come back in the order that SEQ 1 and SEQ 2 give them.
  EXPECT_EQ(Column(*cds->Details->ClientDataSet(), U("ITEM")), QStringList({U("滅火器"), U("警報器")}));
  cds->Details->First();
  EXPECT_EQ(cds->Details->NOTE->AsString(), U("已更換"));

  // Deleting with the question: no leaves everything; yes with apply sends at once.
  {
    ui::ModalScript script;
    // Cancel at the delete question leaves the record and the change log as they were.
    script.answer(ui::mrCancel);
    cds->AskDeleteRecord(true);
    EXPECT_TRUE(script.unexpected().isEmpty());
  }
  EXPECT_EQ(cds->RecordCount(), 1);
  EXPECT_EQ(cds->ChangeCount(), 0);
  {
    ui::ModalScript script;
    // OK deletes the case and, with apply requested, sends the delete at once, so no change is
    // left pending.
    script.answer(ui::mrOk);
    cds->AskDeleteRecord(true);
    EXPECT_TRUE(script.unexpected().isEmpty());
  }
  EXPECT_EQ(cds->ChangeCount(), 0);
  again->Fetch(id);
  // The nested rows were removed with their case.
  EXPECT_TRUE(again->IsEmpty());
}

TEST_F(BoundDataSetE2E, TheServerReadsTheConditionParameters) {
  Client c(*server, kUser);
  // Eight hex digits from a UUID written without braces or dashes prefix every name, so only this
  // run's rows can match.
  const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(8);
  NewCase(c, tag + U("台北大樓"));
  NewCase(c, tag + U("新北大樓"));
  NewCase(c, tag + U("台中_倉庫"));
  // The underscore and the A in these two names tell a literal underscore apart from a
  // one-character wildcard.
  NewCase(c, tag + U("台中A倉庫"));
  TListCDS* list = ui::create<TListCDS>(c.con);
  struct Query {
    const char* name;
    std::function<void(TListCDS*)> set;
    QStringList expected;
  } queries[] = {
      {"nothing: no row", [](TListCDS* l) { l->SetParamCondition(QString()); }, {}},
      {"in like",
       [&](TListCDS* l) {
         l->SetParamCondition(QString());
         l->AddSQLWhereLike(U("M.NAME"), tag + U("%"));
         // Each comma-separated item becomes its own substring match, ORed together; combined with
         // the tag prefix, only the two names of this run match.
         l->AddSQLInLike(U("M.NAME"), U("台北,新北"));
       },
       {tag + U("台北大樓"), tag + U("新北大樓")}},
      {"an underscore is a character",
       [&](TListCDS* l) {
         l->SetParamCondition(QString());
         l->AddSQLWhereLike(U("M.NAME"), tag + U("台中_%"));
       },
       {tag + U("台中_倉庫")}},
      {"date range, both days inclusive",
       [&](TListCDS* l) {
         l->SetParamCondition(QString());
         l->AddSQLWhereLike(U("M.NAME"), tag + U("%"));
         // The same day at both ends still keeps that whole day; every case was made on 2023-11-24
         // by NewCase.
         l->QueryBetweenDate(U("M.ADATE"), EncodeDate(2023, 11, 24), EncodeDate(2023, 11, 24));
       },
       {tag + U("台北大樓"), tag + U("新北大樓"), tag + U("台中_倉庫"), tag + U("台中A倉庫")}},
      {"date range before",
       [&](TListCDS* l) {
         l->SetParamCondition(QString());
         l->AddSQLWhereLike(U("M.NAME"), tag + U("%"));
         // A start of 0 leaves no lower bound; the end is exclusive of the next day, so cases
         // dated the 24th fall outside.
         l->QueryBetweenDate(U("M.ADATE"), 0, EncodeDate(2023, 11, 23));
       },
       {}},
  };
  for (const Query& q : queries) {
    SCOPED_TRACE(q.name);
    // Closing first lets the new parameters reach the server on the next open; both lists are
    // sorted because the row order is not fixed.
    list->Close();
    q.set(list);
    list->Open();
    QStringList names = list->Names();
    names.sort();
    QStringList expected = q.expected;
    expected.sort();
    EXPECT_EQ(names, expected);
  }
}

TEST_F(BoundDataSetE2E, TheDetailIsFetchedWithTheMastersKey) {
  Client c(*server, kUser);
  const QString a = NewCase(c), b = NewCase(c);
  TCaseCDS* master = c.NewCase();
  master->Fetch(a);
  TNotesCDS* notes = ui::create<TNotesCDS>(c.con);
  // Packet records 0 fetches the notes only for the master's current key, on demand.
  notes->LinkToMaster(master->NewDataSource(), {master->ID}, {notes->MASTERID}, 0);
  notes->Open();
  EXPECT_TRUE(notes->IsEmpty());
  notes->Append();
  // A new note takes MASTERID from the master's current ID.
  EXPECT_EQ(notes->MASTERID->AsString(), a);
  notes->ID->SetAsString(NewKey());
  notes->TXT->SetAsString(U("備註一"));
  notes->Post();
  EXPECT_EQ(notes->ApplyUpdates(0), 0);
  notes->Close();
  // Reopening reads the note back from the server rather than from the local log.
  notes->Open();
  EXPECT_EQ(Column(*notes->ClientDataSet(), U("TXT")), QStringList({U("備註一")}));
  master->Fetch(b);
  // Moving the master to another case refetches the notes, and case b has none.
  EXPECT_TRUE(notes->IsEmpty());
  master->Fetch(a);
  EXPECT_EQ(notes->RecordCount(), 1);
}

TEST_F(BoundDataSetE2E, EveryReconcileActionThroughTheDialog) {
  Client mine(*server, kUser), theirs(*server, kUser);
  struct Case {
    const char* name;
    TReconcileAction action;
    int changesAfter;
  } cases[] = {{"skip", raSkip, 1}, {"cancel", raCancel, 0}, {"refresh", raRefresh, 0}, {"merge", raMerge, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const QString id = NewCase(mine);
    const QString theirName = U("他人修改 ") + QString::fromLatin1(k.name);
    const QString myName = U("我的修改 ") + QString::fromLatin1(k.name);
    TCaseCDS* me = mine.NewCase();
    me->Fetch(id);
    // The name as first fetched, which a cancel restores.
    const QString fetched = me->NAME->AsString();
    MakeStale(theirs, me, id, theirName, myName);

    ui::ModalScript script;
    QStringList headers, actions;
    int rows = 0;
    script.then([&](const ui::ModalRequest& r) {
      TReconcileErrorForm& f = *Form(r);
      for (int col = 0; col < f.UpdateData->columnCount(); ++col) headers << f.Cell(col, 0);
      for (TReconcileAction a : f.Actions()) actions << ReconcileActionText(a);
      rows = f.UpdateData->rowCount() - 1;
      // The current-value column of the NAME row shows the other client's name as it now stands on
      // the server.
      EXPECT_EQ(f.Cell(f.CurColIdx(), RowOf(f, U("名稱"))), theirName);
      EXPECT_TRUE(f.ErrorMsg->toPlainText().contains(U("已被修改")));
      // SelectAction reports whether the action was offered and chosen; the dialog is then
      // confirmed with OK.
      EXPECT_TRUE(f.SelectAction(k.action));
      return ui::ModalAnswer::of(ui::mrOk);
    });
    // -1 allows any number of errors; the one stale row is reported as refused.
    EXPECT_EQ(me->ApplyUpdates(-1), 1);
    EXPECT_TRUE(script.unexpected().isEmpty());
    EXPECT_EQ(headers, QStringList({U("欄位名稱"), U("修改 值"), U("異動值"), U("原始值")}));
    EXPECT_EQ(actions, QStringList({U("略過"), U("取消"), U("正確"), U("重讀"), U("合併")}));
    EXPECT_EQ(rows, 1);  // only the field in conflict
    EXPECT_EQ(me->ChangeCount(), k.changesAfter);
    // Refresh takes the server's value, cancel restores the fetched one, and skip or merge keep my
    // own edit.
    const QString expected = k.action == raRefresh ? theirName : k.action == raCancel ? fetched : myName;
    EXPECT_EQ(me->NAME->AsString(), expected);
    if (k.action == raMerge) {
      EXPECT_EQ(me->ApplyUpdates(-1), 0);  // passes the server's check now
      EXPECT_EQ(ServerName(theirs, id), myName);
    }
    if (k.action == raSkip) {
      ui::ModalScript again;
      // The script answers OK with the skip chosen in the dialog, so the row is refused again and
      // the server keeps the other client's name.
      again.answer(ui::mrOk);  // skip once more
      EXPECT_EQ(me->ApplyUpdates(-1), 1);
      EXPECT_EQ(me->ChangeCount(), 1);
      EXPECT_EQ(ServerName(theirs, id), theirName);
    }
  }
}

TEST_F(BoundDataSetE2E, ACorrectionTypedInTheDialogIsSentAgain) {
  Client c(*server, kUser);
  const QString id = NewCase(c);
  TCaseCDS* cds = c.NewCase();
  cds->Fetch(id);
  cds->Details->Append();
  cds->Details->ID->SetAsString(NewKey());
  cds->Details->SEQ->SetAsInteger(3);
  cds->Details->Post();  // ITEM left empty: the server refuses the row
  ui::ModalScript script;
  QStringList headers, actions;
  bool conflictsEnabled = true;
  script.then([&](const ui::ModalRequest& r) {
    TReconcileErrorForm& f = *Form(r);
    for (int col = 0; col < f.UpdateData->columnCount(); ++col) headers << f.Cell(col, 0);
    for (TReconcileAction a : f.Actions()) actions << ReconcileActionText(a);
    // Read while the dialog is shown, for a row that has no conflicting values.
    conflictsEnabled = f.ConflictsOnly->isEnabled();
    f.SelectAction(raCorrect);
    const int row = RowOf(f, U("項目"));
    EXPECT_GT(row, 0);
    // Typing into the new-value cell of the 項目 row, with Correct chosen, gives the row the missing
    // ITEM.
    if (row > 0) f.UpdateData->item(row, f.NewColIdx())->setText(U("排煙設備"));
    return ui::ModalAnswer::of(ui::mrOk);
  });
  EXPECT_EQ(cds->ApplyUpdates(-1), 1);
  EXPECT_TRUE(script.unexpected().isEmpty());
  // An inserted row has no current or original values, so only the label and the new value are
  // shown.
  EXPECT_EQ(headers, QStringList({U("欄位名稱"), U("新增 值")}));
  EXPECT_EQ(actions, QStringList({U("略過"), U("取消"), U("正確")}));
  EXPECT_FALSE(conflictsEnabled);
  // The corrected row stays in the log and is applied by the next call.
  EXPECT_EQ(cds->ChangeCount(), 1);
  EXPECT_EQ(cds->Details->ITEM->AsString(), U("排煙設備"));
  EXPECT_EQ(cds->ApplyUpdates(-1), 0);  // the corrected row goes through
  TCaseCDS* check = c.NewCase();
  check->Fetch(id);
  EXPECT_EQ(Column(*check->Details->ClientDataSet(), U("ITEM")),
            QStringList({U("滅火器"), U("警報器"), U("排煙設備")}));
}

TEST_F(BoundDataSetE2E, LeavingTheDialogAbortsTheWholeApply) {
  Client mine(*server, kUser), theirs(*server, kUser);
  const QString id = NewCase(mine);
  TCaseCDS* me = mine.NewCase();
  me->Fetch(id);
  TCaseCDS* other = theirs.NewCase();
  other->Fetch(id);
  // Both nested rows are changed on the server first, then in my stale copy.
  for (TCaseCDS* who : {other, me}) {
    // Each detail row gets a suffix that tells whose edit it carries.
    for (who->Details->First(); !who->Details->Eof(); who->Details->Next()) {
      who->Details->Edit();
      who->Details->ITEM->SetAsString(who->Details->ITEM->AsString() + (who == me ? U("(我)") : U("(他)")));
      who->Details->Post();
    }
    // Only the other client applies; my two edited rows are now stale.
    if (who == other) {
      ASSERT_EQ(other->ApplyUpdates(0), 0);
    }
  }
  ASSERT_EQ(me->ChangeCount(), 2);
  struct Way {
    const char* name;
    int maxErrors;
    int refused;  // a rolled-back apply stops at the first row past MaxErrors
    std::function<void(TReconcileErrorForm&)> leave;
  } ways[] = {
      {"cancel button, any number of errors allowed", -1, 2, [](TReconcileErrorForm& f) { f.CancelBtn->click(); }},
      {"close box, rolled back", 0, 1, [](TReconcileErrorForm& f) { f.close(); }},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    ui::ModalScript script;
    script.then([&](const ui::ModalRequest& r) {
      TReconcileErrorForm& f = *Form(r);
      EXPECT_EQ(f.windowTitle(), U("上傳失敗 - qDetail"));  // the reconcile data set's name
      // Cancel is chosen, but the dialog is left without OK, so the choice has no effect.
      f.SelectAction(raCancel);  // chosen, but not confirmed
      w.leave(f);
      // keep() lets the form's own result stand, the result of the cancel button or the close box.
      return ui::ModalAnswer::keep();
    });
    EXPECT_EQ(me->ApplyUpdates(w.maxErrors), w.refused);
    EXPECT_EQ(script.requests().size(), 1);  // no dialog for the second row
    EXPECT_TRUE(script.unexpected().isEmpty());
    // Both edits remain in the log, and the rows still show my values.
    EXPECT_EQ(me->ChangeCount(), 2);
    EXPECT_EQ(Column(*me->Details->ClientDataSet(), U("ITEM")), QStringList({U("滅火器(我)"), U("警報器(我)")}));
  }
  TCaseCDS* check = theirs.NewCase();
  check->Fetch(id);
  // No row of mine reached the server.
  EXPECT_EQ(Column(*check->Details->ClientDataSet(), U("ITEM")), QStringList({U("滅火器(他)"), U("警報器(他)")}));
}

TEST_F(BoundDataSetE2E, AutomaticCancelAndTheRefusedRowLog) {
  // The only test that touches the log beside the program.
  const QString log = os::programFolder() + U("cdserr.txt");
  // Removed first, so any log found later was written by this test.
  QFile::remove(log);
  QTemporaryDir dir;
  const QString marker = dir.filePath(U("winter.jpg"));
  // The previous marker is returned and restored at the end.
  const QString previousMarker = SetDebugLogMarker(marker);
  Client mine(*server, kUser), theirs(*server, kUser);

  const QString id = NewCase(mine);
  TCaseCDS* me = mine.NewCase();
  // With this set, a refused row is cancelled without asking.
  me->AutoCancelReconcileError = true;
  me->Fetch(id);
  const QString fetched = me->NAME->AsString();
  MakeStale(theirs, me, id, U("他人一"), U("我的一"));
  {
    ui::ModalScript script;  // nothing may ask
    EXPECT_EQ(me->ApplyUpdates(-1), 1);
    EXPECT_TRUE(script.requests().isEmpty());
  }
  // The cancel reverts the stale edit and empties the log.
  EXPECT_EQ(me->ChangeCount(), 0);
  EXPECT_EQ(me->NAME->AsString(), fetched);  // cancelled
  // No marker file exists yet, so nothing is logged.
  EXPECT_FALSE(QFile::exists(log));

  QFile m(marker);
  // An empty file at the marker path is enough to turn the log on.
  ASSERT_TRUE(m.open(QIODevice::WriteOnly));
  m.close();
  me->Fetch(id);
  // The name fetched now is the other client's first rename.
  MakeStale(theirs, me, id, U("他人二"), U("我的二"));
  EXPECT_EQ(me->ApplyUpdates(-1), 1);
  EXPECT_EQ(me->ChangeCount(), 0);

  const auto readLog = [&] {
    QFile f(log);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The log is UTF-16 little-endian with a byte-order mark; each pair of bytes is decoded low
    // byte first.
    EXPECT_TRUE(bytes.startsWith("\xFF\xFE"));
    QString text;
    for (int i = 2; i + 1 < bytes.size(); i += 2)
      text += QChar(char16_t(uchar(bytes[i]) | uchar(bytes[i + 1]) << 8));
    QStringList lines = text.split(U("\r\n"));
    // Every line ends with CRLF, so the piece after the last break is empty.
    EXPECT_EQ(lines.takeLast(), QString());
    return lines;
  };
  QStringList lines = readLog();
  // Each line starts with a timestamp like 2023/11/24 09:05:07: of 20 characters, which mid(20)
  // strips.
  const QRegularExpression stamp(U("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}:"));
  for (const QString& l : lines) EXPECT_TRUE(stamp.match(l).hasMatch()) << l.toStdString();
  for (QString& l : lines) l = l.mid(20);
  ASSERT_GE(lines.size(), 3);
  EXPECT_TRUE(lines[0].contains(U("已被修改"))) << lines[0].toStdString();
  // After the message come lines written as field:value, with the edited name and the QTY of 3 set
  // by NewCase.
  EXPECT_TRUE(lines.contains(U("ID:") + id));
  EXPECT_TRUE(lines.contains(U("NAME:我的二")));
  EXPECT_TRUE(lines.contains(U("QTY:3")));
  const int entryLines = static_cast<int>(lines.size());

  // A data set kept by a data module logs every refused row, marker or not.
  QFile::remove(marker);
  TDataModule module;
  auto* logged = ui::create<TModuleCaseCDS>(&module);
  // This data set is created under the module, not under a connection, so it is given its remote
  // server directly.
  logged->ClientDataSet()->SetRemoteServer(mine.con);
  logged->Params().ParamByName(U("ID"))->SetAsString(id);
  logged->Open();
  TCaseCDS* other = theirs.NewCase();
  other->Fetch(id);
  other->Edit();
  other->NAME->SetAsString(U("他人三"));
  ASSERT_EQ(other->ApplyUpdates(0), 0);
  logged->Edit();
  logged->NAME->SetAsString(U("模組的修改"));
  EXPECT_EQ(logged->ApplyUpdates(-1), 1);
  EXPECT_EQ(logged->ChangeCount(), 0);
  // This row was fetched after the second rename, so cancelling returns it to that name.
  EXPECT_EQ(logged->NAME->AsString(), U("他人二"));  // cancelled back to the row as fetched
  lines = readLog();
  for (QString& l : lines) l = l.mid(20);
  EXPECT_EQ(lines.size(), 2 * entryLines);  // the message and one line per column again
  EXPECT_TRUE(lines.contains(U("NAME:模組的修改")));

  SetDebugLogMarker(previousMarker);
  // The marker is restored and the log removed, so later runs start without either.
  QFile::remove(log);
}

TEST_F(BoundDataSetE2E, ALostSessionNeverLooksLikeASuccess) {
  Client c(*server, kUser);
  const QString id = NewCase(c);
  TCaseCDS* cds = c.NewCase();
  cds->Fetch(id);
  const auto edit = [&](const QString& name) {
    cds->Edit();
    cds->NAME->SetAsString(name);
    cds->Post();
  };

  // The handler signs in again: the request is sent once more and commits.
  int asked = 0;
  // The first sign-out reaches this handler as ENotLogin; it signs in again and clears raise, so
  // the request is sent once more and commits.
  c.message.OnServerException = [&](const ro::EROServerException& e, bool& raise) {
    ++asked;
    if (e.ServerClassName() != U("ENotLogin")) return;
    c.SignIn(kUser);
    raise = false;
  };
  edit(U("重新登入後送出"));
  c.SignOut();
  EXPECT_EQ(cds->ApplyUpdates(0), 0);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(cds->ChangeCount(), 0);
  EXPECT_EQ(ServerName(c, id), U("重新登入後送出"));

  // The new sign-in fails: the request's error reaches the caller, the log stays.
  c.message.OnServerException = [&](const ro::EROServerException& e, bool& raise) {
    // A sign-in with empty credentials fails, raise stays true, and the original error reaches
    // ApplyUpdates.
    if (e.ServerClassName() != U("ENotLogin")) return;
    try {
      CGLibrary::CoCGService::Create(&c.message, &c.channel)->Login(QString(), QString());
      raise = false;
    } catch (const ro::EROServerException&) {
      raise = true;
    }
  };
  edit(U("不會送出"));
  c.SignOut();
  EXPECT_THROW(cds->ApplyUpdates(0), CGLibrary::ENotLogin);
  // The failed apply leaves the edit in the log and on the record.
  EXPECT_EQ(cds->ChangeCount(), 1);
  EXPECT_EQ(cds->NAME->AsString(), U("不會送出"));

  // A handler that claims a new sign-in without one: the second answer stands and raises.
  asked = 0;
  // This handler clears raise without signing in, so the resent request fails again; the second
  // failure is not passed to the handler and raises.
  c.message.OnServerException = [&](const ro::EROServerException&, bool& raise) {
    ++asked;
    raise = false;
  };
  EXPECT_THROW(cds->ApplyUpdates(0), CGLibrary::ENotLogin);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(cds->ChangeCount(), 1);

  c.message.OnServerException = nullptr;
  c.SignIn(kUser);
  // The server still holds the name from the first apply.
  EXPECT_EQ(ServerName(c, id), U("重新登入後送出"));
  EXPECT_EQ(cds->ApplyUpdates(0), 0);  // the kept log goes through now
  EXPECT_EQ(ServerName(c, id), U("不會送出"));
}
