// The bureau's steps on the two families ("OrlimMSvr admin cgm|chm ...", run beside a serving
// OrlimMSvr) move a case through every status, and the client reads back what they wrote:
// statuses, received dates, receipts with their running numbers, return reasons, archived
// attachments. Steps that do not fit the case's status are refused and change nothing.
#include "tests/declarations/DeclClient.h"

#include "declarations/uDeclStatus.h"
#include "platform/text/DateTime.h"
#include "tests/platform/text/PrintQString.h"
#include "tests/support/ServerSuite.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>

using namespace data;
using namespace decltest;

namespace {

// Fixture with no members of its own; the tests use the suite's `server` both as the target of
// each Client and as the data folder of every Admin run.
class DeclarationAdminE2E : public ServerSuite {
 protected:
};

// One family as the client and the admin command see it.
struct Family {
  const char* admin;  // "cgm"
  // Prefix of every field and parameter name of the family; F joins it to a suffix, so "CG" with
  // "MSTATUS" gives "CGMSTATUS". The tests also use stem[1] == 'G' to choose the fire-prevention
  // kind names and bit count.
  const char* stem;   // "CG"
  // Each factory makes a new data set on the client's connection for this family; the caller frees
  // it with ui::destroy, and ReadBlob frees the blob set it is given.
  std::function<TBaseGenCDS*(Client&)> list;
  std::function<TBaseGenCDS*(Client&)> receipt;
  std::function<TBaseGenCDS*(Client&)> blob;
  // When set, archiving moves a file's bytes here and leaves the ordinary blob set empty for that
  // attachment; when empty, the bytes stay in the ordinary blob set.
  std::function<TBaseGenCDS*(Client&)> archivedBlob;  // empty: the family keeps no archive
  // Returns the case data set and writes its attachment detail set through atts. The detail set is
  // created with the case set as its parent, so destroying the case set is enough.
  std::function<TBaseGenCDS*(Client&, TBaseGenCDS** atts)> caseWithAtts;
  QString F(const char* suffix) const { return QString::fromLatin1(stem) + QString::fromLatin1(suffix); }
};

// The fire-prevention family keeps archived files in place; the hazardous-materials family reads
// them back from its history files set.
const Family kFamilies[] = {
    {"cgm", "CG", [](Client& c) -> TBaseGenCDS* { return ui::create<TCGMListCDSEx>(c.cgm); },
     [](Client& c) -> TBaseGenCDS* { return ui::create<TCGRCDS>(c.cgm); },
     [](Client& c) -> TBaseGenCDS* { return ui::create<TCGMFilesCDS>(c.cgm); }, {},
     [](Client& c, TBaseGenCDS** atts) -> TBaseGenCDS* {
       auto* cds = ui::create<TCGMCDSEx>(c.cgm);
       *atts = ui::create<TCGMAttsCDSEx>(cds, cds->qCGMAtts);
       return cds;
     }},
    {"chm", "CH", [](Client& c) -> TBaseGenCDS* { return ui::create<TCHMListCDSEx>(c.chm); },
     [](Client& c) -> TBaseGenCDS* { return ui::create<TCHRCDS>(c.chm); },
     [](Client& c) -> TBaseGenCDS* { return ui::create<TCHMFilesCDS>(c.chm); },
     [](Client& c) -> TBaseGenCDS* { return ui::create<TH_CHMFilesCDS>(c.chm); },
     [](Client& c, TBaseGenCDS** atts) -> TBaseGenCDS* {
       auto* cds = ui::create<TCHMCDSEx>(c.chm);
       *atts = ui::create<TCHMAttsCDS>(cds, cds->qCHMAtts);
       return cds;
     }},
};

// The user's side of one case: list row, case with attachments, receipt.
class CaseView {
 public:
  // The list is narrowed to the one row whose key is `key`, and refusals are hooked before any
  // apply, so every later Submit or Rename records the server's messages.
  CaseView(Client& c, const Family& f, const QString& key) : f_(f), c_(c), key_(key) {
    list_ = f.list(c);
    refused_ = CollectRefusals(list_);
    list_->AddSqlParam(f.F("MID = '") + key + U("'"));
  }
  // Destroying the list also frees the refusal list that CollectRefusals tied to it, so refused()
  // must not be used after the view is gone.
  ~CaseView() { ui::destroy(list_); }

  TField* Field(const char* suffix) { return list_->FieldByName(f_.F(suffix)); }
  // Closing and reopening fetches the row again, which is how changes made by a separate admin
  // process become visible to this client.
  void Reload() {
    list_->Close();
    list_->Open();
  }
  QString Status() {
    Reload();
    return Field("MSTATUS")->AsString();
  }
  // The list's submit (status, application date, cleared reason); the number of refused rows.
  int Submit(TDateTime applied = EncodeDateTime(2024, 6, 3, 14, 5, 0, 0)) {
    // Editing starts from a fresh row so that the status written by the last admin step is what
    // gets replaced. The return value is the count of rows the server refused, so 0 means the
    // submit was accepted.
    Reload();
    list_->Edit();
    Field("MSTATUS")->SetAsString(decl::kStatusApplied);
    Field("ADATE")->SetAsDateTime(applied);
    // Clearing the reason on resubmission is what the test after a return checks: the field reads
    // null once the case is applied again.
    Field("MRESULT")->Clear();
    list_->Post();
    return list_->ApplyUpdates(0);
  }
  // Same pattern as Submit; the first test expects 0 while the case is returned and 1 once it has
  // been received.
  int Rename(const QString& name) {
    Reload();
    list_->Edit();
    Field("MNAME")->SetAsString(name);
    list_->Post();
    return list_->ApplyUpdates(0);
  }
  // The receipt's fields in order (number, officer, applied, received, squad), or none.
  QStringList Receipt() {
    // A new receipt data set is opened for each call, filtered by the case key, and its fields are
    // read in declared order; an empty result means the server has no receipt row for the case.
    TBaseGenCDS* r = f_.receipt(c_);
    r->Params().ParamByName(f_.F("MID"))->SetAsString(key_);
    r->Open();
    QStringList out;
    if (!r->IsEmpty())
      for (TField* field : r->ClientDataSet()->Fields()) out << field->AsString();
    ui::destroy(r);
    return out;
  }
  TBaseGenCDS* list() { return list_; }
  QStringList& refused() { return *refused_; }

 private:
  // Held by reference: the Family and the Client must outlive the view (kFamilies is static; each
  // test's Client is declared before its views).
  const Family& f_;
  Client& c_;
  QString key_;
  TBaseGenCDS* list_;
  QStringList* refused_;
};

// The default key is evaluated on each call, so every case gets a fresh braced upper-case key
// unless one is passed in. Opening the list with "1 = 0" fetches no rows, leaving only the
// appended editing row of kind 2 to apply.
QString NewCase(Client& c, const Family& f, const QString& squad, const QString& key = NewKey()) {
  TBaseGenCDS* list = f.list(c);
  list->AddSqlParam(U("1 = 0"));
  list->Open();
  list->Append();
  list->FieldByName(f.F("MID"))->SetAsString(key);
  list->FieldByName(f.F("MSTATUS"))->SetAsString(decl::kStatusEditing);
  list->FieldByName(f.F("MKIND"))->SetAsInteger(2);
  list->FieldByName(U("CGUSERID"))->SetAsString(kWang);
  list->FieldByName(f.F("MNAME"))->SetAsString(U("場所名稱"));
  list->Post();
  EXPECT_EQ(list->ApplyUpdates(0), 0);
  ui::destroy(list);
  // the squad, as the editor sets it
  TBaseGenCDS* atts = nullptr;
  // The squad code S203 has no family prefix and is written on the case set, not the list; the
  // receipt later names the squad from this code.
  TBaseGenCDS* cds = f.caseWithAtts(c, &atts);
  cds->Params().ParamByName(f.F("MID"))->SetAsString(key);
  cds->Open();
  cds->Edit();
  cds->FieldByName(U("S203"))->SetAsString(squad);
  cds->Post();
  EXPECT_EQ(cds->ApplyUpdates(0), 0);
  ui::destroy(cds);
  return key;
}

// The file's bytes are stored first under a new attachment key, then an attachment row on the case
// points at that key; the new key is returned so the tests can read the bytes back.
QString Attach(Client& c, const Family& f, const QString& key, const QByteArray& bytes) {
  TBaseGenCDS* blob = f.blob(c);
  const QString att = NewKey();
  blob->Params().ParamByName(f.F("MATTSGUID"))->SetAsString(att);
  blob->Open();
  blob->Append();
  blob->FieldByName(f.F("MATTSGUID"))->SetAsString(att);
  blob->FieldByName(f.F("MFILE"))->SetAsBytes(bytes);
  blob->Post();
  EXPECT_EQ(blob->ApplyUpdates(0), 0);
  ui::destroy(blob);
  TBaseGenCDS* atts = nullptr;
  TBaseGenCDS* cds = f.caseWithAtts(c, &atts);
  cds->Params().ParamByName(f.F("MID"))->SetAsString(key);
  cds->Open();
  atts->Append();
  atts->FieldByName(f.F("MATTSGUID"))->SetAsString(att);
  atts->FieldByName(f.F("MATTSNAME"))->SetAsString(U("計畫書.pdf"));
  atts->Post();
  EXPECT_EQ(cds->ApplyUpdates(0), 0);
  ui::destroy(cds);
  return att;
}

// Takes ownership of blob and destroys it; returns empty bytes when no row carries the attachment
// key.
QByteArray ReadBlob(TBaseGenCDS* blob, const Family& f, const QString& att) {
  blob->Params().ParamByName(f.F("MATTSGUID"))->SetAsString(att);
  blob->Open();
  const QByteArray bytes = blob->IsEmpty() ? QByteArray() : blob->FieldByName(f.F("MFILE"))->AsBytes();
  ui::destroy(blob);
  return bytes;
}

// One case per family goes editing → refused receive → applied → returned → applied → received →
// accepted → archived, with refused steps in between.
TEST_F(DeclarationAdminE2E, AdminMovesACaseThroughEveryStatusAndTheClientReadsItBack) {
  for (const Family& f : kFamilies) {
    SCOPED_TRACE(f.admin);
    const QString fam = U(f.admin);
    Client c(*server, kWang);
    const QString key = NewCase(c, f, U("202"));
    // The length 13 is given explicitly so the bytes are exactly the characters shown; the same
    // size is compared with MFILESIZE after archiving.
    const QByteArray bytes("%PDF-1.4 plan", 13);
    const QString att = Attach(c, f, key, bytes);
    CaseView v(c, f, key);
    EXPECT_EQ(v.Status(), decl::kStatusEditing);

    // the bureau cannot receive what was not submitted: refused, nothing changes
    AdminRun r = Admin(*server, {fam, U("receive"), key});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(U("的狀態為「編輯中」,不能收件"))) << r.err.toStdString();
    EXPECT_TRUE(v.Receipt().isEmpty());

    ASSERT_EQ(v.Submit(), 0) << v.refused().join(U("; ")).toStdString();
    EXPECT_EQ(v.Status(), decl::kStatusApplied);

    // return with a reason: the user sees it and may edit again
    r = Admin(*server, {fam, U("return"), key.mid(1, 8), U("--reason"), U("計畫書缺少簽章")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(v.Status(), decl::kStatusReturned);
    EXPECT_EQ(v.Field("MRESULT")->AsString(), U("計畫書缺少簽章"));
    // A returned case is the user's again, so renaming it is applied with no refusals.
    EXPECT_EQ(v.Rename(U("補正後的場所")), 0) << v.refused().join(U("; ")).toStdString();
    ASSERT_EQ(v.Submit(), 0);
    EXPECT_TRUE(v.Field("MRESULT")->IsNull());

    // receive: the receipt record with the next running number, the squad, the officer
    r = Admin(*server, {fam, U("receive"), key, U("--officer"), U("王承辦")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(v.Status(), decl::kStatusReceived);
    EXPECT_TRUE(decl::StatusHasReceipt(v.Field("MSTATUS")));
    EXPECT_FALSE(v.Field("RDATE")->IsNull());
    const QStringList receipt = v.Receipt();
    ASSERT_EQ(receipt.size(), 5);
    EXPECT_GT(receipt[0].toInt(), 0);
    // The admin output prints the number padded to six digits, so a receipt number of 42 must
    // appear as "收件編號 000042".
    EXPECT_TRUE(r.out.contains(U("收件編號 ") + receipt[0].rightJustified(6, QLatin1Char('0')))) << r.out.toStdString();
    EXPECT_EQ(receipt[1], U("王承辦"));
    EXPECT_EQ(receipt[2], v.Field("ADATE")->AsString());
    EXPECT_EQ(receipt[3], v.Field("RDATE")->AsString());
    // The squad name comes from the code 202 that NewCase stored; the next test expects other
    // names for 101 and 501.
    EXPECT_EQ(receipt[4], U("光明分隊"));
    // Once received, the case's row is refused to the user, so exactly one refusal comes back.
    EXPECT_EQ(v.Rename(U("收件後改名")), 1) << "a received case is the bureau's";

    // steps out of order are refused and change nothing
    r = Admin(*server, {fam, U("archive"), key});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(U("的狀態為「已收件」,不能歸檔"))) << r.err.toStdString();
    // A second receive is refused and the receipt compares equal to the first, so no new running
    // number was written.
    r = Admin(*server, {fam, U("receive"), key});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(v.Receipt(), receipt);

    r = Admin(*server, {fam, U("accept"), key});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(v.Status(), decl::kStatusAccepted);
    EXPECT_EQ(v.Receipt(), receipt) << "accepting keeps the receipt";

    // After archiving, the case reads ISHISTORY 1 and its attachment keeps the original size;
    // where the family has an archive set, the bytes are found there and no longer in the ordinary
    // blob set.
    r = Admin(*server, {fam, U("archive"), key});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    TBaseGenCDS* atts = nullptr;
    TBaseGenCDS* cds = f.caseWithAtts(c, &atts);
    cds->Params().ParamByName(f.F("MID"))->SetAsString(key);
    cds->Open();
    EXPECT_EQ(cds->FieldByName(U("ISHISTORY"))->AsInteger(), 1);
    EXPECT_EQ(atts->FieldByName(f.F("MFILESIZE"))->AsInteger(), bytes.size()) << "the size survives archiving";
    ui::destroy(cds);
    if (f.archivedBlob) {
      EXPECT_TRUE(ReadBlob(f.blob(c), f, att).isEmpty());
      EXPECT_EQ(ReadBlob(f.archivedBlob(c), f, att), bytes);
    } else {
      EXPECT_EQ(ReadBlob(f.blob(c), f, att), bytes);
    }
    // Archiving an archived case is refused with its own message.
    r = Admin(*server, {fam, U("archive"), key});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(U("已經歸檔"))) << r.err.toStdString();
  }
}

// Accepting an applied case runs the receive step first; the two accepts run in order, so the
// second case's number is one above the first's.
TEST_F(DeclarationAdminE2E, AcceptingASubmittedCaseReceivesItFirstWithTheNextNumber) {
  for (const Family& f : kFamilies) {
    SCOPED_TRACE(f.admin);
    const QString fam = U(f.admin);
    Client c(*server, kWang);
    const QString first = NewCase(c, f, U("101"));
    const QString second = NewCase(c, f, U("501"));
    CaseView a(c, f, first), b(c, f, second);
    ASSERT_EQ(a.Submit(), 0);
    ASSERT_EQ(b.Submit(), 0);
    ASSERT_EQ(Admin(*server, {fam, U("accept"), first}).code, 0);
    AdminRun r = Admin(*server, {fam, U("accept"), second, U("--officer"), U("陳承辦")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(U("已收件"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(U("已受理"))) << r.out.toStdString();
    EXPECT_EQ(b.Status(), decl::kStatusAccepted);
    const QStringList ra = a.Receipt(), rb = b.Receipt();
    ASSERT_EQ(ra.size(), 5);
    ASSERT_EQ(rb.size(), 5);
    EXPECT_EQ(rb[0].toInt(), ra[0].toInt() + 1);
    // The first accept passes no --officer, so the receipt carries the name the server fills in.
    EXPECT_EQ(ra[1], U("承辦人"));
    EXPECT_EQ(rb[1], U("陳承辦"));
    EXPECT_EQ(ra[4], U("中正分隊"));
    EXPECT_EQ(rb[4], U("西山分隊"));
  }
}

// The bureau's list names a case's kinds as the user's window does, for every kind of both
// families (the demo user's cases hold each bit at least once).
TEST_F(DeclarationAdminE2E, TheBureausListNamesEveryKindAsTheClientDoes) {
  for (const Family& f : kFamilies) {
    SCOPED_TRACE(f.admin);
    Client c(*server, kWang);
    TBaseGenCDS* list = f.list(c);
    // A condition that any real status meets, so the list holds every case the demo user can see
    // in this family.
    list->AddSqlParam(f.F("MSTATUS <> 'x'"));
    list->Open();
    const QString out = Admin(*server, {U(f.admin), U("list"), U("--user"), kWang}).out;
    int bits = 0;
    for (list->First(); !list->Eof(); list->Next()) {
      const int kind = list->FieldByName(f.F("MKIND"))->AsInteger();
      bits |= kind;
      // The client's kind names are separated by newlines; the admin list joins them with "、", so
      // they are converted before comparing.
      const QString names = (f.stem[1] == 'G' ? GetCGMKindName(kind) : GetCHMKindName(kind)).replace(QLatin1Char('\n'), U("、"));
      const QString line = QStringLiteral("%1  %2").arg(list->FieldByName(f.F("MID"))->AsString(), list->FieldByName(f.F("MSTATUS"))->AsString());
      // Each case must appear as "key  status  names  ", with "(已歸檔)" right after the status for
      // an archived case.
      EXPECT_TRUE(out.contains(line + U("  ") + names + U("  ")) || out.contains(line + U("(已歸檔)  ") + names + U("  ")))
          << line.toStdString() << "  " << names.toStdString() << "\n" << out.toStdString();
    }
    // The OR of every kind seen must have all six fire-prevention bits (63) or all seven
    // hazardous-materials bits (127) set.
    EXPECT_EQ(bits, f.stem[1] == 'G' ? 63 : 127) << "every kind";
    ui::destroy(list);
  }
}

// A case returned from any status that allows it has no receipt left: not in the user's list
// (no received date), not in the receipt data set, not in the bureau's list.
TEST_F(DeclarationAdminE2E, AReturnedCaseKeepsNoReceiptWhateverItWasReturnedFrom) {
  for (const Family& f : kFamilies) {
    // Each family is returned once from applied and once from received, on a fresh case each time.
    for (const bool received : {false, true}) {
      SCOPED_TRACE(std::string(f.admin) + (received ? " received" : " submitted"));
      const QString fam = U(f.admin);
      Client c(*server, kWang);
      const QString key = NewCase(c, f, U("202"));
      CaseView v(c, f, key);
      ASSERT_EQ(v.Submit(), 0);
      if (received) {
        ASSERT_EQ(Admin(*server, {fam, U("receive"), key}).code, 0);
        ASSERT_EQ(v.Receipt().size(), 5);
        EXPECT_TRUE(Admin(*server, {fam, U("list"), U("--user"), kWang}).out.contains(U("收件編號")));
      }
      const AdminRun r = Admin(*server, {fam, U("return"), key, U("--reason"), U("附件不清楚")});
      ASSERT_EQ(r.code, 0) << r.err.toStdString();
      EXPECT_EQ(v.Status(), decl::kStatusReturned);
      EXPECT_TRUE(v.Field("RDATE")->IsNull());
      EXPECT_TRUE(v.Receipt().isEmpty());
      const QStringList lines = Admin(*server, {fam, U("list"), U("--user"), kWang}).out.split(U("\n"));
      // The admin list's line for the case is the one starting with its key; without it the test
      // stops here.
      const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(key); });
      ASSERT_NE(line, lines.end());
      EXPECT_FALSE(line->contains(U("收件編號"))) << line->toStdString();
    }
  }
}

// The applied date is the server's, stamped when the case is submitted from its list or its
// editor; a date the applicant writes is not kept, and the receipt shows the server's.
TEST_F(DeclarationAdminE2E, TheServerStampsTheAppliedDateAndTheReceiptShowsIt) {
  // A date well in the past, so a kept applicant date could not fall inside the window checked
  // below.
  const TDateTime chosen = EncodeDateTime(2019, 1, 2, 9, 0, 0, 0);
  auto now = [] { return QDateTimeToDateTime(QDateTime::currentDateTime()); };
  // TDateTime counts days, so one second is 1/86400.
  constexpr TDateTime kSecond = 1.0 / 86400;
  for (const Family& f : kFamilies) {
    for (const bool fromList : {true, false}) {
      SCOPED_TRACE(std::string(f.admin) + (fromList ? " list" : " editor"));
      Client c(*server, kWang);
      const QString key = NewCase(c, f, U("202"));
      CaseView v(c, f, key);
      v.Reload();
      v.list()->Edit();
      v.Field("ADATE")->SetAsDateTime(chosen);
      v.list()->Post();
      EXPECT_EQ(v.list()->ApplyUpdates(0), 0);
      v.Reload();
      // An applied date written while the case is still being edited is not kept: the reloaded row
      // has none.
      EXPECT_TRUE(v.Field("ADATE")->IsNull()) << "a case being edited has no applied date";

      // The stamp must fall between one second before the submit and one second after it, which
      // rules out the chosen 2019 date.
      const TDateTime before = now() - kSecond;
      // The same submit is made through the list's Submit or through the case editor's data set,
      // both writing the chosen date.
      if (fromList) {
        ASSERT_EQ(v.Submit(chosen), 0);
      } else {
        TBaseGenCDS* atts = nullptr;
        TBaseGenCDS* cds = f.caseWithAtts(c, &atts);
        cds->Params().ParamByName(f.F("MID"))->SetAsString(key);
        cds->Open();
        cds->Edit();
        cds->FieldByName(f.F("MSTATUS"))->SetAsString(decl::kStatusApplied);
        cds->FieldByName(f.F("ADATE"))->SetAsDateTime(chosen);
        cds->Post();
        EXPECT_EQ(cds->ApplyUpdates(0), 0);
        ui::destroy(cds);
      }
      v.Reload();
      EXPECT_EQ(v.Field("MSTATUS")->AsString(), decl::kStatusApplied);
      const TDateTime applied = v.Field("ADATE")->AsDateTime();
      EXPECT_GE(applied, before);
      EXPECT_LE(applied, now() + kSecond);

      ASSERT_EQ(Admin(*server, {U(f.admin), U("receive"), key}).code, 0);
      const QStringList receipt = v.Receipt();
      ASSERT_EQ(receipt.size(), 5);
      // The receipt's applied date matches the stamped one in the list.
      EXPECT_EQ(receipt[2], v.Field("ADATE")->AsString());
    }
  }
}

// A user may write a case under another user's key in other letters: it is a case of its
// own, and the bureau names either by its key as the list shows it.
TEST_F(DeclarationAdminE2E, ACaseUnderAnotherUsersKeyInOtherLettersIsAnotherCase) {
  for (const Family& f : kFamilies) {
    SCOPED_TRACE(f.admin);
    const QString fam = U(f.admin);
    Client wang(*server, kWang), chen(*server, kChen);
    const QString key = NewCase(wang, f, U("202"));
    // Chen's case uses Wang's key in lower case.
    const QString twin = NewCase(chen, f, U("101"), key.toLower());
    CaseView mine(wang, f, key), theirs(chen, f, twin);
    ASSERT_EQ(mine.Submit(), 0);
    ASSERT_EQ(theirs.Submit(), 0);
    // Accepting by the upper-case key reaches only Wang's case; Chen's stays applied.
    AdminRun r = Admin(*server, {fam, U("accept"), key});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(mine.Status(), decl::kStatusAccepted);
    EXPECT_EQ(theirs.Status(), decl::kStatusApplied);
    // A prefix tells the two apart only once it holds a letter (digits are alike in both).
    const qsizetype letter = twin.indexOf(QRegularExpression(U("[a-f]")));
    // The prefix runs from after the brace for max(8, letter) characters, so it reaches the first
    // letter: for "{1234abcd-…" the letter is at 5 and the prefix is "1234abcd"; with no letter
    // the whole key is used.
    const QString prefix = letter < 0 ? twin : twin.mid(1, std::max<qsizetype>(8, letter));
    // Returning by the lower-case prefix reaches only Chen's case.
    r = Admin(*server, {fam, U("return"), prefix, U("--reason"), U("鍵號與他案重複")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(theirs.Status(), decl::kStatusReturned);
    EXPECT_EQ(mine.Status(), decl::kStatusAccepted);
    const AdminRun list = Admin(*server, {fam, U("list"), U("--user"), kChen});
    EXPECT_TRUE(list.out.contains(twin)) << list.out.toStdString();
    // Chen's list shows the key in the letters it was written with, and not in Wang's upper case.
    EXPECT_FALSE(list.out.contains(key)) << list.out.toStdString();
  }
}

TEST_F(DeclarationAdminE2E, StepsWithBadArgumentsAreRefusedWithAMessage) {
  Client c(*server, kWang);
  const QString key = NewCase(c, kFamilies[0], U("101"));
  CaseView v(c, kFamilies[0], key);
  ASSERT_EQ(v.Submit(), 0);
  struct Case {
    const char* label;
    QStringList args;
    int code;
    const char* says;
  } const cases[] = {
      {"a return needs its reason", {U("cgm"), U("return"), key}, 1, "退件必須寫明理由"},
      {"a key too short", {U("cgm"), U("receive"), key.mid(1, 3)}, 1, "太短"},
      {"a key of no case", {U("cgm"), U("receive"), U("{00000000-0000-0000-0000-000000000000}")}, 1, "沒有案件"},
      {"a key of the other family", {U("chm"), U("receive"), key}, 1, "沒有案件"},
      {"an officer's name too long", {U("cgm"), U("receive"), key, U("--officer"), U("非常長的承辦人姓名")}, 1,
       "超過 8 個位元組"},
      {"an option the step does not take", {U("cgm"), U("accept"), key, U("--reason"), U("x")}, 1, "沒有選項 --reason"},
  };
  // Every bad step must exit with the expected code and an error text holding the expected phrase.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    const AdminRun r = Admin(*server, k.args);
    EXPECT_EQ(r.code, k.code);
    EXPECT_TRUE(r.err.contains(U(k.says))) << r.err.toStdString();
  }
  // None of the refused steps touched the case: it is still applied and has no receipt.
  EXPECT_EQ(v.Status(), decl::kStatusApplied);
  EXPECT_TRUE(v.Receipt().isEmpty());

  // The help text must name every step of both families.
  const AdminRun help = Admin(*server, {U("--help")});
  EXPECT_EQ(help.code, 0);
  for (const char* step : {"cgm list", "cgm receive", "cgm accept", "cgm return", "cgm archive", "chm list",
                           "chm receive", "chm accept", "chm return", "chm archive"})
    EXPECT_TRUE(help.out.contains(U(step))) << step;
  // The list can also be filtered by a status name; the submitted case is listed under the applied
  // status.
  const AdminRun list = Admin(*server, {U("cgm"), U("list"), U("--user"), kWang, U("--status"), U("申請中")});
  EXPECT_EQ(list.code, 0);
  EXPECT_TRUE(list.out.contains(key)) << list.out.toStdString();
}

}  // namespace
