// The case windows of the fire-prevention and hazardous-materials families against a real
// OrlimMSvr, opened from a signed-in main window as the menu opens them, on the demo cases
// of a new data folder (one case in each status): the WHERE text of every query
// combination and what the server lists for it, bad input refused with a clear message, the
// enable rules per status, a new case with its defaults, a refused one, deleting, one tab per
// case key, closing a tab or the window with unsaved changes, and the submitted event.
#include <gtest/gtest.h>

#include <QTest>

#include <functional>
#include <memory>
#include <ostream>

#include "declarations/uCGMFrame.h"
#include "declarations/uCGMQuery.h"
#include "declarations/uCHMFrame.h"
#include "declarations/uCHMNewDialog.h"
#include "declarations/uCHMQuery.h"
#include "declarations/uDeclStatus.h"
#include "platform/data/Field.h"
#include "platform/report/preview/PreviewWindow.h"
#include "platform/text/Exception.h"
#include "platform/ui/ModalSeam.h"
#include "tests/declarations/DeclClient.h"
#include "tests/platform/text/PrintQString.h"
#include "tests/support/SignedInMainForm.h"

using namespace decltest;
using testsupport::MainFormPtr;
using testsupport::Answer;
using testsupport::ProcessPosted;

namespace {

// What a test needs to know of a family.
struct Family {
  const char* label;
  // prefix is the head of every field name used below: prefix+"NAME", prefix+"STATUS", prefix+"ID"
  // and the others.
  QString prefix;  // CGM, CHM
  // The field the WHERE text compares with the receipt period.
  QString receiptDate;
  // The main window's menu handler for the family, called as (form->*open)().
  void (TMainForm::*open)();
  // Reads the family's global window pointer, which is null while the window is closed.
  TDeclQuery* (*window)();
  QString caption;
  // The question asked when a tab with unsaved changes is closed; each family has its own wording.
  QString closeQuestion;
  QString table;  // the server's case table
  // The demo cases' place names, by status: editing, applied, received, accepted, returned.
  QStringList names;
  // 16+32=48 and 32+64=96, the sums the dialog test reaches for the same two boxes.
  int constructionAndAdvance;  // the bits of "施工中防護計畫" and "事前提報"
};

// Lets gtest print a parameter by its label.
void PrintTo(const Family& f, std::ostream* os) { *os << f.label; }

const Family kFamilies[] = {
    {"fire prevention", U("CGM"), U("CGRDATE"), &TMainForm::bbCGMClick, []() -> TDeclQuery* { return CGMQuery; },
     U("申請案件"), U("資料未上傳, 是否上傳"), U("CGM"),
     {U("澄岳百貨公司"), U("北辰國民小學"), U("湖濱大飯店"), U("南嶺醫院"), U("西山商場新建工程")}, 48},
    {"hazardous materials", U("CHM"), U("CHRDATE"), &TMainForm::bbCHMClick, []() -> TDeclQuery* { return CHMQuery; },
     U("保安監督申請案件"), U("資料未存檔, 是否存檔"), U("CHM"),
     {U("澄岳加油站"), U("北辰化工廠"), U("東湖油料倉儲"), U("南嶺塗料廠"), U("西山液化石油氣分裝場")}, 96},
};

// Ticks boxes in the new-case dialog and presses its confirm button.
ui::ModalHandler TickAndConfirm(std::function<void(TDeclNewDialog*)> aTick) {
  return [aTick](const ui::ModalRequest& r) {
    auto* dialog = dynamic_cast<TDeclNewDialog*>(r.dialog);
    EXPECT_TRUE(dialog) << r.caption.toStdString();
    if (!dialog) return ui::ModalAnswer::of(ui::mrCancel);
    aTick(dialog);
    // The actions are updated first, because the confirm button stays disabled until they are
    // brought up to date with a ticked box.
    ui::Action::updateAll(dialog);
    QTest::mouseClick(dialog->findChild<QWidget*>(U("bnFinish")), Qt::LeftButton);
    return ui::ModalAnswer::keep();
  };
}

// Leaves the list cursor past the last row, which is why the tests call Select before using the
// current case.
QStringList ListNames(TDeclQuery* w) {
  QStringList out;
  TBaseGenCDS* list = w->ListDataSet();
  if (!list->Active()) return out;
  for (list->First(); !list->Eof(); list->Next()) out << w->ListField(U("NAME"))->AsString();
  // Sorted, so the comparisons do not depend on the order the server lists its rows in.
  out.sort();
  return out;
}

QStringList Sorted(QStringList l) {
  l.sort();
  return l;
}

class DeclQueryE2E : public ::testing::TestWithParam<Family> {
 protected:
  // A server of its own for each test: the tests change the demo cases.
  void SetUp() override {
    server = std::make_unique<ServerProcess>();
    form = testsupport::SignIn(*server, kWang);
    ASSERT_TRUE(form->UserInfo);
    (form.get()->*family().open)();
    window = family().window();
    ASSERT_TRUE(window);
  }
  void TearDown() override {
    // The form and its windows go first and their posted events are run, and only then is the
    // server stopped.
    form.reset();
    ProcessPosted();
    server.reset();
  }
  const Family& family() const { return GetParam(); }
  QString name(int status) const { return family().names[status]; }
  // Moves the list to the case named aName.
  void Select(const QString& aName) {
    // A name missing from the list fails the test at once, naming the case.
    ASSERT_TRUE(window->ListDataSet()->Locate(family().prefix + U("NAME"), aName)) << aName.toStdString();
  }
  // The where text uses ?1 for value, for example "CGMID = ?1" with a key gives SELECT COUNT(*)
  // FROM CGM WHERE CGMID = ?1.
  int ServerCount(const QString& where, const QString& value) const {
    return CountRows(*server, U("SELECT COUNT(*) FROM %1 WHERE %2").arg(family().table, where), value);
  }
  TDeclCaseFrame* ActiveFrame() const { return CaseFrameOf<TDeclCaseFrame>(window->pcPage->activePage()); }
  // Edit and Post change the case locally only; the tests then check when, and whether, the change
  // reaches the server.
  void SetMemo(TDeclCaseFrame* frame, const QString& memo) {
    TServerGenCDS* cds = frame->CaseDataSet();
    cds->Edit();
    cds->FieldByName(family().prefix + U("MEMO"))->SetAsString(memo);
    cds->Post();
  }

  std::unique_ptr<ServerProcess> server;
  MainFormPtr form;
  TDeclQuery* window = nullptr;
};

// Gives each demo case a status index into Family::names.
enum { kEditing, kApplied, kReceived, kAccepted, kReturned };

}  // namespace

TEST_P(DeclQueryE2E, TheMenuOpensOneWindowOfTheFamilyAndBringsItForward) {
  EXPECT_EQ(window->Caption(), family().caption);
  EXPECT_EQ(window->pcPage->pageCount(), 1);
  EXPECT_EQ(window->pcPage->tabText(0), family().caption);
  EXPECT_TRUE(window->isMaximized());
  // The window opens with the list fetched: every case but the accepted one.
  EXPECT_EQ(ListNames(window), Sorted({name(kEditing), name(kApplied), name(kReceived), name(kReturned)}));
  (form.get()->*family().open)();
  EXPECT_EQ(family().window(), window);
  EXPECT_EQ(form->mdiChildren().size(), 1);
  // Closed, it clears its global reference; the menu opens a new one.
  EXPECT_TRUE(window->Close());
  // Posted events must be run before the global pointer reads null.
  ProcessPosted();
  EXPECT_EQ(family().window(), nullptr);
  (form.get()->*family().open)();
  EXPECT_NE(family().window(), nullptr);
}

TEST_P(DeclQueryE2E, EachQueryCombinationGivesItsWhereTextAndTheServerListsItsCases) {
  const Family& f = family();
  const QDate today = QDate::currentDate();
  // Dates in the WHERE text are written yyyy/MM/dd; t1, the day after today, is the exclusive end
  // of a period that holds today.
  const QString t = today.toString(U("yyyy/MM/dd"));
  const QString t1 = today.addDays(1).toString(U("yyyy/MM/dd"));
  // The status clause starts with a blank, and so does every name-only clause below.
  const QString status = U(" M.") + f.prefix + U("STATUS IN ('已收件','已受理')");
  const QString rdate = U("M.") + f.receiptDate;
  const QString nameLike = U("M.") + f.prefix + U("NAME LIKE ");
  const QString addrLike = U("M.") + f.prefix + U("ADDR LIKE ");
  struct Row {
    const char* label;
    bool ticked;
    QDate from, to;
    QString name, addr;
    QString where;
    QStringList listed;
  };
  // Traced: with the box ticked and today as both dates, the text is the status clause, then "AND
  // rdate >= 't' AND rdate < 't1'"; with no dates, the box alone still limits the list to the
  // received and accepted cases.
  const Row rows[] = {
      {"nothing entered: every case but the accepted", false, {}, {}, {}, {}, U("M.") + f.prefix + U("STATUS <> '已受理'"),
       {name(kEditing), name(kApplied), name(kReceived), name(kReturned)}},
      {"dates without the box count for nothing", false, today, today, {}, {}, U("M.") + f.prefix + U("STATUS <> '已受理'"),
       {name(kEditing), name(kApplied), name(kReceived), name(kReturned)}},
      {"the box with both dates empty: received and accepted", true, {}, {}, {}, {}, status,
       {name(kReceived), name(kAccepted)}},
      {"the box and a period holding today", true, today, today, {}, {},
       status + U(" AND ") + rdate + U(" >= '") + t + U("' AND ") + rdate + U(" < '") + t1 + U("'"),
       {name(kReceived), name(kAccepted)}},
      {"the box and a period before today", true, today.addDays(-30), today.addDays(-1), {}, {},
       status + U(" AND ") + rdate + U(" >= '") + today.addDays(-30).toString(U("yyyy/MM/dd")) + U("' AND ") + rdate +
           U(" < '") + t + U("'"),
       {}},
      {"the box and a first day only", true, today, {}, {}, {}, status + U(" AND ") + rdate + U(" >= '") + t + U("'"),
       {name(kReceived), name(kAccepted)}},
      {"a name alone lists accepted cases too", false, {}, {}, name(kAccepted).left(2), {},
       U(" ") + nameLike + U("'%") + name(kAccepted).left(2) + U("%'"), {name(kAccepted)}},
      {"a name inside the name", false, {}, {}, name(kEditing).mid(2, 2), {},
       U(" ") + nameLike + U("'%") + name(kEditing).mid(2, 2) + U("%'"), {name(kEditing)}},
      {"name and address", false, {}, {}, U("北辰"), U("北辰區"),
       U(" ") + nameLike + U("'%北辰%' AND  ") + addrLike + U("'%北辰區%'"), {name(kApplied)}},
      {"the box and a name: two blanks after AND", true, {}, {}, name(kAccepted).left(2), {},
       status + U(" AND  ") + nameLike + U("'%") + name(kAccepted).left(2) + U("%'"), {name(kAccepted)}},
      {"a quote is doubled", false, {}, {}, U("O'Neil"), {}, U(" ") + nameLike + U("'%O''Neil%'"), {}},
      {"brackets and underscores match themselves", false, {}, {}, U("a_b[c]"), {},
       U(" ") + nameLike + U("'%a[_]b[[]c[]]%'"), {}},
      {"a per-cent sign the user typed is a wildcard", false, {}, {}, U("澄岳%公司"), {},
       U(" ") + nameLike + U("'%澄岳%公司%'"), f.prefix == U("CGM") ? QStringList{name(kEditing)} : QStringList{}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    // Every control is set on every row, so nothing carries over from the row before.
    window->edIsClosed->setChecked(r.ticked);
    if (r.from.isValid()) window->edBDate->setDate(r.from); else window->edBDate->setNull();
    if (r.to.isValid()) window->edEDate->setDate(r.to); else window->edEDate->setNull();
    window->edCAMName->setText(r.name);
    window->edCAMAddr->setText(r.addr);
    EXPECT_EQ(window->WhereText(), r.where);
    ASSERT_NO_THROW(window->AcReload->execute());
    // After each reload the list holds exactly one parameter.
    EXPECT_EQ(window->ListDataSet()->Params().Count(), 1);
    EXPECT_EQ(ListNames(window), Sorted(r.listed));
  }
}

TEST_P(DeclQueryE2E, BadConditionsGetAClearMessageAndLeaveTheListAsItWas) {
  const QStringList before = ListNames(window);
  const QDate today = QDate::currentDate();
  struct Row {
    const char* label;
    bool ticked;
    QDate from, to;
    QString name, addr;
    QString message;
  };
  // The reversed period fails only with the box ticked; a character outside code page 950, or from
  // another script, fails in the name or in the address.
  const Row rows[] = {
      {"a period that ends before it starts", true, today, today.addDays(-1), {}, {},
       U("收件期間的結束日期 %1 早於開始日期 %2，請修改後再讀取資料")
           .arg(today.addDays(-1).toString(U("yyyy/MM/dd")), today.toString(U("yyyy/MM/dd")))},
      {"a character outside code page 950 in the name", false, {}, {}, U("大樓😀"), {},
       U("場所名稱含有無法查詢的字元「😀」，請修改後再讀取資料")},
      {"a character of another script in the address", false, {}, {}, {}, U("中山路한"),
       U("場所地址含有無法查詢的字元「한」，請修改後再讀取資料")},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    window->edIsClosed->setChecked(r.ticked);
    if (r.from.isValid()) window->edBDate->setDate(r.from); else window->edBDate->setNull();
    if (r.to.isValid()) window->edEDate->setDate(r.to); else window->edEDate->setNull();
    window->edCAMName->setText(r.name);
    window->edCAMAddr->setText(r.addr);
    try {
      window->AcReload->execute();
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), r.message);
    }
    // A refused reload leaves the rows fetched before it in place.
    EXPECT_EQ(ListNames(window), before);
  }
  // The same period without the box is no condition at all.
  window->edIsClosed->setChecked(false);
  window->edCAMName->clear();
  window->edCAMAddr->clear();
  EXPECT_NO_THROW(window->AcReload->execute());
}

TEST_P(DeclQueryE2E, EnableRulesFollowTheStatusOfTheCurrentCase) {
  // "%" matches every name, and a name condition alone lists the accepted case too.
  window->edCAMName->setText(U("%"));  // every case, the accepted one too
  window->AcReload->execute();
  struct Row {
    int status;
    bool remove, apply, receipt;
  };
  // Only the editing and returned cases may be deleted or submitted; only the received and
  // accepted cases have a receipt; every case can be edited.
  const Row rows[] = {
      {kEditing, true, true, false}, {kApplied, false, false, false}, {kReceived, false, false, true},
      {kAccepted, false, false, true}, {kReturned, true, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(name(r.status).toStdString());
    Select(name(r.status));
    EXPECT_EQ(window->CanDelete(), r.remove);
    EXPECT_EQ(window->CanApply(), r.apply);
    EXPECT_EQ(window->HasReceipt(), r.receipt);
    EXPECT_TRUE(window->CanEdit());
    // The actions are updated before their enabled state is read, since the Can* answers feed
    // them.
    ui::Action::updateAll();
    EXPECT_EQ(window->AcDelete->isEnabled(), r.remove);
    EXPECT_TRUE(window->AcEdit->isEnabled());
    EXPECT_TRUE(window->AcNew->isEnabled());
    EXPECT_TRUE(window->AcReload->isEnabled());
    EXPECT_EQ(window->AcReceipt->isEnabled(), r.receipt);
    EXPECT_EQ(window->AcApply->isEnabled(), r.apply);
  }
  // An empty list: only "讀取資料" and "新案件".
  window->edCAMName->setText(U("沒有這個場所"));
  window->AcReload->execute();
  ASSERT_TRUE(window->ListDataSet()->IsEmpty());
  EXPECT_FALSE(window->CanDelete() || window->CanEdit() || window->CanApply() || window->HasReceipt());
  ui::Action::updateAll();
  for (TevAction* a : {window->AcDelete, window->AcEdit, window->AcApply, window->AcReceipt})
    EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  EXPECT_TRUE(window->AcNew->isEnabled());
  EXPECT_TRUE(window->AcReload->isEnabled());
}

TEST_P(DeclQueryE2E, SubmittingFromTheListChecksTheCaseAndAsksFirst) {
  // The case being edited lacks what its kinds ask for: every problem at once, nothing changed.
  Select(name(kEditing));
  const QString editing = window->CurrentKey();
  QStringList seen;
  {
    ui::ModalScript script;
    script.then(Answer(ui::mrOk, &seen));
    window->AcApply->execute();
  }
  // All the problems come in one message, and the case's status on the server stays 編輯中.
  ASSERT_EQ(seen.size(), 1);
  EXPECT_TRUE(seen[0].contains(U("未有任何上傳附件"))) << seen[0].toStdString();
  EXPECT_TRUE(seen[0].endsWith(U("請修正資料後再申請"))) << seen[0].toStdString();
  EXPECT_EQ(ServerCount(family().prefix + U("ID = ?1 AND ") + family().prefix + U("STATUS = '編輯中'"), editing), 1);
  // The returned case is complete: the question, then the case is submitted again.
  Select(name(kReturned));
  const QString returned = window->CurrentKey();
  seen.clear();
  {
    ui::ModalScript script;
    script.then(Answer(ui::mrOk, &seen));
    window->AcApply->execute();
  }
  EXPECT_EQ(seen, QStringList{U("確認正式申請本案件")});
  EXPECT_EQ(ServerCount(family().prefix + U("ID = ?1 AND ") + family().prefix + U("STATUS = '申請中'"), returned), 1);
  // The list row shows the new status at once, so the submit action is disabled afterwards.
  EXPECT_TRUE(decl::StatusIs(window->ListField(U("STATUS")), decl::kStatusApplied));
  ui::Action::updateAll();
  EXPECT_FALSE(window->AcApply->isEnabled());
}

TEST_P(DeclQueryE2E, TheReceiptOfAReceivedCaseOpensInThePreview) {
  Select(name(kReceived));
  int previews = 0;
  ui::ModalScript script;
  script.then([&](const ui::ModalRequest& r) {
    auto* preview = dynamic_cast<report::PreviewWindow*>(r.dialog);
    EXPECT_NE(preview, nullptr);
    if (preview) {
      ++previews;
      EXPECT_EQ(preview->pageCount(), 1);
    }
    // The preview is answered with mrClose; exactly one preview with one page must be shown.
    return ui::ModalAnswer::of(ui::mrClose);
  });
  window->AcReceipt->execute();
  EXPECT_EQ(previews, 1);
  EXPECT_TRUE(script.unexpected().isEmpty());
  // Not while the case has no receipt.
  Select(name(kApplied));
  // On the applied case, which has no receipt, execute returns false.
  EXPECT_FALSE(window->AcReceipt->execute());
}

TEST_P(DeclQueryE2E, ANewCaseIsStoredWithItsDefaultsAndOpensInItsTab) {
  ui::ModalScript script;
  // Ticking construction clears the plan, its partner, so the kinds stored are construction and
  // advance report, the family's constructionAndAdvance.
  script.then(TickAndConfirm([](TDeclNewDialog* d) {
    d->cbPln->click();
    d->cbWrk->click();  // clears the plan
    d->cbPre->click();
  }));
  window->AcNew->execute();
  EXPECT_TRUE(script.unexpected().isEmpty());
  const QString key = window->CurrentKey();
  // The new key is 38 characters inside braces, the length of the Str(38) key fields.
  ASSERT_EQ(key.size(), 38);
  EXPECT_TRUE(key.startsWith(QLatin1Char('{')) && key.endsWith(QLatin1Char('}')));
  EXPECT_EQ(window->ListField(U("STATUS"))->AsString(), U("編輯中"));
  EXPECT_EQ(window->ListField(U("KIND"))->AsInteger(), family().constructionAndAdvance);
  EXPECT_EQ(window->ListField(U("NAME"))->AsString(), U("場所名稱"));
  // A change count of 0 means the new row has already been applied to the server.
  EXPECT_EQ(window->ListDataSet()->ChangeCount(), 0);
  // On the server with the signed-in user's identifier.
  EXPECT_EQ(ServerCount(family().prefix + U("ID = ?1 AND CGUSERID = '6789王大明' AND ") + family().prefix +
                            U("STATUS = '編輯中' AND ") + family().prefix + U("KIND = ") +
                            QString::number(family().constructionAndAdvance),
                        key),
            1);
  // Its tab, captioned with the placeholder name, holds the case.
  ASSERT_EQ(window->pcPage->pageCount(), 2);
  EXPECT_EQ(window->pcPage->activePageIndex(), 1);
  EXPECT_EQ(window->pcPage->tabText(1), U("場所名稱"));
  EXPECT_EQ(GetTabSheetID(window->pcPage->page(1)), key);
  TDeclCaseFrame* frame = ActiveFrame();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->CaseKey(), key);
  EXPECT_EQ(frame->CaseDataSet()->RecordCount(), 1);
  EXPECT_TRUE(frame->CanModify);
  // Back on the list the new case is found again after the list is fetched anew.
  window->pcPage->setActivePage(window->pcPage->page(0));
  EXPECT_EQ(window->CurrentKey(), key);
}

TEST_P(DeclQueryE2E, ACancelledNewCaseDialogCreatesNothing) {
  // "1 = 1" counts every case row, and the empty value is not used by that text.
  const int cases = ServerCount(U("1 = 1"), QString());
  ui::ModalScript script;
  script.answer(ui::mrCancel);
  window->AcNew->execute();
  // The cancelled dialog is the only modal, and no tab, local row or server row is added.
  EXPECT_EQ(script.requests().size(), 1);
  EXPECT_EQ(window->pcPage->pageCount(), 1);
  EXPECT_EQ(window->ListDataSet()->ChangeCount(), 0);
  EXPECT_EQ(ServerCount(U("1 = 1"), QString()), cases);
}

TEST_P(DeclQueryE2E, ANewCaseTheServerRefusesLeavesNoRowAndOpensNoTab) {
  const int rows = window->ListDataSet()->RecordCount();
  // The row reaches the server in a status a new case may not have.
  window->ListDataSet()->AutoCancelReconcileError = true;
  window->ListDataSet()->ClientDataSet()->BeforePost = [this](data::TClientDataSet*) {
    window->ListField(U("STATUS"))->SetAsString(U("已受理"));
  };
  ui::ModalScript script;
  script.then(TickAndConfirm([](TDeclNewDialog* d) { d->cbMan->click(); }));
  window->AcNew->execute();
  EXPECT_EQ(window->pcPage->pageCount(), 1);
  EXPECT_EQ(window->ListDataSet()->RecordCount(), rows);
  EXPECT_EQ(window->ListDataSet()->ChangeCount(), 0);
  // Five rows for kWang: the demo cases, one in each status, and nothing more.
  EXPECT_EQ(ServerCount(U("CGUSERID = ?1"), kWang), 5);  // the demo cases alone
}

TEST_P(DeclQueryE2E, DeletingACaseInEditingAsksAndDeletesItOnTheServer) {
  Select(name(kEditing));
  const QString key = window->CurrentKey();
  QStringList seen;
  {
    ui::ModalScript script;
    // The first answer cancels, so the case must still be on the server before the second answer
    // confirms.
    script.then(Answer(ui::mrCancel, &seen));
    window->AcDelete->execute();
  }
  EXPECT_EQ(ServerCount(family().prefix + U("ID = ?1"), key), 1);
  {
    ui::ModalScript script;
    script.then(Answer(ui::mrOk, &seen));
    window->AcDelete->execute();
  }
  // The same question comes before each of the two deletes.
  EXPECT_EQ(seen, QStringList({U("刪除本筆資料 ?"), U("刪除本筆資料 ?")}));
  EXPECT_EQ(ServerCount(family().prefix + U("ID = ?1"), key), 0);
  EXPECT_FALSE(ListNames(window).contains(name(kEditing)));
  EXPECT_EQ(window->ListDataSet()->ChangeCount(), 0);
}

TEST_P(DeclQueryE2E, ACaseOpenInATabIsNotDeleted) {
  Select(name(kReturned));
  const QString key = window->CurrentKey();
  window->AcEdit->execute();
  window->pcPage->setActivePage(window->pcPage->page(0));
  ASSERT_EQ(window->CurrentKey(), key);
  // An empty script: any modal at all would be an unexpected request.
  ui::ModalScript script;  // no question may come
  try {
    window->AcDelete->execute();
    ADD_FAILURE() << "deleted";
  } catch (const Exception& e) {
    // A case open in a tab is refused with this message before any question is asked, and it stays
    // on the server.
    EXPECT_EQ(e.Message(), U("案件開啟中...請先關閉視窗後再刪除"));
  }
  EXPECT_TRUE(script.requests().isEmpty());
  EXPECT_EQ(ServerCount(family().prefix + U("ID = ?1"), key), 1);
}

TEST_P(DeclQueryE2E, OneTabPerCaseKey) {
  Select(name(kApplied));
  const QString applied = window->CurrentKey();
  window->AcEdit->execute();
  ASSERT_EQ(window->pcPage->pageCount(), 2);
  EXPECT_EQ(window->pcPage->tabText(1), name(kApplied));
  EXPECT_EQ(ActiveFrame()->CaseKey(), applied);
  // The applied case opens read-only; the returned case below opens for changes.
  EXPECT_FALSE(ActiveFrame()->CanModify);
  // Again from the list (the page change fetched it anew): the same tab comes forward.
  window->pcPage->setActivePage(window->pcPage->page(0));
  // Editing the same key again only brings its tab forward; no new page is added.
  window->AcEdit->execute();
  EXPECT_EQ(window->pcPage->pageCount(), 2);
  EXPECT_EQ(window->pcPage->activePageIndex(), 1);
  // Another case gets a tab of its own.
  window->pcPage->setActivePage(window->pcPage->page(0));
  Select(name(kReturned));
  window->AcEdit->execute();
  EXPECT_EQ(window->pcPage->pageCount(), 3);
  EXPECT_EQ(ActiveFrame()->CaseKey(), window->ListField(U("ID"))->AsString());
  EXPECT_TRUE(ActiveFrame()->CanModify);
  // Only the active editor tab has a close button; the list tab never has one.
  EXPECT_FALSE(window->pcPage->hasCloseButton(0));
  EXPECT_FALSE(window->pcPage->hasCloseButton(1));
  EXPECT_TRUE(window->pcPage->hasCloseButton(2));
}

TEST_P(DeclQueryE2E, ClosingATabWithUnsavedChangesAsksThenStoresOrDrops) {
  // The first round stores the memo and the second drops its own, so in both rounds exactly one
  // server row holds "補充說明:已更新", the one the first round stored.
  for (const bool store : {true, false}) {
    SCOPED_TRACE(store ? "stored" : "dropped");
    Select(name(kEditing));
    const QString key = window->CurrentKey();
    window->AcEdit->execute();
    const QString memo = store ? U("補充說明:已更新") : U("不要的變更");
    SetMemo(ActiveFrame(), memo);
    QStringList seen;
    ui::ModalScript script;
    script.then(Answer(store ? ui::mrOk : ui::mrCancel, &seen));
    // The question is answered inside closePage, and the page count is read only after the posted
    // events have run.
    EXPECT_TRUE(window->pcPage->closePage(1));
    ProcessPosted();
    EXPECT_EQ(seen, QStringList{family().closeQuestion});
    EXPECT_EQ(window->pcPage->pageCount(), 1);
    EXPECT_EQ(window->CurrentKey(), key);  // found again in the list fetched anew
    EXPECT_EQ(ServerCount(family().prefix + U("ID = ?1 AND ") + family().prefix + U("MEMO = '補充說明:已更新'"), key),
              1);
  }
  // A tab without changes closes without a question.
  window->AcEdit->execute();
  ui::ModalScript script;
  EXPECT_TRUE(window->pcPage->closePage(1));
  EXPECT_TRUE(script.requests().isEmpty());
}

TEST_P(DeclQueryE2E, ATabWhoseChangesTheServerRefusesStaysOpen) {
  Select(name(kApplied));  // no longer changeable on the server
  window->AcEdit->execute();
  TDeclCaseFrame* frame = ActiveFrame();
  // With AutoCancelReconcileError set, the server's refusal takes the change back without any
  // reconcile prompt.
  static_cast<TBaseGenCDS*>(frame->CaseDataSet())->AutoCancelReconcileError = true;
  SetMemo(frame, U("已送出後的修改"));
  QStringList seen;
  ui::ModalScript script;
  // Two answers: the first for the close question, the second for the refusal message, after which
  // the tab stays open.
  script.then(Answer(ui::mrOk, &seen)).then(Answer(ui::mrOk, &seen));
  EXPECT_FALSE(window->pcPage->closePage(1));
  ASSERT_EQ(seen.size(), 2);
  EXPECT_EQ(seen[0], family().closeQuestion);
  EXPECT_TRUE(seen[1].startsWith(U("案件「") + name(kApplied) + U("」的資料未能存檔："))) << seen[1].toStdString();
  EXPECT_EQ(window->pcPage->pageCount(), 2);
}

TEST_P(DeclQueryE2E, ClosingTheWindowStoresEveryEditorsChangesWithoutAsking) {
  Select(name(kEditing));
  const QString editing = window->CurrentKey();
  window->AcEdit->execute();
  SetMemo(ActiveFrame(), U("關閉視窗時存檔"));
  window->pcPage->setActivePage(window->pcPage->page(0));
  Select(name(kReturned));
  const QString returned = window->CurrentKey();
  window->AcEdit->execute();
  SetMemo(ActiveFrame(), U("關閉視窗時存檔"));
  // An empty script: the close must store both editors' memos with no modal.
  ui::ModalScript script;
  EXPECT_TRUE(window->Close());
  ProcessPosted();
  EXPECT_TRUE(script.requests().isEmpty());
  EXPECT_EQ(family().window(), nullptr);
  for (const QString& key : {editing, returned})
    EXPECT_EQ(ServerCount(family().prefix + U("ID = ?1 AND ") + family().prefix + U("MEMO = '關閉視窗時存檔'"), key), 1);
}

TEST_P(DeclQueryE2E, ClosingTheWindowAsksAboutChangesTheServerRefuses) {
  Select(name(kReceived));
  window->AcEdit->execute();
  TDeclCaseFrame* frame = ActiveFrame();
  // The received case is no longer changeable on the server, so storing on close fails.
  static_cast<TBaseGenCDS*>(frame->CaseDataSet())->AutoCancelReconcileError = true;
  SetMemo(frame, U("收件後的修改"));
  QStringList seen;
  {
    ui::ModalScript script;
    // Cancelling the one question keeps the window open.
    script.then(Answer(ui::mrCancel, &seen));
    EXPECT_FALSE(window->Close());
    ProcessPosted();
  }
  ASSERT_EQ(seen.size(), 1);
  EXPECT_TRUE(seen[0].startsWith(U("案件「") + name(kReceived) + U("」的資料未能存檔：")));
  EXPECT_TRUE(seen[0].endsWith(U("仍要關閉視窗並放棄這個案件未存檔的資料 ?")));
  EXPECT_EQ(family().window(), window);  // kept open
  // The refused change was taken back by the reconcile step; closing again stores nothing
  // and asks nothing.
  ui::ModalScript script;
  EXPECT_TRUE(window->Close());
  ProcessPosted();
  EXPECT_EQ(family().window(), nullptr);
}

TEST_P(DeclQueryE2E, ClosingTheMainWindowClosesTheCaseWindowsFirst) {
  Select(name(kEditing));
  const QString key = window->CurrentKey();
  window->AcEdit->execute();
  SetMemo(ActiveFrame(), U("程式結束前存檔"));
  ui::ModalScript script;
  // Closing the main window first closes the case window, which stores the pending memo on the
  // way.
  EXPECT_TRUE(form->close());
  ProcessPosted();
  EXPECT_EQ(family().window(), nullptr);
  EXPECT_EQ(ServerCount(family().prefix + U("ID = ?1 AND ") + family().prefix + U("MEMO = '程式結束前存檔'"), key), 1);
}

// The test names end in the family prefix, CGM or CHM.
INSTANTIATE_TEST_SUITE_P(Families, DeclQueryE2E, ::testing::ValuesIn(kFamilies),
                         [](const ::testing::TestParamInfo<Family>& i) {
                           return std::string(i.param.prefix.toStdString());
                         });

TEST(CGMQueryE2E, ASubmittedEditorsTabClosesAndTheListIsFetchedAgain) {
  // Declared before the form, the server is destroyed after it; form.reset() and ProcessPosted at
  // the end close the windows while the server still runs.
  ServerProcess server;
  MainFormPtr form = testsupport::SignIn(server, kWang);
  form->bbCGMClick();
  ASSERT_TRUE(CGMQuery);
  ASSERT_TRUE(CGMQuery->cdCGMList->Locate(U("CGMNAME"), U("北辰國民小學")));
  CGMQuery->AcEdit->execute();
  ASSERT_EQ(CGMQuery->pcPage->pageCount(), 2);
  // Changed on the server meanwhile (as a submit does): the list shows it once fetched.
  ASSERT_EQ(Admin(server, {U("cgm"), U("receive"), CGMQuery->CurrentKey()}).code, 0);
  ui::ModalScript script;  // no question: the tab is not the active one when it closes
  // The submitted event is posted, so the tab stays until ProcessPosted runs, then closes and the
  // list is fetched again.
  PostCaseSubmitted();
  EXPECT_EQ(CGMQuery->pcPage->pageCount(), 2);  // posted: nothing yet
  ProcessPosted();
  EXPECT_EQ(CGMQuery->pcPage->pageCount(), 1);
  EXPECT_EQ(CGMQuery->pcPage->activePageIndex(), 0);
  EXPECT_TRUE(script.requests().isEmpty());
  ASSERT_TRUE(CGMQuery->cdCGMList->Locate(U("CGMNAME"), U("北辰國民小學")));
  EXPECT_TRUE(decl::StatusIs(CGMQuery->cdCGMList->CGMSTATUS, decl::kStatusReceived));
  form.reset();
  ProcessPosted();
}
