// Filing an inspection case, the server's documents saved and opened, taking a filing back
// and the return history, from the client's main window signed in to a real OrlimMSvr, and
// the case window's commands that run them on its current case: every missing item of a
// blank case in order, the holder rule, the declaration stored as the one sequence-0
// attachment with the server's bytes (also when a returned case is filed again), an upload
// the server refuses, a status that changed since the list was read, the history row of a
// cancelled filing and a filing without its date, the save dialog's folder, and the
// history's printout read back with pdftotext.
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "inspection/uCCMFiling.h"
#include "inspection/uCCMForm.h"
#include "inspection/uCCMHistory.h"
#include "inspection/uCCMSignature.h"
#include "lib/RecError.h"
#include "lib/uGUID.h"
#include "lib/uLayOutGrid.h"
#include "platform/os/ProgramPath.h"
#include "platform/report/Output.h"
#include "platform/report/preview/PreviewWindow.h"
#include "platform/text/Exception.h"
#include "platform/ui/ModalSeam.h"
#include "tests/inspection/EditorSession.h"
#include "tests/platform/report/PdfTools.h"
#include "tests/support/ServerFile.h"

namespace {

// Every Chinese literal in the file goes through this helper, so its UTF-8 bytes are decoded as
// UTF-8 and not as Latin-1 when they are compared with what the client and server return.
QString U(const char* s) { return QString::fromUtf8(s); }

using serverfile::Query;
using serverfile::Value;

// The signed-in user as the holder rule sees it: the last four characters of MID followed by
// MNAME. For example, CompleteCase's MID 'A123456789' gives '6789', and its MNAME appended to that
// equals this string, so the holder check passes.
const QString kUser = U("6789王大明");
// Both keys name cases the server already holds, since nothing here inserts them. The returned one
// starts with exactly one history row, and its preview carries its own site name.
const QString kReturnedCase = U("{0C5E0D1A-0000-4000-8000-000000000105}");
const QString kAwaitingCase = U("{0C5E0D1A-0000-4000-8000-000000000103}");

// A case of 王大明 that passes every check: the holder, the site, the period, one page with
// values and a floor plan.
QString CompleteCase(const ServerProcess& s) {
  // A fresh key on each call lets every loop iteration below start from its own untouched case,
  // with no cleanup between iterations.
  const QString id = NewGUIDString();
  // Every field the checks read is filled and the status is the editing one. IYEAR '2024' lies
  // above the boundary the rule table shows, where 2000 fails and 2001 passes.
  Query(s,
      U("INSERT INTO CCM (CCMID, IBUSERID, IBSTATUS, MID, MNAME, MCADDR, MHADDR, USELIC, AREA, USENAME, USEREAL, "
        "SBMNAME, SBMADDR, IYEAR, ISEQ, BDATE, EDATE, STATUS, S103, MCIDKIND, ISSIM3) VALUES (?, ?, '編輯中', "
        "'A123456789', '王大明', '澄岳市博愛路12號', '澄岳市博愛路12號', '(100)澄使字第1號', '120.5', '辦公室', "
        "'辦公室', '申報大樓', '澄岳市中山路100號', '2024', '上半年', '2024-03-01 00:00:00.000', "
        "'2024-03-03 00:00:00.000', '符合', '101', '身分證號', '1')"),
      {id, kUser});
  // A page's data is key=value lines split by CRLF. Two non-blank values make the page count as
  // filled in.
  Query(s, U("INSERT INTO CCMPAGE (CCMPAGEGUID, CCMID, CCMCODEID, CCMDATA) VALUES (?, ?, '1', '1=○\r\n2=○\r\n')"),
      {NewGUIDString(), id});
  // The attachment key also keys its file row in CCMFILES. Declarations joins the two tables on
  // CCMGUID = CCMATTSID.
  const QString att = NewGUIDString();
  // Sequence '1' keeps it apart from the filed document at sequence 0. Kind '31' is what the
  // floor-plan check looks for: changing it to '32' or NULL brings up the plan message.
  Query(s, U("INSERT INTO CCMATTS (CCMATTSID, CCMID, CCMSEQ, CCMATTSKIND, FILENAME, EXT) VALUES (?, ?, '1', '31', "
           "'一樓平面圖', 'png')"),
      {att, id});
  // The three bytes are never inspected by the checks, since the complete case passes with them.
  Query(s, U("INSERT INTO CCMFILES (CCMGUID, OWNERID, CCMFILE) VALUES (?, ?, ?)"), {att, kUser, QByteArray("png")});
  return id;
}

// Reads the status straight from the server's database, bypassing the client's list, so a stale
// list cannot hide a change.
QString StatusOf(const ServerProcess& s, const QString& id) {
  return Value(s, U("SELECT IBSTATUS FROM CCM WHERE CCMID = ?"), {id}).toString();
}

// The sequence-0 attachments of a case: key, kind, name, extension and the file's bytes.
QList<serverfile::Row> Declarations(const ServerProcess& s, const QString& id) {
  // The LEFT JOIN keeps an attachment whose file row is missing, with null bytes. The CAST
  // compares CCMSEQ, stored as text, as a number. Column order matters to callers: 0 key, 1 kind,
  // 2 name, 3 extension, 4 bytes.
  return Query(s, U("SELECT A.CCMATTSID, A.CCMATTSKIND, A.FILENAME, A.EXT, F.CCMFILE FROM CCMATTS A "
                  "LEFT JOIN CCMFILES F ON F.CCMGUID = A.CCMATTSID WHERE A.CCMID = ? AND CAST(A.CCMSEQ AS INTEGER) = 0"),
             {id});
}

// A PDF without the time it was made, the one thing two renderings of a case differ in.
QByteArray Timeless(QByteArray pdf) {
  // Static, so it is compiled once. It matches the PDF date form: digits, Z, plus, apostrophe and
  // minus.
  static const QRegularExpression made(QStringLiteral("/CreationDate \\(D:[0-9Z+'-]*\\)"));
  // The Latin-1 round trip maps each byte to one character and back, so binary streams come
  // through unchanged apart from the emptied date.
  return QString::fromLatin1(pdf).replace(made, QStringLiteral("/CreationDate ()")).toLatin1();
}

// The message box's text; the box is confirmed.
ui::ModalHandler ReadMessage(QString* aText) {
  // The pointer is captured, so the text lands in the caller's variable once the seam shows the
  // dialog. The box is always answered with OK.
  return [aText](const ui::ModalRequest& r) {
    // A request without a dialog, such as a file request, leaves memo null and fails the
    // expectation instead of crashing.
    auto* memo = r.dialog ? r.dialog->findChild<QPlainTextEdit*>(U("MsgLabel")) : nullptr;
    EXPECT_TRUE(memo);
    if (memo) *aText = memo->toPlainText();
    return ui::ModalAnswer::of(ui::mrOk);
  };
}

// A question: its caption and text are checked, the focus is on cancel, then aResult.
ui::ModalHandler Question(const QString& aCaption, const QString& aText, int aResult) {
  // Captured by value, because the handler runs later, from inside the call that raises the
  // question.
  return [=](const ui::ModalRequest& r) {
    auto* ask = dynamic_cast<TAskDialog*>(r.dialog);
    EXPECT_TRUE(ask);
    // A wrong dialog is answered with cancel so it can never confirm the action by accident.
    if (!ask) return ui::ModalAnswer::of(ui::mrCancel);
    // The caption is not on the memo itself but on the layout group that holds it.
    EXPECT_EQ(ask->MessageMemo()->LayoutItem->parentGroup()->caption(), aCaption);
    EXPECT_EQ(ask->MessageMemo()->toPlainText(), aText);
    EXPECT_EQ(r.dialog->activeControl(), ask->CancelButton()) << "the focus is on cancel";
    return ui::ModalAnswer::of(aResult);
  };
}

// Returns the message of an Exception thrown by f, or an empty string when f returns normally.
// Exceptions of other types propagate to the caller.
QString ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Message();
  }
  return QString();
}

class Filing : public ::testing::Test {
 protected:
  // Runs after each test body and before the members are destroyed, so posted work still finds the
  // session alive.
  void TearDown() override { ccmtest::ProcessPosted(); }
  // Files the case, confirming the question.
  bool File(const QString& id) {
    // The script is scoped to this call. Anything it records as unexpected fails the test, with
    // the requests listed.
    ui::ModalScript script;
    script.then(Question(kCCMFilingQuestionCaption, kCCMFilingQuestion, ui::mrOk));
    const bool filed = CCMFileCase(id);
    EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join('\n').toStdString();
    return filed;
  }
  QByteArray Printed(const QString& id) {
    // Asks the server to print the case over the same message and channel the main window uses.
    // The result is the reference the stored declaration is compared with.
    return CGLibrary::CoCGService::Create(s.form->ROMessage.get(), s.form->ROChannel.get())->PrintCCM(id);
  }

  // s must stay declared before server: members are initialised in declaration order, and server
  // binds to s.server.
  ccmtest::Session s;
  const ServerProcess& server = s.server;
};

}  // namespace

// --- checks ------------------------------------------------------------------------------------

TEST_F(Filing, ABlankCaseShowsEveryMissingItemInOrderAndFilesNothing) {
  // Only key, user and status are set, so every content check fails.
  const QString id = NewGUIDString();
  Query(server, U("INSERT INTO CCM (CCMID, IBUSERID, IBSTATUS) VALUES (?, ?, '編輯中')"), {id, kUser});
  QString shown;
  ui::ModalScript script;
  script.then(ReadMessage(&shown));
  // The problems arrive in one message box, one per line, and the call reports that nothing was
  // filed.
  EXPECT_FALSE(CCMFileCase(id));
  EXPECT_EQ(shown.split(QLatin1Char('\n')),
            QStringList({U("未輸入管理權人"), U("未輸入管理權人通訊地址"), U("未輸入管理權人戶籍地址"),
                         U("未輸入使用執照字號"), U("未輸入樓地板面積"), U("未輸入使用執照用途"), U("未輸入實際用途"),
                         U("未輸入場所名稱"), U("未輸入場所地址"), U("未輸入正確申報年度(請使用西元年)"),
                         U("未輸入申報期別"), U("未輸入檢修日期-起"), U("未輸入檢修日期-迄"), U("未輸入檢修結果"),
                         U("未輸入申報分隊"), U("使用者必需是管理權人才可申報"), U("未有任何消防設備概要表"),
                         U("未有任何附件上傳"), U("未有平面圖附件，請注意是否未請設定附件類別")}));
  // Exactly one request, the message, proves the confirmation question is skipped when problems
  // exist.
  EXPECT_EQ(script.requests().size(), 1) << "no question after the problems";
  // The status is unchanged and no declaration row exists.
  EXPECT_EQ(StatusOf(server, id), U("編輯中"));
  EXPECT_TRUE(Declarations(server, id).isEmpty());
}

// Each row starts from a fresh complete case, applies its SQL in order, and compares Problems with
// the expected lines exactly, order included; an empty list means the case passes.
TEST_F(Filing, EachRuleNamesItsOwnProblem) {
  const QString plan = U("未有平面圖附件，請注意是否未請設定附件類別");
  struct Case {
    const char* name;
    QStringList change;  // SQL statements over the case (?1 is its key), in order
    QStringList lines;
  };
  // More attachments beside the plan (sequence 1): the attachments come in sequence order.
  const auto photo = [](int seq, const char* kind) {
    return U("INSERT INTO CCMATTS (CCMATTSID, CCMID, CCMSEQ, CCMATTSKIND, FILENAME, EXT) VALUES "
             "(lower(hex(randomblob(16))), ?1, '%1', %2, '現場照片%1', 'jpg')")
        .arg(seq)
        .arg(kind ? U("'%1'").arg(QString::fromLatin1(kind)) : U("NULL"));
  };
  // Moving the plan to sequence '9' puts photos at 2 before it. Against a photo at 12, the
  // expected order 2 then 12 needs a numeric sort, because as text '12' sorts before '2' and '9'.
  const QString planLast = U("UPDATE CCMATTS SET CCMSEQ = '9' WHERE CCMID = ?1 AND CCMATTSKIND = '31'");
  // Rows pair a boundary value with its neighbour. An area of 0.5 fails and 1 passes; a single
  // blank counts as content. MID '789' is shorter than four characters and is used whole, so '789'
  // plus the name does not equal kUser.
  const Case cases[] = {
      {"a complete case", {}, {}},
      {"an area of 0.5 is no area", {U("UPDATE CCM SET AREA = '0.5' WHERE CCMID = ?1")}, {U("未輸入樓地板面積")}},
      {"an area of 1 is one", {U("UPDATE CCM SET AREA = '1' WHERE CCMID = ?1")}, {}},
      {"the year 2000 is wrong", {U("UPDATE CCM SET IYEAR = '2000' WHERE CCMID = ?1")},
       {U("未輸入正確申報年度(請使用西元年)")}},
      {"the year 2001 passes", {U("UPDATE CCM SET IYEAR = '2001' WHERE CCMID = ?1")}, {}},
      {"blanks are content", {U("UPDATE CCM SET MCADDR = ' ', USEREAL = ' ' WHERE CCMID = ?1")}, {}},
      {"the holder is someone else", {U("UPDATE CCM SET MNAME = '王小明' WHERE CCMID = ?1")},
       {U("使用者必需是管理權人才可申報")}},
      {"an ID number of three characters takes part whole", {U("UPDATE CCM SET MID = '789' WHERE CCMID = ?1")},
       {U("使用者必需是管理權人才可申報")}},
      {"a page of blanks, its note trimmed",
       {U("UPDATE CCMPAGE SET CCMDATA = '  \r\n\t', CCMPAGENOTE = ' 一樓-大廳 ' WHERE CCMID = ?1")},
       {U("消防設備概要表:滅火器檢查表一樓-大廳有內容未輸入")}},
      {"no floor plan among the attachments", {U("UPDATE CCMATTS SET CCMATTSKIND = '32' WHERE CCMID = ?1")}, {plan}},
      {"an attachment without a kind", {U("UPDATE CCMATTS SET CCMATTSKIND = NULL WHERE CCMID = ?1")},
       {plan, U("附件一樓平面圖未設定附件類別")}},
      {"the filed document counts as an attachment of its kind",
       {U("UPDATE CCMATTS SET CCMSEQ = '0', CCMATTSKIND = '00' WHERE CCMID = ?1")}, {plan}},
      {"the second of two pages empty",
       {U("INSERT INTO CCMPAGE (CCMPAGEGUID, CCMID, CCMCODEID, CCMDATA, CCMPAGENOTE) VALUES "
          "(lower(hex(randomblob(16))), ?1, '1', '', '二樓')")},
       {U("消防設備概要表:滅火器檢查表二樓有內容未輸入")}},
      {"the first of two pages empty",
       {U("UPDATE CCMPAGE SET CCMDATA = '' WHERE CCMID = ?1"),
        U("INSERT INTO CCMPAGE (CCMPAGEGUID, CCMID, CCMCODEID, CCMDATA, CCMPAGENOTE) VALUES "
          "(lower(hex(randomblob(16))), ?1, '1', '1=○\r\n', '二樓')")},
       {U("消防設備概要表:滅火器檢查表有內容未輸入")}},
      {"a plan, then a photo", {photo(2, "32")}, {}},
      {"a photo, then the plan", {planLast, photo(2, "32")}, {}},
      {"the plan between two photos", {U("UPDATE CCMATTS SET CCMSEQ = '5' WHERE CCMID = ?1"), photo(2, "32"), photo(7, "32")}, {}},
      {"two photos and no plan", {U("UPDATE CCMATTS SET CCMATTSKIND = '32' WHERE CCMID = ?1"), photo(2, "32")}, {plan}},
      {"a photo without a kind before the plan, one after it",
       {planLast, photo(2, nullptr), photo(12, nullptr)},
       {U("附件現場照片2未設定附件類別"), U("附件現場照片12未設定附件類別")}},
  };
  // SCOPED_TRACE adds the row's name to any failure inside the iteration.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString id = CompleteCase(server);
    for (const QString& sql : c.change) Query(server, sql, {id});
    // A new signature object per iteration reads the case as the SQL above left it.
    ui::Owned<TCCMSignature> sig(ui::create<TCCMSignature>(id));
    EXPECT_EQ(sig->Problems(kUser), c.lines);
    // Problems walks the pages, but it must leave the page data set on its first record
    // afterwards.
    EXPECT_EQ(sig->cdCCMPage->ClientDataSet()->RecNo(), 1) << "the pages are back on the first";
  }
}

TEST_F(Filing, OnlyTheHolderMayFile) {
  const QString id = CompleteCase(server);
  // Only the last four characters of MID differ from kUser, so the holder rule alone fails.
  Query(server, U("UPDATE CCM SET MID = 'B120005678' WHERE CCMID = ?"), {id});  // 5678王大明 is not the user
  QString shown;
  ui::ModalScript script;
  script.then(ReadMessage(&shown));
  EXPECT_FALSE(CCMFileCase(id));
  EXPECT_EQ(shown, U("使用者必需是管理權人才可申報"));
  EXPECT_EQ(StatusOf(server, id), U("編輯中"));
  // the rule reads the last four characters of the ID number, or all of a shorter one
  Query(server, U("UPDATE CCM SET MID = '89', MNAME = '王小明' WHERE CCMID = ?"), {id});
  // Problems takes the user as an argument, so both sides of the shorter-ID case can be checked on
  // one object.
  ui::Owned<TCCMSignature> sig(ui::create<TCCMSignature>(id));
  EXPECT_TRUE(sig->Problems(U("89王小明")).isEmpty());
  EXPECT_EQ(sig->Problems(U("6789王小明")), QStringList{U("使用者必需是管理權人才可申報")});
}

// In every row the case changes behind the client's back, and filing must throw before any check
// or question.
TEST_F(Filing, AStatusChangedSinceTheListWasReadIsRefusedBeforeAnyCheck) {
  struct Case {
    const char* name;
    QString change;
  };
  const Case cases[] = {
      {"filed meanwhile", U("UPDATE CCM SET IBSTATUS = '申報中', CDATE = '2024-03-20 10:00:00.000' WHERE CCMID = ?")},
      {"sent to be signed", U("UPDATE CCM SET IBSTATUS = '待簽章' WHERE CCMID = ?")},
      {"accepted", U("UPDATE CCM SET IBSTATUS = '已受理' WHERE CCMID = ?")},
      {"deleted", U("DELETE FROM CCM WHERE CCMID = ?")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString id = CompleteCase(server);
    Query(server, c.change, {id});
    // An empty script: any dialog raised would be recorded in requests, which must stay empty.
    ui::ModalScript script;
    // A deleted row is refused with the same message as a changed status.
    EXPECT_EQ(ErrorOf([&] { CCMFileCase(id); }), kCCMFilingStatusChanged);
    EXPECT_TRUE(script.requests().isEmpty());
    EXPECT_TRUE(Declarations(server, id).isEmpty());
  }
}

// --- filing ------------------------------------------------------------------------------------

TEST_F(Filing, TheDeclarationIsStoredAsTheOneSequenceZeroAttachmentWithTheServersBytes) {
  const QString id = CompleteCase(server);
  // declining the question files nothing
  {
    ui::ModalScript script;
    script.then(Question(kCCMFilingQuestionCaption, kCCMFilingQuestion, ui::mrCancel));
    EXPECT_FALSE(CCMFileCase(id));
  }
  EXPECT_EQ(StatusOf(server, id), U("編輯中"));
  EXPECT_TRUE(Declarations(server, id).isEmpty());

  // File answers the question with OK. From here on the case must be in the filed status.
  ASSERT_TRUE(File(id));
  EXPECT_EQ(StatusOf(server, id), U("申報中"));
  // The filing date is set on the server's side, since the client never writes CDATE here.
  EXPECT_FALSE(Value(server, U("SELECT CDATE FROM CCM WHERE CCMID = ?"), {id}).isNull()) << "stamped by the server";
  const QList<serverfile::Row> docs = Declarations(server, id);
  // Exactly one sequence-0 row is allowed.
  ASSERT_EQ(docs.size(), 1);
  EXPECT_EQ(docs[0][1].toString(), U("00"));
  EXPECT_EQ(docs[0][2].toString(), U("檢修申報申請書"));
  EXPECT_EQ(docs[0][3].toString(), U("pdf"));
  const QByteArray stored = docs[0][4].toByteArray();
  ASSERT_TRUE(stored.startsWith("%PDF"));
  // The stored bytes must equal a fresh server rendering, with the creation date blanked in both.
  EXPECT_EQ(Timeless(stored), Timeless(Printed(id)));
  // the user's own attachment is still there, numbered 1
  EXPECT_EQ(Value(server, U("SELECT COUNT(*) FROM CCMATTS WHERE CCMID = ?"), {id}).toInt(), 2);
}

TEST_F(Filing, FilingAReturnedCaseAgainReplacesItsDocument) {
  const QString id = CompleteCase(server);
  ASSERT_TRUE(File(id));
  const QString first = Declarations(server, id).value(0).value(0).toString();
  // The server's admin command returns the case. Exit code 0 means the return succeeded.
  ASSERT_EQ(server.admin({U("ccm"), U("return"), id, U("--reason"), U("平面圖不清楚"), U("--officer"), U("李承辦")}).code, 0);
  ASSERT_EQ(StatusOf(server, id), U("已退件"));
  // the case changes before it is filed again
  Query(server, U("UPDATE CCMPAGE SET CCMDATA = '1=Ｘ\r\n3=重新檢修\r\n' WHERE CCMID = ?"), {id});

  ASSERT_TRUE(File(id));
  EXPECT_EQ(StatusOf(server, id), U("申報中"));
  // Filing again clears the result that was left by the return.
  EXPECT_TRUE(Value(server, U("SELECT IBRESULT FROM CCM WHERE CCMID = ?"), {id}).isNull());
  const QList<serverfile::Row> docs = Declarations(server, id);
  ASSERT_EQ(docs.size(), 1);
  // The replacement updates the existing sequence-0 row instead of inserting a second one.
  EXPECT_EQ(docs[0][0].toString(), first) << "the same attachment row";
  EXPECT_EQ(Timeless(docs[0][4].toByteArray()), Timeless(Printed(id)));
}

// The case has a filed document and is then returned, so filing it again must upload a
// replacement.
TEST_F(Filing, ARefusedUploadIsReportedAndLeavesTheCaseAsItWas) {
  const QString id = CompleteCase(server);
  ASSERT_TRUE(File(id));
  ASSERT_EQ(server.admin({U("ccm"), U("return"), id, U("--reason"), U("缺平面圖")}).code, 0);
  // The first document's bytes are kept to prove the refused upload leaves them alone.
  const QByteArray before = Declarations(server, id).value(0).value(4).toByteArray();
  Query(server, U("UPDATE CCMPAGE SET CCMDATA = '1=Ｘ\r\n' WHERE CCMID = ?"), {id});

  // The signature is driven in two steps, DoCheckValid and then Execute, so the status can change
  // in between, while the question is being answered.
  ui::Owned<TCCMSignature> sig(ui::create<TCCMSignature>(id));
  {
    ui::ModalScript script;
    script.answer(ui::mrOk);
    ASSERT_TRUE(sig->DoCheckValid());
  }
  // the bureau accepts the case while the user confirms: the server refuses its new document
  Query(server, U("UPDATE CCM SET IBSTATUS = '已受理' WHERE CCMID = ?"), {id});
  QString refused, shown;
  ui::ModalScript script;
  // The server's refusal first comes back as a reconcile dialog. Its error text is recorded, and
  // choosing the cancel action discards the pending change.
  script.then([&](const ui::ModalRequest& r) {
    auto* form = dynamic_cast<TReconcileErrorForm*>(r.dialog);
    EXPECT_TRUE(form);
    if (!form) return ui::ModalAnswer::of(ui::mrCancel);
    refused = form->ErrorMsg->toPlainText();
    form->SelectAction(data::raCancel);
    return ui::ModalAnswer::of(ui::mrOk);
  });
  // After the reconcile dialog, a message box reports the failed upload.
  script.then(ReadMessage(&shown));
  // Execute still returns true here. The refusal shows only through the two dialogs and the
  // unchanged rows.
  EXPECT_TRUE(sig->Execute());
  EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join('\n').toStdString();
  EXPECT_EQ(refused, U("案件狀態為「已受理」,不能修改檔案"));
  EXPECT_EQ(shown, kCCMDeclarationUploadFailed);
  EXPECT_EQ(StatusOf(server, id), U("已受理"));
  const QList<serverfile::Row> docs = Declarations(server, id);
  ASSERT_EQ(docs.size(), 1);
  EXPECT_EQ(docs[0][4].toByteArray(), before) << "the filed document is kept";
}

// --- cancelling ---------------------------------------------------------------------------------

class Cancelling : public Filing {
 protected:
  // Filing declares no SetUp of its own, so only the connection needs creating. It uses the main
  // window's message and channel.
  void SetUp() override { oCon = ui::create<TCCMRMDataSnapConnection>(&window, s.form->ROMessage.get(), s.form->ROChannel.get()); }
  // The second question is only scripted when the first is confirmed, so a declined first question
  // leaves no unused handler behind.
  bool Cancel(const QString& id, int first = ui::mrOk, int second = ui::mrOk) {
    ui::ModalScript script;
    script.then(Question(U("請確認"), U("取消掛件"), first));
    if (first == ui::mrOk) script.then(Question(U("請確認"), U("再次確認取消掛件"), second));
    return CCMCancelFiling(oCon, id);
  }
  // Ordering by BACKDATE lists rows oldest first.
  QList<serverfile::Row> History(const QString& id) {
    return Query(server, U("SELECT BACKDATE, SENDDATE, BACKUSER, BACKMEMO FROM CCMHISTORY WHERE CCMID = ? ORDER BY BACKDATE"),
               {id});
  }
  QObject window;
  TCCMRMDataSnapConnection* oCon = nullptr;
  // PDFs written by the derived tests go here and are removed along with the fixture.
  QTemporaryDir dir;
};

TEST_F(Cancelling, WritesTheHistoryRowAndTakesTheCaseBackForEditing) {
  const QString id = CompleteCase(server);
  ASSERT_TRUE(File(id));
  // Saved so the history row's SENDDATE can be matched against it.
  const QString filed = Value(server, U("SELECT CDATE FROM CCM WHERE CCMID = ?"), {id}).toString();
  // either question declined: nothing changes
  EXPECT_FALSE(Cancel(id, ui::mrCancel));
  EXPECT_FALSE(Cancel(id, ui::mrOk, ui::mrCancel));
  EXPECT_EQ(StatusOf(server, id), U("申報中"));
  EXPECT_TRUE(History(id).isEmpty());

  // One second is subtracted because BACKDATE is stored in whole seconds. A stamp of 10:00:00.000
  // taken when the clock reads 10:00:00.700 would otherwise fall before it.
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  EXPECT_TRUE(Cancel(id));
  EXPECT_EQ(StatusOf(server, id), U("編輯中"));
  EXPECT_TRUE(Value(server, U("SELECT CDATE FROM CCM WHERE CCMID = ?"), {id}).isNull());
  const QList<serverfile::Row> rows = History(id);
  ASSERT_EQ(rows.size(), 1);
  // The server's text form of the date, parsed to local time for comparison.
  const QDateTime back = QDateTime::fromString(rows[0][0].toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
  EXPECT_GE(back, before);
  EXPECT_EQ(back.time().msec(), 0) << "whole seconds";
  // The history keeps the filing date that the cancellation cleared from the case.
  EXPECT_EQ(rows[0][1].toString(), filed);
  // The history row records the holder's name from the case as BACKUSER.
  EXPECT_EQ(rows[0][2].toString(), U("王大明"));
  EXPECT_EQ(rows[0][3].toString(), U("取消掛件"));
  // and it may be filed again
  EXPECT_TRUE(File(id));
}

TEST_F(Cancelling, ACaseAwaitingItsSignatureCanBeTakenBack) {
  // The seeded case is taken back from its stored status without being filed first.
  EXPECT_TRUE(Cancel(kAwaitingCase));
  EXPECT_EQ(StatusOf(server, kAwaitingCase), U("編輯中"));
  EXPECT_EQ(History(kAwaitingCase).size(), 1);
}

TEST_F(Cancelling, ACaseMovedOnOrWithoutItsFilingDateIsRefused) {
  struct Case {
    const char* name;
    QString change;
    QString message;
  };
  const Case cases[] = {
      {"accepted although the list still shows it filed", U("UPDATE CCM SET IBSTATUS = '已受理' WHERE CCMID = ?"),
       kCCMCancelStatusChanged},
      {"returned meanwhile", U("UPDATE CCM SET IBSTATUS = '已退件' WHERE CCMID = ?"), kCCMCancelStatusChanged},
      {"filed without the date the server stamps", U("UPDATE CCM SET CDATE = NULL WHERE CCMID = ?"),
       kCCMCancelWithoutFilingDate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row first puts a fresh case in the filed status with a date, then applies its own
    // change.
    const QString id = CompleteCase(server);
    Query(server, U("UPDATE CCM SET IBSTATUS = '申報中', CDATE = '2024-03-20 10:00:00.000' WHERE CCMID = ?"), {id});
    Query(server, c.change, {id});
    // Read after the change, so the refusal can be shown to leave the status exactly as it was.
    const QString status = StatusOf(server, id);
    // Cancel throws, so its questions may or may not have been answered; only the message is
    // compared.
    EXPECT_EQ(ErrorOf([&] { Cancel(id); }), c.message);
    EXPECT_EQ(StatusOf(server, id), status);
    EXPECT_TRUE(History(id).isEmpty());
  }
}

// --- documents -----------------------------------------------------------------------------------

TEST(CCMDocumentFolder, StartsInTheProgramsFolderOnlyWhereAFileCanBeMade) {
  // The temporary folder is writable and already holds one file, which the probe count at the end
  // relies on.
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("a-file"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  // Mirrors the documents folder CCMDocumentFolder must return, falling back to the home folder
  // when none is reported.
  QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (documents.isEmpty()) documents = QDir::homePath();
  // An existing writable folder is returned as given. A missing folder, a path that is a file, or
  // an empty path all fall back to the documents folder.
  EXPECT_EQ(CCMDocumentFolder(dir.path()), dir.path());
  EXPECT_EQ(CCMDocumentFolder(dir.filePath(QStringLiteral("missing"))), documents);
  EXPECT_EQ(CCMDocumentFolder(file), documents);
  EXPECT_EQ(CCMDocumentFolder(QString()), documents);
  // One entry, the file made above, proves the writability probe removes whatever it creates.
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).size() == 1) << "the probe leaves nothing behind";
}

class Documents : public Filing {
 protected:
  // Saves the document as path and expects it opened there; the hint says what is going on
  // while the document is asked for.
  bool Save(TCCMServerDocument doc, const QString& id, const QString& path, bool expectOpen = true) {
    QString hintWhileAsking;
    // The existing progress handler is kept; the wrapper forwards every call to it, so the status
    // bar still sees progress.
    const auto shown = s.form->ROChannel->OnProgress;
    s.form->ROChannel->OnProgress = [&, shown](ro::TProgressType t, ro::TProgressDirection d, qint64 n, qint64 total) {
      // The hint is captured at the first outgoing progress, while the document is being
      // requested.
      if (d == ro::TProgressDirection::Send && hintWhileAsking.isEmpty()) hintWhileAsking = s.form->StatusBar->HintText();
      if (shown) shown(t, d, n, total);
    };
    ui::ModalScript script;
    // The save dialog is checked for the name, filter, extension and starting folder before the
    // path is chosen.
    script.then([=](const ui::ModalRequest& r) {
      EXPECT_EQ(r.kind, ui::ModalRequest::Kind::SaveFile);
      EXPECT_EQ(r.file.fileName, CCMDocumentFileName(doc));
      EXPECT_EQ(r.file.filter, U("PDF檔 (*.pdf)|*.pdf"));
      EXPECT_EQ(r.file.defaultExt, U("pdf"));
      EXPECT_EQ(r.file.initialDir, CCMDocumentFolder(os::programFolder()));
      return ui::ModalAnswer::choose({path});
    });
    // Where the server refuses the document, no open request is expected, so none is scripted.
    if (expectOpen)
      script.then([=](const ui::ModalRequest& r) {
        EXPECT_EQ(r.kind, ui::ModalRequest::Kind::ShellOpen);
        // Canonical paths make the comparison ignore separators and relative parts.
        EXPECT_EQ(QFileInfo(r.text).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
        return ui::ModalAnswer();
      });
    bool saved = false;
    // The handler is restored on both paths, because it captures hintWhileAsking by reference and
    // must not outlive this call.
    try {
      saved = CCMSaveDocument(doc, id);
    } catch (...) {
      s.form->ROChannel->OnProgress = shown;
      throw;
    }
    s.form->ROChannel->OnProgress = shown;
    EXPECT_EQ(hintWhileAsking, U("資料處理中..."));
    EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join('\n').toStdString();
    // After the save, the status bar hint must be empty again.
    EXPECT_TRUE(s.form->StatusBar->HintText().isEmpty()) << "the hint is cleared";
    return saved;
  }
  QTemporaryDir dir;
};

TEST_F(Documents, ThePreviewIsSavedOverAnOldFileAndOpened) {
  const QString id = CompleteCase(server);
  const QString path = dir.filePath(U("檢修申報書.pdf"));
  // An older file already sits at the path, so the save must overwrite it.
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("an older file");
  old.close();
  ASSERT_TRUE(Save(TCCMServerDocument::Preview, id, path));
  // pdftools::text extracts the saved PDF's text for the two checks below.
  const QString text = pdftools::text(path, false);
  EXPECT_TRUE(text.contains(U("申報書預覽,僅供核對內容,不得作為申報文件")));
  EXPECT_TRUE(text.contains(U("申報大樓")));
}

TEST_F(Documents, TheReceiptOfAnAcceptedCaseIsSavedAndOpened) {
  const QString id = CompleteCase(server);
  ASSERT_TRUE(File(id));
  // The server's admin command accepts the case with a result, which must appear on the receipt.
  ASSERT_EQ(server.admin({U("ccm"), U("accept"), id, U("--result"), U("符合規定")}).code, 0);
  const QString path = dir.filePath(U("受理單.pdf"));
  ASSERT_TRUE(Save(TCCMServerDocument::Receipt, id, path));
  const QString text = pdftools::text(path, false);
  EXPECT_TRUE(text.contains(U("澄岳市政府消防局辦理簡易三件式檢修申報受理單")));
  EXPECT_TRUE(text.contains(U("符合規定")));
}

TEST_F(Documents, ARefusedDocumentLeavesNoFileAndACancelledDialogAsksNothing) {
  const QString id = CompleteCase(server);
  const QString path = dir.filePath(U("受理單.pdf"));
  // The reply count before the cancelled dialog, to show that no request went out.
  const int replies = s.replies;
  {
    ui::ModalScript script;
    script.answer(ui::mrCancel);
    // Cancelling the save dialog returns false before the server is asked for anything.
    EXPECT_FALSE(CCMSaveDocument(TCCMServerDocument::Receipt, id));
  }
  EXPECT_EQ(s.replies, replies) << "the server is not asked";
  // The case was never accepted, so the server refuses the receipt and its message is thrown.
  // Save's later expectations are skipped by the throw, which is why the hint is checked again
  // below.
  EXPECT_EQ(ErrorOf([&] { Save(TCCMServerDocument::Receipt, id, path, false); }), U("案件尚未受理,沒有受理單"));
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_TRUE(s.form->StatusBar->HintText().isEmpty());
}

// --- history ------------------------------------------------------------------------------------

TEST_F(Cancelling, TheHistoryListsItsRowsAndPrintsThemInTheirCells) {
  // the returned demo case has the bureau's return; a cancelled filing follows it
  Query(server, U("UPDATE CCM SET IBSTATUS = '申報中', CDATE = '2024-03-28 09:15:00.000' WHERE CCMID = ?"), {kReturnedCase});
  // Taking the filing back adds a second history row after the bureau's return.
  ASSERT_TRUE(Cancel(kReturnedCase));
  const QString pdf = dir.filePath(U("history.pdf"));
  QWidget owner;
  int rows = -1;
  bool printable = false;
  ui::ModalScript script;
  // Checks the dialog's parent, its size limits, its row count and whether printing is enabled,
  // then prints from inside the dialog.
  script.then([&](const ui::ModalRequest& r) {
    auto* dlg = dynamic_cast<THistoryDialog*>(r.dialog);
    EXPECT_TRUE(dlg);
    if (!dlg) return ui::ModalAnswer::of(ui::mrCancel);
    EXPECT_EQ(dlg->parent(), &owner);
    EXPECT_LE(dlg->height(), 800);
    EXPECT_LE(dlg->width(), 1024);
    rows = dlg->GridView->recordCount();
    // update refreshes the action's enabled state before it is read.
    dlg->AcPrint->update();
    printable = dlg->AcPrint->isEnabled();
    // Printing raises the preview window as a further modal request, which the next handler
    // answers.
    dlg->AcPrintExecute(nullptr);
    return ui::ModalAnswer::of(ui::mrCancel);
  });
  script.then([&](const ui::ModalRequest& r) {
    auto* w = dynamic_cast<report::PreviewWindow*>(r.dialog);
    EXPECT_TRUE(w);
    if (w) {
      // Writes the previewed report to a PDF, so the cell positions can be read back.
      EXPECT_TRUE(report::writePdf(w->report(), pdf, QStringLiteral("history")));
    }
    return ui::ModalAnswer::of(ui::mrClose);
  });
  // Both rows, the return and the cancellation, must be listed.
  CCMShowHistory(&owner, kReturnedCase);
  EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join('\n').toStdString();
  EXPECT_EQ(rows, 2);
  EXPECT_TRUE(printable);

  // The cells, in millimetres from the paper's left edge (the page's left margin is 10 mm).
  const QList<pdftools::Word> words = pdftools::words(pdf);
  struct Cell {
    QString text;
    double left, right;  // the column
    bool title;
  };
  // Titles come first in the array, so titleBottom is final before any data cell is compared with
  // it. The cancellation row has no entry in the first column.
  const Cell cells[] = {
      {U("退件日期"), 10, 30, true},
      {U("申報日期"), 30, 50, true},
      {U("退件人員"), 50, 66, true},
      {U("退件理由"), 66, 200, true},
      {U("2024/03/25"), 10, 30, false},
      {U("2024/03/22"), 30, 50, false},
      {U("李承辦"), 50, 66, false},
      {U("平面圖未標示滅火器位置,請補正後重新申報"), 66, 200, false},
      {U("2024/03/28"), 30, 50, false},
      {U("王大明"), 50, 66, false},
      {U("取消掛件"), 66, 200, false},
  };
  double titleBottom = 0;
  for (const Cell& c : cells) {
    SCOPED_TRACE(c.text.toStdString());
    const QList<pdftools::Word> found = pdftools::find(words, c.text);
    ASSERT_FALSE(found.isEmpty());
    // Only the first match of each text is placed in its column.
    EXPECT_GE(found.first().box.left(), c.left);
    EXPECT_LE(found.first().box.right(), c.right);
    if (c.title)
      titleBottom = std::max(titleBottom, found.first().box.bottom());
    else
      EXPECT_GT(found.first().box.top(), titleBottom) << "under the titles";
  }
}

// A new case has no history rows, so the print action must be disabled.
TEST_F(Cancelling, AnEmptyHistoryCannotBePrinted) {
  const QString id = CompleteCase(server);
  QWidget owner;
  ui::ModalScript script;
  script.then([&](const ui::ModalRequest& r) {
    auto* dlg = dynamic_cast<THistoryDialog*>(r.dialog);
    EXPECT_TRUE(dlg);
    if (dlg) {
      dlg->AcPrint->update();
      EXPECT_FALSE(dlg->AcPrint->isEnabled());
      EXPECT_EQ(dlg->GridView->recordCount(), 0);
    }
    return ui::ModalAnswer::of(ui::mrCancel);
  });
  CCMShowHistory(&owner, id);
  EXPECT_TRUE(script.unexpected().isEmpty());
}

// --- the case window's commands ------------------------------------------------------------------

class WindowCommands : public Cancelling {
 protected:
  // The base SetUp runs first because it creates the connection. The toolbar button opens the case
  // window, which is then reached through CCMForm.
  void SetUp() override {
    Cancelling::SetUp();
    s.form->dxBarButton1Click();
    window = CCMForm;
    // An assertion failing in SetUp skips the test body.
    ASSERT_TRUE(window);
  }
  // Reloading before locating lets the list see rows inserted through SQL; updateAll then
  // refreshes each action's enabled state for the new current row.
  void Select(const QString& aKey) {
    window->AcReload->execute();
    ASSERT_TRUE(window->cdCCMList->Locate(U("CCMID"), aKey)) << aKey.toStdString();
    ui::Action::updateAll();
  }
  QString ListedStatus(const QString& aKey) {
    // Empty when the key is no longer listed.
    return window->cdCCMList->Locate(U("CCMID"), aKey) ? window->cdCCMList->IBSTATUS->AsString() : QString();
  }
  TCCMForm* window = nullptr;
};

TEST_F(WindowCommands, FilingWaitsForTheCasesTabToCloseAndTheListShowsTheOutcome) {
  const QString id = CompleteCase(server);
  Select(id);
  ASSERT_TRUE(window->AcFile->isEnabled());
  // Editing opens the case in a second tab beside the list.
  window->AcEdit->execute();  // the case in a tab of its own
  ASSERT_EQ(window->pcCCM->pageCount(), 2);
  // The list tab is made current to show that filing is refused because the case's tab is open,
  // not because it is the current page.
  window->pcCCM->setActivePage(window->pcCCM->page(0));
  {
    ui::ModalScript script;
    EXPECT_EQ(ErrorOf([&] { window->AcFileExecute(nullptr); }), kCCMCaseOpenForFiling);
    EXPECT_TRUE(script.requests().isEmpty());
  }
  // Deleting the tab page closes the case, after which filing may go ahead.
  delete window->pcCCM->page(1);
  {
    ui::ModalScript script;
    script.then(Question(kCCMFilingQuestionCaption, kCCMFilingQuestion, ui::mrOk));
    EXPECT_TRUE(window->AcFile->execute());
    EXPECT_TRUE(script.unexpected().isEmpty());
  }
  EXPECT_EQ(ListedStatus(id), U("申報中")) << "the list loaded again";
  EXPECT_EQ(Declarations(server, id).size(), 1);
  ui::Action::updateAll();
  EXPECT_TRUE(window->AcCancelFiling->isEnabled());
  {
    ui::ModalScript script;
    // Two OK answers, one for each cancellation question.
    script.answer(ui::mrOk).answer(ui::mrOk);
    EXPECT_TRUE(window->AcCancelFiling->execute());
  }
  EXPECT_EQ(ListedStatus(id), U("編輯中"));
  EXPECT_EQ(History(id).size(), 1);
}

TEST_F(WindowCommands, PreviewAndHistoryActOnTheCurrentCase) {
  Select(kReturnedCase);
  const QString path = dir.filePath(U("預覽.pdf"));
  {
    ui::ModalScript script;
    // The save dialog gets the temporary path; the open request that follows is only acknowledged.
    script.then([&](const ui::ModalRequest&) { return ui::ModalAnswer::choose({path}); });
    script.then([&](const ui::ModalRequest& r) {
      EXPECT_EQ(r.kind, ui::ModalRequest::Kind::ShellOpen);
      return ui::ModalAnswer();
    });
    EXPECT_TRUE(window->AcPreview->execute());
    EXPECT_TRUE(script.unexpected().isEmpty());
  }
  // The preview is of the seeded returned case, whose own site name appears in the text.
  EXPECT_TRUE(pdftools::text(path, false).contains(U("西山補習班")));
  int rows = -1;
  {
    ui::ModalScript script;
    script.then([&](const ui::ModalRequest& r) {
      auto* dlg = dynamic_cast<THistoryDialog*>(r.dialog);
      // The history dialog belongs to the case window.
      EXPECT_TRUE(dlg && dlg->parent() == window);
      if (dlg) rows = dlg->GridView->recordCount();
      return ui::ModalAnswer::of(ui::mrCancel);
    });
    EXPECT_TRUE(window->AcHistory->execute());
  }
  EXPECT_EQ(rows, 1) << "the bureau's return";
}
