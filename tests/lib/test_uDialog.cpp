// The dialog family: sizes, modal results, Enter and Esc, the confirm rule.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QAbstractItemView>
#include <QGuiApplication>
#include <QScreen>
#include <QFontInfo>
#include <QLabel>
#include <QTest>

#include <stdexcept>

#include "lib/uDialog.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalSeam.h"
#include "tests/lib/TestRecord.h"

namespace {

// Size of the primary screen; the message memo cases derive their caps from it as screen width
// minus 100 and screen height minus 100.
QSize screenSize() { return QGuiApplication::primaryScreen()->geometry().size(); }

template <class T = QWidget>
T* find(const ui::ModalRequest& r, const char* name) {
  // Null when the request carries no dialog or the dialog has no child of that object name, so a
  // check such as EXPECT_FALSE(find(...)) works for absent buttons.
  return r.dialog ? r.dialog->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

// A dialog with three editors, a confirm rule and counters.
class Form : public TAskConfirmDialog {
 public:
  // Created in AfterConstruction in this order, top to bottom in one group; the tests reach them
  // directly to focus them and send keys.
  TevTextEdit* a = nullptr;
  TevMemoEdit* memo = nullptr;
  TevComboBox* combo = nullptr;
  TevTextEdit* b = nullptr;
  // The value CanFinish returns; with it false the confirm button is disabled and no press reaches
  // DoFinish.
  bool allow = true;
  // Bumped by DoFinish, AfterConfirm and AfterCancel, so a test can tell after Execute which of
  // the paths ran and how often.
  int finished = 0, confirmed = 0, cancelled = 0;
  // DoFinish counts first and throws after, so a failed attempt still shows in finished.
  bool fail = false;
  void AfterConstruction() override {
    // lcDialog is used only after the base hook has run.
    TAskConfirmDialog::AfterConstruction();
    TevLayoutGroup* g = lcDialog->Group();
    a = g->NewTextEdit(avTop, ahLeft, "甲", 10);
    memo = g->NewMemoEdit(avTop, ahLeft, "");
    combo = g->NewComboBox(avTop, ahLeft, "丙", 10, QStringList{"一", "二", "三"}, false);
    b = g->NewTextEdit(avTop, ahLeft, "乙", 10);
    // Each key test starts from the first editor.
    a->setFocus();
  }
  bool CanFinish() override { return allow; }
  bool DoFinish() override {
    ++finished;
    if (fail) throw std::runtime_error("資料有誤");
    return true;
  }
  void AfterConfirm() override { ++confirmed; }
  void AfterCancel() override { ++cancelled; }
  // Expose the protected buttons bnFinish and bnCancle to the tests.
  TevButton* finishButton() const { return bnFinish; }
  TevButton* cancelButton() const { return bnCancle; }
};

}  // namespace

// Defaults every TAskConfirmDialog starts with: 600 x 300, key preview on, centred, the given font
// at 16 pixels, no title, Esc not as cancel, Enter as Tab, and the two spaced button texts.
TEST(Dialogs, LookOfEveryDialog) {
  auto* d = ui::create<TAskConfirmDialog>(nullptr);
  EXPECT_EQ(d->Width(), 600);
  EXPECT_EQ(d->Height(), 300);
  EXPECT_TRUE(d->keyPreview());
  EXPECT_TRUE(d->centerOnScreen());
  EXPECT_EQ(QFontInfo(d->font()).family(), "AR PL UKai TW");
  EXPECT_EQ(QFontInfo(d->font()).pixelSize(), 16);
  EXPECT_TRUE(d->windowTitle().isEmpty());
  EXPECT_FALSE(d->EscAsCancel);
  EXPECT_TRUE(d->EnterAsTab);
  auto* fin = d->findChild<TevButton*>("bnFinish");
  auto* can = d->findChild<TevButton*>("bnCancle");
  ASSERT_TRUE(fin && can);
  EXPECT_EQ(fin->text(), " 確 認 ");
  EXPECT_EQ(can->text(), " 取 消 ");
  d->show();
  // The dialog is shown and laid out first so that the geometries compared below are final.
  d->lcDialog->ensureLayout();
  // Confirm at the right, cancel at the left, the hint between, all in the bottom row.
  EXPECT_LT(can->geometry().right(), fin->geometry().left());
  // Confirm ends within 10 pixels of the right edge and cancel starts within the bottom 40 pixels.
  EXPECT_GT(fin->geometry().right(), d->width() - 10);
  EXPECT_GT(can->geometry().top(), d->height() - 40);
  auto* hint = d->findChild<QLabel*>("xxHint");
  ASSERT_TRUE(hint);
  EXPECT_GT(hint->geometry().left(), can->geometry().right());
  EXPECT_LT(hint->geometry().right(), fin->geometry().left());
  d->SetHintMessage("請最少選擇一項申請項目");
  EXPECT_EQ(d->HintMessage(), "請最少選擇一項申請項目");
  // A hint is drawn in red and aligned right, toward the confirm button.
  EXPECT_EQ(hint->palette().color(QPalette::WindowText), clRed);
  EXPECT_TRUE(hint->alignment() & Qt::AlignRight);
  ui::destroy(d);
}

TEST(Dialogs, MessageMemoSizesAndAnswers) {
  struct Case {
    QString message;
    int width, height;
  };
  const QSize sc = screenSize();
  QString longText;
  // Two hundred lines, so the height passes the screen cap.
  for (int i = 0; i < 200; ++i) longText += QStringLiteral("第%1行\n").arg(i);
  // Width is 8 x w + 50 and height 14 x lines + 90: three lines give 14 x 3 + 90 = 132; "abc"
  // counts as 15 though it has three characters, and the 200 short lines of longText also count as
  // 15.
  const std::vector<Case> cases = {
      {"abc", 170, 104},                          // 8 x 15 + 50, 14 + 90
      {"一二三四五六七八九十", 210, 104},         // w = 20
      {"第一行\r\n第二行\n第三行", 170, 132},
      {longText, 8 * 15 + 50, sc.height() - 100},  // capped; the memo scrolls
      {QString(300, QLatin1Char('x')), sc.width() - 100, 104},
  };
  for (const Case& c : cases) {
    ui::ModalScript script;
    QSize seen;
    QString title, text;
    bool readOnly = false;
    // Runs when ShowMessageMemo opens its dialog modally: it records the size, caption, text and
    // read-only flag, then clicks the only button; keep() lets that click decide the result.
    script.then([&](const ui::ModalRequest& r) {
      seen = QSize(r.dialog->Width(), r.dialog->Height());
      title = r.caption;
      auto* memo = find<TevMemoEdit>(r, "MsgLabel");
      text = memo->text();
      readOnly = memo->isReadOnly();
      EXPECT_FALSE(find(r, "bnCancle"));  // one button only
      find<TevButton>(r, "bnFinish")->click();
      return ui::ModalAnswer::keep();
    });
    // True because the confirm click counts as a confirmation.
    EXPECT_TRUE(ShowMessageMemo(c.message));
    EXPECT_EQ(seen, QSize(c.width, c.height)) << c.message.left(20).toStdString();
    EXPECT_EQ(title, "請確認");
    EXPECT_TRUE(readOnly);
    // The memo holds "\r\n" as "\n", so the expected text is normalised the same way.
    EXPECT_EQ(text, QString(c.message).replace("\r\n", "\n"));
  }
}

// Three ways out that all answer false: Esc in a message memo, Esc on AskConfirm's cancel button,
// and closing AskDelete's window; an empty unexpected() means no modal request arrived beyond the
// scripted one.
TEST(Dialogs, EscAndCloseBoxAnswerCancel) {
  {
    ui::ModalScript script;
    script.then([](const ui::ModalRequest& r) {
      QTest::keyClick(find(r, "MsgLabel"), Qt::Key_Escape);
      return ui::ModalAnswer::keep();
    });
    EXPECT_FALSE(ShowMessageMemo("abc"));
    EXPECT_TRUE(script.unexpected().isEmpty());
  }
  {
    ui::ModalScript script;
    script.then([](const ui::ModalRequest& r) {
      QTest::keyClick(find(r, "bnCancle"), Qt::Key_Escape);
      return ui::ModalAnswer::keep();
    });
    EXPECT_FALSE(AskConfirm("確定嗎?", true, "請確認"));
    EXPECT_TRUE(script.unexpected().isEmpty());
  }
  {
    ui::ModalScript script;
    script.then([](const ui::ModalRequest& r) {
      r.dialog->close();  // the close box
      return ui::ModalAnswer::keep();
    });
    EXPECT_FALSE(AskDelete());
    EXPECT_TRUE(script.unexpected().isEmpty());
  }
}

// A plain confirm dialog keeps EscAsCancel false, so Esc in an editor leaves it open; the finish
// click then ends it as a single confirmation.
TEST(Dialogs, EscDoesNothingUnlessAsked) {
  auto* d = ui::create<Form>();
  ui::ModalScript script;
  bool open = false;
  script.then([&](const ui::ModalRequest&) {
    QTest::keyClick(d->a, Qt::Key_Escape);
    // Sampled right after the key and before the finish click ends the modal loop.
    open = d->isVisible() && d->modalResult() == ui::mrNone;
    d->finishButton()->click();
    return ui::ModalAnswer::keep();
  });
  EXPECT_TRUE(d->Execute());
  EXPECT_TRUE(open);
  EXPECT_EQ(d->confirmed, 1);
  EXPECT_EQ(d->cancelled, 0);
  ui::destroy(d);
}

TEST(Dialogs, QuestionSizeFocusAndButtonTexts) {
  ui::ModalScript script;
  QSize size;
  QWidget* focus = nullptr;
  QString fin, can, caption, message;
  script.then([&](const ui::ModalRequest& r) {
    auto* d = static_cast<TAskDialog*>(r.dialog);
    size = QSize(d->Width(), d->Height());
    focus = d->focusWidget();
    fin = d->ConfirmButton()->text();
    can = d->CancelButton()->text();
    caption = d->MessageMemo()->LayoutItem->parentGroup()->caption();
    message = d->MessageMemo()->text();
    EXPECT_EQ(r.caption, "");  // the window itself has no caption
    // With the second argument false the focus starts on cancel.
    EXPECT_EQ(focus, d->CancelButton());
    // of(mrOk) ends the dialog with that result without any click.
    return ui::ModalAnswer::of(ui::mrOk);
  });
  // Two lines; the longer has 12 characters: w = 24.
  EXPECT_TRUE(AskConfirm("是否已使用申報書預覽功能開啟檔案\n請確認", false, "申報前確認事項", "是", "否"));
  // The first line has 16 characters, counted as 32, so 8 x 32 + 100 = 356 wide; two lines give 24
  // x 2 + 110 = 158 high.
  EXPECT_EQ(size, QSize(8 * 32 + 100, 24 * 2 + 110));
  EXPECT_EQ(fin, "是");
  EXPECT_EQ(can, "否");
  EXPECT_EQ(caption, "申報前確認事項");
  EXPECT_EQ(message, "是否已使用申報書預覽功能開啟檔案\n請確認");

  // Default texts and a true second argument: focus starts on confirm, and the cancel answer
  // returns false.
  script.then([&](const ui::ModalRequest& r) {
    focus = r.dialog->focusWidget();
    fin = static_cast<TAskDialog*>(r.dialog)->ConfirmButton()->text();
    EXPECT_EQ(focus, static_cast<TAskDialog*>(r.dialog)->ConfirmButton());
    return ui::ModalAnswer::of(ui::mrCancel);
  });
  EXPECT_FALSE(AskConfirm("資料未上傳, 是否上傳", true, "請確認"));
  EXPECT_EQ(fin, " 確 認 ");
}

TEST(Dialogs, AskTwiceAndAskDelete) {
  {
    ui::ModalScript script;
    // Two ok answers pass both questions.
    script.answer(ui::mrOk).answer(ui::mrOk);
    EXPECT_TRUE(AskTwice("取消掛件"));
    ASSERT_EQ(script.requests().size(), 2);
  }
  {
    QStringList messages;
    ui::ModalScript script;
    auto record = [&](int result) {
      // messages is captured by reference and result by value, since record's parameter is gone by
      // the time the step runs.
      return [&messages, result](const ui::ModalRequest& r) {
        messages << static_cast<TAskDialog*>(r.dialog)->MessageMemo()->text();
        EXPECT_EQ(r.dialog->focusWidget(), static_cast<TAskDialog*>(r.dialog)->CancelButton());
        return ui::ModalAnswer::of(result);
      };
    };
    script.then(record(ui::mrOk)).then(record(ui::mrCancel));
    EXPECT_FALSE(AskTwice("取消掛件"));
    // The second question repeats the first with "再次確認" in front.
    EXPECT_EQ(messages, QStringList({"取消掛件", "再次確認取消掛件"}));
  }
  {
    ui::ModalScript script;
    script.answer(ui::mrCancel);
    EXPECT_FALSE(AskTwice("取消掛件"));
    EXPECT_EQ(script.requests().size(), 1);  // no second question
  }
  {
    ui::ModalScript script;
    QString message, caption;
    script.then([&](const ui::ModalRequest& r) {
      auto* d = static_cast<TAskDialog*>(r.dialog);
      message = d->MessageMemo()->text();
      caption = d->MessageMemo()->LayoutItem->parentGroup()->caption();
      EXPECT_EQ(d->focusWidget(), d->CancelButton());
      return ui::ModalAnswer::of(ui::mrOk);
    });
    // AskDelete with no arguments asks its fixed question under "請確認", focus on cancel.
    EXPECT_TRUE(AskDelete());
    EXPECT_EQ(message, "刪除本筆資料 ?");
    EXPECT_EQ(caption, "請確認");
  }
}

TEST(Dialogs, ModalResultsCountAsConfirmedOnlyForOkYesAllAndYesToAll) {
  const std::vector<std::pair<int, bool>> cases = {
      {ui::mrOk, true},     {ui::mrYes, true},    {ui::mrAll, true},   {ui::mrYesToAll, true},
      {ui::mrCancel, false}, {ui::mrNo, false},   {ui::mrAbort, false}, {ui::mrRetry, false},
      {ui::mrIgnore, false}, {ui::mrClose, false}, {ui::mrNoToAll, false}};
  // The numeric values of the results are pinned as well as their meaning.
  EXPECT_EQ(ui::mrOk, 1);
  EXPECT_EQ(ui::mrCancel, 2);
  EXPECT_EQ(ui::mrYes, 6);
  EXPECT_EQ(ui::mrAll, 12);
  EXPECT_EQ(ui::mrYesToAll, 14);
  for (const auto& [result, ok] : cases) {
    auto* d = ui::create<Form>();
    ui::ModalScript script;
    // A structured binding cannot be captured directly in C++17, so it is copied into a named
    // capture.
    script.then([result = result, d](const ui::ModalRequest&) {
      // Setting a result inside the modal loop ends Execute with it; keep() leaves that result
      // untouched.
      d->setModalResult(result);
      return ui::ModalAnswer::keep();
    });
    EXPECT_EQ(d->Execute(), ok) << result;
    // Exactly one of AfterConfirm and AfterCancel runs per Execute.
    EXPECT_EQ(d->confirmed, ok ? 1 : 0);
    EXPECT_EQ(d->cancelled, ok ? 0 : 1);
    ui::destroy(d);
  }
}

TEST(Dialogs, EnterMovesToTheNextFieldAndNeverPressesAButton) {
  auto* d = ui::create<Form>();
  ui::ModalScript script;
  script.then([&](const ui::ModalRequest&) {
    // Text editor: the focus moves on, the dialog stays open.
    d->a->setFocus();
    QTest::keyClick(d->a, Qt::Key_Return);
    // Lets whatever Enter queued take effect before focus and visibility are checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(d->isVisible());
    EXPECT_NE(d->focusWidget(), d->a);
    // Memo: a new line.
    d->memo->setFocus();
    typeText(d->memo, "一");
    QTest::keyClick(d->memo, Qt::Key_Return);
    typeText(d->memo, "二");
    QCoreApplication::processEvents();
    // In a memo Enter adds a line break and the focus stays.
    EXPECT_EQ(d->memo->text(), "一\n二");
    EXPECT_EQ(d->focusWidget(), d->memo);
    // An open drop-down list takes Enter to pick its entry.
    d->combo->setFocus();
    d->combo->showPopup();
    EXPECT_TRUE(d->combo->isPopupOpen());
    QAbstractItemView* view = d->combo->view();
    // Row 1 is "二", the second item of the list given in AfterConstruction.
    view->setCurrentIndex(view->model()->index(1, 0));
    QTest::keyClick(view, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(d->combo->text(), "二");
    EXPECT_FALSE(d->combo->isPopupOpen());
    EXPECT_TRUE(d->isVisible());
    // On the confirm button Enter moves on too: no button is pressed.
    d->finishButton()->setFocus();
    QTest::keyClick(d->finishButton(), Qt::Key_Return);
    QCoreApplication::processEvents();
    // Enter on the confirm button moves focus and never calls DoFinish.
    EXPECT_EQ(d->finished, 0);
    EXPECT_TRUE(d->isVisible());
    EXPECT_NE(d->focusWidget(), d->finishButton());
    // No button was pressed, so the script itself closes the dialog with cancel.
    return ui::ModalAnswer::of(ui::mrCancel);
  });
  EXPECT_FALSE(d->Execute());
  EXPECT_TRUE(script.unexpected().isEmpty());
  ui::destroy(d);
}

TEST(Dialogs, EnterInAModifiedBoundEditorPostsItAndRerunsTheConfirmRule) {
  TestRecord rec;
  rec.add("PWD", "密碼", 10, 10);
  struct Login : TAskConfirmDialog {
    TestRecord* rec = nullptr;
    TevDBTextEdit* pwd = nullptr;
    void AfterConstruction() override {
      TAskConfirmDialog::AfterConstruction();
      lcDialog->DataSource = rec;
      pwd = lcDialog->Group()->NewDBTextEdit(avTop, ahLeft, rec->field("PWD"));
    }
    bool CanFinish() override { return !rec->value("PWD").toString().isEmpty(); }
    TevButton* fin() const { return bnFinish; }
  };
  struct Make : Login {
    // Login's AfterConstruction dereferences rec, so it has to be set here, in the constructor.
    explicit Make(TestRecord* r) { rec = r; }
  };
  auto* d = ui::create<Make>(&rec);
  ui::ModalScript script;
  script.then([&](const ui::ModalRequest&) {
    EXPECT_FALSE(d->fin()->isEnabled());
    d->pwd->setFocus();
    QTest::keyClicks(d->pwd, "1234");
    EXPECT_FALSE(d->fin()->isEnabled());  // not posted yet
    // Enter posts the typed text into the record, after which the confirm rule sees a password and
    // enables the button.
    QTest::keyClick(d->pwd, Qt::Key_Return);
    EXPECT_EQ(rec.value("PWD").toString(), "1234");
    EXPECT_TRUE(d->fin()->isEnabled());
    d->fin()->click();
    return ui::ModalAnswer::keep();
  });
  EXPECT_TRUE(d->Execute());
  ui::destroy(d);
}

TEST(Dialogs, ConfirmRuleGuardsTheButtonAndFailuresKeepTheDialogOpen) {
  auto* d = ui::create<Form>();
  d->allow = false;
  ui::ModalScript script;
  script.then([&](const ui::ModalRequest&) {
    EXPECT_FALSE(d->finishButton()->isEnabled());
    // Click, Space and Enter are all tried while the button is disabled; none reaches DoFinish.
    d->finishButton()->click();
    d->finishButton()->setFocus();
    QTest::keyClick(d->finishButton(), Qt::Key_Space);
    QTest::keyClick(d->a, Qt::Key_Return);
    EXPECT_EQ(d->finished, 0);
    EXPECT_TRUE(d->isVisible());
    // Allowed, but the work fails: the dialog stays, the button is enabled again and the
    // error reaches the default handler.
    d->allow = true;
    d->fail = true;
    d->finishButton()->refresh();
    // refresh plus an idle pass re-evaluate CanFinish, which now returns true.
    ui::Application::instance()->idle();
    EXPECT_TRUE(d->finishButton()->isEnabled());
    // DoFinish throws: it counts once, the dialog stays open and the button is enabled again.
    d->finishButton()->click();
    EXPECT_EQ(d->finished, 1);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->finishButton()->isEnabled());
    d->fail = false;
    d->finishButton()->click();
    return ui::ModalAnswer::keep();
  });
  // The second step answers the message box raised by the failed DoFinish, shown with the
  // exception's text.
  script.then([](const ui::ModalRequest& r) {
    EXPECT_EQ(r.kind, ui::ModalRequest::Kind::MessageBox);
    EXPECT_EQ(r.text, "資料有誤");
    return ui::ModalAnswer::of(ui::mrOk);
  });
  EXPECT_TRUE(d->Execute());
  // Two calls to DoFinish: the failed one and the successful one.
  EXPECT_EQ(d->finished, 2);
  EXPECT_TRUE(script.unexpected().isEmpty());
  ui::destroy(d);
}

TEST(Dialogs, CancelRuleAndCancelButton) {
  struct NoCancel : Form {
    bool CanCancel() override { return false; }
  };
  auto* d = ui::create<NoCancel>();
  ui::ModalScript script;
  script.then([&](const ui::ModalRequest&) {
    // CanCancel returning false disables the cancel button, so the click leaves the dialog open;
    // the script ends it with cancel.
    EXPECT_FALSE(d->cancelButton()->isEnabled());
    d->cancelButton()->click();
    EXPECT_TRUE(d->isVisible());
    return ui::ModalAnswer::of(ui::mrCancel);
  });
  EXPECT_FALSE(d->Execute());
  ui::destroy(d);
  auto* e = ui::create<Form>();
  // The same script takes a new step for the second dialog.
  script.then([&](const ui::ModalRequest&) {
    e->cancelButton()->click();
    return ui::ModalAnswer::keep();
  });
  EXPECT_FALSE(e->Execute());
  // The result stays readable after Execute returns.
  EXPECT_EQ(e->modalResult(), ui::mrCancel);
  EXPECT_EQ(e->cancelled, 1);
  ui::destroy(e);
}

TEST(Dialogs, LinesAreSplitAsAMemoHoldsThem) {
  // Empty input gives no lines, a final line break adds no empty line, "\r\n", "\r" and "\n" each
  // end a line, and an empty line inside is kept.
  EXPECT_EQ(SplitLines(""), QStringList());
  EXPECT_EQ(SplitLines("a"), QStringList({"a"}));
  EXPECT_EQ(SplitLines("a\n"), QStringList({"a"}));
  EXPECT_EQ(SplitLines("a\r\nb\rc\n\nd"), QStringList({"a", "b", "c", "", "d"}));
}
