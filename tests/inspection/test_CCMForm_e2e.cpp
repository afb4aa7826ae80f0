// The inspection case window against a real OrlimMSvr, opened from a signed-in main window as
// the menu opens it, on the demo cases of 王大明 (one in each status): the preset period, the
// WHERE text of every query combination and what the server lists for it, bad input refused
// with a clear message, the enable rules per status, a new case with its defaults, a copy
// with its pages, deleting, one tab per case key, and closing a tab with unsaved changes.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSet>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

#include "inspection/uCCMForm.h"
#include "inspection/uCCMStatus.h"
#include "platform/data/Field.h"
#include "platform/text/Exception.h"
#include "platform/ui/ModalSeam.h"
#include "tests/declarations/DeclClient.h"
#include "tests/platform/text/PrintQString.h"
#include "tests/support/SignedInMainForm.h"

using decltest::CountRows;
using decltest::U;
using testsupport::MainFormPtr;
using testsupport::Answer;
using testsupport::ProcessPosted;

namespace {

// The demo cases of 王大明.
const QString kEditing = U("澄岳商業大樓");    // 編輯中, pages 1, 2, 10
const QString kFiled = U("北辰百貨公司");      // 申報中
const QString kSigning = U("南嶺醫院");        // 待簽章
const QString kAccepted = U("東湖旅館");       // 已受理 on 2024/02/15 11:00
const QString kReturned = U("西山補習班");     // 已退件
// Key of the editing demo case, compared with CaseKey() and used to count its rows on the server;
// like every key these tests generate, it is 38 characters in braces.
const QString kEditingKey = U("{0C5E0D1A-0000-4000-8000-000000000101}");

// Formats a date as yyyy/MM/dd, the form the expected WHERE texts and error messages carry; for
// example 15 Feb 2024 gives 2024/02/15.
QString Ymd(const QDate& d) { return d.toString(U("yyyy/MM/dd")); }

// Each test starts its own server process, signs in, and opens the case window through the main
// window's menu handler; window then points at the global CCMForm that the handler sets.
class CCMFormE2E : public ::testing::Test {
 protected:
  // An ASSERT here ends the test before its body runs, either when sign-in gives no user info or
  // when the handler leaves CCMForm null.
  void SetUp() override {
    server = std::make_unique<ServerProcess>();
    form = testsupport::SignIn(*server, decltest::kWang);
    ASSERT_TRUE(form->UserInfo);
    form->dxBarButton1Click();
    window = CCMForm;
    ASSERT_TRUE(window);
  }
  // The main window is reset first and posted events are drained before the server stops, so work
  // posted while the windows close still runs against a live server.
  void TearDown() override {
    form.reset();
    ProcessPosted();
    server.reset();
  }
  // Returns the site names of all rows in the list, sorted so that comparisons do not depend on
  // the order the server returns. An inactive list gives an empty result, and the walk leaves the
  // list's cursor at its end.
  QStringList Names() {
    QStringList out;
    if (!window->cdCCMList->Active()) return out;
    for (window->cdCCMList->First(); !window->cdCCMList->Eof(); window->cdCCMList->Next())
      out << window->cdCCMList->SBMNAME->AsString();
    out.sort();
    return out;
  }
  // Moves the list's cursor to the row with this site name and prints the name when no row
  // matches; because this helper returns void, a failing ASSERT ends only the helper, not the
  // calling test.
  void Select(const QString& aName) {
    ASSERT_TRUE(window->cdCCMList->Locate(U("SBMNAME"), aName)) << aName.toStdString();
  }
  // Sets the query controls as a user would; an invalid QDate sets the date editor to null instead
  // of a date, which the tests use for a period with no first or no last day.
  void Query(bool ticked, const QDate& from, const QDate& to, const QString& name, const QString& addr) {
    window->ed6->setChecked(ticked);
    if (from.isValid()) window->ed61->setDate(from); else window->ed61->setNull();
    if (to.isValid()) window->ed62->setDate(to); else window->ed62->setNull();
    window->edSBMName->setText(name);
    window->edSBMAddr->setText(addr);
  }
  // Runs a counting query on the server with key as its one parameter, so the result is the
  // server's own view and not what the client holds.
  int Count(const QString& sql, const QString& key) const { return CountRows(*server, sql, key); }
  // The case editor frame that belongs to whichever tab page is active.
  TCCMFrame* ActiveFrame() const { return window->FrameOf(window->pcCCM->activePage()); }
  // The line editor of aFrame bound to aField.
  static QLineEdit* EditorOn(TCCMFrame* aFrame, const char* aField) {
    // A widget matches only if it is an Editor's own editor widget and that Editor's data field
    // name equals aField. The first match is cast to QLineEdit, so a matching editor of another
    // kind gives null.
    for (QWidget* w : aFrame->findChildren<QWidget*>())
      if (auto* e = dynamic_cast<widgets::Editor*>(w);
          e && e->editorWidget() == w && e->dataField() == QString::fromLatin1(aField))
        return qobject_cast<QLineEdit*>(w);
    return nullptr;
  }
  // Edits the case's FMETHOD field and posts it, which leaves a pending change in the frame's
  // dataset for a later close to ask about.
  void SetMethod(TCCMFrame* frame, const QString& text) {
    frame->cdCCM->Edit();
    frame->cdCCM->FMETHOD->SetAsString(text);
    frame->cdCCM->Post();
  }

  std::unique_ptr<ServerProcess> server;
  MainFormPtr form;
  TCCMForm* window = nullptr;
};

}  // namespace

TEST(CCMForm, ThePeriodStartsOneCalendarMonthBackOrOnTheLastDayOfAShorterMonth) {
  // Each row pairs a day with the first day of its period: the same day of the month before, or
  // that month's last day when it is shorter; for example 31 Mar 2024 gives 29 Feb 2024.
  const struct {
    QDate today, start;
  } rows[] = {
      {{2024, 3, 31}, {2024, 2, 29}},   // leap year
      {{2023, 3, 31}, {2023, 2, 28}},
      {{2024, 5, 31}, {2024, 4, 30}},
      {{2024, 1, 31}, {2023, 12, 31}},  // into the year before
      {{2023, 11, 24}, {2023, 10, 24}},
      {{2024, 3, 1}, {2024, 2, 1}},
  };
  // The day is streamed into the failure message so a failing row can be identified.
  for (const auto& r : rows) EXPECT_EQ(TCCMForm::PeriodStart(r.today), r.start) << Ymd(r.today).toStdString();
}

TEST_F(CCMFormE2E, TheMenuOpensTheWindowWithTheListOfEveryCaseNotAccepted) {
  EXPECT_EQ(window->Caption(), U("檢修申報案件"));
  EXPECT_EQ(window->pcCCM->tabText(0), U("申報案件"));
  EXPECT_TRUE(window->isMaximized());
  // The preset period runs from PeriodStart of today to today, and the box starts unticked.
  EXPECT_EQ(window->ed61->date(), TCCMForm::PeriodStart(QDate::currentDate()));
  EXPECT_EQ(window->ed62->date(), QDate::currentDate());
  EXPECT_FALSE(window->ed6->isChecked());
  // The period counts for nothing while the box is not ticked.
  EXPECT_EQ(Names(), QStringList({kFiled, kSigning, kEditing, kReturned}));
  // Calling the menu handler a second time reuses the open window: CCMForm stays the same and the
  // main window still has one MDI child.
  form->dxBarButton1Click();
  EXPECT_EQ(CCMForm, window);
  EXPECT_EQ(form->mdiChildren().size(), 1);
  // Close returns true; only after the posted events run is CCMForm back to null.
  EXPECT_TRUE(window->Close());
  ProcessPosted();
  EXPECT_EQ(CCMForm, nullptr);
}

TEST_F(CCMFormE2E, EachQueryCombinationGivesItsWhereTextAndTheServerListsItsCases) {
  const QDate today = QDate::currentDate();
  const QDate feb1(2024, 2, 1), feb15(2024, 2, 15), feb16(2024, 2, 16), feb29(2024, 2, 29);
  struct Row {
    const char* label;
    bool ticked;
    QDate from, to;
    QString name, addr;
    QString where;
    QStringList listed;
  };
  // Each row fills the controls and then checks the exact WHERE text and the names listed. With
  // the box ticked, the condition is the accepted status plus ADATE bounds, and the upper bound is
  // the day after the last day, so a one-day period covers all its hours. Without the box, only
  // non-accepted cases are listed, unless a name or an address is entered; that LIKE condition
  // then stands alone, with a leading blank.
  const Row rows[] = {
      {"nothing entered", false, TCCMForm::PeriodStart(today), today, {}, {}, U("M.IBSTATUS <> '已受理'"),
       {kFiled, kSigning, kEditing, kReturned}},
      {"the box with the preset period", true, TCCMForm::PeriodStart(today), today, {}, {},
       U("M.IBSTATUS = '已受理' AND M.ADATE >= '%1' AND M.ADATE < '%2'")
           .arg(Ymd(TCCMForm::PeriodStart(today)), Ymd(today.addDays(1))),
       {}},
      {"the box and the month of acceptance", true, feb1, feb29, {}, {},
       U("M.IBSTATUS = '已受理' AND M.ADATE >= '2024/02/01' AND M.ADATE < '2024/03/01'"), {kAccepted}},
      {"a period of the one day holds its hours", true, feb15, feb15, {}, {},
       U("M.IBSTATUS = '已受理' AND M.ADATE >= '2024/02/15' AND M.ADATE < '2024/02/16'"), {kAccepted}},
      {"the box with both dates cleared: every accepted case", true, {}, {}, {}, {}, U("M.IBSTATUS = '已受理'"),
       {kAccepted}},
      {"the box and a first day only, before", true, feb15, {}, {}, {},
       U("M.IBSTATUS = '已受理' AND M.ADATE >= '2024/02/15'"), {kAccepted}},
      {"the box and a first day only, after", true, feb16, {}, {}, {},
       U("M.IBSTATUS = '已受理' AND M.ADATE >= '2024/02/16'"), {}},
      {"a site name alone lists accepted cases too", false, feb1, feb29, U("旅館"), {},
       U(" M.SBMNAME LIKE '%旅館%'"), {kAccepted}},
      {"the box and a site name: two blanks after AND", true, feb1, feb29, U("旅館"), {},
       U("M.IBSTATUS = '已受理' AND M.ADATE >= '2024/02/01' AND M.ADATE < '2024/03/01' AND  M.SBMNAME LIKE '%旅館%'"),
       {kAccepted}},
      {"an address", false, {}, {}, {}, U("中正區"), U(" M.SBMADDR LIKE '%中正區%'"), {kEditing}},
      {"site name and address", false, {}, {}, U("百貨"), U("北辰"),
       U(" M.SBMNAME LIKE '%百貨%' AND  M.SBMADDR LIKE '%北辰%'"), {kFiled}},
      {"an underscore matches itself only", false, {}, {}, U("商業_樓"), {}, U(" M.SBMNAME LIKE '%商業[_]樓%'"), {}},
      {"a bracket matches itself only", false, {}, {}, U("[大樓]"), {}, U(" M.SBMNAME LIKE '%[[]大樓[]]%'"), {}},
      {"a quote is doubled", false, {}, {}, U("O'Neil"), {}, U(" M.SBMNAME LIKE '%O''Neil%'"), {}},
      {"a per-cent sign the user typed is a wildcard", false, {}, {}, U("澄岳%大樓"), {},
       U(" M.SBMNAME LIKE '%澄岳%大樓%'"), {kEditing}},
  };
  // SCOPED_TRACE labels every failure inside this iteration with the row's label.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    Query(r.ticked, r.from, r.to, r.name, r.addr);
    // Escaping within the LIKE text: '_' becomes [_], '[' becomes [[], ']' becomes []], and a
    // quote is doubled, but a typed '%' stays a wildcard. An address after a name is joined with '
    // AND ' and keeps its own leading blank, which gives two blanks.
    EXPECT_EQ(window->WhereText(), r.where);
    // The list query keeps exactly one parameter whatever is entered, so the conditions arrive as
    // WHERE text and not as extra parameters.
    ASSERT_NO_THROW(window->AcReload->execute());
    EXPECT_EQ(window->cdCCMList->Params().Count(), 1);
    // The expected names are sorted because Names() returns sorted names.
    QStringList listed = r.listed;
    listed.sort();
    EXPECT_EQ(Names(), listed);
  }
}

TEST_F(CCMFormE2E, BadConditionsGetAClearMessageAndLeaveTheListAsItWas) {
  // Captured once before any row; every refused reload must leave exactly this list.
  const QStringList before = Names();
  const QDate d(2024, 2, 15);
  struct Row {
    const char* label;
    bool ticked;
    QDate from, to;
    QString name, addr;
    QString message;
  };
  // One message gives both dates of a reversed period in yyyy/MM/dd. The others quote a character
  // that code page 950 cannot hold, one for the site name and one for the address.
  const Row rows[] = {
      {"a period that ends before it starts", true, d, d.addDays(-1), {}, {},
       U("受理期間的結束日期 2024/02/14 早於開始日期 2024/02/15，請修改後再讀取資料")},
      {"a character outside code page 950", false, d, d, U("大樓🔥"), {},
       U("場所名稱含有無法查詢的字元「🔥」，請修改後再讀取資料")},
      {"in the address", false, d, d, {}, U("𠀀路"), U("地址含有無法查詢的字元「𠀀」，請修改後再讀取資料")},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    Query(r.ticked, r.from, r.to, r.name, r.addr);
    // The reload must throw the platform Exception; reaching ADD_FAILURE means it ran with no
    // error.
    try {
      window->AcReload->execute();
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), r.message);
    }
    EXPECT_EQ(Names(), before);
  }
  // A reversed period without the box is no condition at all.
  Query(false, d, d.addDays(-1), {}, {});
  // The same reversed dates with the box unticked must reload without an exception.
  EXPECT_NO_THROW(window->AcReload->execute());
}

TEST_F(CCMFormE2E, EnableRulesFollowTheStatusOfTheCurrentCase) {
  window->edSBMName->setText(U("%"));  // every case, the accepted one too
  // The '%' name is a bare wildcard, so the list also holds the accepted case and every status can
  // be selected.
  window->AcReload->execute();
  struct Row {
    QString name;
    bool remove, file, receipt, cancel;
  };
  // By status, delete and file are allowed only for editing and returned cases, the receipt only
  // for the accepted case, and cancelling a filing only for filed and awaiting-signature cases.
  const Row rows[] = {
      {kEditing, true, true, false, false},  {kFiled, false, false, false, true},
      {kSigning, false, false, false, true}, {kAccepted, false, false, true, false},
      {kReturned, true, true, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name.toStdString());
    Select(r.name);
    // Each predicate is checked directly first and then again after updateAll refreshes the
    // actions, which shows that every action's enabled state follows its predicate.
    EXPECT_EQ(window->CanDelete(), r.remove);
    EXPECT_EQ(window->CanFile(), r.file);  // "申報掛件" and "申報書預覽"
    EXPECT_EQ(window->HasReceipt(), r.receipt);
    EXPECT_EQ(window->CanCancelFiling(), r.cancel);
    EXPECT_TRUE(window->NotEmpty());
    ui::Action::updateAll();
    EXPECT_EQ(window->AcDelete->isEnabled(), r.remove);
    // Copy, edit, new and reload stay enabled for every status while a row is current, and so does
    // history.
    for (TevAction* a : {window->AcCopyCase, window->AcEdit, window->AcNew, window->AcReload})
      EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    EXPECT_EQ(window->AcFile->isEnabled(), r.file);
    EXPECT_EQ(window->AcPreview->isEnabled(), r.file);
    EXPECT_EQ(window->AcReceipt->isEnabled(), r.receipt);
    EXPECT_EQ(window->AcCancelFiling->isEnabled(), r.cancel);
    EXPECT_TRUE(window->AcHistory->isEnabled());
  }
  // Cancelling a filing belongs to the holder named on the case.
  Select(kFiled);
  window->cdCCMList->Edit();
  window->cdCCMList->MNAME->SetAsString(U("陳美玲"));
  window->cdCCMList->Post();
  EXPECT_FALSE(window->CanCancelFiling());
  // The holder name was changed only in the client; CancelUpdates drops that change, so nothing
  // reaches the server and later tests still find the demo data.
  window->cdCCMList->CancelUpdates();
  // An empty list: only "新案件" and "重新讀取".
  window->edSBMName->setText(U("沒有這個場所"));
  window->AcReload->execute();
  // The name matches no site, so the list must be empty before the disabled states mean anything.
  ASSERT_TRUE(window->cdCCMList->IsEmpty());
  EXPECT_FALSE(window->CanDelete() || window->NotEmpty() || window->CanFile() || window->HasReceipt() ||
               window->CanCancelFiling());
  ui::Action::updateAll();
  // Every action that needs a current row must be disabled on the empty list.
  for (TevAction* a : {window->AcDelete, window->AcCopyCase, window->AcEdit, window->AcFile, window->AcReceipt,
                       window->AcPreview, window->AcHistory, window->AcCancelFiling})
    EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  EXPECT_TRUE(window->AcNew->isEnabled());
  EXPECT_TRUE(window->AcReload->isEnabled());
}

TEST_F(CCMFormE2E, ANewCaseHasItsDefaultsAndAKeyOfItsOwnAndReachesTheServerOnClosingItsTab) {
  window->AcNew->execute();
  ASSERT_EQ(window->pcCCM->pageCount(), 2);
  EXPECT_EQ(window->pcCCM->tabText(1), U("新案件"));
  // The tab key and the case key are both 38 characters and differ, so a new tab's identity is not
  // its case's identity.
  const QString tabKey = GetTabSheetID(window->pcCCM->page(1));
  EXPECT_EQ(tabKey.size(), 38);
  TCCMFrame* frame = ActiveFrame();
  ASSERT_TRUE(frame);
  TCCMCDS* c = frame->cdCCM;
  // A new case is one record holding one pending change, with the defaults below filled in for the
  // signed-in user.
  ASSERT_EQ(c->RecordCount(), 1);
  const QString key = frame->CaseKey();
  EXPECT_EQ(key.size(), 38);
  EXPECT_NE(key, tabKey);
  EXPECT_EQ(c->IBSTATUS->AsString(), U("編輯中"));
  EXPECT_EQ(c->MCIDKIND->AsString(), U("身分證號"));
  EXPECT_EQ(c->IBUSERID->AsString(), U("6789王大明"));
  EXPECT_EQ(c->MNAME->AsString(), U("王大明"));
  EXPECT_EQ(c->ISSIM3->AsInteger(), 1);
  EXPECT_EQ(c->ChangeCount(), 1);
  EXPECT_EQ(Count(U("SELECT COUNT(*) FROM CCM WHERE CCMID = ?1"), key), 0);  // nothing applied

  QStringList seen;
  // The script answers the first modal question with OK and records its text in seen; closing the
  // tab must ask exactly that one question.
  ui::ModalScript script;
  script.then(Answer(ui::mrOk, &seen));
  EXPECT_TRUE(window->pcCCM->closePage(1));
  // Posted events run before the checks, so the upload and the list reload that follow the close
  // have finished.
  ProcessPosted();
  EXPECT_EQ(seen, QStringList{U("資料未上傳, 是否上傳")});
  EXPECT_EQ(Count(U("SELECT COUNT(*) FROM CCM WHERE CCMID = ?1 AND IBSTATUS = '編輯中' AND ISSIM3 = 1"), key), 1);
  // The list, loaded again, stands on the new case.
  EXPECT_EQ(window->CurrentKey(), key);
}

TEST_F(CCMFormE2E, ACaseMadeInATabIsFoundByItsOwnKey) {
  window->AcNew->execute();
  TCCMFrame* frame = ActiveFrame();
  const QString key = frame->CaseKey();
  // The new case is uploaded from its own tab while the tab stays open; a return value of zero is
  // expected before the list is reloaded.
  ASSERT_EQ(frame->cdCCM->ApplyUpdates(0), 0);  // uploaded from its tab
  // The list tab is made active before reloading and before each of the list actions that follow.
  window->pcCCM->setActivePage(window->pcCCM->page(0));
  window->AcReload->execute();
  ASSERT_TRUE(window->cdCCMList->Locate(U("CCMID"), key));
  // Editing it brings its tab forward instead of opening a second one.
  window->AcEdit->execute();
  EXPECT_EQ(window->pcCCM->pageCount(), 2);
  EXPECT_EQ(window->pcCCM->activePageIndex(), 1);
  // Copying and deleting it are refused while its tab is open, before any question.
  window->pcCCM->setActivePage(window->pcCCM->page(0));
  // The script has no answers, and the test later checks that it received no requests at all.
  ui::ModalScript script;
  const struct {
    TevAction* action;
    const char* message;
  } refused[] = {{window->AcCopyCase, "案件開啟中...請先上傳及關閉視窗後再複製"},
                 {window->AcDelete, "案件開啟中...請先關閉視窗後再刪除"}};
  for (const auto& r : refused) {
    try {
      r.action->execute();
      ADD_FAILURE() << r.message;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), U(r.message));
    }
  }
  // Both refusals came before any modal question, the tab is still there, and the case is still on
  // the server.
  EXPECT_TRUE(script.requests().isEmpty());
  EXPECT_EQ(window->pcCCM->pageCount(), 2);
  EXPECT_EQ(Count(U("SELECT COUNT(*) FROM CCM WHERE CCMID = ?1"), key), 1);
}

TEST_F(CCMFormE2E, OneTabPerCaseKey) {
  Select(kEditing);
  window->AcEdit->execute();
  ASSERT_EQ(window->pcCCM->pageCount(), 2);
  EXPECT_EQ(window->pcCCM->tabText(1), kEditing);
  EXPECT_EQ(ActiveFrame()->CaseKey(), kEditingKey);
  // The editing demo case opens with its three pages loaded in the frame.
  EXPECT_EQ(ActiveFrame()->cdCCMPage->RecordCount(), 3);
  window->pcCCM->setActivePage(window->pcCCM->page(0));
  // Editing the same row again from the list keeps the tab count at two.
  window->AcEdit->execute();
  EXPECT_EQ(window->pcCCM->pageCount(), 2);
  window->pcCCM->setActivePage(window->pcCCM->page(0));
  Select(kReturned);
  window->AcEdit->execute();
  EXPECT_EQ(window->pcCCM->pageCount(), 3);
  // The list tab has no close button, and each case tab has one.
  EXPECT_FALSE(window->pcCCM->hasCloseButton(0));
  EXPECT_TRUE(window->pcCCM->hasCloseButton(2));
}

TEST_F(CCMFormE2E, ACopyTakesTheCaseFieldsAndPagesIntoANewCaseAppliedOnlyWhenItsTabCloses) {
  Select(kEditing);
  QStringList seen;
  {
    ui::ModalScript script;
    // Cancel at the copy question must leave only the list tab; the second attempt answers OK.
    script.then(Answer(ui::mrCancel, &seen));
    window->AcCopyCase->execute();
  }
  EXPECT_EQ(window->pcCCM->pageCount(), 1);
  {
    ui::ModalScript script;
    script.then(Answer(ui::mrOk, &seen));
    window->AcCopyCase->execute();
  }
  // The same question is asked both times, once for each execute.
  EXPECT_EQ(seen, QStringList({U("複製本案件到新案件編輯 ?"), U("複製本案件到新案件編輯 ?")}));
  // The source's tab is gone; the new case's tab is active, captioned after the site name
  // (the editor follows the name it was given).
  ASSERT_EQ(window->pcCCM->pageCount(), 2);
  EXPECT_EQ(window->pcCCM->activePageIndex(), 1);
  EXPECT_EQ(window->pcCCM->tabText(1), U("案件:") + kEditing);
  TCCMFrame* frame = ActiveFrame();
  ASSERT_TRUE(frame);
  TCCMCDS* c = frame->cdCCM;
  const QString key = frame->CaseKey();
  EXPECT_NE(key, kEditingKey);
  struct Copied {
    data::TField* field;
    const char* value;
  };
  // Holder and site fields come over exactly as they are in the source, and the new case's status
  // is editing.
  const Copied copied[] = {
      {c->MID, "A123456789"},      {c->MNAME, "王大明"},           {c->MSEX, "男"},
      {c->MCADDR, "澄岳市中正區博愛路12號"}, {c->MTEL, "02-23110000"}, {c->MEMAIL, "holder@orlim.example"},
      {c->MISMAIL, "N"},           {c->SBMNAME, "澄岳商業大樓"},      {c->SBMADDR, "澄岳市中正區中山路一段100號"},
      {c->BUFLOOR, "12"},          {c->BDFLOOR, "2"},               {c->CCMFLOOR, "地上1至12層,地下1至2層"},
      {c->USELIC, "(100)澄使字第0123號"}, {c->USENAME, "辦公室"},   {c->IDNO, "12345678"},
      {c->SKIND, "RC"},            {c->MMOBIL, "0912345678"},       {c->S103, "101"},
      {c->MCIDKIND, "身分證號"},   {c->IBSTATUS, "編輯中"},
  };
  for (const Copied& f : copied) EXPECT_EQ(f.field->AsString(), U(f.value)) << f.field->FieldName().toStdString();
  // The area is compared as an exact float, so the value must survive the copy unrounded.
  EXPECT_EQ(c->AREA->AsFloat(), 4521.5);
  EXPECT_EQ(c->MBIRTHDAY->DisplayText(), U("1970/05/12"));
  // Period, result, description, contact and attachments are not copied.
  for (data::TField* f : QList<data::TField*>{c->IYEAR, c->ISEQ, c->BDATE, c->EDATE, c->STATUS, c->FMETHOD, c->USERMAN, c->USERTEL})
    EXPECT_TRUE(f->IsNull()) << f->FieldName().toStdString();
  // The new case starts with no attachments.
  EXPECT_EQ(frame->cdCCMAtts->RecordCount(), 0);
  // The pages, in order, with new keys.
  ASSERT_EQ(frame->cdCCMPage->RecordCount(), 3);
  QStringList kinds, notes, keys;
  for (frame->cdCCMPage->First(); !frame->cdCCMPage->Eof(); frame->cdCCMPage->Next()) {
    kinds << frame->cdCCMPage->CCMCODEID->AsString();
    notes << (frame->cdCCMPage->CCMPAGENOTE->IsNull() ? U("null") : frame->cdCCMPage->CCMPAGENOTE->AsString());
    keys << frame->cdCCMPage->CCMPAGEGUID->AsString();
    // Every copied page has the same data text, line by line with CRLF endings, and a null
    // sub-display.
    EXPECT_EQ(frame->cdCCMPage->CCMDATA->AsString(), U("1=1\r\n2=符合\r\n3=○\r\n"));
    EXPECT_TRUE(frame->cdCCMPage->CCMSUBDISP->IsNull());
  }
  EXPECT_EQ(kinds, QStringList({U("1"), U("2"), U("10")}));
  EXPECT_EQ(notes, QStringList({U("一樓-辦公室"), U("null"), U("null")}));
  EXPECT_EQ(keys.size(), 3);
  // Putting the keys into a set checks that the three page keys are all different.
  EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), 3);
  for (const QString& k : keys) {
    EXPECT_EQ(k.size(), 38);
    // No page key starts with the demo prefix, so none of them was taken from the source pages.
    EXPECT_FALSE(k.startsWith(U("{0C5E0D1A")));
  }
  // Nothing reached the server; closing the tab asks, then applies the case with its pages.
  EXPECT_EQ(Count(U("SELECT COUNT(*) FROM CCM WHERE CCMID = ?1"), key), 0);
  ui::ModalScript script;
  script.then(Answer(ui::mrOk, &seen));
  // The count is taken without draining posted events, so the apply must have finished inside
  // closePage.
  EXPECT_TRUE(window->pcCCM->closePage(1));
  EXPECT_EQ(Count(U("SELECT COUNT(*) FROM CCM WHERE CCMID = ?1 AND SBMNAME = '澄岳商業大樓'"), key), 1);
  EXPECT_EQ(Count(U("SELECT COUNT(*) FROM CCMPAGE WHERE CCMID = ?1"), key), 3);
  EXPECT_EQ(Count(U("SELECT COUNT(*) FROM CCMPAGE WHERE CCMID = ?1"), kEditingKey), 3);  // the source as it was
}

TEST_F(CCMFormE2E, DeletingACaseInEditingAsksAndDeletesItWithItsPages) {
  Select(kEditing);
  QStringList seen;
  {
    ui::ModalScript script;
    script.then(Answer(ui::mrCancel, &seen));
    // Cancel at the delete question must leave the case on the server.
    window->AcDelete->execute();
  }
  EXPECT_EQ(Count(U("SELECT COUNT(*) FROM CCM WHERE CCMID = ?1"), kEditingKey), 1);
  {
    ui::ModalScript script;
    script.then(Answer(ui::mrOk, &seen));
    window->AcDelete->execute();
  }
  EXPECT_EQ(seen, QStringList({U("刪除本筆資料 ?"), U("刪除本筆資料 ?")}));
  EXPECT_EQ(Count(U("SELECT COUNT(*) FROM CCM WHERE CCMID = ?1"), kEditingKey), 0);
  // The case's pages are gone from CCMPAGE together with the case itself.
  EXPECT_EQ(Count(U("SELECT COUNT(*) FROM CCMPAGE WHERE CCMID = ?1"), kEditingKey), 0);
  // Names() reads the list after the delete, which no longer holds the deleted case.
  EXPECT_FALSE(Names().contains(kEditing));
}

TEST_F(CCMFormE2E, ClosingATabAsksAboutTheChangeLogThenUploadsOrDiscards) {
  // The discarded run comes first, so its check shows its text was dropped before the uploaded run
  // stores a different text.
  for (const bool upload : {false, true}) {
    SCOPED_TRACE(upload ? "uploaded" : "discarded");
    Select(kEditing);
    window->AcEdit->execute();
    SetMethod(ActiveFrame(), upload ? U("更換滅火器兩具") : U("不要的說明"));
    QStringList seen;
    ui::ModalScript script;
    script.then(Answer(upload ? ui::mrOk : ui::mrCancel, &seen));
    EXPECT_TRUE(window->pcCCM->closePage(1));
    ProcessPosted();
    EXPECT_EQ(seen, QStringList{U("資料未上傳, 是否上傳")});
    EXPECT_EQ(window->pcCCM->pageCount(), 1);
    // In both runs the list ends up on the edited case after the tab closes.
    EXPECT_EQ(window->CurrentKey(), kEditingKey);
    EXPECT_EQ(Count(U("SELECT COUNT(*) FROM CCM WHERE CCMID = ?1 AND FMETHOD = '更換滅火器兩具'"), kEditingKey),
              upload ? 1 : 0);
  }
  // An edit begun that changed nothing is no change: no question.
  window->AcEdit->execute();
  // Edit is called with no field change; closing must then ask nothing, as the empty script's
  // request list shows.
  ActiveFrame()->cdCCM->Edit();
  ui::ModalScript script;
  EXPECT_TRUE(window->pcCCM->closePage(1));
  EXPECT_TRUE(script.requests().isEmpty());
}

// A header field typed and closed at once, as the user does it: the keys go into the editor,
// and the tab's close button (or the window's, or the main window's) is clicked without the
// editor being left first. What was typed is asked about and stored on yes; at the program's
// end, where nobody can be asked, it is stored without a question.
TEST_F(CCMFormE2E, AHeaderFieldTypedAndClosedAtOnceIsAskedAboutAndStored) {
  // Each row has its own phone number so the value stored in each run can be told apart, plus a
  // way to close and whether a question is expected. Only resetting the main window, the program's
  // end, goes unasked.
  const struct {
    const char* name;
    const char* tel;
    std::function<void()> close;
    bool asked;
  } rows[] = {
      {"the tab's close button", "0911000001",
       [this] {
         QToolButton* close = nullptr;
         for (QToolButton* b : window->pcCCM->findChildren<QToolButton*>())
           if (b->property("orlimClose").toBool() && !b->isHidden()) close = b;
         ASSERT_TRUE(close);
         QTest::mouseClick(close, Qt::LeftButton);
       },
       true},
      {"the window's close", "0911000002", [this] { EXPECT_TRUE(window->Close()); }, true},
      {"the main window's close", "0911000003", [this] { EXPECT_TRUE(form->close()); }, true},
      {"the program's end", "0911000004", [this] { form.reset(); }, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // Rows after a closed window or main window sign in again and reopen the case window from the
    // menu as needed.
    if (!form) form = testsupport::SignIn(*server, decltest::kWang);
    if (!CCMForm) form->dxBarButton1Click();
    window = CCMForm;
    ASSERT_TRUE(window);
    Select(kEditing);
    window->AcEdit->execute();
    ASSERT_EQ(window->pcCCM->pageCount(), 2);
    QLineEdit* tel = EditorOn(ActiveFrame(), "USERTEL");
    ASSERT_TRUE(tel);
    tel->setFocus();
    // Ctrl+A selects the old text, so the typed digits replace it.
    QTest::keyClick(tel, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(tel, QString::fromLatin1(r.tel));
    // Typing alone records no change in the dataset, so the question and the stored value below
    // show that the close itself picked up the text still in the editor.
    ASSERT_EQ(ActiveFrame()->cdCCM->ChangeCount(), 0) << "typed, not yet left";
    QStringList seen;
    {
      // The script lives only inside this block, so its answers cannot reach a later row.
      ui::ModalScript script;
      script.then(Answer(ui::mrOk, &seen));
      r.close();
      ProcessPosted();
    }
    EXPECT_EQ(seen, r.asked ? QStringList{U("資料未上傳, 是否上傳")} : QStringList());
    EXPECT_EQ(Count(U("SELECT COUNT(*) FROM CCM WHERE CCMID = ?1 AND USERTEL = '%1'").arg(QString::fromLatin1(r.tel)),
                    kEditingKey),
              1);
  }
}

// Every tab counts, not only the first or the last: two tabs with a field still being typed
// are both asked about when the window closes and both stored; at the program's end both are
// stored without a question.
TEST_F(CCMFormE2E, EveryTabsTypedFieldIsStoredWhenTheWindowOrTheProgramEnds) {
  // Key of the returned demo case, the second tab opened in each run.
  const QString returnedKey = U("{0C5E0D1A-0000-4000-8000-000000000105}");
  for (const bool atEnd : {false, true}) {
    SCOPED_TRACE(atEnd ? "the program's end" : "the window's close");
    if (!form) form = testsupport::SignIn(*server, decltest::kWang);
    if (!CCMForm) form->dxBarButton1Click();
    window = CCMForm;
    ASSERT_TRUE(window);
    // Each run uses its own prefix, so the values stored by the first run cannot satisfy the
    // checks of the second.
    const QString tel = atEnd ? U("0922") : U("0933");
    for (const QString& name : {kEditing, kReturned}) {
      Select(name);
      window->AcEdit->execute();
      QLineEdit* edit = EditorOn(ActiveFrame(), "USERTEL");
      ASSERT_TRUE(edit);
      edit->setFocus();
      QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(edit, tel + (name == kEditing ? U("000001") : U("000002")));
    }
    ASSERT_EQ(window->pcCCM->pageCount(), 3);
    QStringList seen;
    {
      ui::ModalScript script;
      // Two OK answers are queued, one for each open case tab.
      script.then(Answer(ui::mrOk, &seen)).then(Answer(ui::mrOk, &seen));
      if (atEnd)
        form.reset();
      else
        EXPECT_TRUE(window->Close());
      ProcessPosted();
    }
    // Closing the window asks once per tab; the program's end asks nothing, yet both values are
    // stored either way.
    EXPECT_EQ(seen.size(), atEnd ? 0 : 2);
    EXPECT_EQ(Count(U("SELECT COUNT(*) FROM CCM WHERE CCMID = ?1 AND USERTEL = '%1'").arg(tel + U("000001")), kEditingKey),
              1);
    EXPECT_EQ(Count(U("SELECT COUNT(*) FROM CCM WHERE CCMID = ?1 AND USERTEL = '%1'").arg(tel + U("000002")), returnedKey),
              1);
  }
}

TEST_F(CCMFormE2E, ATabWhoseChangesTheServerRefusesStaysOpen) {
  Select(kFiled);  // no longer changeable on the server
  window->AcEdit->execute();
  TCCMFrame* frame = ActiveFrame();
  // Set on the frame's dataset before the change is made; the server's refusal then shows as a
  // second modal message that starts with the site name.
  frame->cdCCM->AutoCancelReconcileError = true;
  SetMethod(frame, U("申報後的修改"));
  QStringList seen;
  ui::ModalScript script;
  script.then(Answer(ui::mrOk, &seen)).then(Answer(ui::mrOk, &seen));
  // closePage returns false and the tab stays open with its refused change.
  EXPECT_FALSE(window->pcCCM->closePage(1));
  ASSERT_EQ(seen.size(), 2);
  EXPECT_EQ(seen[0], U("資料未上傳, 是否上傳"));
  EXPECT_TRUE(seen[1].startsWith(U("案件「北辰百貨公司」的資料未能存檔："))) << seen[1].toStdString();
  EXPECT_EQ(window->pcCCM->pageCount(), 2);
}

// Closing the window asks about each tab's changes as closing the tab does: no drops them,
// yes stores them, and changes the server refuses keep the window open with them.
TEST_F(CCMFormE2E, ClosingTheWindowAsksAboutEachTabsChangesThenUploadsOrDiscards) {
  // Counts how often the editing case holds the given FMETHOD text on the server.
  auto countMethod = [&](const QString& method) {
    return Count(U("SELECT COUNT(*) FROM CCM WHERE CCMID = ?1 AND FMETHOD = '%1'").arg(method), kEditingKey);
  };

  // A refused change keeps the window open, with its tab.
  Select(kFiled);  // no longer changeable on the server
  window->AcEdit->execute();
  ActiveFrame()->cdCCM->AutoCancelReconcileError = true;
  SetMethod(ActiveFrame(), U("申報後的修改"));
  {
    QStringList seen;
    ui::ModalScript script;
    script.then(Answer(ui::mrOk, &seen)).then(Answer(ui::mrOk, &seen));
    // Close returns false when the server refuses a tab's change, and the window stays as CCMForm.
    EXPECT_FALSE(window->Close());
    ProcessPosted();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0], U("資料未上傳, 是否上傳"));
    EXPECT_TRUE(seen[1].startsWith(U("案件「北辰百貨公司」的資料未能存檔："))) << seen[1].toStdString();
    ASSERT_EQ(CCMForm, window);
    EXPECT_EQ(window->pcCCM->pageCount(), 2);
  }
  // Dropped on purpose: the refused tab closes without storing.
  {
    QStringList seen;
    ui::ModalScript script;
    // Cancel drops the refused change, so the tab closes without a second upload attempt.
    script.then(Answer(ui::mrCancel, &seen));
    EXPECT_TRUE(window->pcCCM->closePage(1));
    ProcessPosted();
  }

  // The first pass closes the window, so the second pass reopens it from the menu before editing.
  for (const bool upload : {false, true}) {
    SCOPED_TRACE(upload ? "uploaded" : "discarded");
    if (!CCMForm) {
      form->dxBarButton1Click();
      window = CCMForm;
      ASSERT_TRUE(window);
    }
    const QString method = upload ? U("關閉視窗前存檔的說明") : U("關閉視窗前不要的說明");
    Select(kEditing);
    window->AcEdit->execute();
    SetMethod(ActiveFrame(), method);
    QStringList seen;
    ui::ModalScript script;
    script.then(Answer(upload ? ui::mrOk : ui::mrCancel, &seen));
    // One question for the single changed tab; after it the window is gone and CCMForm is null.
    EXPECT_TRUE(window->Close());
    ProcessPosted();
    EXPECT_EQ(seen, QStringList{U("資料未上傳, 是否上傳")});
    EXPECT_EQ(CCMForm, nullptr);
    EXPECT_EQ(countMethod(method), upload ? 1 : 0);
  }
}
