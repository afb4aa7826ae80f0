// Sign-in with the health-insurance card: pcscd with the virtual reader driver, the card
// played by VirtualCard, a real OrlimMSvr. The tests share the one pcscd and run one at a
// time; each test that ends the program is a test of its own.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "ShellFixture.h"
#include "VirtualCard.h"
#include "platform/os/ProgramPath.h"
#include "platform/text/Codec950.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalSeam.h"
#include "declarations/uCHMQuery.h"
#include "platform/remoting/ROBinMessage.h"
#include "platform/remoting/ROHTTPChannel.h"
#include "shell/uCardSupport.h"
#include "shell/uLoginDlg.h"
#include "shell/uMain.h"
#include "shell/uNHIcard.h"
#include "tests/support/ServerProcess.h"

namespace {

using shelltest::find;

// Name that waitForCard polls; every test inserts and removes its card here.
const QString kReader = QStringLiteral("Virtual PCD 00 00");
// Each VirtualCard is built on this port, so the previous card is always destroyed before another
// is made.
constexpr int kPort = 35963;

// Cuts or pads to exactly length bytes: field("AB", 4, ' ') gives "AB  " and field("ABCDEF", 4, '
// ') gives "ABCD".
QByteArray field(const QByteArray& bytes, int length, char fill) {
  QByteArray out = bytes.left(length);
  out.append(QByteArray(length - out.size(), fill));
  return out;
}

// The profile of a holder; by default 陳美玲, whose national ID ends in 4321 like the server's
// demo user.
QByteArray profile(const QString& aName = QStringLiteral("陳美玲"), const QByteArray& aId = "B220004321") {
  // 12 + 20 + 10 + 7 + 1 + 7 = 57 bytes; the name is encoded in code page 950 and padded with
  // NULs, and the ID is padded with blanks.
  return field("000098765432", 12, ' ') + field(cp950::encode(aName), 20, '\0') + field(aId, 10, ' ') + "0690507" +
         "F" + "1081231";
}

VirtualCard::Responder healthCard(const QByteArray& aProfile = profile()) {
  // The profile is captured by value, so the responder keeps working after the caller's argument
  // is gone. Any command other than the two expected ones gets 6D00, which makes a stray command
  // show up as a failed read.
  return [aProfile](const QByteArray& command) {
    if (command == nhi::SelectCommand()) return QByteArray::fromHex("9000");
    if (command == nhi::ReadProfileCommand()) return aProfile + QByteArray::fromHex("9000");
    return QByteArray::fromHex("6D00");
  };
}

// The form is released through ui::destroy rather than plain delete.
struct FormDeleter {
  void operator()(TMainForm* f) const { ui::destroy(f); }
};

// Answers the sign-in choice by clicking bnNHI, leaving the dialog to close itself.
ui::ModalHandler ChooseHealthCard() {
  return [](const ui::ModalRequest& r) {
    QTest::mouseClick(find(r, "bnNHI"), Qt::LeftButton);
    return ui::ModalAnswer::keep();
  };
}

class SignInNHI : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fails early when a card is left in the reader, since every test expects to start with it
    // empty.
    ASSERT_TRUE(waitForCard(kReader, false, shelltest::kHangMs)) << "pcscd with the vpcd driver is not running (tests/pcscd-start.sh)";
    shelltest::InstallMiddleware(os::programFolder());
    SetFirstParameter(QString());
    qputenv("ORLIM_SERVER", QStringLiteral("127.0.0.1:%1").arg(server.port()).toUtf8());
    // Messages from the card layer become ui::showMessage boxes, which the ModalScript sees as
    // requests. The old notifier is kept for TearDown.
    previous = SetCardNotifier([](const QString& m) { ui::showMessage(m); });
    ui::Application::instance()->setTitle(QString::fromUtf8(kApplicationTitle));
  }
  void TearDown() override {
    // The form goes before the card, and the reader must report empty again so the next SetUp's
    // check holds.
    form.reset();
    card.reset();
    EXPECT_TRUE(waitForCard(kReader, false, shelltest::kHangMs));
    SetCardNotifier(previous);
    qunsetenv("ORLIM_SERVER");
  }
  void insertCard(const QByteArray& aProfile = profile()) {
    card = std::make_unique<VirtualCard>(kPort, healthCard(aProfile));
    ASSERT_TRUE(card->insert());
    // Returns only once pcscd reports the card present, so a form created right after finds it.
    ASSERT_TRUE(waitForCard(kReader, true, shelltest::kHangMs));
  }
  // Takes the card out of the reader.
  void removeCard() {
    card.reset();
    ASSERT_TRUE(waitForCard(kReader, false, shelltest::kHangMs));
  }
  bool terminated() const { return ui::Application::instance()->terminated(); }

  // Declared first so it is destroyed last, after the form's connection and the card are gone.
  ServerProcess server;
  std::unique_ptr<VirtualCard> card;
  std::unique_ptr<TMainForm, FormDeleter> form;
  TCardNotifier previous;
};

}  // namespace

TEST_F(SignInNHI, TheHolderOfTheCardInTheFirstReaderSignsInOnceTheNameIsConfirmed) {
  insertCard();
  ui::ModalScript script;
  QString shownName;
  // The second modal is the name confirmation; its caption is the application title set in SetUp.
  script.then(ChooseHealthCard()).then([&shownName](const ui::ModalRequest& r) {
    EXPECT_EQ(r.caption, QStringLiteral("澄岳防火管理申請系統"));
    shownName = find<QLabel>(r, "lbUserName")->text();
    QTest::mouseClick(find(r, "bnFinish"), Qt::LeftButton);
    return ui::ModalAnswer::keep();
  });
  form.reset(ui::create<TMainForm>());
  EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join(';').toStdString();
  EXPECT_EQ(shownName, QStringLiteral("陳美玲"));
  ASSERT_TRUE(form->UserInfo);
  // The user ID is the last four digits of the national ID followed by the name.
  EXPECT_EQ(form->UserInfo->UserID(), QStringLiteral("4321陳美玲"));
  EXPECT_EQ(form->StatusBar->InfoText(), QStringLiteral("使用者:陳美玲"));
  EXPECT_FALSE(terminated());
  // Exactly one select and one profile read, in that order.
  EXPECT_EQ(card->commands(), (QList<QByteArray>{nhi::SelectCommand(), nhi::ReadProfileCommand()}));
}

TEST_F(SignInNHI, DecliningTheNameEndsWithoutAMessage) {
  insertCard();
  ui::ModalScript script;
  // The second modal, the name confirmation, is cancelled.
  script.then(ChooseHealthCard()).answer(ui::mrCancel);
  form.reset(ui::create<TMainForm>());
  // Exactly two requests shows that no message box followed the cancel.
  EXPECT_EQ(script.requests().size(), 2);
  EXPECT_TRUE(script.unexpected().isEmpty());
  EXPECT_FALSE(form->UserInfo);
  EXPECT_TRUE(terminated());
  EXPECT_EQ(ui::Application::instance()->exitCode(), ui::kExitFailed);
}

// No card is inserted, so reading the profile fails after the choice.
TEST_F(SignInNHI, AnEmptyReaderShowsThatTheCardCannotBeReadAndEnds) {
  ui::ModalScript script;
  QString message;
  script.then(ChooseHealthCard()).then([&message](const ui::ModalRequest& r) {
    message = r.text;
    return ui::ModalAnswer::of(ui::mrOk);
  });
  form.reset(ui::create<TMainForm>());
  EXPECT_EQ(message, QStringLiteral("無法讀取健保卡資料"));
  EXPECT_TRUE(script.unexpected().isEmpty());
  EXPECT_FALSE(form->UserInfo);
  EXPECT_TRUE(terminated());
  EXPECT_EQ(ui::Application::instance()->exitCode(), ui::kExitFailed);
}

TEST_F(SignInNHI, AServerThatTrustsOnlyProvenCardsRefusesTheHealthCardWithAMessage) {
  ServerProcess::Options strict;
  strict.trustUnprovenSignIn = false;
  ServerProcess proving(strict);
  // Points the client at the strict server; TearDown unsets the variable anyway.
  qputenv("ORLIM_SERVER", QStringLiteral("127.0.0.1:%1").arg(proving.port()).toUtf8());
  insertCard();
  ui::ModalScript script;
  QString message;
  // Three modals in turn: the choice, the name confirmation, then the refusal message.
  script.then(ChooseHealthCard())
      .then([](const ui::ModalRequest& r) {
        QTest::mouseClick(find(r, "bnFinish"), Qt::LeftButton);
        return ui::ModalAnswer::keep();
      })
      .then([&message](const ui::ModalRequest& r) {
        message = r.text;
        return ui::ModalAnswer::of(ui::mrOk);
      });
  form.reset(ui::create<TMainForm>());
  EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join(';').toStdString();
  EXPECT_EQ(message, QStringLiteral("伺服器只接受能驗證身分的登入,請以自然人憑證登入"));
  EXPECT_FALSE(form->UserInfo);
  EXPECT_TRUE(terminated());
  // proving is local and stops at the end of this body, before TearDown would reset the form.
  form.reset();  // its connection closed before the server stops
}

// While a case window is open, the new sign-in the server forces takes only its user: another
// holder's health card is told so and asked for again (before the name is confirmed); the
// holder's own card, put in at the prompt, signs in again.
TEST_F(SignInNHI, WhileACaseWindowIsOpenTheNewSignInTakesOnlyItsHoldersCard) {
  insertCard();
  {
    ui::ModalScript script;
    script.then(ChooseHealthCard()).then([](const ui::ModalRequest& r) {
      QTest::mouseClick(find(r, "bnFinish"), Qt::LeftButton);
      return ui::ModalAnswer::keep();
    });
    form.reset(ui::create<TMainForm>());
    ASSERT_TRUE(form->UserInfo);
  }
  // Opens the case window, which sets CHMQuery.
  form->bbCHMClick();
  ASSERT_TRUE(CHMQuery);
  {  // the server forgets the session
    ro::TROBinMessage message;
    // Reusing the form's ClientID makes the server drop that very session.
    message.ClientID = form->ROMessage->ClientID;
    ro::TROHTTPChannel channel;
    channel.TargetURL = server.declarationUrl();
    CGLibrary::CoCGService::Create(&message, &channel)->LogOut();
  }
  removeCard();
  // The card is swapped for another holder's before the reload forces a new sign-in.
  insertCard(profile(QStringLiteral("林大同"), "A100005555"));
  QStringList messages;
  QString confirmed;
  ui::ModalScript script;
  auto message = [&messages](const ui::ModalRequest& r) {
    messages << r.text;
    return ui::ModalAnswer::of(ui::mrOk);
  };
  // Expected order: logged-out notice, choice, other-user message, card prompt, name confirmation.
  script.then(message)
      .then(ChooseHealthCard())
      .then(message)
      .then([this](const ui::ModalRequest& r) {  // the card prompt: the holder's own card now
        // Swapping the card inside the prompt's handler means bnOK is clicked only after the
        // holder's own card is back in the reader.
        removeCard();
        insertCard();
        QTest::mouseClick(find(r, "bnOK"), Qt::LeftButton);
        return ui::ModalAnswer::keep();
      })
      .then([&confirmed](const ui::ModalRequest& r) {
        confirmed = find<QLabel>(r, "lbUserName")->text();
        QTest::mouseClick(find(r, "bnFinish"), Qt::LeftButton);
        return ui::ModalAnswer::keep();
      });
  // The reload is what finds the session gone and starts the sequence scripted above.
  EXPECT_NO_THROW(CHMQuery->AcReloadExecute(nullptr));
  EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join(';').toStdString();
  // OtherUserMessage names the signed-in user, not the holder of the rejected card.
  EXPECT_EQ(messages, QStringList({QStringLiteral("伺服器已登出,請重新登入"), OtherUserMessage(QStringLiteral("4321陳美玲"))}));
  EXPECT_EQ(confirmed, QStringLiteral("陳美玲")) << "only the holder's own name is offered";
  ASSERT_TRUE(form->UserInfo);
  EXPECT_EQ(form->UserInfo->UserID(), QStringLiteral("4321陳美玲"));
  EXPECT_FALSE(terminated());
}
