// The data sets of the fire-prevention and hazardous-materials families against a real
// OrlimMSvr: every provider answers with the declared fields in order (nested included); a
// new user's demo cases in a table with their kind names, display texts and calculated
// fields; cases created, edited and deleted with their nested rows and blobs (deletes cascade);
// no list or key reaches another user's case whatever the WHERE text; the status guard, the
// server-set squad name, blob size limits and bad requests.
#include "tests/declarations/DeclClient.h"

#include "declarations/uDeclStatus.h"
#include "platform/remoting/ROException.h"
#include "platform/text/DateTime.h"
#include "tests/platform/text/PrintQString.h"
#include "tests/support/ServerSuite.h"

#include <gtest/gtest.h>

#include <QDate>

#include <functional>
#include <memory>

using namespace data;
using namespace decltest;

namespace {

// Each test signs a seeded user in through Client against the server ServerSuite provides, and
// builds data sets with ui::create on that client's cgm or chm connection. Nested detail sets are
// made by passing the master and its dataset field to ui::create. Writes go through Append or
// Edit, then Post and ApplyUpdates, whose result counts the refused rows, while CollectRefusals
// gathers the server's messages for comparison. Helpers compare packet field definitions with what
// the data sets declare, create a fresh case through an empty list, and drive one case's editor,
// including its separate blob upload. CountRows checks stored rows directly on the server.
class DeclarationsE2E : public ServerSuite {
 protected:
};

// The data fields of a data set, nested children included, as a packet declares them.
QList<TFieldDef> DeclaredDefs(TServerGenCDS* cds) {
  QList<TFieldDef> out;
  for (TField* f : cds->ClientDataSet()->Fields()) {
    // Only data fields are kept, because calculated fields never appear in a packet.
    if (f->FieldKind() != fkData) continue;
    TFieldDef d = f->Def();
    // Flags are zeroed on both sides of the comparison (see WithoutFlags), so only names, types,
    // sizes, precision, scale and nesting are compared.
    d.Flags = 0;
    if (d.DataType == TFieldType::ftDataSet)
      for (int i = 0; i < cds->Childs().Count(); ++i)
        if (cds->Childs().Items(i)->ClientDataSet()->DataSetField() == f) d.Children = DeclaredDefs(cds->Childs().Items(i));
    out << d;
  }
  return out;
}

QString Describe(const QList<TFieldDef>& defs) {
  QStringList parts;
  for (const TFieldDef& d : defs) {
    // Each field becomes name:type/size/precision/scale, with its children in brackets, so a
    // mismatch shows up as readable text in the failure.
    QString s = QStringLiteral("%1:%2/%3/%4/%5").arg(d.Name).arg(int(d.DataType)).arg(d.Size).arg(d.Precision).arg(d.Scale);
    if (!d.Children.isEmpty()) s += QStringLiteral("[") + Describe(d.Children) + QStringLiteral("]");
    parts << s;
  }
  return parts.join(QStringLiteral(", "));
}

QList<TFieldDef> WithoutFlags(QList<TFieldDef> defs) {
  for (TFieldDef& d : defs) {
    d.Flags = 0;
    // Flags are cleared at every nesting level, the same as in DeclaredDefs.
    d.Children = WithoutFlags(d.Children);
  }
  return defs;
}

TEST_F(DeclarationsE2E, EveryProviderAnswersWithTheDeclaredFieldsInOrder) {
  Client c(*server, kWang);
  struct Case {
    const char* label;
    std::function<TBaseGenCDS*()> make;
  };
  const Case cases[] = {
      {"case list", [&] { return ui::create<TCGMListCDS>(c.cgm); }},
      {"case with manager, drill and attachments",
       [&] {
         auto* cds = ui::create<TCGMCDS>(c.cgm);
         ui::create<TCGMManCDS>(cds, cds->qCGMMan);
         ui::create<TCGMFire2CDS>(cds, cds->qCGMFire2);
         ui::create<TCGMAttsCDS>(cds, cds->qCGMAtts);
         return cds;
       }},
      {"attachment blob", [&] { return ui::create<TCGMFilesCDS>(c.cgm); }},
      {"training institutions", [&] { return ui::create<TFireTrainOfficeCDS>(c.cgm); }},
      {"squads of ICGMRM", [&] { return ui::create<TS103CDS<TBaseCGMRMCDS>>(c.cgm); }},
      {"receipt", [&] { return ui::create<TCGRCDS>(c.cgm); }},
      {"hazardous-materials list", [&] { return ui::create<TCHMListCDS>(c.chm); }},
      {"hazardous-materials case with supervisor and attachments",
       [&] {
         auto* cds = ui::create<TCHMCDS>(c.chm);
         ui::create<TCHMManCDS>(cds, cds->qCHMMan);
         ui::create<TCHMAttsCDS>(cds, cds->qCHMAtts);
         return cds;
       }},
      {"hazardous-materials blob", [&] { return ui::create<TCHMFilesCDS>(c.chm); }},
      {"archived hazardous-materials blob", [&] { return ui::create<TH_CHMFilesCDS>(c.chm); }},
      {"squads of ICHMRM", [&] { return ui::create<TS103CDS<TBaseCHMRMCDS>>(c.chm); }},
      {"hazardous-materials receipt", [&] { return ui::create<TCHRCDS>(c.chm); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    TBaseGenCDS* cds = k.make();
    // The provider is asked directly with the data set's own provider name and params, so the
    // packet holds the server's definitions and not the data set's.
    const TDataPacket packet =
        cds->Connection()->GetRecords(cds->ClientDataSet()->ProviderName(), cds->ClientDataSet()->Params());
    EXPECT_EQ(Describe(WithoutFlags(packet.Fields)), Describe(DeclaredDefs(cds)));
    // Opening must also succeed once the definitions match.
    EXPECT_NO_THROW(cds->Open());
    // Each data set, together with the nested sets created under it, is destroyed before the next
    // case.
    ui::destroy(cds);
  }
}

TEST_F(DeclarationsE2E, ANewUserSeesTheirDemoCasesWithKindNamesDisplayTextsAndSizes) {
  Client c(*server, kChen);
  auto* cgm = ui::create<TCGMListCDSEx>(c.cgm);
  // The condition text leaves out accepted cases, so each family lists exactly the four demo cases
  // in the table below.
  cgm->AddSqlParam(U("M.CGMSTATUS <> '已受理'"));
  cgm->Open();
  auto* chm = ui::create<TCHMListCDSEx>(c.chm);
  chm->AddSqlParam(U("M.CHMSTATUS <> '已受理'"));
  chm->Open();

  // The cases as the list grid shows them: place, status, kind names, and whether the applied
  // and received dates, the return reason and a receipt are there.
  struct Row {
    TServerGenCDS* list;
    const char* name;
    const char* status;
    const char* kindName;
    bool applied, received, reason;
  };
  const Row rows[] = {
      {cgm, "澄岳百貨公司", "編輯中", "防火管理人\n防護計畫", false, false, false},
      {cgm, "北辰國民小學", "申請中", "自衛消防編組訓練", true, false, false},
      {cgm, "湖濱大飯店", "已收件", "防火管理人複訓", true, true, false},
      {cgm, "西山商場新建工程", "已退件", "施工中防護計畫\n事前自衛消防編組訓練", true, false, true},
      {chm, "澄岳加油站", "編輯中", "保安監督人", false, false, false},
      {chm, "北辰化工廠", "申請中", "防災計畫\n自主檢查", true, false, false},
      {chm, "東湖油料倉儲", "已收件", "編組訓練", true, true, false},
      {chm, "西山液化石油氣分裝場", "已退件", "施工中防護計畫\n事前編組訓練", true, false, true},
  };
  EXPECT_EQ(cgm->RecordCount(), 4) << "the accepted case is left out";
  EXPECT_EQ(chm->RecordCount(), 4);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Fire-prevention field names begin with CG and hazardous-materials ones with CH, while
    // CGUSERID is the same name in both families.
    const bool fire = r.list == cgm;
    const QString prefix = fire ? U("CG") : U("CH");
    ASSERT_TRUE(r.list->Locate(prefix + U("MNAME"), U(r.name)));
    TField* status = r.list->FieldByName(prefix + U("MSTATUS"));
    EXPECT_EQ(status->AsString(), U(r.status));
    EXPECT_EQ(r.list->FieldByName(prefix + U("MKINDNAME"))->AsString(), U(r.kindName));
    EXPECT_EQ(r.list->FieldByName(U("CGUSERID"))->AsString(), kChen);
    EXPECT_EQ(r.list->FieldByName(prefix + U("MMAN"))->AsString(), U("陳美玲"));
    TField* applied = r.list->FieldByName(prefix + U("ADATE"));
    EXPECT_EQ(applied->IsNull(), !r.applied);
    if (r.applied) {
      // The applied date must display through the yyyy/mm/dd hh:nn format.
      EXPECT_EQ(applied->DisplayText(), FormatDateTime(U("yyyy/mm/dd hh:nn"), applied->AsDateTime()));
    }
    EXPECT_EQ(r.list->FieldByName(prefix + U("RDATE"))->IsNull(), !r.received);
    EXPECT_EQ(r.list->FieldByName(prefix + U("MRESULT"))->AsString().isEmpty(), !r.reason);
    // A receipt exists exactly where a received date is, which here means only the received case.
    EXPECT_EQ(decl::StatusHasReceipt(status), r.received);
  }

  // The submitted fire-prevention case with its nested records: squad name, attachment size.
  ASSERT_TRUE(cgm->Locate(U("CGMNAME"), U("北辰國民小學")));
  // Opening the extended case set also fills the nested drill and attachment sets created under
  // it.
  auto* one = ui::create<TCGMCDSEx>(c.cgm);
  auto* drill = ui::create<TCGMFire2CDS>(one, one->qCGMFire2);
  auto* atts = ui::create<TCGMAttsCDSEx>(one, one->qCGMAtts);
  one->ParamCGMID->SetAsString(cgm->CGMID->AsString());
  one->Open();
  EXPECT_EQ(one->S203NAME->AsString(), U("北辰分隊"));
  EXPECT_EQ(one->CGMKINDNAME->AsString(), U("自衛消防編組訓練"));
  EXPECT_EQ(drill->TYEAR->AsInteger(), QDate::currentDate().year());
  EXPECT_EQ(drill->MKIND->AsString(), U("白天之人員之訓練"));
  ASSERT_EQ(atts->RecordCount(), 1);
  const int size = atts->CGMFILESIZE->AsInteger();
  EXPECT_GT(size, 0);
  // The recorded size, YSIZE and the calculated size must all agree for a demo attachment.
  EXPECT_EQ(atts->YSIZE->AsInteger(), size);
  EXPECT_EQ(atts->CGMATTSSIZE->AsInteger(), size);
  EXPECT_EQ(atts->CGMID->AsString(), one->CGMID->AsString());
  auto* blob = ui::create<TCGMFilesCDS>(c.cgm);
  blob->ParamCGMATTSGUID->SetAsString(atts->CGMATTSGUID->AsString());
  blob->Open();
  // The stored blob must be exactly as long as its recorded size.
  EXPECT_EQ(blob->CGMFILE->AsBytes().size(), size);

  // The received hazardous-materials case has its receipt.
  ASSERT_TRUE(chm->Locate(U("CHMNAME"), U("東湖油料倉儲")));
  auto* receipt = ui::create<TCHRCDS>(c.chm);
  receipt->ParamCHMID->SetAsString(chm->CHMID->AsString());
  // The receipt provider is keyed by the case, so at most one receipt comes back.
  receipt->Open();
  ASSERT_EQ(receipt->RecordCount(), 1);
  EXPECT_GT(receipt->CHRNO->AsInteger(), 0);
  EXPECT_EQ(receipt->S203NAME->AsString(), U("東湖分隊"));
  // The receipt's dates must equal those the list shows for the same case.
  EXPECT_EQ(receipt->CHADATE->AsDateTime(), chm->CHADATE->AsDateTime());
  EXPECT_EQ(receipt->CHRDATE->AsDateTime(), chm->CHRDATE->AsDateTime());
}


// The window's new-case step: a row appended to the list, with the placeholder name, applied
// at once. Returns the new key.
template <class TList>
QString NewCase(TList* list, TField* key, TField* status, TField* kind, TField* name, int kindBits,
                const QString& user) {
  // The row starts in editing, because the server refuses any other status on a new case.
  // ApplyUpdates(0) must report no refused row.
  const QString k = NewKey();
  list->Append();
  key->SetAsString(k);
  status->SetAsString(decl::kStatusEditing);
  kind->SetAsInteger(kindBits);
  list->FieldByName(U("CGUSERID"))->SetAsString(user);
  name->SetAsString(U("場所名稱"));
  list->Post();
  EXPECT_EQ(list->ApplyUpdates(0), 0);
  return k;
}

QString NewCGMCase(Client& c, int kind, const QString& user) {
  auto* list = ui::create<TCGMListCDS>(c.cgm);
  // "1 = 0" opens the list empty, so Append adds a single row without loading the user's cases.
  list->AddSqlParam(U("1 = 0"));
  list->Open();
  const QString key = NewCase(list, list->CGMID, list->CGMSTATUS, list->CGMKIND, list->CGMNAME, kind, user);
  ui::destroy(list);
  return key;
}

QString NewCHMCase(Client& c, int kind, const QString& user) {
  auto* list = ui::create<TCHMListCDS>(c.chm);
  list->AddSqlParam(U("1 = 0"));
  list->Open();
  const QString key = NewCase(list, list->CHMID, list->CHMSTATUS, list->CHMKIND, list->CHMNAME, kind, user);
  ui::destroy(list);
  return key;
}

QByteArray Bytes(int n, char seed) {
  QByteArray b(n, '\0');
  // A pattern that follows the seed lets a round trip be compared byte for byte. The char cast
  // wraps past 127.
  for (int i = 0; i < n; ++i) b[i] = char(seed + i * 7);
  return b;
}

// One fire-prevention case as its editor holds it.
struct CGMEditor {
  // cds is the case. man, drill and atts are nested under it, and files is a separate blob set
  // that follows the current attachment row.
  TCGMCDSEx* cds;
  TCGMManCDS* man;
  TCGMFire2CDS* drill;
  TCGMAttsCDSEx* atts;
  TCGMFilesCDS* files;
  // refused collects the case's refusal messages and blobRefused those of the blob set.
  QStringList* refused;
  QStringList* blobRefused;

  CGMEditor(Client& c, const QString& key) {
    cds = ui::create<TCGMCDSEx>(c.cgm);
    man = ui::create<TCGMManCDS>(cds, cds->qCGMMan);
    drill = ui::create<TCGMFire2CDS>(cds, cds->qCGMFire2);
    atts = ui::create<TCGMAttsCDSEx>(cds, cds->qCGMAtts);
    files = ui::create<TCGMFilesCDS>(c.cgm);
    // The link ties files to atts by CGMATTSGUID, so files->Open fetches or writes the blob of the
    // current attachment row.
    files->LinkToMaster(atts->NewDataSource(), {atts->CGMATTSGUID}, {files->CGMATTSGUID}, 0);
    refused = CollectRefusals(cds);
    blobRefused = CollectRefusals(files);
    cds->ParamCGMID->SetAsString(key);
    cds->Open();
  }
  ~CGMEditor() {
    // files goes first, since it is linked to a data source of atts, which is destroyed together
    // with cds.
    ui::destroy(files);
    ui::destroy(cds);
  }
  // The editor's upload: the row, then its blob on its own, then the row with the case.
  int Attach(const QString& name, const QByteArray& bytes) {
    // The attachment row is posted locally first and not applied yet, so it can still be cancelled
    // if its blob is refused.
    atts->Append();
    atts->CGMATTSGUID->SetAsString(NewKey());
    atts->CGMATTSNAME->SetAsString(name);
    atts->CGMFILESIZE->SetAsInteger(int(bytes.size()));
    atts->Post();
    files->Open();
    files->Append();
    files->CGMFILE->SetAsBytes(bytes);
    files->Post();
    // The blob is applied before its row. If the blob is refused, CancelUpdates drops the pending
    // attachment row so no row is left without a blob. The returned count comes from whichever
    // step ran last.
    int errors = files->ApplyUpdates(0);
    if (errors > 0)
      atts->CancelUpdates();
    else
      errors = atts->ApplyUpdates(0);
    // Closing files makes the next Open fetch for whatever attachment row is current then.
    files->Close();
    return errors;
  }
};

TEST_F(DeclarationsE2E, AFirePreventionCaseIsCreatedEditedAndDeletedWithItsNestedRows) {
  Client c(*server, kWang);
  // Kind 1 | 4 must later read back as the manager name and the drill name.
  const QString key = NewCGMCase(c, 1 | 4, kWang);
  const QByteArray plan = Bytes(70000, 'a');
  QString attachment;
  {
    CGMEditor e(c, key);
    ASSERT_EQ(e.cds->RecordCount(), 1);
    EXPECT_EQ(e.cds->CGMNAME->AsString(), U("場所名稱"));
    e.cds->Edit();
    e.cds->S203->SetAsString(U("102"));
    // The client's squad name is not sent. The server stores the name of squad 102 instead, which
    // is checked after reopening.
    e.cds->S203NAME->SetAsString(U("不會送出"));
    e.cds->CGMNAME->SetAsString(U("澄岳影城"));
    e.cds->CGMADDR->SetAsString(U("澄岳市中正區成功街8號"));
    e.cds->CGMMAN->SetAsString(U("王大明"));
    e.cds->NOTEEMAIL->SetAsString(U("owner@example.com"));
    e.cds->Post();
    e.man->Append();  // no parent key given: the link and the server fill it
    e.man->UDATE->SetAsDateTime(EncodeDate(2024, 3, 1));
    e.man->UID->SetAsString(U("A123456789"));
    e.man->UNAME->SetAsString(U("李志明"));
    e.man->TOFFICE->SetAsString(U("澄岳市政府消防局"));
    e.man->Post();
    e.drill->Append();
    e.drill->TYEAR->SetAsInteger(2024);
    e.drill->TSEQ->SetAsString(U("下半年"));
    e.drill->TDATE->SetAsDateTime(EncodeDate(2024, 9, 9));
    e.drill->MKIND->SetAsString(U("夜間之人員之訓練"));
    e.drill->MANS->SetAsInteger(12);
    e.drill->MANSUP->SetAsInteger(1);
    e.drill->Post();
    // Applying the case also sends the nested manager and drill rows appended above.
    ASSERT_EQ(e.cds->ApplyUpdates(0), 0) << e.refused->join(U("; ")).toStdString();
    ASSERT_EQ(e.Attach(U("平面圖.pdf"), plan), 0) << e.refused->join(U("; ")).toStdString();
    // The attachment key is kept so the blob table can be checked after the delete.
    attachment = e.atts->CGMATTSGUID->AsString();
  }
  {
    // A second editor reads everything back as the server stored it.
    CGMEditor e(c, key);
    EXPECT_EQ(e.cds->CGMNAME->AsString(), U("澄岳影城"));
    EXPECT_EQ(e.cds->S203NAME->AsString(), U("博愛分隊")) << "the squad's name, not the client's";
    EXPECT_EQ(e.cds->CGMKINDNAME->AsString(), U("防火管理人\n自衛消防編組訓練"));
    ASSERT_EQ(e.man->RecordCount(), 1);
    EXPECT_EQ(e.man->CGMID->AsString(), key);
    EXPECT_EQ(e.man->UNAME->AsString(), U("李志明"));
    EXPECT_EQ(e.man->UDATE->DisplayText(), U("2024/03/01"));
    ASSERT_EQ(e.drill->RecordCount(), 1);
    EXPECT_EQ(e.drill->MKIND->AsString(), U("夜間之人員之訓練"));
    EXPECT_EQ(e.drill->TYEAR->DisplayText(), U("2024"));
    EXPECT_EQ(e.drill->MANSUP->AsInteger(), 1);
    ASSERT_EQ(e.atts->RecordCount(), 1);
    EXPECT_EQ(e.atts->CGMID->AsString(), key);
    EXPECT_EQ(e.atts->CGMFILESIZE->AsInteger(), plan.size());
    // 70000 bytes through ##,###,##0 displays as "70,000".
    EXPECT_EQ(e.atts->CGMATTSSIZE->DisplayText(), U("70,000"));
    e.files->Open();
    EXPECT_EQ(e.files->CGMFILE->AsBytes(), plan);
  }
  EXPECT_EQ(CountRows(*server, U("SELECT COUNT(*) FROM CGMFILES WHERE CGMATTSGUID = ?"), attachment), 1);

  auto* list = ui::create<TCGMListCDS>(c.cgm);
  list->AddSqlParam(U("M.CGMID = '") + key + U("'"));
  list->Open();
  ASSERT_EQ(list->RecordCount(), 1);
  // Deleting the list row must remove the case, its three kinds of nested rows and the blob, as
  // the counts below check.
  list->Delete();
  ASSERT_EQ(list->ApplyUpdates(0), 0);
  for (const char* table : {"CGM", "CGMMAN", "CGMFIRE2", "CGMATTS"})
    EXPECT_EQ(CountRows(*server, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CGMID = ?").arg(U(table)), key), 0) << table;
  EXPECT_EQ(CountRows(*server, U("SELECT COUNT(*) FROM CGMFILES WHERE CGMATTSGUID = ?"), attachment), 0);
}

TEST_F(DeclarationsE2E, AHazardousMaterialsCaseTakesItsSquadNameFromTheSquadList) {
  Client c(*server, kWang);
  // Kind 1 | 8 must later read back as supervisor and self-inspection.
  const QString key = NewCHMCase(c, 1 | 8, kWang);
  auto* cds = ui::create<TCHMCDSEx>(c.chm);
  auto* man = ui::create<TCHMManCDS>(cds, cds->qCHMMan);
  QStringList* refused = CollectRefusals(cds);
  cds->ParamCHMID->SetAsString(key);
  auto reopen = [&] {
    // Closing and opening again refetches the row, so S203NAME is what the server stored.
    cds->Close();
    cds->Open();
  };
  reopen();
  struct Step {
    const char* label;
    const char* squad;      // nullptr: left as it is
    const char* squadName;  // nullptr: not touched
    const char* expected;
  } const steps[] = {
      {"the squad alone brings its name", "201", nullptr, "北辰分隊"},
      {"another squad brings the other name", "401", nullptr, "東湖分隊"},
      {"a name the user gives with the squad stays", "301", "南嶺消防", "南嶺消防"},
      {"a name changed alone stays", nullptr, "南嶺分隊", "南嶺分隊"},
      {"an unknown squad has no name", "999", nullptr, ""},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.label);
    cds->Edit();
    if (s.squad) cds->S203->SetAsString(U(s.squad));
    if (s.squadName) cds->S203NAME->SetAsString(U(s.squadName));
    cds->Post();
    ASSERT_EQ(cds->ApplyUpdates(0), 0) << refused->join(U("; ")).toStdString();
    reopen();
    EXPECT_EQ(cds->S203NAME->AsString(), U(s.expected));
  }
  // The supervisor row is appended without CHMID, which must be filled in by the time the case is
  // reopened.
  man->Append();
  man->UNAME->SetAsString(U("陳建宏"));
  man->TEL->SetAsString(U("0227654321"));
  man->ADDR->SetAsString(U("澄岳市北辰區自強路120號"));
  man->Post();
  cds->Edit();
  cds->LYEAR->SetAsInteger(2024);
  cds->LMONTH->SetAsString(U("03"));
  cds->SDATE->SetAsDateTime(EncodeDate(2024, 3, 25));
  cds->Post();
  ASSERT_EQ(cds->ApplyUpdates(0), 0) << refused->join(U("; ")).toStdString();
  reopen();
  EXPECT_EQ(man->CHMID->AsString(), key);
  EXPECT_EQ(man->ADDR->AsString(), U("澄岳市北辰區自強路120號"));
  EXPECT_EQ(cds->CHMKINDNAME->AsString(), U("保安監督人\n自主檢查"));
  EXPECT_EQ(cds->SDATE->DisplayText(), U("2024/03/25"));
  EXPECT_EQ(cds->LYEAR->AsInteger(), 2024);
  ui::destroy(cds);
}

TEST_F(DeclarationsE2E, NoListShowsAnotherUsersCaseWhateverTheWhereText) {
  Client wang(*server, kWang);
  Client chen(*server, kChen);
  const QString chens = NewCGMCase(chen, 2, kChen);
  const QString chensChm = NewCHMCase(chen, 2, kChen);
  // Each of these texts is accepted, yet the list may only return wang's rows and never chen's
  // case, even when the text names chen.
  const char* const texts[] = {
      "1 = 0",
      "M.CGMSTATUS <> '已受理'",
      "M.CGUSERID = '4321陳美玲'",
      "M.CGUSERID <> '6789王大明'",
      "(M.CGUSERID = '4321陳美玲' OR M.CGMSTATUS <> 'x')",
      "M.CGMNAME LIKE '%'",
      "CGMID = '{NOPE}'",
  };
  for (const char* t : texts) {
    SCOPED_TRACE(t);
    auto* list = ui::create<TCGMListCDS>(wang.cgm);
    list->AddSqlParam(U(t));
    list->Open();
    for (list->First(); !list->Eof(); list->Next()) EXPECT_EQ(list->CGUSERID->AsString(), kWang);
    EXPECT_FALSE(list->Locate(U("CGMID"), chens));
    ui::destroy(list);
  }
  // texts outside the grammar, or naming the other family's columns, are refused
  const char* const refused[] = {
      "1 = 1 OR M.CGUSERID = '4321陳美玲'",
      "M.CHMSTATUS = '編輯中'",
      "M.CGMSTATUS = '編輯中'; DELETE FROM CGM",
      "M.CGMID IN (SELECT CGMID FROM CGM)",
      "M.CGMNAME = M.CGMADDR",
      "M.CGMSTATUS = '編輯中' -- comment",
  };
  for (const char* t : refused) {
    SCOPED_TRACE(t);
    auto* list = ui::create<TCGMListCDS>(wang.cgm);
    list->AddSqlParam(U(t));
    try {
      list->Open();
      ADD_FAILURE() << "accepted";
    } catch (const ro::EROServerException& e) {
      // A refused condition arrives as a server exception of class EWhereError.
      EXPECT_EQ(e.ServerClassName(), U("EWhereError"));
    }
    ui::destroy(list);
  }
  // keys of the other user's case reach nothing
  auto* theirs = ui::create<TCGMCDS>(wang.cgm);
  theirs->ParamCGMID->SetAsString(chens);
  theirs->Open();
  // A keyed provider given another user's key returns no row.
  EXPECT_TRUE(theirs->IsEmpty());
  auto* chensList = ui::create<TCHMListCDS>(chen.chm);
  chensList->AddSqlParam(U("M.CHMSTATUS = '已收件'"));
  chensList->Open();
  ASSERT_EQ(chensList->RecordCount(), 1);
  // Chen's received case gets a key from chen's own list, and wang's receipt provider must find
  // nothing under it.
  auto* receipt = ui::create<TCHRCDS>(wang.chm);
  receipt->ParamCHMID->SetAsString(chensList->CHMID->AsString());
  receipt->Open();
  EXPECT_TRUE(receipt->IsEmpty());
  // ... and writing under it is refused, leaving their case as it was
  QStringList* messages = CollectRefusals(theirs);
  theirs->Append();
  theirs->CGMID->SetAsString(chens);
  theirs->CGMSTATUS->SetAsString(decl::kStatusEditing);
  theirs->CGMNAME->SetAsString(U("搶來的"));
  theirs->Post();
  // The stolen key is refused as one row with exactly one message.
  EXPECT_EQ(theirs->ApplyUpdates(-1), 1);
  EXPECT_EQ(messages->size(), 1);
  // an attachment row cannot name the other user's blob
  auto* chensBlob = ui::create<TCGMFilesCDS>(chen.cgm);
  const QString blobKey = NewKey();
  chensBlob->ParamCGMATTSGUID->SetAsString(blobKey);
  chensBlob->Open();
  chensBlob->Append();
  chensBlob->CGMATTSGUID->SetAsString(blobKey);
  chensBlob->CGMFILE->SetAsBytes(QByteArray("secret"));
  chensBlob->Post();
  // Chen stores a blob under a fresh key that has no attachment row. Wang may neither read it nor
  // point an attachment row at it.
  ASSERT_EQ(chensBlob->ApplyUpdates(0), 0);
  auto* peek = ui::create<TCGMFilesCDS>(wang.cgm);
  peek->ParamCGMATTSGUID->SetAsString(blobKey);
  peek->Open();
  EXPECT_TRUE(peek->IsEmpty());
  {
    CGMEditor e(wang, NewCGMCase(wang, 2, kWang));
    e.atts->Append();
    e.atts->CGMATTSGUID->SetAsString(blobKey);
    e.atts->CGMATTSNAME->SetAsString(U("別人的.pdf"));
    e.atts->Post();
    EXPECT_EQ(e.cds->ApplyUpdates(-1), 1);
    EXPECT_EQ(e.refused->join(U("; ")), U("附件檔案不屬於目前登入的使用者"));
  }
  // Chen's cases still carry the placeholder name, so none of wang's writes changed them.
  auto* mine = ui::create<TCHMListCDS>(chen.chm);
  mine->AddSqlParam(U("M.CHMID = '") + chensChm + U("'"));
  mine->Open();
  EXPECT_EQ(mine->CHMNAME->AsString(), U("場所名稱"));
  auto* check = ui::create<TCGMCDS>(chen.cgm);
  check->ParamCGMID->SetAsString(chens);
  check->Open();
  EXPECT_EQ(check->CGMNAME->AsString(), U("場所名稱"));
  EXPECT_EQ(check->CGUSERID->AsString(), kChen);
}

// Changes a user may and may not make by the case's stored status, with the server's message.
TEST_F(DeclarationsE2E, UsersChangeOnlyCasesInEditingOrReturnedAndSubmitThem) {
  Client c(*server, kWang);
  auto* list = ui::create<TCGMListCDS>(c.cgm);
  QStringList* refused = CollectRefusals(list);
  // These are wang's submitted, received and returned demo cases.
  list->AddSqlParam(U("M.CGMNAME IN ('北辰國民小學', '湖濱大飯店', '西山商場新建工程')"));
  list->Open();
  ASSERT_EQ(list->RecordCount(), 3);
  struct Case {
    const char* label;
    const char* place;
    std::function<void()> change;
    const char* refusal;  // nullptr: accepted
  } const cases[] = {
      {"a submitted case cannot be renamed", "北辰國民小學", [&] { list->CGMNAME->SetAsString(U("改名")); },
       "案件狀態為「申請中」,不能修改"},
      {"nor taken back to editing", "北辰國民小學", [&] { list->CGMSTATUS->SetAsString(decl::kStatusEditing); },
       "案件狀態不能由「申請中」改為「編輯中」"},
      {"a received case cannot be deleted", "湖濱大飯店", [&] { list->Delete(); }, "案件狀態為「已收件」,不能刪除"},
      {"a user writes no return reason", "西山商場新建工程", [&] { list->CGMRESULT->SetAsString(U("我自己寫")); },
       "退件理由由消防局填寫,申請人只能清除"},
      {"nor accepts a case", "西山商場新建工程", [&] { list->CGMSTATUS->SetAsString(decl::kStatusAccepted); },
       "案件狀態不能由「已退件」改為「已受理」"},
      {"a returned case is edited", "西山商場新建工程", [&] { list->CGMMEMO->SetAsString(U("已補附平面圖")); }, nullptr},
      {"and submitted again, its reason cleared", "西山商場新建工程",
       [&] {
         list->CGMSTATUS->SetAsString(decl::kStatusApplied);
         list->CGADATE->SetAsDateTime(EncodeDateTime(2024, 5, 1, 9, 30, 0, 0));
         list->CGMRESULT->Clear();
       },
       nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    refused->clear();
    ASSERT_TRUE(list->Locate(U("CGMNAME"), U(k.place)));
    // A row still browsing is put into edit so that the change can write to it.
    if (list->ClientDataSet()->State() == dsBrowse) list->Edit();
    k.change();
    list->Post();
    // Each change is applied on its own, and a refused one must count one error with exactly the
    // expected message.
    const int errors = list->ApplyUpdates(-1);
    if (k.refusal) {
      EXPECT_EQ(errors, 1);
      EXPECT_EQ(refused->join(U("; ")), U(k.refusal));
    } else {
      EXPECT_EQ(errors, 0) << refused->join(U("; ")).toStdString();
    }
  }
  list->Close();
  // Reopening reads the stored values: the resubmitted case is applied with a null reason.
  list->Open();
  ASSERT_TRUE(list->Locate(U("CGMNAME"), U("西山商場新建工程")));
  EXPECT_EQ(list->CGMSTATUS->AsString(), decl::kStatusApplied);
  EXPECT_TRUE(list->CGMRESULT->IsNull());
  // the applied date is the server's, not the one the applicant wrote
  EXPECT_EQ(list->CGADATE->DisplayText().left(10), QDate::currentDate().toString(U("yyyy/MM/dd")));

  // nested rows of a submitted case are guarded too
  ASSERT_TRUE(list->Locate(U("CGMNAME"), U("北辰國民小學")));
  // The submitted case still has its demo attachment.
  CGMEditor e(c, list->CGMID->AsString());
  e.man->Append();
  e.man->UNAME->SetAsString(U("新管理人"));
  e.man->Post();
  EXPECT_EQ(e.cds->ApplyUpdates(-1), 1);
  EXPECT_EQ(e.refused->join(U("; ")), U("案件狀態為「申請中」,不能新增"));
  // The new blob is refused and its row cancelled, so only the demo attachment remains and files
  // opens that one's blob.
  EXPECT_EQ(e.Attach(U("補件.pdf"), Bytes(100, 'x')), 1) << "an attachment of a guarded case";
  ASSERT_EQ(e.atts->RecordCount(), 1);
  e.files->Open();
  e.files->Edit();
  e.files->CGMFILE->SetAsBytes(QByteArray("replaced"));
  e.files->Post();
  EXPECT_EQ(e.files->ApplyUpdates(-1), 1) << "the bytes of a guarded case's attachment";
  EXPECT_EQ(e.blobRefused->join(U("; ")), U("案件狀態為「申請中」,不能修改附件"));
  e.files->Close();
  // a new case starts in editing
  auto* fresh = ui::create<TCGMListCDS>(c.cgm);
  QStringList* freshRefused = CollectRefusals(fresh);
  fresh->AddSqlParam(U("1 = 0"));
  fresh->Open();
  fresh->Append();
  fresh->CGMID->SetAsString(NewKey());
  // A new case sent with any status other than editing is refused.
  fresh->CGMSTATUS->SetAsString(decl::kStatusAccepted);
  fresh->Post();
  EXPECT_EQ(fresh->ApplyUpdates(-1), 1);
  EXPECT_EQ(freshRefused->join(U("; ")), U("新案件的狀態必須是「編輯中」"));
}

TEST_F(DeclarationsE2E, AttachmentsOverTheUploadLimitAreRefusedAndNothingIsWritten) {
  Client c(*server, kWang);
  const QString key = NewCGMCase(c, 2, kWang);
  {
    CGMEditor e(c, key);
    // 16 × 1048576 + 1 bytes is refused while exactly 16 × 1048576 is accepted, so the limit
    // includes its own value.
    EXPECT_EQ(e.Attach(U("太大.pdf"), QByteArray(16 * 1048576 + 1, 'z')), 1);
    EXPECT_EQ(e.atts->RecordCount(), 0) << "the row goes with its refused blob";
    EXPECT_EQ(e.Attach(U("剛好.pdf"), QByteArray(16 * 1048576, 'z')), 0);
  }
  EXPECT_EQ(CountRows(*server, U("SELECT COUNT(*) FROM CGMATTS WHERE CGMID = ?"), key), 1);
  // No stored blob is longer than 16777216 bytes, so the refused upload wrote nothing.
  EXPECT_EQ(CountRows(*server, U("SELECT COUNT(*) FROM CGMFILES WHERE length(CGMFILE) > ?"), U("16777216")), 0);

  // the hazardous-materials limit is 8 MiB
  auto* blob = ui::create<TCHMFilesCDS>(c.chm);
  QStringList* refused = CollectRefusals(blob);
  blob->ParamCHMATTSGUID->SetAsString(NewKey());
  blob->Open();
  blob->Append();
  // The row's key is set to the key the set was opened with, so the blob belongs to the opened
  // parameter.
  blob->CHMATTSGUID->SetAsString(blob->ParamCHMATTSGUID->AsString());
  blob->CHMFILE->SetAsBytes(QByteArray(8 * 1048576 + 1, 'y'));
  blob->Post();
  EXPECT_EQ(blob->ApplyUpdates(0), 1);
  EXPECT_TRUE(refused->join(QString()).contains(U("超過上限 8388608 位元組"))) << refused->join(QString()).toStdString();
  // Reopening clears the refused row before trying again at exactly 8 × 1048576 bytes.
  blob->Close();
  blob->Open();
  blob->Append();
  blob->CHMATTSGUID->SetAsString(blob->ParamCHMATTSGUID->AsString());
  blob->CHMFILE->SetAsBytes(QByteArray(8 * 1048576, 'y'));
  blob->Post();
  EXPECT_EQ(blob->ApplyUpdates(0), 0);
}

TEST_F(DeclarationsE2E, BadRequestsAreRefusedClearlyAndTheServerGoesOn) {
  Client c(*server, kWang);
  struct Case {
    const char* label;
    QString provider;
    TParams params;
    const char* says;
  };
  // Each params set breaks one rule: a name the provider does not take, an unnamed condition text
  // on a key provider, or a key passed as a blob.
  TParams wrongName;
  wrongName.CreateParam(TParamDataType::ftString, U("NOSUCH"))->SetAsString(U("x"));
  TParams whereOnCase;
  whereOnCase.CreateParam(TParamDataType::ftString, QString())->SetAsString(U("1 = 0"));
  TParams blobKey;
  blobKey.CreateParam(TParamDataType::ftBlob, U("CGMATTSGUID"))->SetValue(QByteArray("\xff\xfe\x00", 3));
  const Case cases[] = {
      {"an unknown provider", U("pNoSuch"), {}, "沒有資料集「pNoSuch」"},
      {"the other module's provider", U("pCHMList"), {}, "沒有資料集「pCHMList」"},
      {"a parameter the provider does not take", U("pCGM"), wrongName, "沒有參數「NOSUCH」"},
      {"a condition text on a key provider", U("pCGM"), whereOnCase, "不接受條件文字"},
      {"a key parameter of the wrong type", U("pCGMFiles"), blobKey, "參數「CGMATTSGUID」的值不正確"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    try {
      // GetRecords is called directly so the exact provider name and params reach the server.
      c.cgm->GetRecords(k.provider, k.params);
      ADD_FAILURE() << "answered";
    } catch (const ro::EROServerException& e) {
      EXPECT_TRUE(e.Message().contains(U(k.says))) << e.Message().toStdString();
    }
  }
  // After these refusals the same connection still serves a normal request, the list of seven
  // squads.
  auto* squads = ui::create<TS103CDS<TBaseCGMRMCDS>>(c.cgm);
  squads->Open();
  EXPECT_EQ(squads->RecordCount(), 7);
  EXPECT_TRUE(squads->Locate(U("S103"), U("101")));
  EXPECT_EQ(squads->S103NAME->AsString(), U("中正分隊"));
}

}  // namespace
