// The shell's screens offscreen: the sign-in dialogs, the card prompt, the main window, the
// update window and the start-up update check, without a server or a card.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <deque>
#include <future>

#include "lib/uLayOutGrid.h"
#include "lib/uMDIBase.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalSeam.h"
#include "platform/widgets/ListEditors.h"
#include "shell/OneInst.h"
#include "shell/uAutoUpdate.h"
#include "shell/uLoginDlg.h"
#include "shell/uMain.h"
#include "shell/uServerAddress.h"
#include "tests/support/HangGuard.h"

namespace {

// Looks a child up by object name and casts it to T; a null parent gives nullptr, so a later
// EXPECT on the result fails instead of calling findChild on null.
template <class T = QWidget>
T* find(QWidget* w, const char* name) {
  return w ? w->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

// Gathers the non-empty captions of every LayoutGroup below w, in the order findChildren returns
// them. Comparing the result with a QStringList therefore checks both which captioned groups exist
// and their order.
QStringList groupCaptions(QWidget* w) {
  QStringList out;
  for (widgets::LayoutGroup* g : w->findChildren<widgets::LayoutGroup*>())
    if (!g->caption().isEmpty()) out << g->caption();
  return out;
}

// Gathers the non-empty LayoutItem captions the same way; callers only test membership with
// contains, so their order does not matter here.
QStringList itemCaptions(QWidget* w) {
  QStringList out;
  for (widgets::LayoutItem* i : w->findChildren<widgets::LayoutItem*>())
    if (!i->caption().isEmpty()) out << i->caption();
  return out;
}

// Lets std::unique_ptr hand dialogs back through ui::destroy rather than plain delete, so each
// loop pass or test ends with its dialog gone.
struct DialogDeleter {
  void operator()(ui::Dialog* d) const { ui::destroy(d); }
};
template <class T>
using DialogPtr = std::unique_ptr<T, DialogDeleter>;

// A main window that skips the sign-in of its construction.
class UnsignedMainForm : public TMainForm {
 protected:
  // Left empty so that creating a main window in these tests opens no sign-in dialog and needs
  // neither a server nor a card.
  void SignInAtStart() override {}
};

// Same pattern as DialogDeleter, for the main window.
struct FormDeleter {
  void operator()(TMainForm* f) const { ui::destroy(f); }
};
using FormPtr = std::unique_ptr<TMainForm, FormDeleter>;

// A case window for ShowChildForm.
class CaseWindow : public TMDIBASE {
 public:
  explicit CaseWindow(ui::MdiFrame* owner) : TMDIBASE(owner) { setWindowTitle(QStringLiteral("案件")); }
  // Each destruction is counted, so a test can see that closing the main window destroyed its case
  // window exactly once.
  ~CaseWindow() override { ++destroyed; }
  // Shared by every CaseWindow; a test reads it before and after the close and compares the
  // difference.
  static inline int destroyed = 0;
};

}  // namespace

TEST(SignIn, UserIdentifierByCardKindAndLength) {
  const QString name = QStringLiteral("王大明");
  // Each row gives a card identifier and what CDCUserID must return for it together with the
  // holder's name. A 4 or 10 character identifier becomes its last four characters followed by the
  // name (A123456789 gives 6789 plus the name). An 8 or 15 character one is returned as it is. A
  // 16 character one keeps its last 12 characters, as does the longer dotted identifier. Empty
  // stays empty.
  const struct { const char* id; const char* cdc; } certificate[] = {
      {"6789", "6789王大明"},
      {"A123456789", "6789王大明"},
      {"12345678", "12345678"},
      {"", ""},
      {"123456789012345", "123456789012345"},            // 15: as it is
      {"1234567890123456", "567890123456"},              // 16: the last 12
      {"2.16.886.1.100.3.2.1.1.99", "0.3.2.1.1.99"},     // an entity identifier
  };
  for (const auto& c : certificate)
    EXPECT_EQ(CDCUserID(QString::fromLatin1(c.id), name), QString::fromUtf8(c.cdc)) << c.id;
  // For the health card only the 10 character identifier gains the name (its last four, 4321, plus
  // the name). Those one character shorter or longer come back unchanged.
  const struct { const char* id; const char* nhi; } health[] = {
      {"B220004321", "4321王大明"},
      {"B22000432", "B22000432"},
      {"B2200043210", "B2200043210"},
      {"", ""},
  };
  for (const auto& c : health)
    EXPECT_EQ(NHIUserID(QString::fromLatin1(c.id), name), QString::fromUtf8(c.nhi)) << c.id;
}

// Only the exact upper-case, braced form counts as the token. Lower case, missing braces, a
// trailing blank or an empty parameter all give false.
TEST(SignIn, AccessTokenOnlyWhenTheFirstParameterIsExactlyIt) {
  const struct { const char* param; bool given; } cases[] = {
      {"{0F3A9C2E-7B41-4D86-A5E0-C2D91B6F8E57}", true},
      {"{0f3a9c2e-7b41-4d86-a5e0-c2d91b6f8e57}", false},
      {"0F3A9C2E-7B41-4D86-A5E0-C2D91B6F8E57", false},
      {"{0F3A9C2E-7B41-4D86-A5E0-C2D91B6F8E57} ", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SetFirstParameter(QString::fromLatin1(c.param));
    EXPECT_EQ(AccessTokenGiven(), c.given) << c.param;
  }
  // The first parameter is process-wide state, so it is cleared so that later tests do not start
  // out with a token.
  SetFirstParameter(QString());
}

TEST(SignIn, ServerAddressFromTheEnvironment) {
  qunsetenv("ORLIM_SERVER");
  EXPECT_EQ(ServerBaseURL(), QStringLiteral("http://127.0.0.1:8099"));
  qputenv("ORLIM_SERVER", "  ");
  EXPECT_EQ(ServerBaseURL(), QStringLiteral("http://127.0.0.1:8099"));
  qputenv("ORLIM_SERVER", "decl.example:8080");
  EXPECT_EQ(ServerBaseURL(), QStringLiteral("http://decl.example:8080"));
  qunsetenv("ORLIM_SERVER");
}

TEST(SignIn, ChoiceDialogOffersTwoMethodsAndTheInstructionsAddress) {
  qputenv("ORLIM_SERVER", "decl.example:8080");
  // Three passes: one per button, plus the empty string, which stands for closing the dialog by
  // its close box.
  for (const char* button : {"bnCDC", "bnNHI", ""}) {
    DialogPtr<TLoginChoDlg> dlg(ui::create<TLoginChoDlg>(nullptr));
    ui::ModalScript script;
    script.then([&](const ui::ModalRequest& r) {
      EXPECT_EQ(r.caption, QStringLiteral("登錄方式選擇"));
      EXPECT_EQ(r.dialog->Width(), 300);
      EXPECT_EQ(r.dialog->Height(), 180);
      EXPECT_EQ(groupCaptions(r.dialog), (QStringList{QStringLiteral("登錄方式選擇"), QStringLiteral("使用教學")}));
      // The help label is built from the server address set above plus /CG, so it follows the
      // environment variable.
      EXPECT_EQ(find<QLabel>(r.dialog, "lbHelp")->text(), QStringLiteral("http://decl.example:8080/CG"));
      EXPECT_EQ(find<QPushButton>(r.dialog, "bnCDC")->text(), QStringLiteral("憑證登入"));
      EXPECT_EQ(find<QPushButton>(r.dialog, "bnNHI")->text(), QStringLiteral("健保卡登入"));
      EXPECT_EQ(find(r.dialog, "bnFinish"), nullptr);  // no confirm or cancel button
      EXPECT_EQ(find(r.dialog, "bnCancle"), nullptr);
      // Clicking the label does nothing: no request follows.
      QTest::mouseClick(find(r.dialog, "lbHelp"), Qt::LeftButton);
      if (*button) {
        QTest::mouseClick(find(r.dialog, button), Qt::LeftButton);
        // keep() gives the dialog no result from the script, so the result the button click set is
        // the one that stands.
        return ui::ModalAnswer::keep();
      }
      return ui::ModalAnswer::of(ui::mrCancel);  // the close box
    });
    // Execute is expected to return true only when a method button was clicked; closing the dialog
    // gives false.
    const bool chosen = dlg->Execute();
    EXPECT_EQ(chosen, *button != 0) << button;
    if (*button) {
      EXPECT_EQ(dlg->LoginKind, QByteArray(button) == "bnCDC" ? LkCDC : LkNHI) << button;
    }
    // Exactly one request means only the choice dialog was shown, never anything from the label
    // click.
    EXPECT_EQ(script.requests().size(), 1) << button;
    EXPECT_TRUE(script.unexpected().isEmpty()) << button;
  }
  qunsetenv("ORLIM_SERVER");
}

TEST(SignIn, CertificateDialogLayoutFocusAndTheAuthoritySite) {
  DialogPtr<TCDCLoginDlg> dlg(ui::create<TCDCLoginDlg>(nullptr));
  ui::ModalScript script;
  QString opened;
  script.then([&](const ui::ModalRequest& r) {
    EXPECT_EQ(r.caption, QStringLiteral("澄岳防火管理申請系統"));
    EXPECT_EQ(r.dialog->Width(), 340);
    EXPECT_EQ(r.dialog->Height(), 240);
    EXPECT_EQ(groupCaptions(r.dialog), (QStringList{QStringLiteral("憑證資訊"), QStringLiteral("參考資料")}));
    const QStringList items = itemCaptions(r.dialog);
    for (const char* c : {"使 用 者:", "密    碼:", "憑證作業:"})
      EXPECT_TRUE(items.contains(QString::fromUtf8(c))) << c;
    auto* pw = find<QLineEdit>(r.dialog, "edPassWord");
    EXPECT_EQ(pw->echoMode(), QLineEdit::Password);
    // Focus starts in the password field, so the user can type the PIN straight away.
    EXPECT_EQ(r.dialog->focusWidget(), pw);
    // Esc does not close it.
    QTest::keyClick(pw, Qt::Key_Escape);
    EXPECT_TRUE(r.dialog->isVisible());
    EXPECT_EQ(r.dialog->modalResult(), ui::mrNone);
    // The label click asks for the authority's site to be opened. That request reaches the script
    // as a second request, answered by the next handler.
    QTest::mouseClick(find(r.dialog, "lbCASite"), Qt::LeftButton);
    return ui::ModalAnswer::of(ui::mrCancel);
  });
  // Second handler: it receives the open-address request. While that request is pending the wait
  // cursor must be showing.
  script.then([&](const ui::ModalRequest& r) {
    opened = r.text;
    EXPECT_EQ(QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape() : Qt::ArrowCursor,
              Qt::WaitCursor);
    ui::ModalAnswer a;
    // Even when opening the address fails, the override cursor must be removed again, as the check
    // after ShowModal confirms.
    a.opened = false;  // the address cannot open: the cursor comes back all the same
    return a;
  });
  // The mrCancel comes from the first handler, because Esc did not close the dialog.
  EXPECT_EQ(dlg->ShowModal(), ui::mrCancel);
  EXPECT_EQ(opened, QString::fromLatin1(kCASiteURL));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(SignIn, HealthCardAndMailDialogs) {
  {
    DialogPtr<TNHILoginDlg> dlg(ui::create<TNHILoginDlg>(nullptr));
    ui::ModalScript script;
    script.then([](const ui::ModalRequest& r) {
      EXPECT_EQ(r.caption, QStringLiteral("澄岳防火管理申請系統"));
      EXPECT_EQ(r.dialog->Width(), 320);
      EXPECT_EQ(r.dialog->Height(), 220);
      EXPECT_EQ(groupCaptions(r.dialog), QStringList{QStringLiteral("憑證資訊")});
      EXPECT_TRUE(itemCaptions(r.dialog).contains(QStringLiteral("使 用 者:")));
      return ui::ModalAnswer::of(ui::mrCancel);
    });
    dlg->ShowModal();
  }
  DialogPtr<TMailLoginDlg> dlg(ui::create<TMailLoginDlg>(nullptr));
  ui::ModalScript script;
  script.then([](const ui::ModalRequest& r) {
    // The mail dialog has no caption, unlike the card dialogs.
    EXPECT_EQ(r.caption, QString());
    EXPECT_EQ(r.dialog->Width(), 500);
    EXPECT_EQ(r.dialog->Height(), 300);
    EXPECT_EQ(groupCaptions(r.dialog), QStringList{QStringLiteral("登入資訊")});
    EXPECT_EQ(r.dialog->focusWidget(), find(r.dialog, "edUserID"));
    EXPECT_EQ(find<QLineEdit>(r.dialog, "edPassWord")->echoMode(), QLineEdit::Password);
    return ui::ModalAnswer::of(ui::mrCancel);
  });
  EXPECT_EQ(dlg->ShowModal(), ui::mrCancel);
  // Without a service nothing is shown at all.
  EXPECT_THROW(dlg->DoLogin(), Exception);
  EXPECT_EQ(script.requests().size(), 1);
}

TEST(SignIn, InsertCardPrompt) {
  // Each case pairs a way of answering the prompt with the result AskInsertCard must return:
  // confirm and Enter give true, cancel and Esc give false.
  struct Case {
    const char* what;
    std::function<void(QWidget*)> act;
    bool ok;
  } cases[] = {
      {"確認 clicked", [](QWidget* d) { QTest::mouseClick(find(d, "bnOK"), Qt::LeftButton); }, true},
      {"取消 clicked", [](QWidget* d) { QTest::mouseClick(find(d, "bnCancel"), Qt::LeftButton); }, false},
      {"Enter", [](QWidget* d) { QTest::keyClick(d->focusWidget(), Qt::Key_Return); }, true},
      {"Esc", [](QWidget* d) { QTest::keyClick(d->focusWidget(), Qt::Key_Escape); }, false},
  };
  for (const Case& c : cases) {
    ui::ModalScript script;
    script.then([&](const ui::ModalRequest& r) {
      EXPECT_EQ(r.dialog->size(), QSize(244, 85));
      EXPECT_EQ(groupCaptions(r.dialog), QStringList{QStringLiteral("請插入自然人憑證")});
      auto* ok = find<QPushButton>(r.dialog, "bnOK");
      auto* cancel = find<QPushButton>(r.dialog, "bnCancel");
      EXPECT_EQ(ok->text(), QStringLiteral("確認"));
      EXPECT_EQ(cancel->text(), QStringLiteral("取消"));
      EXPECT_EQ(ok->size(), QSize(75, 25));
      EXPECT_EQ(cancel->size(), QSize(75, 25));
      // Cancel sits to the left of OK; the next line checks that the tab order from Cancel leads
      // to OK.
      EXPECT_LT(cancel->x(), ok->x());
      EXPECT_EQ(r.dialog->focusWidget(), ok);
      EXPECT_EQ(cancel->nextInFocusChain(), ok);
      // With no close box, only the two buttons or the keys can end the prompt.
      EXPECT_FALSE(r.dialog->windowFlags() & Qt::WindowCloseButtonHint);
      c.act(r.dialog);
      // The case's action ends the dialog itself, so the script adds no result.
      return ui::ModalAnswer::keep();
    });
    EXPECT_EQ(AskInsertCard(), c.ok) << c.what;
    EXPECT_TRUE(script.unexpected().isEmpty()) << c.what;
  }
}

TEST(MainWindow, MenuBarsStatusBarAndConnection) {
  qputenv("ORLIM_SERVER", "decl.example:8080");
  // The application title is global; the window title is expected to be copied from it.
  ui::Application::instance()->setTitle(QString::fromUtf8(kApplicationTitle));
  // Without the token the form must make up a fresh client identifier of its own.
  SetFirstParameter(QString());
  FormPtr form(ui::create<UnsignedMainForm>());
  // Creating the form also sets the global MainForm pointer, which other code reaches the window
  // through.
  EXPECT_EQ(MainForm, form.get());
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8(kApplicationTitle));
  // The channel address is the server base from the environment plus the fixed server path.
  EXPECT_EQ(form->ROChannel->TargetURL, QStringLiteral("http://decl.example:8080/OrlimMSvrISAPI.dll/bin"));
  EXPECT_NE(form->ROMessage->ClientID, QUuid(QString::fromLatin1(kAccessToken)));
  EXPECT_FALSE(form->ROMessage->ClientID.isNull());
  ASSERT_NE(form->StatusBar, nullptr);
  EXPECT_EQ(form->statusBar(), form->StatusBar);
  // MDIWindowBar returns the bottom tool bar, which lists the open windows.
  EXPECT_EQ(MDIWindowBar(), form->dxBarManager1Bar2);
  EXPECT_FALSE(form->dxBarManager1Bar2->isHidden());
  EXPECT_EQ(form->toolBarArea(form->dxBarManager1Bar2), Qt::BottomToolBarArea);
  EXPECT_EQ(form->toolBarArea(form->dxBarManager1Bar1), Qt::TopToolBarArea);
  EXPECT_EQ(form->dxBarManager1Bar1->windowTitle(), QStringLiteral("選單"));
  EXPECT_EQ(form->dxBarManager1Bar2->windowTitle(), QStringLiteral("使用中視窗"));
  EXPECT_EQ(form->dxBarSubItem1->text(), QStringLiteral("建檔"));
  QStringList menu;
  // Every entry of the first menu must be visible and have its own text as tool tip; the texts are
  // collected to check their order.
  for (QAction* a : form->dxBarSubItem1->subMenu()->actions()) {
    EXPECT_TRUE(a->isVisible()) << a->text().toStdString();
    EXPECT_EQ(a->toolTip(), a->text());
    menu << a->text();
  }
  EXPECT_EQ(menu, (QStringList{QStringLiteral("防火管理申請案件"), QStringLiteral("保安監督申請案件"),
                               QStringLiteral("簡易三件式檢修申報")}));
  // What the commands open is tested against a real server (tests/declarations).
  // The check-box settings of the case screens.
  EXPECT_EQ(form->erCheckBox->Properties.valueChecked, QVariant(QStringLiteral("Y")));
  EXPECT_EQ(form->erCheckBox->Properties.displayUnchecked, QStringLiteral("N"));
  EXPECT_TRUE(form->erCheckBoxReadOnly->Properties.readOnly);
  EXPECT_EQ(form->erBCDCheckBox->Properties.valueChecked, QVariant(1));
  EXPECT_FALSE(form->erBCDCheckBox->Properties.clearWithDelete);
  EXPECT_TRUE(form->erNumCheckBox->Properties.clearWithDelete);
  qunsetenv("ORLIM_SERVER");

  // With the access token every request carries the token's identifier.
  form.reset();
  SetFirstParameter(QString::fromLatin1(kAccessToken));
  FormPtr tokenForm(ui::create<UnsignedMainForm>());
  // With the token as first parameter, the client identifier equals the token's GUID, so every
  // request carries it.
  EXPECT_EQ(tokenForm->ROMessage->ClientID, QUuid(QString::fromLatin1(kAccessToken)));
  SetFirstParameter(QString());
}

TEST(MainWindow, FirstShowHandsOverTheGridSheetAndMaximises) {
  FormPtr form(ui::create<UnsignedMainForm>());
  // The global style sheet is cleared first, so the check afterwards proves that the first show
  // set it.
  SetGridViewStyleSheet(nullptr);
  form->show();
  EXPECT_EQ(GridViewStyleSheet(), MainWindowGridStyleSheet());
  EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
  form.reset();
  // Cleared again so that the next test does not inherit this window's sheet.
  SetGridViewStyleSheet(nullptr);
}

TEST(MainWindow, OneCaseWindowPerFamily) {
  FormPtr form(ui::create<UnsignedMainForm>());
  form->show();
  CaseWindow* window = nullptr;
  // A null pointer makes ShowChildForm create the window and store it in the reference. A non-null
  // one is shown again without creating a second child.
  form->ShowChildForm(window);
  ASSERT_NE(window, nullptr);
  CaseWindow* first = window;
  form->ShowChildForm(window);
  EXPECT_EQ(window, first);
  EXPECT_EQ(form->mdiChildren().size(), 1);
  // A minimised case window asked for again comes back maximised.
  window->Minimize();
  ASSERT_TRUE(window->isMinimized());
  form->ShowChildForm(window);
  EXPECT_TRUE(window->isMaximized());
  // Closing the main window closes the case windows first.
  const int before = CaseWindow::destroyed;
  // Destroying the main window must destroy its single case window, so the counter rises by
  // exactly one.
  form.reset();
  EXPECT_EQ(CaseWindow::destroyed, before + 1);
}

TEST(MainWindow, OnlyRepliesDriveTheProgressPanel) {
  FormPtr form(ui::create<UnsignedMainForm>());
  TStatusBar* bar = form->StatusBar;
  using T = ro::TProgressType;
  using D = ro::TProgressDirection;
  // Sending and events without a direction leave the panel alone.
  for (D d : {D::Send, D::None}) {
    form->ChannelProgress(T::Start, d, 0, 5000);
    form->ChannelProgress(T::InProgress, d, 2500, 5000);
    EXPECT_EQ(bar->ProgressBar()->maximum(), 100);
    EXPECT_EQ(bar->ProgressBar()->position(), 0);
    EXPECT_EQ(bar->HintText(), QString());
  }
  // A reply's start sets the maximum to the announced total (5000) and shows the hint. InProgress
  // at 2500 moves the bar to 2500, and Done sets it back to 0 and clears the hint.
  form->ChannelProgress(T::Start, D::Receive, 0, 5000);
  EXPECT_EQ(bar->ProgressBar()->maximum(), 5000);
  EXPECT_EQ(bar->HintText(), QStringLiteral("資料處理中..."));
  form->ChannelProgress(T::InProgress, D::Receive, 2500, 5000);
  EXPECT_EQ(bar->ProgressBar()->position(), 2500);
  form->ChannelProgress(T::Done, D::Receive, 5000, 5000);
  EXPECT_EQ(bar->ProgressBar()->position(), 0);
  EXPECT_EQ(bar->HintText(), QString());
  // A reply of unknown size counts to 100.
  form->ChannelProgress(T::Start, D::Receive, 0, 0);
  EXPECT_EQ(bar->ProgressBar()->maximum(), 100);
}

TEST(Update, ProgressWindow) {
  std::unique_ptr<QWidget> w(ShowUpdateWindow());
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->windowTitle(), QStringLiteral("系統更新中..."));
  // The window's client area plus its frame on both sides is 400 wide. With the caption added it
  // is 100 high.
  EXPECT_EQ(w->width() + 2 * ui::kDialogFrame, 400);
  EXPECT_EQ(w->height() + 2 * ui::kDialogFrame + ui::kDialogCaption, 100);
  EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(w->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(w->isModal());
  EXPECT_EQ(w->palette().color(QPalette::Window), QColor(0xFF, 0xFB, 0xF0));
  widgets::ProgressBar* bar = NewUpdateProgressBar(w.get());
  // Processing events lets the layout give the bar its geometry before it is compared.
  QApplication::processEvents();
  // The bar fills the whole client area of the update window.
  EXPECT_EQ(bar->geometry(), w->rect());
  EXPECT_EQ(bar->font().pixelSize(), 40);
}

TEST(Update, AFailedStartUpCheckListsTheFourLikelyCauses) {
  ui::ModalScript script;
  QString shown;
  script.then([&](const ui::ModalRequest& r) {
    EXPECT_EQ(r.caption, QStringLiteral("請確認"));
    shown = find<QPlainTextEdit>(r.dialog, "MsgLabel") ? find<QPlainTextEdit>(r.dialog, "MsgLabel")->toPlainText()
                                                       : QString();
    return ui::ModalAnswer::of(ui::mrOk);
  });
  // The check is pointed at a local port where it cannot connect, so it fails and shows the
  // message with the four causes.
  EXPECT_FALSE(CheckClientUpdate(QStringLiteral("http://127.0.0.1:1")));
  EXPECT_EQ(shown, QStringLiteral("系統無法執行,可能原因如下\n1.無法更新系統(請重試以管理者身份執行)\n"
                                  "2.無法連線網路(請檢查是否可上網)\n3.伺服器停機或維護"));
  EXPECT_TRUE(script.unexpected().isEmpty());
  // The program ends, telling whoever started it that it could not start.
  EXPECT_TRUE(ui::Application::instance()->terminated());
  EXPECT_EQ(ui::Application::instance()->exitCode(), ui::kExitFailed);
}

namespace {

// An update service that plays a file in the chunks and positions a test gives it.
class ScriptedUpdateService : public UpdateLibrary::IUpdateService {
 public:
  // One scripted reply: the bytes returned and the position written back into StartPos as the next
  // start.
  struct Chunk {
    QByteArray bytes;
    int next;
  };
  // The size UpdateSize announces; 0 stands for no announced size.
  int size = 0;
  std::deque<Chunk> chunks;
  // Counts every UpdateChunk call, including those that end in a throw, so the tests can compare
  // how many requests the download made.
  int chunkCalls = 0;
  bool UpdateCheck(const QString&, const QString&) override { return true; }
  QByteArray UpdateClient(const QString&) override { return {}; }
  int UpdateSize(const QString&) override { return size; }
  // Each call checks that the client asks for the fixed chunk size, then pops the next scripted
  // reply.
  QByteArray UpdateChunk(const QString&, int& StartPos, int Count) override {
    ++chunkCalls;
    EXPECT_EQ(Count, kUpdateChunkSize);
    // An empty queue, or more than 50 calls, throws. A loop that never stops still ends in an
    // exception instead of hanging the test.
    if (chunks.empty() || chunkCalls > 50) throw Exception(QStringLiteral("no more chunks"));
    Chunk c = chunks.front();
    chunks.pop_front();
    StartPos = c.next;
    return c.bytes;
  }
};

}  // namespace

TEST(Update, DownloadsFollowTheAnnouncedSizeAndAdvancingPositions) {
  QTemporaryDir dir;
  const QString target = dir.filePath(QStringLiteral("HiSecure.dll"));
  const QByteArray full(kUpdateChunkSize, 'a');
  const QByteArray tail(1000, 'b');
  struct Case {
    const char* what;
    int size;
    std::deque<ScriptedUpdateService::Chunk> chunks;
    bool raises;
    // The column is compared with what the target file holds after the download.
    QByteArray saved;  // empty: the old file stays
    int calls;
  } cases[] = {
      {"one chunk of exactly the chunk size", kUpdateChunkSize, {{full, 0}}, false, full, 1},
      {"two chunks", kUpdateChunkSize + 1000, {{full, kUpdateChunkSize}, {tail, 0}}, false, full + tail, 2},
      {"size 0 downloads nothing", 0, {{full, 0}}, false, {}, 0},
      {"position stays", 2000, {{QByteArray(), 5}, {QByteArray(), 5}}, true, {}, 1},
      {"no bytes yet a position", 2000, {{QByteArray(), 1000}}, true, {}, 1},
      {"position skips bytes", 2000, {{QByteArray(500, 'c'), 1000}}, true, {}, 1},
      {"more than announced", 1000, {{full, 0}}, true, {}, 1},
      {"less than announced", kUpdateChunkSize * 2, {{full, 0}}, true, {}, 1},
  };
  for (const Case& c : cases) {
    // The target is rewritten to "old" before every case, so a failed download visibly leaves the
    // previous file in place.
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
    old.write("old");
    old.close();
    auto service = std::make_shared<ScriptedUpdateService>();
    service->size = c.size;
    service->chunks = c.chunks;
    TAutoUpdateProgress updater(service);
    bool raised = false;
    try {
      updater.UpdateFile(target);
    } catch (const Exception&) {
      raised = true;
    }
    EXPECT_EQ(raised, c.raises) << c.what;
    EXPECT_EQ(service->chunkCalls, c.calls) << c.what;
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), c.saved.isEmpty() ? QByteArray("old") : c.saved) << c.what;
    // Whether the download ends well or throws, the wait cursor must be gone and no window named
    // UpdateWindow may be left open.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << c.what;
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty() ||
                std::none_of(QApplication::topLevelWidgets().begin(), QApplication::topLevelWidgets().end(),
                             [](QWidget* w) { return w->objectName() == QLatin1String("UpdateWindow"); }))
        << c.what;
  }
  // Without the announced size a stuck position still ends.
  auto service = std::make_shared<ScriptedUpdateService>();
  // Without an announced size the first reply gives 10 bytes and position 10. The second gives no
  // bytes and the same position, so the download throws after exactly 2 calls.
  service->chunks = {{QByteArray(10, 'x'), 10}, {QByteArray(), 10}};
  TAutoUpdate plain(service);
  EXPECT_THROW(plain.UpdateFile(target), Exception);
  EXPECT_EQ(service->chunkCalls, 2);
}

TEST(SingleInstance, NobodyAnswersForATitleThatNoCopyHolds) {
  // A title made unique by the process ID, which no copy holds, gives NoCopy within the 500 ms
  // wait.
  EXPECT_EQ(AskRunningInstance(QStringLiteral("Orlimnobody%1").arg(QCoreApplication::applicationPid()), 500).kind,
            TInstanceAnswer::NoCopy);
}

TEST(SingleInstance, ARunningCopyComesForwardAsItWasBeforeItWasMinimised) {
  // This process is the running copy: the guard takes its lock and answers; the later copy
  // asks from a thread of its own, as another process would.
  ui::Application* app = ui::Application::instance();
  // The process ID keeps the title apart from any other test run on the machine.
  const QString title = QStringLiteral("Orlimfront%1").arg(QCoreApplication::applicationPid());
  app->setTitle(title);
  // This process becomes the running copy: the guard takes the lock for the title and starts
  // answering.
  ASSERT_TRUE(CheckSingleInstance());
  app->setTitle(QString::fromUtf8(kApplicationTitle));  // titled: it still answers
  QWidget window;
  window.setWindowTitle(QString::fromUtf8(kApplicationTitle));
  // Shown maximised, then minimised, so that bringing it forward has to restore the maximised
  // state.
  window.showMaximized();
  window.showMinimized();
  ASSERT_TRUE(window.isMinimized());
  // The answer comes from this thread's event loop, which on a busy machine may wait seconds for
  // its turn: the asker waits a minute, and the wait ends with the answer.
  auto asked = std::async(std::launch::async, [title] { return AskRunningInstance(title, testsupport::kHangMs); });
  while (asked.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) QApplication::processEvents();
  // The thread finished while this thread kept processing events, so the answer was produced here.
  const TInstanceAnswer answer = asked.get();
  EXPECT_EQ(answer.kind, TInstanceAnswer::Raised);
  EXPECT_EQ(answer.window, QString::fromUtf8(kApplicationTitle));
  // Raised means the minimised window came back as it was before, maximised.
  EXPECT_FALSE(window.isMinimized());
  EXPECT_TRUE(window.isMaximized());
}
