// The inspection data sets against a real OrlimMSvr: every provider of ICCMRM answers with
// the fields its class declares, a case with pages and attachments goes to the server and
// comes back with the server's own values, filing and cancelling, the status guard as the
// reconcile dialog shows it, the bureau's steps through the admin command, no list showing
// another user's case, bad input refused without harm, and 50 clients applying at once.
#include "inspection/uCCMRM_CDS.h"
#include "lib/RecError.h"
#include "lib/uBaseSQLGen.h"
#include "platform/remoting/ROBinMessage.h"
#include "platform/remoting/ROException.h"
#include "platform/remoting/ROHTTPChannel.h"
#include "platform/remoting/RODataModule.h"
#include "platform/text/DateTime.h"
#include "platform/ui/ModalSeam.h"
#include "shell/CGLibrary_Intf.h"
#include "tests/server/DeltaLevel.h"
#include "tests/support/ServerSuite.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDateTime>
#include <QDir>
#include <QUuid>

#include <atomic>
#include <functional>
#include <thread>

using namespace data;

namespace {

// Wraps a UTF-8 literal in a QString, so the Chinese status texts, names and server messages
// compare as text.
QString U(const char* s) { return QString::fromUtf8(s); }
// A fresh key is a braced GUID in upper case, the same shape as the demo keys below.
QString NewKey() { return QUuid::createUuid().toString().toUpper(); }

// IBSTATUS is compared as an exact string against these two texts. A different spelling counts as
// another status.
const QString kEditing = U("編輯中");
const QString kFiled = U("申報中");
// Demo cases of other users and of the first user (server/InspectionTables.cpp).
const QString kChensCase = U("{0C5E0D1A-0000-4000-8000-000000000201}");
// The other holder's attachment file. It is used to check that the first holder's files query
// returns nothing for it.
const QString kChensFile = U("{0C5E0D1A-0000-4000-8201-000000000201}");

// userId begins with four digits followed by the name, so in UTF-8 it runs past 12 bytes. For
// example, 4 digits plus 3 CJK characters at 3 bytes each make 13 bytes.
struct Holder {
  QString userId, name, mid;
};
const Holder kWang{U("6789王大明"), U("王大明"), U("A123456789")};
const Holder kChen{U("4321陳美玲"), U("陳美玲"), U("F224354321")};

// One client of the module: the shared message and channel and a window's connection.
struct Client {
  // The connection and the login call go through this same message and channel. The session that
  // Login opens is therefore the one the data sets use.
  ro::TROBinMessage message;
  ro::TROHTTPChannel channel;
  QObject window;
  TCCMRMDataSnapConnection* con = nullptr;
  Holder holder;

  // Login runs once the connection exists and before any data set is opened through it.
  Client(const ServerProcess& server, const Holder& h) : holder(h) {
    channel.TargetURL = server.declarationUrl();
    con = ui::create<TCCMRMDataSnapConnection>(&window, &message, &channel);
    CGLibrary::CoCGService::Create(&message, &channel)->Login(h.userId, h.name);
  }
  // A raw module client on the same channel. It serves calls that bypass the data sets: GetRecords
  // with hand-made parameters and ApplyUpdates with hand-built deltas.
  ro::TRODataModuleClient module() { return ro::TRODataModuleClient(&message, &channel, U("ICCMRM")); }
};

// A case as the editor holds it: the case, its pages and attachments, the attachment files.
struct Editor {
  TCCMCDS* cds;
  TCCMPageCDSEx* pages;
  TCCMAttsCDSEx* atts;
  TCCMFilesCDS* files;

  // Pages and attachments are nested details of cds, over its qCCMPage and qCCMATTS fields, so
  // they apply together with the case. Files are a separate data set on the connection.
  // LinkToMaster makes their CCMGUID follow the current attachment's CCMATTSID.
  explicit Editor(Client& c) {
    cds = ui::create<TCCMCDS>(c.con);
    pages = ui::create<TCCMPageCDSEx>(static_cast<TBaseGenCDS*>(cds), cds->qCCMPage);
    atts = ui::create<TCCMAttsCDSEx>(static_cast<TBaseGenCDS*>(cds), cds->qCCMATTS);
    files = ui::create<TCCMFilesCDS>(c.con);
    files->LinkToMaster(atts->NewDataSource(), {atts->CCMATTSID}, {files->CCMGUID}, 0);
  }
  void load(const QString& id) {
    // Close comes before the parameter change so that Open fetches again. A key with no row leaves
    // cds open and empty, which is how NewCase starts a case.
    cds->Close();
    cds->ParamCCMID->SetAsString(id);
    cds->Open();
  }
  void addPage(int kind, const QString& values) {
    pages->Append();
    pages->CCMPAGEGUID->SetAsString(NewKey());
    pages->CCMCODEID->SetAsInteger(kind);
    pages->CCMDATA->SetAsString(values);
    pages->Post();
  }
  // As the editor adds a file: the attachment row, the file stored, then the case applied.
  int addFile(int seq, const QString& name, const QString& ext, const QByteArray& bytes) {
    atts->Append();
    atts->CCMATTSID->SetAsString(NewKey());
    atts->CCMSEQ->SetAsInteger(seq);
    files->Open();
    files->Append();
    files->CCMFILE->SetAsBytes(bytes);
    files->Post();
    // The file is applied on its own before the case. If the server refuses it, the appended
    // attachment row is cancelled, so the case never holds an attachment without its file. The
    // refused count is then returned.
    const int refused = files->ApplyUpdates(0);
    files->Close();
    if (refused) {
      atts->Cancel();
      return refused;
    }
    atts->CCMATTSKIND->SetAsString(U("31"));
    atts->FILENAME->SetAsString(name);
    atts->EXT->SetAsString(ext);
    atts->Post();
    // The attachment row is posted and the case applied only after its file is stored. A nonzero
    // result is the number of case rows refused.
    return cds->ApplyUpdates(0);
  }
};

// A new case of the client's holder, with pages of the kinds given, applied; its key.
QString NewCase(Client& c, const QString& site, std::initializer_list<int> kinds = {1}) {
  Editor e(c);
  const QString id = NewKey();
  // Loading the new key leaves the case open but empty, so the Append below inserts instead of
  // editing.
  e.load(id);
  e.cds->Append();
  e.cds->CCMID->SetAsString(id);
  e.cds->IBSTATUS->SetAsString(kEditing);
  e.cds->MCIDKIND->SetAsString(U("身分證號"));
  e.cds->IBUSERID->SetAsString(c.holder.userId);
  e.cds->MNAME->SetAsString(c.holder.name);
  e.cds->MID->SetAsString(c.holder.mid);
  e.cds->ISSIM3->SetAsInteger(1);
  e.cds->SBMNAME->SetAsString(site);
  e.cds->S103->SetAsString(U("101"));
  e.cds->Post();
  for (int k : kinds) e.addPage(k, U("1=1\r\n"));
  // This uses EXPECT, not ASSERT, because the function returns a value. A refused case still gives
  // back its key, and later steps then fail on it.
  EXPECT_EQ(e.cds->ApplyUpdates(0), 0);
  return id;
}

// The file of the server, read directly.
qint64 Count(const ServerProcess& server, const QString& sql) {
  sqlite3* db = nullptr;
  const QByteArray path = QDir(server.dataDir()).filePath(U("orlim.db")).toUtf8();
  // The database is opened read-only on its own handle, apart from the server's connection. n
  // stays -1 when the statement fails to prepare or yields no row, so a check against 0 fails
  // instead of passing.
  sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  qint64 n = -1;
  if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    n = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  sqlite3_close(db);
  return n;
}

// Files the case as the filing step does: the result cleared, the status "申報中"; the number
// of refused rows.
int File(Client& c, const QString& id) {
  Editor e(c);
  e.load(id);
  e.cds->Edit();
  // The earlier result is cleared in the same apply that sets the status. A case filed again after
  // a return therefore reads back with a null IBRESULT.
  e.cds->IBRESULT->Clear();
  e.cds->IBSTATUS->SetAsString(kFiled);
  e.cds->Post();
  return e.cds->ApplyUpdates(0);
}

// A history data set of the case holding one new record with the reason given, posted.
TCCMHistoryCDS* HistoryRow(Client& c, const QString& id, double sent, const QString& memo) {
  TCCMHistoryCDS* history = ui::create<TCCMHistoryCDS>(c.con);
  // The history parameter is a fixed char, so SetAsFixedChar is needed here and not SetAsString.
  history->ParamCCMID->SetAsFixedChar(id);
  history->Open();
  history->Append();
  history->CCMID->SetAsString(id);
  history->BACKDATE->SetAsDateTime(QDateTimeToDateTime(QDateTime::currentDateTime()));
  // The caller passes the sent date. A cancellation passes the case's filing date, so the record
  // can be matched with that filing.
  history->SENDDATE->SetAsDateTime(sent);
  history->BACKUSER->SetAsString(c.holder.name);
  history->BACKMEMO->SetAsString(memo);
  history->Post();
  // The row is returned posted but not applied. The caller chooses when to apply it relative to
  // the case change, or expects it to be refused.
  return history;
}

QString Status(Client& c, const QString& id) {
  // A fresh editor reads the status back from the server, not from a data set that may still hold
  // the caller's unapplied edits.
  Editor e(c);
  e.load(id);
  return e.cds->IBSTATUS->AsString();
}

// The client's data fields as a packet would define them, nested ones with their children.
QStringList Declared(TServerGenCDS* cds) {
  QStringList out;
  for (TField* f : cds->ClientDataSet()->Fields()) {
    // Fields of other kinds are skipped, so only those a packet carries are compared.
    if (f->FieldKind() != fkData) continue;
    const TFieldDef d = f->Def();
    // Each field becomes one line of text: its name and type number, plus the size for strings, or
    // precision and scale for BCD. A change of width or digits then shows as a mismatched line.
    QString line = d.Name + U(" %1").arg(int(d.DataType));
    if (d.DataType == TFieldType::ftString) line += U(" size %1").arg(d.Size);
    if (d.DataType == TFieldType::ftFMTBcd) line += U(" %1,%2").arg(d.Precision).arg(d.Size);
    out << line;
  }
  return out;
}

// The server's field definitions are built into the same text as Declared builds. One list
// comparison then checks names, types, sizes and order together.
QStringList Served(const QList<TFieldDef>& defs) {
  QStringList out;
  for (const TFieldDef& d : defs) {
    QString line = d.Name + U(" %1").arg(int(d.DataType));
    if (d.DataType == TFieldType::ftString) line += U(" size %1").arg(d.Size);
    if (d.DataType == TFieldType::ftFMTBcd) line += U(" %1,%2").arg(d.Precision).arg(d.Size);
    out << line;
  }
  return out;
}

// dynamic_cast gives null when the modal dialog is not the reconcile form. Refusal dereferences
// that result without a check.
TReconcileErrorForm* Form(const ui::ModalRequest& r) { return dynamic_cast<TReconcileErrorForm*>(r.dialog); }

// Applies what the data set holds, expecting the server to refuse one row: the message the
// reconcile dialog shows for it (the row is then cancelled there).
QString Refusal(TServerGenCDS* cds) {
  ui::ModalScript script;
  QString message;
  // The script answers the reconcile dialog that the apply raises. It keeps the shown message and
  // picks raCancel, so the refused row returns to its loaded values.
  script.then([&](const ui::ModalRequest& r) {
    TReconcileErrorForm& f = *Form(r);
    message = f.ErrorMsg->toPlainText();
    f.SelectAction(raCancel);
    return ui::ModalAnswer::of(ui::mrOk);
  });
  // A max-errors value of -1 lets the apply go on past errors. Exactly one refused row is
  // expected.
  EXPECT_EQ(cds->ApplyUpdates(-1), 1);
  // Any dialog other than the scripted one is recorded as unexpected. An empty list means only the
  // reconcile form was shown.
  EXPECT_TRUE(script.unexpected().isEmpty());
  return message;
}

class InspectionModule : public ServerSuite {
 protected:
};


}  // namespace

TEST_F(InspectionModule, EveryProviderAnswersWithTheDeclaredFieldsInOrder) {
  Client c(*server, kWang);
  ro::TRODataModuleClient module = c.module();
  struct Case {
    const char* name;
    std::function<TBaseGenCDS*()> make;
  };
  const Case cases[] = {
      {"TCCMListCDS", [&] { return ui::create<TCCMListCDS>(c.con); }},
      {"TCCMFilesCDS", [&] { return ui::create<TCCMFilesCDS>(c.con); }},
      {"T_CCMFilesCDS", [&] { return ui::create<T_CCMFilesCDS>(c.con); }},
      {"TCCMCodeExCDS", [&] { return ui::create<TCCMCodeExCDS>(c.con); }},
      {"TCCMAttsKindCDS", [&] { return ui::create<TCCMAttsKindCDS>(c.con); }},
      {"TCCMHistoryCDS", [&] { return ui::create<TCCMHistoryCDS>(c.con); }},
      {"TCCMCodeCDS", [&] { return ui::create<TCCMCodeCDS>(c.con); }},
      {"TCCMCodeUserCDS", [&] { return ui::create<TCCMCodeUserCDS>(c.con); }},
      {"TCCMCodePageCDS", [&] { return ui::create<TCCMCodePageCDS>(c.con); }},
      {"TS103CDS", [&] { return ui::create<TCCMS103CDS>(c.con); }},
  };
  for (const Case& k : cases) {
    TBaseGenCDS* cds = k.make();
    // The packet is fetched with the data set's own provider name and parameters. It is compared
    // before Open, so a mismatch is reported under that provider's name.
    const TDataPacket p = module.GetRecords(cds->ClientDataSet()->ProviderName(), ro::ToDataParams(cds->Params()));
    EXPECT_EQ(Served(p.Fields), Declared(cds)) << k.name;
    EXPECT_NO_THROW(cds->Open()) << k.name;
  }
  Editor e(c);
  // A fresh key returns no rows but still describes every field. The last two fields are the
  // nested pages and attachments, in that order.
  const TDataPacket p = module.GetRecords(U("pCCM"), {ro::StringParam(U("CCMID"), NewKey())});
  EXPECT_EQ(Served(p.Fields), Declared(e.cds));
  ASSERT_GE(p.Fields.size(), 2);
  EXPECT_EQ(Served(p.Fields[p.Fields.size() - 2].Children), Declared(e.pages));
  EXPECT_EQ(Served(p.Fields[p.Fields.size() - 1].Children), Declared(e.atts));
}

TEST_F(InspectionModule, ACaseGoesToTheServerAndComesBackWithTheServersValues) {
  Client c(*server, kWang);
  // The pages are added as kind 13, then kind 1. The checks below expect them back as 1, then 13.
  const QString id = NewCase(c, U("測試大樓"), {13, 1});
  Editor e(c);
  e.load(id);
  const QByteArray file(3000, 'x');
  ASSERT_EQ(e.addFile(1, U("一樓平面圖"), U("docx"), file), 0);

  Editor back(c);
  back.load(id);
  EXPECT_EQ(back.cds->IBUSERID->AsString(), kWang.userId);  // 12 bytes and more fit
  // CDATE stays null until the case is filed.
  EXPECT_TRUE(back.cds->CDATE->IsNull());
  // pages in the catalogue's order, with its order numbers and kind names
  ASSERT_EQ(back.pages->RecordCount(), 2);
  back.pages->First();
  EXPECT_EQ(back.pages->CCMCODEID->AsInteger(), 1);
  EXPECT_EQ(back.pages->CCMDISP->AsInteger(), 1);
  EXPECT_EQ(back.pages->CCMPAGENAME->AsString(), U("滅火器檢查表"));
  // The page's kind name sits directly after its kind id in field order.
  EXPECT_EQ(back.pages->CCMPAGENAME->Index(), back.pages->CCMCODEID->Index() + 1);
  EXPECT_EQ(back.pages->CCMID->AsString(), id);
  back.pages->Next();
  EXPECT_EQ(back.pages->CCMCODEID->AsInteger(), 13);
  EXPECT_EQ(back.pages->CCMDISP->AsInteger(), 13);
  EXPECT_EQ(back.pages->CCMPAGENAME->AsString(), U("標示設備檢查表"));
  // the attachment keeps its whole extension; its size is the stored file's
  ASSERT_EQ(back.atts->RecordCount(), 1);
  EXPECT_EQ(back.atts->EXT->AsString(), U("docx"));
  EXPECT_EQ(back.atts->XSIZE->AsInteger(), 3000);
  // YSIZE is null here, so DSize equals XSIZE, as in the first case of the size table.
  EXPECT_EQ(back.atts->DSize->AsInteger(), 3000);
  back.files->Open();
  EXPECT_EQ(back.files->CCMFILE->AsBytes(), file);
  back.files->Close();

  // order numbers and sizes are never written back, whatever the client holds
  back.pages->First();
  back.pages->ClientDataSet()->Edit();
  back.pages->CCMDISP->SetAsInteger(99);
  back.pages->CCMPAGENOTE->SetAsString(U("二樓-倉庫"));
  back.pages->Post();
  back.atts->ClientDataSet()->Edit();
  back.atts->XSIZE->SetAsInteger(5);
  back.atts->Post();
  back.pages->Last();
  // The last page, kind 13, is deleted in the same apply as the edits above.
  back.pages->Delete();
  // the officer's name is shown, never written by the user; nor are the bureau's own fields
  back.cds->Edit();
  back.cds->USERNAME->SetAsString(U("冒名"));
  back.cds->ADATE->SetAsDateTime(EncodeDate(2024, 1, 1));
  back.cds->Post();
  // The apply reports no refusal even though fields that are never sent were changed. They are
  // dropped, not refused.
  ASSERT_EQ(back.cds->ApplyUpdates(0), 0);
  Editor again(c);
  again.load(id);
  // Only the kind 1 page remains. Its note is kept, while CCMDISP reads 1 again, not the 99 that
  // was set.
  ASSERT_EQ(again.pages->RecordCount(), 1);
  EXPECT_EQ(again.pages->CCMDISP->AsInteger(), 1);
  EXPECT_EQ(again.pages->CCMPAGENOTE->AsString(), U("二樓-倉庫"));
  EXPECT_EQ(again.atts->XSIZE->AsInteger(), 3000);
  EXPECT_TRUE(again.cds->USERNAME->IsNull());
  EXPECT_TRUE(again.cds->ADATE->IsNull());

  // deleting the case from the list takes pages, attachments, files and history with it
  TCCMListCDS* list = ui::create<TCCMListCDS>(c.con);
  // The condition limits the list to this test's site name, so the case can be located among few
  // rows.
  list->SetParamCondition(U("M.SBMNAME = '測試大樓'"));
  list->Open();
  ASSERT_TRUE(list->Locate(U("CCMID"), id));
  list->Delete();
  ASSERT_EQ(list->ApplyUpdates(0), 0);
  for (const char* table : {"CCM", "CCMPAGE", "CCMATTS", "CCMHISTORY"})
    EXPECT_EQ(Count(*server, U("SELECT COUNT(*) FROM %1 WHERE CCMID = '%2'").arg(U(table), id)), 0) << table;
  // The stored file is found by its 3000-byte length, because its key is not kept in this test.
  EXPECT_EQ(Count(*server, U("SELECT COUNT(*) FROM CCMFILES WHERE length(CCMFILE) = 3000")), 0);
}

TEST_F(InspectionModule, FilingStampsTheDateAndCancellingRecordsIt) {
  Client c(*server, kWang);
  const QString id = NewCase(c, U("申報測試"));
  // The filing time is checked against a window from 2 seconds before to 2 seconds after, both as
  // date-time doubles.
  const double before = QDateTimeToDateTime(QDateTime::currentDateTime().addSecs(-2));
  ASSERT_EQ(File(c, id), 0);
  Editor e(c);
  e.load(id);
  EXPECT_EQ(e.cds->IBSTATUS->AsString(), kFiled);
  ASSERT_FALSE(e.cds->CDATE->IsNull());
  EXPECT_GE(e.cds->CDATE->AsDateTime(), before);
  EXPECT_LE(e.cds->CDATE->AsDateTime(), QDateTimeToDateTime(QDateTime::currentDateTime().addSecs(2)));

  // cancelling: the case back to editing, then the record of it
  const double filed = e.cds->CDATE->AsDateTime();
  // The history row is posted before the case is changed and applied after the case apply
  // succeeds. Its SENDDATE is the filing date read back.
  TCCMHistoryCDS* history = HistoryRow(c, id, filed, U("取消掛件"));
  e.cds->Edit();
  e.cds->IBSTATUS->SetAsString(kEditing);
  e.cds->CDATE->Clear();
  e.cds->Post();
  ASSERT_EQ(e.cds->ApplyUpdates(0), 0);
  ASSERT_EQ(history->ApplyUpdates(0), 0);
  e.load(id);
  EXPECT_EQ(e.cds->IBSTATUS->AsString(), kEditing);
  EXPECT_TRUE(e.cds->CDATE->IsNull());
  TCCMHistoryCDS* read = ui::create<TCCMHistoryCDS>(c.con);
  read->ParamCCMID->SetAsFixedChar(id);
  read->Open();
  ASSERT_EQ(read->RecordCount(), 1);
  EXPECT_EQ(read->SENDDATE->AsDateTime(), filed);
  EXPECT_EQ(read->BACKMEMO->AsString(), U("取消掛件"));
}

TEST_F(InspectionModule, OnlyTheHolderFilesAndUsersRecordOnlyCancellations) {
  Client c(*server, kWang);
  const QString id = NewCase(c, U("代理申報"));
  Editor e(c);
  e.load(id);
  e.cds->Edit();
  // The holder name is changed in the same edit as the filing, so the filing user no longer
  // matches the holder.
  e.cds->MNAME->SetAsString(U("李四"));  // the holder is someone else now
  e.cds->IBSTATUS->SetAsString(kFiled);
  e.cds->Post();
  EXPECT_EQ(Refusal(e.cds), U("使用者必需是管理權人才可申報"));
  // The refused filing leaves the stored status as editing.
  EXPECT_EQ(Status(c, id), kEditing);

  // This memo is not the cancellation text. The server refuses it, and no history row is stored
  // (checked below).
  TCCMHistoryCDS* history = HistoryRow(c, id, QDateTimeToDateTime(QDateTime::currentDateTime()), U("局方退件"));
  EXPECT_EQ(Refusal(history), U("使用者只能記錄取消掛件"));
  EXPECT_EQ(Count(*server, U("SELECT COUNT(*) FROM CCMHISTORY WHERE CCMID = '%1'").arg(id)), 0);
}

TEST_F(InspectionModule, TheStatusGuardsRefusalReachesTheReconcileDialog) {
  Client c(*server, kWang);
  const QString id = NewCase(c, U("守門測試"));
  ASSERT_EQ(File(c, id), 0);
  // The admin command moves the filed case to accepted behind the editor's back.
  ASSERT_EQ(server->admin({U("ccm"), U("accept"), id}).code, 0);

  Editor stale(c);
  stale.load(id);
  stale.cds->Edit();
  stale.cds->SBMNAME->SetAsString(U("改名"));
  stale.cds->Post();
  // Because the dialog chose raCancel, the client value returns to the loaded site name, checked
  // next.
  EXPECT_EQ(Refusal(stale.cds), U("案件狀態為「已受理」,不能修改"));
  EXPECT_EQ(stale.cds->SBMNAME->AsString(), U("守門測試"));

  // the user's own number may change in any status; pages and attachments may not
  stale.cds->Edit();
  stale.cds->USERCCMID->SetAsString(U("B-1"));
  stale.cds->Post();
  // An edit to USERCCMID alone is accepted even though the case is accepted.
  EXPECT_EQ(stale.cds->ApplyUpdates(0), 0);
  stale.addPage(2, U("1=1\r\n"));
  // This refusal names adding, where the edit above named changing.
  EXPECT_EQ(Refusal(stale.cds), U("案件狀態為「已受理」,不能新增"));
  Editor back(c);
  back.load(id);
  EXPECT_EQ(back.cds->USERCCMID->AsString(), U("B-1"));
  // Only the original page remains; the page added to the accepted case was never stored.
  EXPECT_EQ(back.pages->RecordCount(), 1);
}

TEST_F(InspectionModule, TheAdminCommandMovesACaseThroughEveryStatus) {
  Client c(*server, kWang);
  const QString id = NewCase(c, U("局方流程"));
  Editor e(c);
  e.load(id);
  ASSERT_EQ(e.addFile(1, U("平面圖"), U("png"), QByteArray(100, 'p')), 0);
  // The eight hex digits after the opening brace. The sign command finds the case by this short
  // form.
  const QString shortKey = id.mid(1, 8);

  // a step that does not fit the status is refused and changes nothing
  ServerProcess::AdminRun r = server->admin({U("ccm"), U("accept"), id});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, U("案件狀態為「編輯中」,不能受理\n"));
  EXPECT_EQ(Status(c, id), kEditing);

  ASSERT_EQ(File(c, id), 0);
  // the officer's identifier must fit the case's USERID (10 bytes)
  r = server->admin({U("ccm"), U("sign"), shortKey, U("--officer"), U("李承辦"), U("--officer-id"), U("A001李承辦人")});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, U("承辦人員代號「A001李承辦人」必須是 1 到 10 個位元組\n"));
  EXPECT_EQ(Status(c, id), kFiled);
  r = server->admin({U("ccm"), U("sign"), shortKey, U("--officer"), U("李承辦"), U("--officer-id"), U("A001")});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(Status(c, id), U("待簽章"));
  r = server->admin({U("ccm"), U("return"), id, U("--reason"), U("平面圖不清楚"), U("--officer"), U("李承辦")});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  e.load(id);
  EXPECT_EQ(e.cds->IBSTATUS->AsString(), U("已退件"));
  EXPECT_EQ(e.cds->IBRESULT->AsString(), U("平面圖不清楚"));
  // The return keeps the officer given at signing, "A001", as the case's USERID.
  EXPECT_EQ(e.cds->USERID->AsString(), U("A001"));
  EXPECT_EQ(e.cds->USERNAME->AsString(), U("李承辦"));
  TCCMHistoryCDS* history = ui::create<TCCMHistoryCDS>(c.con);
  history->ParamCCMID->SetAsFixedChar(id);
  history->Open();
  ASSERT_EQ(history->RecordCount(), 1);
  EXPECT_EQ(history->BACKUSER->AsString(), U("李承辦"));
  EXPECT_EQ(history->BACKMEMO->AsString(), U("平面圖不清楚"));
  // The return's history row records the filing date of the case as its SENDDATE.
  EXPECT_EQ(history->SENDDATE->AsDateTime(), e.cds->CDATE->AsDateTime());

  // a returned case is edited and filed again, then accepted and archived
  e.cds->Edit();
  e.cds->SBMNAME->SetAsString(U("局方流程(補正)"));
  e.cds->Post();
  ASSERT_EQ(e.cds->ApplyUpdates(0), 0);
  ASSERT_EQ(File(c, id), 0);
  e.load(id);
  // Filing again cleared the reason the return had set.
  EXPECT_TRUE(e.cds->IBRESULT->IsNull());
  r = server->admin({U("ccm"), U("accept"), id, U("--result"), U("符合規定")});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  e.load(id);
  EXPECT_EQ(e.cds->IBSTATUS->AsString(), U("已受理"));
  EXPECT_FALSE(e.cds->ADATE->IsNull());
  EXPECT_EQ(e.cds->IBRESULT->AsString(), U("符合規定"));
  // Returning an accepted case is refused.
  EXPECT_EQ(server->admin({U("ccm"), U("return"), id, U("--reason"), U("x")}).code, 1);
  r = server->admin({U("ccm"), U("archive"), id});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  e.load(id);
  EXPECT_EQ(e.cds->ISHISTORY->AsInteger(), 1);
  T_CCMFilesCDS* archived = ui::create<T_CCMFilesCDS>(c.con);
  // Archived files are read through the archive provider, linked to the attachments the same way
  // as live files. The live files query for the same attachment is empty afterwards.
  archived->LinkToMaster(e.atts->NewDataSource(), {e.atts->CCMATTSID}, {archived->CCMGUID}, 0);
  archived->Open();
  EXPECT_EQ(archived->CCMFILE->AsBytes(), QByteArray(100, 'p'));
  e.files->Open();
  EXPECT_TRUE(e.files->IsEmpty());
  EXPECT_EQ(e.atts->XSIZE->AsInteger(), 100);  // sizes of archived files too
  // Archiving the same case twice is refused.
  EXPECT_EQ(server->admin({U("ccm"), U("archive"), id}).code, 1);
  r = server->admin({U("ccm"), U("list"), U("--user"), kWang.userId, U("--status"), U("已受理")});
  // Each line of the list output holds the key, two spaces, then the status with its archived
  // mark.
  EXPECT_TRUE(r.out.contains(id + U("  已受理(已歸檔)"))) << r.out.toStdString();
}

TEST_F(InspectionModule, NoListShowsAnotherUsersCaseWhateverTheCondition) {
  Client c(*server, kWang);
  // The conditions below try to reach the other holder's cases: by user id, by an OR that matches
  // everything, by a pattern, and by the other holder's case key. Each list must still hold only
  // the caller's own cases.
  const QString texts[] = {
      U("M.IBSTATUS <> '已受理'"),
      U("M.IBUSERID = '4321陳美玲'"),
      U("(M.IBUSERID = '4321陳美玲' OR M.IBUSERID <> '')"),
      U(" M.SBMNAME LIKE '%'"),
      U("M.CCMID = '") + kChensCase + U("'"),
  };
  for (const QString& text : texts) {
    TCCMListCDS* list = ui::create<TCCMListCDS>(c.con);
    list->SetParamCondition(text);
    list->Open();
    for (list->First(); !list->Eof(); list->Next()) {
      EXPECT_EQ(list->IBUSERID->AsString(), kWang.userId) << text.toStdString();
      EXPECT_EQ(list->IBUSERNAME->AsString(), kWang.name);
    }
    EXPECT_FALSE(list->Locate(U("CCMID"), kChensCase)) << text.toStdString();
  }
  // the freshly opened window's condition: every case not accepted, with the squad's name
  TCCMListCDS* list = ui::create<TCCMListCDS>(c.con);
  list->SetParamCondition(U("M.IBSTATUS <> '已受理'"));
  list->Open();
  ASSERT_TRUE(list->Locate(U("CCMID"), U("{0C5E0D1A-0000-4000-8000-000000000101}")));
  EXPECT_EQ(list->S103NAME->AsString(), U("中正分隊"));
  // The squad and company names are filled from other tables in the list query.
  EXPECT_EQ(list->IBCOMPNAME->AsString(), U("澄安消防設備工程有限公司"));
  // This demo case of the first holder is accepted, so the not-accepted condition excludes it.
  EXPECT_FALSE(list->Locate(U("CCMID"), U("{0C5E0D1A-0000-4000-8000-000000000104}")));  // accepted
}

TEST_F(InspectionModule, BadInputIsRefusedAndChangesNothing) {
  Client c(*server, kWang);
  ro::TRODataModuleClient module = c.module();
  // A call that returns normally is a failure. A refusal must arrive as a server exception of the
  // given class, with the given text in its message.
  auto refused = [&](const char* what, const std::function<void()>& call, const char* className, const char* says) {
    try {
      call();
      ADD_FAILURE() << what << ": accepted";
    } catch (const ro::EROServerException& e) {
      EXPECT_EQ(e.ServerClassName(), U(className)) << what;
      EXPECT_TRUE(e.Message().contains(U(says))) << what << ": " << e.Message().toStdString();
    }
  };
  refused("an unknown provider", [&] { module.GetRecords(U("pCCMNope"), {}); }, "EProviderError", "pCCMNope");
  refused("a parameter of the wrong type",
          [&] { module.GetRecords(U("pCCMCodeUser"), {ro::StringParam(U("CCMCODEID"), U("abc"))}); }, "EProviderError",
          "參數「CCMCODEID」的值不正確");
  refused("a parameter the provider does not take",
          [&] { module.GetRecords(U("pCCM"), {ro::StringParam(U("IBUSERID"), kChen.userId)}); }, "EProviderError",
          "沒有參數「IBUSERID」");
  refused("a WHERE text outside the grammar",
          [&] {
            ro::TRODataParams p;
            // A second statement after a semicolon falls outside the condition grammar. It is
            // refused as EWhereError before any query runs.
            TBaseSQLGen::SetParamCondition(p, U("M.IBSTATUS = '' ; DELETE FROM CCM"));
            module.GetRecords(U("pCCMList"), p);
          },
          "EWhereError", "查詢條件不正確");

  // another user's case, file and history cannot be read or changed
  Editor e(c);
  e.load(kChensCase);
  // The other holder's case loads as empty for the first holder, with no error raised.
  EXPECT_TRUE(e.cds->IsEmpty());
  TCCMFilesCDS* files = ui::create<TCCMFilesCDS>(c.con);
  files->ParamCCMGUID->SetAsString(kChensFile);
  files->Open();
  EXPECT_TRUE(files->IsEmpty());
  TCCMHistoryCDS* history = ui::create<TCCMHistoryCDS>(c.con);
  history->ParamCCMID->SetAsFixedChar(U("{0C5E0D1A-0000-4000-8000-000000000105}"));
  history->Open();
  EXPECT_EQ(history->RecordCount(), 1);  // the first user's own returned case
  Client chen(*server, kChen);
  Editor theirs(chen);
  theirs.load(kChensCase);
  ASSERT_FALSE(theirs.cds->IsEmpty());
  const TDataPacket read = chen.module().GetRecords(U("pCCM"), {ro::StringParam(U("CCMID"), kChensCase)});
  const deltatest::Level top{read.Fields};
  // The row is read with the other holder's session but modified through the first holder's
  // module. The server finds no such row among the caller's cases.
  const data::TApplyResult r = module.ApplyUpdates(U("pCCM"), TDelta{read.Fields, {top.modify(1, read.Rows[0], {{"SBMNAME", U("搶走")}})}}, 0);
  ASSERT_EQ(r.ErrorCount, 1);
  EXPECT_EQ(r.Errors[0].ErrorCode, 1);  // not found among the user's rows
  // a case key of another user cannot be taken over by inserting it
  const data::TApplyResult dup = module.ApplyUpdates(
      U("pCCM"), TDelta{read.Fields, {top.insert(1, {{"CCMID", kChensCase}, {"IBSTATUS", kEditing}})}}, 0);
  EXPECT_EQ(dup.ErrorCount, 1);
  theirs.load(kChensCase);
  EXPECT_EQ(theirs.cds->SBMNAME->AsString(), U("光明診所"));
  EXPECT_EQ(theirs.cds->IBUSERID->AsString(), kChen.userId);

  // a file over the size limit is refused and leaves nothing
  const QString id = NewCase(c, U("大檔案"));
  Editor big(c);
  big.load(id);
  const qint64 before = Count(*server, U("SELECT COUNT(*) FROM CCMFILES"));
  TCCMFilesCDS* tooBig = ui::create<TCCMFilesCDS>(c.con);
  tooBig->ParamCCMGUID->SetAsString(NewKey());
  tooBig->Open();
  tooBig->Append();
  tooBig->CCMGUID->SetAsString(tooBig->ParamCCMGUID->AsString());
  // 8 × 1048576 + 1 = 8388609 bytes, one byte over the 8388608 limit the message names.
  tooBig->CCMFILE->SetAsBytes(QByteArray(8 * 1048576 + 1, 'b'));
  tooBig->Post();
  EXPECT_EQ(Refusal(tooBig), U("欄位「CCMFILE」的內容有 8388609 位元組,超過上限 8388608 位元組"));
  EXPECT_EQ(Count(*server, U("SELECT COUNT(*) FROM CCMFILES")), before);
  // Exactly 8388608 bytes is accepted, so the limit is inclusive.
  EXPECT_EQ(big.addFile(1, U("剛好"), U("pdf"), QByteArray(8 * 1048576, 'b')), 0);

  // a decimal beyond its field's digits or scale, sent past the client's own check
  {
    const TDataPacket mine = module.GetRecords(U("pCCM"), {ro::StringParam(U("CCMID"), id)});
    const deltatest::Level level{mine.Fields};
    ASSERT_EQ(mine.Rows.size(), 1u);
    struct {
      const char* field;
      QVariant value;
      const char* says;
    } const cases[] = {
        {"BUFLOOR", U("1234"), "欄位「BUFLOOR」的值 1234 超過 3 位數(小數 0 位)"},
        {"ISSIM3", qlonglong(10), "欄位「ISSIM3」的值 10 超過 1 位數(小數 0 位)"},
        {"AREA", U("1.2345"), "欄位「AREA」的值 1.2345 超過 10 位數(小數 3 位)"},
        {"AREA", U("12345678.5"), "欄位「AREA」的值 12345678.5 超過 10 位數(小數 3 位)"},
        {"IYEAR", U("-12345"), "欄位「IYEAR」的值 -12345 超過 4 位數(小數 0 位)"},
    };
    for (const auto& k : cases) {
      const data::TApplyResult r =
          module.ApplyUpdates(U("pCCM"), TDelta{mine.Fields, {level.modify(1, mine.Rows[0], {{k.field, k.value}})}}, 0);
      ASSERT_EQ(r.ErrorCount, 1) << k.field;
      EXPECT_EQ(r.Errors[0].Message, U(k.says));
    }
    const data::TApplyResult fits = module.ApplyUpdates(
        U("pCCM"), TDelta{mine.Fields, {level.modify(1, mine.Rows[0], {{"BUFLOOR", U("999")}, {"AREA", U("9999999.125")}})}}, 0);
    EXPECT_EQ(fits.ErrorCount, 0);
    big.load(id);
    EXPECT_EQ(big.cds->BUFLOOR->AsInteger(), 999);
    EXPECT_EQ(big.cds->AREA->AsString(), U("9999999.125"));
    // ISSIM3 still reads 1, so none of the refused modifications was stored.
    EXPECT_EQ(big.cds->ISSIM3->AsInteger(), 1);
  }

  // a page of a kind the catalogue does not have
  big.load(id);
  // The catalogue has no kind 62. The server refuses the page with a reference error, and the case
  // keeps its single page.
  big.addPage(62, U("1=1\r\n"));
  EXPECT_EQ(Refusal(big.cds), U("資料仍被其他資料使用,或所參照的資料不存在"));
  EXPECT_EQ(Count(*server, U("SELECT COUNT(*) FROM CCMPAGE WHERE CCMID = '%1'").arg(id)), 1);

  // and the server keeps serving
  TCCMListCDS* list = ui::create<TCCMListCDS>(c.con);
  list->SetParamCondition(U("M.IBSTATUS <> '已受理'"));
  EXPECT_NO_THROW(list->Open());
  EXPECT_TRUE(server->running());
}

TEST_F(InspectionModule, FiftyClientsApplyingAtOnceAllSucceed) {
  constexpr int kClients = 50;
  constexpr int kPages = 5;
  {
    // The users are inserted straight into the server's database file. The 10-second busy timeout
    // waits out locks the running server may hold. For example, i = 7 gives the id "9007併發7".
    sqlite3* db = nullptr;
    const QByteArray path = QDir(server->dataDir()).filePath(U("orlim.db")).toUtf8();
    ASSERT_EQ(sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(db, 10000);
    for (int i = 0; i < kClients; ++i) {
      const QByteArray sql = U("INSERT INTO USERS (USERID, USERNAME, KIND) VALUES ('%1併發%2', '併發%2', 'CDC')")
                                 .arg(9000 + i).arg(i).toUtf8();
      ASSERT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    sqlite3_close(db);
  }
  Client reader(*server, kWang);
  // The key "-" matches no case, but the reply still carries the field definitions the deltas are
  // built from, with the page level taken from its qCCMPage child.
  const QList<TFieldDef> defs = reader.module().GetRecords(U("pCCM"), {ro::StringParam(U("CCMID"), U("-"))}).Fields;
  const deltatest::Level top{defs};
  const deltatest::Level pages = top.child("qCCMPage");

  std::atomic<int> ready{0}, failures{0};
  std::vector<std::thread> threads;
  std::vector<QString> problems(kClients);
  for (int i = 0; i < kClients; ++i) {
    // Each thread has its own message, channel, login and module client, so the 50 sessions are
    // independent.
    threads.emplace_back([&, i] {
      try {
        ro::TROBinMessage message;
        const QString user = U("%1併發%2").arg(9000 + i).arg(i);
        // one channel for all, as a client has: its connection stays open while it waits
        ro::TROHTTPChannel channel;
        channel.TargetURL = server->declarationUrl();
        CGLibrary::CoCGService::Create(&message, &channel)->Login(user, U("併發%1").arg(i));
        ro::TRODataModuleClient module(&message, &channel, U("ICCMRM"));
        const QString id = QUuid::createUuid().toString().toUpper();
        // The case row is at position 1 and its five pages at positions 2 to 6, with kind ids 1 to
        // 5.
        TDeltaRow row = top.insert(1, {{"CCMID", id}, {"IBSTATUS", kEditing}, {"SBMNAME", U("併發大樓%1").arg(i)}});
        for (int p = 0; p < kPages; ++p)
          row.Details[0].push_back(pages.insert(2 + p, {{"CCMPAGEGUID", QUuid::createUuid().toString().toUpper()},
                                                        {"CCMCODEID", U("%1").arg(p + 1)},
                                                        {"CCMDATA", U("1=%1\r\n").arg(p)}}));
        // A spin barrier: no thread applies until all 50 have built their deltas, so the applies
        // overlap.
        ++ready;
        while (ready.load() < kClients) std::this_thread::yield();
        data::TApplyResult r = module.ApplyUpdates(U("pCCM"), TDelta{defs, {row}}, 0);
        if (r.ErrorCount) throw std::runtime_error(r.Errors[0].Message.toStdString());
        // and at once a change of what was just stored
        const TDataPacket got = module.GetRecords(U("pCCM"), {ro::StringParam(U("CCMID"), id)});
        if (got.Rows.size() != 1) throw std::runtime_error("case not read back");
        r = module.ApplyUpdates(U("pCCM"), TDelta{defs, {top.modify(1, got.Rows[0], {{"USERCCMID", U("C-%1").arg(i)}})}}, 0);
        if (r.ErrorCount) throw std::runtime_error(r.Errors[0].Message.toStdString());
      } catch (const std::exception& e) {
        // Each thread writes only its own slot of problems. The shared counter is atomic.
        problems[size_t(i)] = QString::fromUtf8(e.what());
        ++failures;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < kClients; ++i) EXPECT_TRUE(problems[size_t(i)].isEmpty()) << i << ": " << problems[size_t(i)].toStdString();
  EXPECT_EQ(failures.load(), 0);
  // All 50 inserted cases also received their USERCCMID change.
  EXPECT_EQ(Count(*server, U("SELECT COUNT(*) FROM CCM WHERE SBMNAME LIKE '併發大樓%' AND USERCCMID LIKE 'C-%'")), kClients);
  // 50 cases × 5 pages = 250 page rows.
  EXPECT_EQ(Count(*server, U("SELECT COUNT(*) FROM CCMPAGE P JOIN CCM C ON C.CCMID = P.CCMID "
                             "WHERE C.SBMNAME LIKE '併發大樓%'")),
            kClients * kPages);
  // The deltas never set IBUSERID, yet 50 distinct values are stored. Each case therefore takes
  // its user id from the session that applied it.
  EXPECT_EQ(Count(*server, U("SELECT COUNT(DISTINCT IBUSERID) FROM CCM WHERE SBMNAME LIKE '併發大樓%'")), kClients);
}
