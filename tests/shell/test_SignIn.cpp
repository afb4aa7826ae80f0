// Sign-in and the main window against a real OrlimMSvr, with a SoftHSM2 certificate card
// behind the real middleware in the test program's folder. A test that ends the program
// (the application object stays terminated) is a test of its own.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <httplib.h>
#include <sys/stat.h>

#include <functional>
#include <mutex>
#include <thread>

#include "CardFixture.h"
#include "ShellFixture.h"
#include "platform/remoting/ROMessageCodec.h"
#include "declarations/uCGMQuery.h"
#include "inspection/uCCMForm.h"
#include "lib/uMDIBase.h"
#include "platform/os/ProgramPath.h"
#include "platform/remoting/RODataModule.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalSeam.h"
#include "shell/OneInst.h"
#include "shell/uCardSupport.h"
#include "shell/uLoginDlg.h"
#include "tests/support/ServerFile.h"
#include "shell/uMain.h"
#include "tests/support/ServerProcess.h"

using namespace shelltest;

namespace {

// Hands the main window back through ui::destroy, as the shell's own code does.
struct FormDeleter {
  void operator()(TMainForm* f) const { ui::destroy(f); }
};
using FormPtr = std::unique_ptr<TMainForm, FormDeleter>;

struct DialogDeleter {
  void operator()(ui::Dialog* d) const { ui::destroy(d); }
};

// A main window that does not sign in when it is created, for tests that sign in another way or
// not at all.
class UnsignedMainForm : public TMainForm {
 protected:
  void SignInAtStart() override {}
};

// The token as a QUuid, compared with the form's client identifier and used to ask the server
// about the token's session.
QUuid tokenId() { return QUuid(QString::fromLatin1(kAccessToken)); }

// What the scripted dialogs saw.
struct Seen {
  QStringList pinDialogs;  // "holder|password shown" at each show of the PIN dialog
  QStringList messages;    // texts of message boxes
};

ui::ModalHandler Choose(const char* button) {
  // An empty button name closes the choice dialog by its close box. Otherwise the named button is
  // clicked and its own result ends the dialog.
  return [button](const ui::ModalRequest& r) {
    EXPECT_EQ(r.caption, QStringLiteral("登錄方式選擇"));
    if (!*button) return ui::ModalAnswer::of(ui::mrCancel);  // the close box
    QTest::mouseClick(find(r, button), Qt::LeftButton);
    return ui::ModalAnswer::keep();
  };
}

// Types pin into the PIN dialog and confirms; a null pin cancels.
ui::ModalHandler Pin(const QString& pin, Seen* seen) {
  return [pin, seen](const ui::ModalRequest& r) {
    EXPECT_EQ(r.caption, QStringLiteral("澄岳防火管理申請系統"));
    auto* edit = find<QLineEdit>(r, "edPassWord");
    // Recorded before typing, so each entry shows what the field held when the dialog opened. An
    // empty part after the bar shows that a wrong PIN was not kept.
    seen->pinDialogs << find<QLabel>(r, "lbUserName")->text() + QLatin1Char('|') + edit->text();
    // A null pin clicks the cancel button, bnCancle, rather than typing anything.
    if (pin.isNull()) {
      QTest::mouseClick(find(r, "bnCancle"), Qt::LeftButton);
      return ui::ModalAnswer::keep();
    }
    QTest::keyClicks(edit, pin);
    QTest::mouseClick(find(r, "bnFinish"), Qt::LeftButton);
    return ui::ModalAnswer::keep();
  };
}

ui::ModalHandler Message(Seen* seen) {
  // Only message boxes are accepted here; their text is recorded and each is answered with OK.
  return [seen](const ui::ModalRequest& r) {
    EXPECT_EQ(r.kind, ui::ModalRequest::Kind::MessageBox);
    seen->messages << r.text;
    return ui::ModalAnswer::of(ui::mrOk);
  };
}

class SignIn : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // Puts the card middleware next to the test program, where the shell looks for it.
    InstallMiddleware(os::programFolder());
    SetFirstParameter(QString());
    qputenv("ORLIM_SERVER", host().toUtf8());
    // Card messages go through ui::showMessage, so they reach the modal script like any message
    // box. The earlier notifier is kept and put back in TearDown.
    previous = SetCardNotifier([](const QString& m) { ui::showMessage(m); });
    ui::Application::instance()->setTitle(QString::fromUtf8(kApplicationTitle));
  }
  void TearDown() override {
    // The form goes first, while the server member still exists, so any log-out the form sends
    // while being destroyed can still reach it.
    form.reset();
    SetCardNotifier(previous);
    SetFirstParameter(QString());
    qunsetenv("ORLIM_SERVER");
  }
  QString host() const { return QStringLiteral("127.0.0.1:%1").arg(server.port()); }
  void card(const QString& name = QStringLiteral("王大明"), const QString& tail = QStringLiteral("6789"),
            const QString& type = QStringLiteral("2.16.886.1.100.3.1.1")) {
    // The default arguments give the holder registered on the test server, with the certificate
    // type that signs in normally.
    MakeCertificateCard(dir.path(), name, tail, type);
  }
  // Signs in through the method choice and the right PIN.
  void signInWithPin() {
    ui::ModalScript script;
    Seen seen;
    // A plain TMainForm signs in while it is created, so the script has to answer the method
    // choice and then the PIN dialog.
    script.then(Choose("bnCDC")).then(Pin(QString::fromLatin1(kCardPin), &seen));
    form.reset(ui::create<TMainForm>());
    ASSERT_TRUE(form->UserInfo);
    ASSERT_TRUE(script.unexpected().isEmpty());
  }
  // The server forgets the main window's session, as when it restarts.
  void serverSignsOut() {
    // A separate message carrying the form's client identifier logs out on the server. The server
    // forgets the session while the form still holds its user.
    ro::TROBinMessage message;
    message.ClientID = form->ROMessage->ClientID;
    ro::TROHTTPChannel channel;
    channel.TargetURL = server.declarationUrl();
    CGLibrary::CoCGService::Create(&message, &channel)->LogOut();
    // The precondition of the tests that use this: the server now refuses the form's session.
    ASSERT_EQ(ProbeSession(server.declarationUrl(), form->ROMessage->ClientID), SessionState::NotSignedIn);
  }
  bool terminated() const { return ui::Application::instance()->terminated(); }

  QTemporaryDir dir;
  // With the test data module (its records request needs a sign-in), trusting the test
  // cards' authority and sign-ins without proof.
  ServerProcess server{CardServer()};
  FormPtr form;
  TCardNotifier previous;
};

}  // namespace

TEST_F(SignIn, TheAccessTokenSignsInWithTheCardAloneAndLogsOutAtTheEnd) {
  card();
  SetFirstParameter(QString::fromLatin1(kAccessToken));
  // With the token the sign-in uses the card alone. Any dialog at all would show up as a request.
  ui::ModalScript script;  // nothing may be asked: no choice, no PIN
  form.reset(ui::create<TMainForm>());
  EXPECT_TRUE(script.requests().isEmpty());
  ASSERT_TRUE(form->UserInfo);
  EXPECT_EQ(form->UserInfo->UserID(), QStringLiteral("6789王大明"));
  EXPECT_EQ(form->UserInfo->UserName(), QStringLiteral("王大明"));
  EXPECT_EQ(form->StatusBar->InfoText(), QStringLiteral("使用者:王大明"));
  // After a sign-in the main window may be shown, the program is not terminated, and the exit code
  // stays 0.
  EXPECT_TRUE(ui::Application::instance()->showMainForm());
  EXPECT_FALSE(terminated());
  EXPECT_EQ(ui::Application::instance()->exitCode(), 0);
  EXPECT_EQ(form->ROMessage->ClientID, tokenId());
  EXPECT_EQ(ProbeSession(server.declarationUrl(), tokenId()), SessionState::SignedIn);
  form.reset();
  // Destroying the form logs the token's session out on the server.
  EXPECT_EQ(ProbeSession(server.declarationUrl(), tokenId()), SessionState::NotSignedIn);
}

TEST_F(SignIn, ThePinDialogComesBackAfterAWrongPin) {
  card();
  ui::ModalScript script;
  Seen seen;
  script.then(Choose("bnCDC"))
      .then(Pin(QStringLiteral("654321"), &seen))
      .then(Message(&seen))
      .then(Pin(QString::fromLatin1(kCardPin), &seen));
  form.reset(ui::create<TMainForm>());
  EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join(';').toStdString();
  // The PIN dialog is shown twice, both times holding the holder's name and an empty password.
  EXPECT_EQ(seen.pinDialogs, (QStringList{QStringLiteral("王大明|"), QStringLiteral("王大明|")}));
  EXPECT_EQ(seen.messages, QStringList{QStringLiteral("密碼錯誤，剩餘兩次機會")});
  ASSERT_TRUE(form->UserInfo);
  EXPECT_EQ(form->UserInfo->UserID(), QStringLiteral("6789王大明"));
  EXPECT_FALSE(terminated());
  // A PIN sign-in gets a client identifier of its own, not the token's.
  EXPECT_NE(form->ROMessage->ClientID, tokenId());
  EXPECT_EQ(ProbeSession(server.declarationUrl(), form->ROMessage->ClientID), SessionState::SignedIn);
}

TEST_F(SignIn, CancellingThePinAfterAWrongOneEndsWithoutAMessage) {
  card();
  ui::ModalScript script;
  Seen seen;
  script.then(Choose("bnCDC"))
      .then(Pin(QStringLiteral("111111"), &seen))
      .then(Message(&seen))
      .then(Pin(QString(), &seen));
  form.reset(ui::create<TMainForm>());
  EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join(';').toStdString();
  // The choice, the wrong PIN, its message and the cancelled PIN are all the requests there were.
  EXPECT_EQ(script.requests().size(), 4);
  EXPECT_EQ(seen.messages.size(), 1);
  EXPECT_FALSE(form->UserInfo);
  EXPECT_FALSE(ui::Application::instance()->showMainForm());
  EXPECT_TRUE(terminated());
}

// Whoever started the program from a console (./run) learns why it ended with status 1.
TEST_F(SignIn, CancellingThePinSaysOnTheConsoleThatTheSignInWasCancelled) {
  card();
  ui::ModalScript script;
  Seen seen;
  script.then(Choose("bnCDC")).then(Pin(QString(), &seen));
  // stderr is captured around the form's creation only, so the comparison below sees just the line
  // written for the cancel.
  testing::internal::CaptureStderr();
  form.reset(ui::create<TMainForm>());
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join(';').toStdString();
  EXPECT_EQ(seen.pinDialogs.size(), 1);
  EXPECT_TRUE(seen.messages.isEmpty());
  EXPECT_TRUE(terminated());
  EXPECT_EQ(ui::Application::instance()->exitCode(), ui::kExitFailed);
  // The line is the application's name, a colon and the reason, followed by a newline.
  const std::string line = QCoreApplication::applicationName().toStdString() + ": the sign-in was cancelled\n";
  EXPECT_EQ(said, line);
}

TEST_F(SignIn, ClosingTheMethodChoiceEndsSilently) {
  card();
  ui::ModalScript script;
  script.then(Choose(""));
  form.reset(ui::create<TMainForm>());
  // Only the choice dialog appeared: no PIN and no message follow a closed choice.
  EXPECT_EQ(script.requests().size(), 1);
  EXPECT_TRUE(script.unexpected().isEmpty());
  EXPECT_FALSE(form->UserInfo);
  EXPECT_FALSE(ui::Application::instance()->showMainForm());
  EXPECT_TRUE(terminated());
  EXPECT_EQ(ui::Application::instance()->exitCode(), ui::kExitFailed);  // nobody signed in
}

TEST_F(SignIn, AnUnsupportedCardCountsAsNoCardUntilTheUserGivesUp) {
  card(QStringLiteral("王大明"), QStringLiteral("6789"), QStringLiteral("2.16.886.1.100.3.2.3.5"));
  ui::ModalScript script;
  int prompts = 0;
  // Builds a handler for the insert-card prompt that counts its shows and answers with the given
  // result.
  auto prompt = [&prompts](int answer) {
    return [&prompts, answer](const ui::ModalRequest& r) {
      ++prompts;
      EXPECT_TRUE(r.dialog && r.dialog->inherits("TInsertCardDlg"));
      return ui::ModalAnswer::of(answer);
    };
  };
  // OK on the prompt leaves the unsupported card in place, so the prompt comes back; cancelling it
  // ends the sign-in.
  script.then(Choose("bnCDC")).then(prompt(ui::mrOk)).then(prompt(ui::mrCancel));
  form.reset(ui::create<TMainForm>());
  EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join(';').toStdString();
  EXPECT_EQ(prompts, 2);
  EXPECT_FALSE(form->UserInfo);
  EXPECT_TRUE(terminated());
}

TEST_F(SignIn, ARefusedLogInShowsItsTextOnceAndEnds) {
  // The holder is unknown to the server; with the token there is no PIN, and the refusal is the
  // only dialog.
  card(QStringLiteral("林小華"), QStringLiteral("0000"));  // not registered on the server
  SetFirstParameter(QString::fromLatin1(kAccessToken));
  ui::ModalScript script;
  Seen seen;
  script.then(Message(&seen));
  form.reset(ui::create<TMainForm>());
  // Not told whether the user is registered.
  EXPECT_EQ(seen.messages, QStringList{QStringLiteral("身分驗證失敗,無法登入")});
  EXPECT_TRUE(script.unexpected().isEmpty());
  EXPECT_FALSE(form->UserInfo);
  EXPECT_FALSE(ui::Application::instance()->showMainForm());
  EXPECT_TRUE(terminated());
  EXPECT_EQ(ui::Application::instance()->exitCode(), ui::kExitFailed);
}

TEST_F(SignIn, ARefusedMailSignInShowsTheMessageAndTheDialogAgainWithTheTextKept) {
  form.reset(ui::create<UnsignedMainForm>());
  // The service uses the form's own message and channel, so a successful mail sign-in is visible
  // on the form.
  auto service = CGLibrary::CoCGService::Create(form->ROMessage.get(), form->ROChannel.get());
  std::unique_ptr<TMailLoginDlg, DialogDeleter> dlg(ui::create<TMailLoginDlg>(nullptr));
  dlg->SetCGService(service.get());
  ui::ModalScript script;
  QString memo;
  // Three shows in turn: the dialog filled with a wrong password, the refusal message, then the
  // dialog again, where the typed text must still be there and the password is corrected.
  script
      .then([](const ui::ModalRequest& r) {
        QTest::keyClicks(find(r, "edUserID"), QStringLiteral("demo@orlim.example"));
        QTest::keyClicks(find(r, "edPassWord"), QStringLiteral("wrong"));
        return ui::ModalAnswer::of(ui::mrOk);
      })
      .then([&memo](const ui::ModalRequest& r) {
        EXPECT_EQ(r.caption, QStringLiteral("請確認"));
        memo = find<QPlainTextEdit>(r, "MsgLabel")->toPlainText();
        return ui::ModalAnswer::of(ui::mrOk);
      })
      .then([](const ui::ModalRequest& r) {
        EXPECT_EQ(find<QLineEdit>(r, "edUserID")->text(), QStringLiteral("demo@orlim.example"));
        auto* pw = find<QLineEdit>(r, "edPassWord");
        EXPECT_EQ(pw->text(), QStringLiteral("wrong"));
        pw->setText(QStringLiteral("demo1234"));
        return ui::ModalAnswer::of(ui::mrOk);
      });
  // DoLogin returns true once the second attempt succeeds; the form then carries the mail user.
  EXPECT_TRUE(dlg->DoLogin());
  EXPECT_EQ(memo, QStringLiteral("帳號或密碼錯誤"));
  EXPECT_TRUE(script.unexpected().isEmpty());
  ASSERT_TRUE(form->UserInfo);
  EXPECT_EQ(form->UserInfo->UserID(), QStringLiteral("MAIL0001"));
  EXPECT_EQ(form->StatusBar->InfoText(), QStringLiteral("使用者:張雅婷"));
}

TEST_F(SignIn, NotSignedInAnswerSignsInAgainAndTheRequestSucceeds) {
  card();
  ASSERT_NO_FATAL_FAILURE(signInWithPin());
  serverSignsOut();
  // A case window's records request over the main window's message and channel.
  ro::TRODataModuleClient module(form->ROMessage.get(), form->ROChannel.get(), QStringLiteral("ITestRM"));
  ui::ModalScript script;
  Seen seen;
  // The request answered not-signed-in shows the message, runs the sign-in again, and then the
  // request is repeated and succeeds.
  script.then(Message(&seen)).then(Choose("bnCDC")).then(Pin(QString::fromLatin1(kCardPin), &seen));
  data::TDataPacket kinds;
  // Records coming back with fields show that the repeated request, not only the sign-in, went
  // through.
  EXPECT_NO_THROW(kinds = module.GetRecords(QStringLiteral("pTestKinds"), {}));
  EXPECT_FALSE(kinds.Fields.isEmpty());
  EXPECT_EQ(seen.messages, QStringList{QStringLiteral("伺服器已登出,請重新登入")});
  EXPECT_EQ(seen.pinDialogs, QStringList{QStringLiteral("王大明|")});
  EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join(';').toStdString();
  ASSERT_TRUE(form->UserInfo);
  EXPECT_EQ(form->UserInfo->UserID(), QStringLiteral("6789王大明"));
  EXPECT_EQ(ProbeSession(server.declarationUrl(), form->ROMessage->ClientID), SessionState::SignedIn);
  EXPECT_FALSE(terminated());
}

TEST_F(SignIn, ACancelledNewSignInKeepsTheProgramAndTheNextRequestAsksAgain) {
  card();
  ASSERT_NO_FATAL_FAILURE(signInWithPin());
  serverSignsOut();
  ro::TRODataModuleClient module(form->ROMessage.get(), form->ROChannel.get(), QStringLiteral("ITestRM"));
  Seen seen;
  {
    ui::ModalScript script;
    script.then(Message(&seen)).then(Choose(""));
    QString error;
    try {
      module.GetRecords(QStringLiteral("pTestKinds"), {});
    } catch (const CGLibrary::ENotLogin& e) {
      error = e.Message();
    }
    EXPECT_EQ(error, QString::fromUtf8(kSignInNotRenewed)) << "the interrupted request says what happened";
    EXPECT_TRUE(script.unexpected().isEmpty());
  }
  // The user is cleared and the status bar shows no user signed in.
  EXPECT_FALSE(form->UserInfo);
  EXPECT_EQ(form->StatusBar->InfoText(), QStringLiteral("使用者:(未登入)"));
  EXPECT_FALSE(terminated()) << "the program goes on";
  // The next request asks again; signed in, it goes through.
  {
    ui::ModalScript script;
    script.then(Message(&seen)).then(Choose("bnCDC")).then(Pin(QString::fromLatin1(kCardPin), &seen));
    EXPECT_NO_THROW(module.GetRecords(QStringLiteral("pTestKinds"), {}));
    EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join(';').toStdString();
  }
  // Seen was shared by both requests, so each not-signed-in answer added its own message.
  EXPECT_EQ(seen.messages, QStringList(2, QStringLiteral("伺服器已登出,請重新登入")));
  ASSERT_TRUE(form->UserInfo);
  EXPECT_EQ(form->UserInfo->UserID(), QStringLiteral("6789王大明"));
  EXPECT_FALSE(terminated());
}

// The answers that end a new sign-in without a user, after the server's message: the method
// choice closed, the card prompt cancelled, the PIN dialog cancelled.
TEST_F(SignIn, EveryWayOfGivingUpTheNewSignInKeepsTheCaseWindowAndItsChangeUntilItIsStored) {
  card();
  ASSERT_NO_FATAL_FAILURE(signInWithPin());
  // Opens the case list, which sets the global CCMForm.
  form->dxBarButton1Click();
  ASSERT_TRUE(CCMForm);
  const QString key = QStringLiteral("{0C5E0D1A-0000-4000-8000-000000000101}");  // 王大明's case in editing
  ASSERT_TRUE(CCMForm->cdCCMList->Locate(QStringLiteral("CCMID"), key));
  CCMForm->AcEdit->execute();
  TCCMFrame* frame = CCMForm->FrameOf(CCMForm->pcCCM->activePage());
  ASSERT_TRUE(frame);
  // An edit posted to the case's data set stays a pending change until it is uploaded.
  frame->cdCCM->Edit();
  frame->cdCCM->FMETHOD->SetAsString(QStringLiteral("登出時尚未存檔的說明"));
  frame->cdCCM->Post();
  serverSignsOut();
  // Cancels the insert-card prompt if it appears. The EXPECT also fails the case when the button
  // is missing.
  auto cancelPrompt = [](const ui::ModalRequest& r) {
    EXPECT_TRUE(find(r, "bnCancel"));
    if (QWidget* b = find(r, "bnCancel")) QTest::mouseClick(b, Qt::LeftButton);
    return ui::ModalAnswer::keep();
  };
  struct Way {
    const char* name;
    std::function<void(ui::ModalScript&, Seen*)> answers;
  };
  QTemporaryDir noCard;
  const Way ways[] = {
      {"the method choice closed", [](ui::ModalScript& s, Seen*) { s.then(Choose("")); }},
      {"the PIN dialog cancelled", [](ui::ModalScript& s, Seen* seen) { s.then(Choose("bnCDC")).then(Pin(QString(), seen)); }},
      {"the card prompt cancelled",
       [&](ui::ModalScript& s, Seen*) {
         // The new, empty store is the last one made, so the reader finds no token and the prompt
         // appears.
         cardtest::SoftHsm empty(noCard.path());  // no token in the reader
         s.then(Choose("bnCDC")).then(cancelPrompt);
       }},
  };
  // Each way must end the upload with ENotLogin, keep the same case window active and leave the
  // posted change waiting in it.
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    Seen seen;
    ui::ModalScript script;
    script.then(Message(&seen));
    w.answers(script, &seen);
    QString error;
    try {
      frame->AcUploadExecute(nullptr);
    } catch (const CGLibrary::ENotLogin& e) {
      error = e.Message();
    }
    EXPECT_EQ(error, QString::fromUtf8(kSignInNotRenewed));
    EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join(';').toStdString();
    EXPECT_EQ(seen.messages, QStringList{QStringLiteral("伺服器已登出,請重新登入")});
    EXPECT_FALSE(terminated());
    ASSERT_TRUE(CCMForm);
    EXPECT_EQ(CCMForm->FrameOf(CCMForm->pcCCM->activePage()), frame);
    EXPECT_GT(frame->cdCCM->ChangeCount(), 0) << "the change waits in its window";
  }
  // Signed in again, the change is stored (the card in a store of its own again: one token).
  QTemporaryDir cardAgain;
  // A new store, made last, puts the card back for the sign-in that follows.
  MakeCertificateCard(cardAgain.path(), QStringLiteral("王大明"), QStringLiteral("6789"),
                      QStringLiteral("2.16.886.1.100.3.1.1"));
  // A step that needs the user (a new case takes its holder) asks as a request does.
  Seen seen;
  {
    ui::ModalScript script;
    script.then(Message(&seen)).then(Choose("bnCDC")).then(Pin(QString::fromLatin1(kCardPin), &seen));
    // Creating a case needs the user, so it triggers the same message and sign-in as a request
    // that the server refused.
    EXPECT_NO_THROW(CCMForm->AcNewExecute(nullptr));
    EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join(';').toStdString();
  }
  EXPECT_EQ(seen.messages, QStringList{QStringLiteral("伺服器已登出,請重新登入")});
  TCCMFrame* created = CCMForm->FrameOf(CCMForm->pcCCM->activePage());
  ASSERT_TRUE(created);
  // The new case takes the signed-in user as its holder.
  EXPECT_EQ(created->cdCCM->IBUSERID->AsString(), QStringLiteral("6789王大明"));
  ui::ModalScript script;  // signed in: nothing is asked
  // Already signed in, the upload asks nothing, stores the change and leaves no pending changes.
  EXPECT_NO_THROW(frame->AcUploadExecute(nullptr));
  EXPECT_TRUE(script.requests().isEmpty());
  EXPECT_EQ(frame->cdCCM->ChangeCount(), 0);
  // The server's database holds the text that was edited before the log-out.
  EXPECT_EQ(serverfile::Value(server, QStringLiteral("SELECT FMETHOD FROM CCM WHERE CCMID = ?"), {key}).toString(),
            QStringLiteral("登出時尚未存檔的說明"));
}

// While case windows are open the new sign-in takes only their user: another card is told so
// before any PIN and asked for again; with the windows closed, it signs its holder in.
TEST_F(SignIn, WhileCaseWindowsAreOpenTheNewSignInTakesOnlyTheirUser) {
  card();
  ASSERT_NO_FATAL_FAILURE(signInWithPin());
  // Opens a case window, which ties the new sign-in to the user already signed in.
  form->bbCGMClick();
  ASSERT_TRUE(CGMQuery);
  serverSignsOut();
  QTemporaryDir otherCard;
  // The other holder's card is made last, so it is the one read. The server registers that user on
  // the next line.
  MakeCertificateCard(otherCard.path(), QStringLiteral("李四"), QStringLiteral("1234"),
                      QStringLiteral("2.16.886.1.100.3.1.1"));
  server.addCardUser(QStringLiteral("1234李四"), QStringLiteral("李四"), QStringLiteral("CDC"));
  ro::TRODataModuleClient module(form->ROMessage.get(), form->ROChannel.get(), QStringLiteral("ITestRM"));
  Seen seen;
  {
    ui::ModalScript script;
    // The script answers the server's message, the choice, the other-user message, and then
    // cancels the card prompt that asks again.
    script.then(Message(&seen)).then(Choose("bnCDC")).then(Message(&seen)).then([](const ui::ModalRequest& r) {
      // the card prompt: given up
      if (QWidget* b = find(r, "bnCancel")) QTest::mouseClick(b, Qt::LeftButton);
      return ui::ModalAnswer::keep();
    });
    EXPECT_THROW(module.GetRecords(QStringLiteral("pTestKinds"), {}), CGLibrary::ENotLogin);
    EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join(';').toStdString();
  }
  EXPECT_EQ(seen.messages, QStringList({QStringLiteral("伺服器已登出,請重新登入"), OtherUserMessage(QStringLiteral("6789王大明"))}));
  // The other user's card is refused before any PIN dialog.
  EXPECT_TRUE(seen.pinDialogs.isEmpty()) << "no PIN for another user's card";
  EXPECT_FALSE(form->UserInfo);
  EXPECT_EQ(ProbeSession(server.declarationUrl(), form->ROMessage->ClientID), SessionState::NotSignedIn);
  ASSERT_TRUE(CGMQuery);

  // The windows closed, another user may sign in.
  ASSERT_TRUE(CGMQuery->Close());
  // Closing only schedules the deletion. Sending the deferred deletes destroys the window before
  // the next sign-in looks for open case windows.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  seen = Seen();
  {
    ui::ModalScript script;
    script.then(Message(&seen)).then(Choose("bnCDC")).then(Pin(QString::fromLatin1(kCardPin), &seen));
    EXPECT_NO_THROW(module.GetRecords(QStringLiteral("pTestKinds"), {}));
    EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join(';').toStdString();
  }
  ASSERT_TRUE(form->UserInfo);
  // With no case window open, the other card's holder signs in.
  EXPECT_EQ(form->UserInfo->UserID(), QStringLiteral("1234李四"));
}

TEST_F(SignIn, NobodySignedInMeansNoLogOutAtTheEnd) {
  form.reset(ui::create<UnsignedMainForm>());
  int sent = 0;
  // Counts only outgoing traffic. Destroying a form with no user must send nothing, not even a
  // log-out.
  form->ROChannel->OnProgress = [&sent](ro::TProgressType, ro::TProgressDirection d, qint64, qint64) {
    if (d == ro::TProgressDirection::Send) ++sent;
  };
  form.reset();
  EXPECT_EQ(sent, 0);
}

namespace {

// A case window that still asks the server for records while it is destroyed.
class LateCaseWindow : public TMDIBASE {
 public:
  explicit LateCaseWindow(ui::MdiFrame* owner) : TMDIBASE(owner) {}
  // While the window is being destroyed it asks for records through the main window's connection,
  // and keeps the class name of the server's refusal.
  void BeforeDestruction() override {
    ro::TRODataModuleClient module(MainForm->ROMessage.get(), MainForm->ROChannel.get(), QStringLiteral("ITestRM"));
    try {
      module.GetRecords(QStringLiteral("pTestKinds"), {});
    } catch (const ro::EROServerException& e) {
      answer = e.ServerClassName();
    }
    TMDIBASE::BeforeDestruction();
  }
  // Static, so the test can read it after the window and the form are gone.
  static inline QString answer;
};

}  // namespace

TEST_F(SignIn, ACaseWindowRefusedWhileClosingStartsNoSignIn) {
  card();
  SetFirstParameter(QString::fromLatin1(kAccessToken));
  form.reset(ui::create<TMainForm>());
  ASSERT_TRUE(form->UserInfo);
  LateCaseWindow* window = nullptr;
  form->ShowChildForm(window);
  // The session ends on the server, so the records request made while closing is refused.
  serverSignsOut();
  ui::ModalScript script;  // no message, no sign-in dialog may come
  // Destroying the form destroys the case window. Its refused request must not start a sign-in,
  // which would show up as a request in the script.
  form.reset();
  EXPECT_EQ(LateCaseWindow::answer, QStringLiteral("ENotLogin"));
  EXPECT_TRUE(script.requests().isEmpty());
  EXPECT_FALSE(terminated());
}

// The program itself with the access token: it fetches the middleware it lacks, signs in,
// answers no later copy once titled, and logs out when told to end.
TEST_F(SignIn, TheProgramFetchesMissingOrOlderMiddlewareOnlyWhenNeeded) {
  card();
  // Folder the server offers updates from; the current middleware is put there.
  const QString updates = server.updatesDir() + QLatin1Char('/');
  QDir().mkpath(updates);
  InstallMiddleware(updates);
  // The name carries the process ID, so the installed copy and its title stay apart from other
  // runs.
  InstalledClient client(QStringLiteral("OrlimMw%1").arg(QCoreApplication::applicationPid()));
  const QString hs = client.folder + QStringLiteral("HiSecure.dll");
  const QString p11 = client.folder + QStringLiteral("HiCOSPKCS11.dll");
  // The older copy and the missing module both have to be fetched on the first run.
  StampedCopy(hiSecureModule(), hs, QStringLiteral("7.0.6.9"));  // older than required; the module is missing

  // Gives a file's inode, or 0 if stat fails. An unchanged inode on the second run means the file
  // was not written again.
  auto inode = [](const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  ino_t hsInode = 0, p11Inode = 0;
  for (int run = 0; run < 2; ++run) {
    // The installed program runs as a process of its own with the token as its first parameter.
    auto p = client.start(host(), {QString::fromLatin1(kAccessToken)});
    // The sign-in is over once the server reports the token's session as signed in.
    ASSERT_TRUE(WaitFor([&] { return ProbeSession(server.declarationUrl(), tokenId()) == SessionState::SignedIn; },
                        kHangMs))
        << "run " << run;
    EXPECT_EQ(ReadFile(hs), ReadFile(updates + QStringLiteral("HiSecure.dll")));
    EXPECT_EQ(ReadFile(p11), ReadFile(updates + QStringLiteral("HiCOSPKCS11.dll")));
    if (run == 0) {
      hsInode = inode(hs);
      p11Inode = inode(p11);
    } else {
      // Current copies are not fetched again.
      EXPECT_EQ(inode(hs), hsInode);
      EXPECT_EQ(inode(p11), p11Inode);
    }
    // Titled and signed in: a later copy still brings the main window forward.
    const TInstanceAnswer answer = AskRunningInstance(client.title(), kHangMs);
    EXPECT_EQ(answer.kind, TInstanceAnswer::Raised);
    EXPECT_EQ(answer.window, QString::fromUtf8(kApplicationTitle));
    // Told to end, the program logs out, exits normally with 0, and leaves the token's session
    // closed.
    p->terminate();
    ASSERT_TRUE(p->waitForFinished(kHangMs));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_EQ(ProbeSession(server.declarationUrl(), tokenId()), SessionState::NotSignedIn);
  }
}

// ---------------------------------------------------------------------------------------------
// The card's proof: a server that trusts nothing but proven cards, and peers of both kinds.

// The user identifier is worked out alike on both sides (shell/uCardHolder): of a holder's
// name with a blank, the first word.
TEST_F(SignIn, ThePinSignInProvesTheCardToAServerThatTrustsNothingElse) {
  // CardServer(false) gives a server that trusts only proven cards. The environment is pointed at
  // it before any sign-in.
  ServerProcess strict(CardServer(false));
  qputenv("ORLIM_SERVER", QStringLiteral("127.0.0.1:%1").arg(strict.port()).toUtf8());
  // The bureau knows the holder with the blank by the first word of the name.
  strict.addCardUser(QStringLiteral("6789Kolas"), QStringLiteral("Kolas"), QStringLiteral("CDC"));
  const struct {
    const char* holder;
    const char* user;
  } rows[] = {{"王大明", "6789王大明"}, {"Kolas Yotaka", "6789Kolas"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.holder);
    QTemporaryDir cardDir;  // a card of its own (the SoftHSM2 store made last is the one read)
    MakeCertificateCard(cardDir.path(), QString::fromUtf8(r.holder), QStringLiteral("6789"),
                        QStringLiteral("2.16.886.1.100.3.1.1"));
    // Each pass makes its own form and resets it at the end, so every pass signs in anew.
    ASSERT_NO_FATAL_FAILURE(signInWithPin());
    EXPECT_EQ(form->UserInfo->UserID(), QString::fromUtf8(r.user));
    EXPECT_EQ(ProbeSession(strict.declarationUrl(), form->ROMessage->ClientID), SessionState::SignedIn);
    form.reset();  // its connection closed before the server stops
  }
}

TEST_F(SignIn, WithoutTrustTheAccessTokenIsRefusedWithAMessage) {
  ServerProcess strict(CardServer(false));
  qputenv("ORLIM_SERVER", QStringLiteral("127.0.0.1:%1").arg(strict.port()).toUtf8());
  card();
  SetFirstParameter(QString::fromLatin1(kAccessToken));
  ui::ModalScript script;
  Seen seen;
  script.then(Message(&seen));
  form.reset(ui::create<TMainForm>());
  // The refusal is a single message; the program ends and the token has no session on the strict
  // server.
  EXPECT_EQ(seen.messages, QStringList{QStringLiteral("伺服器只接受能驗證身分的登入,請以自然人憑證登入")});
  EXPECT_FALSE(form->UserInfo);
  EXPECT_TRUE(terminated());
  EXPECT_EQ(ProbeSession(strict.declarationUrl(), tokenId()), SessionState::NotSignedIn);
  form.reset();  // its connection closed before the server stops
}

TEST_F(SignIn, ACardOfAnAuthorityTheServerDoesNotTrustIsRefusedAfterThePin) {
  QTemporaryDir other;
  // The card is issued by an authority made in another folder, which the server does not trust.
  MakeCertificateCard(dir.path(), QStringLiteral("王大明"), QStringLiteral("6789"),
                      QStringLiteral("2.16.886.1.100.3.1.1"),
                      cardtest::makeAuthority(other.path(), QStringLiteral("other-ca")));
  ui::ModalScript script;
  Seen seen;
  // The refusal comes after the PIN, as a message box.
  script.then(Choose("bnCDC")).then(Pin(QString::fromLatin1(kCardPin), &seen)).then(Message(&seen));
  form.reset(ui::create<TMainForm>());
  EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join(';').toStdString();
  EXPECT_EQ(seen.messages, QStringList{QStringLiteral("憑證不是由本系統信任的憑證機構簽發,無法登入")});
  EXPECT_FALSE(form->UserInfo);
  EXPECT_TRUE(terminated());
}

namespace {

// A declaration server of its own making: it answers Login with the user it was asked for,
// LoginChallenge as a server without that operation does (or with a challenge), and keeps
// the Login requests it received.
class PeerServer {
 public:
  explicit PeerServer(bool knowsChallenge) : knowsChallenge_(knowsChallenge) {
    // Every call arrives on the one server path. The reply copies the client identifier, library
    // and interface, and names its operation after the request's with Response appended.
    http_.Post("/OrlimMSvrISAPI.dll/bin", [this](const httplib::Request& req, httplib::Response& res) {
      const ro::MessageData in = ro::DecodeMessage(QByteArray::fromStdString(req.body));
      ro::MessageData out;
      out.clientId = in.clientId;
      out.kind = ro::MessageKind::Response;
      out.library = in.library;
      out.interfaceName = in.interfaceName;
      out.operation = in.operation + QStringLiteral("Response");
      if (in.operation == QLatin1String("Login")) {
        // The handler runs on the server's thread, so the recorded logins are guarded by the same
        // lock that logins() takes.
        std::lock_guard<std::mutex> g(lock_);
        logins_.append(in);
        // Login answers with a user built from the UserID and UserName it was sent.
        out.params = {{QStringLiteral("Result"),
                       CGLibrary::DCUserInfo(in.param(QStringLiteral("UserID"))->toString(),
                                             in.param(QStringLiteral("UserName"))->toString())
                           .WriteComplex()}};
      } else if (in.operation == QLatin1String("LoginChallenge") && knowsChallenge_) {
        // A peer that knows the challenge returns a fixed 32-byte binary value as the challenge.
        out.params = {{QStringLiteral("Result"), ro::Value::binary(QByteArray(32, '\x5A'))}};
      } else if (in.operation != QLatin1String("LogOut")) {
        out.kind = ro::MessageKind::Exception;
        out.exceptionClass = QStringLiteral("EROUnknownOperation");
        out.exceptionMessage = QStringLiteral("no such operation");
      }
      const QByteArray bytes = ro::EncodeMessage(out);
      res.set_content(bytes.constData(), size_t(bytes.size()), "application/octet-stream");
    });
    // The port is bound before the thread starts, so host() is already valid when the constructor
    // returns.
    port_ = http_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { http_.listen_after_bind(); });
  }
  ~PeerServer() {
    // stop ends listen_after_bind, letting the thread be joined.
    http_.stop();
    thread_.join();
  }
  QString host() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
  // Returns a copy under the lock, so the test never reads the list while the handler appends to
  // it.
  QList<ro::MessageData> logins() const {
    std::lock_guard<std::mutex> g(lock_);
    return logins_;
  }

 private:
  bool knowsChallenge_;
  httplib::Server http_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex lock_;
  QList<ro::MessageData> logins_;
};

QStringList paramNames(const ro::MessageData& m) {
  QStringList names;
  for (const ro::Param& p : m.params) names << p.name;
  return names;
}

}  // namespace

TEST_F(SignIn, APeerWithoutTheChallengeGetsTheTwoParametersAndThePeerWithItTheProofAfterThem) {
  card();
  for (bool knows : {false, true}) {
    SCOPED_TRACE(knows ? "a peer that gives challenges" : "a peer without them");
    PeerServer peer(knows);
    // signInWithPin reads the address from the environment, so each pass signs in at its own peer.
    qputenv("ORLIM_SERVER", peer.host().toUtf8());
    ASSERT_NO_FATAL_FAILURE(signInWithPin());
    EXPECT_EQ(form->UserInfo->UserID(), QStringLiteral("6789王大明"));
    ASSERT_EQ(peer.logins().size(), 1);
    const ro::MessageData login = peer.logins().first();
    // The identifier goes out as an AnsiString and the name as a WideString, whichever kind of
    // peer it is.
    EXPECT_EQ(login.params[0].value.type(), ro::ValueType::AnsiString);
    EXPECT_EQ(login.params[1].value.type(), ro::ValueType::WideString);
    if (!knows) {
      EXPECT_EQ(paramNames(login), (QStringList{QStringLiteral("UserID"), QStringLiteral("UserName")}));
    } else {
      EXPECT_EQ(paramNames(login), (QStringList{QStringLiteral("UserID"), QStringLiteral("UserName"),
                                                QStringLiteral("Certificate"), QStringLiteral("Signature")}));
      // The Certificate parameter carries the same bytes as signature.der in the card's folder;
      // the Signature after it must not be empty.
      EXPECT_EQ(login.params[2].value.toBytes(), ReadFile(dir.path() + QStringLiteral("/signature.der")));
      EXPECT_FALSE(login.params[3].value.toBytes().isEmpty());
    }
    // The form is destroyed before the peer, so its log-out still finds the peer listening.
    form.reset();
  }
}
