#pragma once
// The client's main window signed in as a demo user of a real OrlimMSvr, without a card: the
// sign-in of its construction is the declaration service's bare log-in, which the test
// server trusts. The case windows open from it as they do in the program. With it, the
// answers to the questions those windows ask.
#include <QCoreApplication>
#include <QStringList>

#include <memory>

#include "lib/uLayOut.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "platform/ui/ModalSeam.h"
#include "shell/uMain.h"
#include "tests/support/ServerProcess.h"

namespace testsupport {

class SignedInMainForm : public TMainForm {
 public:
  // The user the next window signs in as ("6789王大明": the name follows the four digits).
  static inline QString User = QStringLiteral("6789王大明");

 protected:
  void SignInAtStart() override {
    UserInfo = CGLibrary::CoCGService::Create(ROMessage.get(), ROChannel.get())->Login(User, User.mid(4));
    if (StatusBar) StatusBar->SetInfo(QStringLiteral("使用者:") + UserInfo->UserName());
  }
};

struct MainFormDeleter {
  void operator()(TMainForm* f) const { ui::destroy(f); }
};
using MainFormPtr = std::unique_ptr<TMainForm, MainFormDeleter>;

// A shown main window signed in as aUser against aServer (ORLIM_SERVER points there).
inline MainFormPtr SignIn(const ServerProcess& aServer, const QString& aUser = SignedInMainForm::User) {
  qputenv("ORLIM_SERVER", QStringLiteral("127.0.0.1:%1").arg(aServer.port()).toUtf8());
  ui::Application::instance()->setTitle(QString::fromUtf8(kApplicationTitle));
  SignedInMainForm::User = aUser;
  MainFormPtr form(ui::create<SignedInMainForm>());
  form->resize(1280, 800);
  form->show();
  return form;
}

// The text of a question or message dialog of the modal seam (its memo "MsgLabel"), else the
// request's text.
inline QString QuestionText(const ui::ModalRequest& r) {
  auto* memo = r.dialog ? r.dialog->findChild<TevMemoEdit*>(QStringLiteral("MsgLabel")) : nullptr;
  return memo ? memo->text() : r.text;
}

// Answers a question or message with aResult and records its text in aSeen.
inline ui::ModalHandler Answer(int aResult, QStringList* aSeen) {
  return [aResult, aSeen](const ui::ModalRequest& r) {
    aSeen->append(QuestionText(r));
    return ui::ModalAnswer::of(aResult);
  };
}

// Runs the events posted so far, deferred deletes included.
inline void ProcessPosted() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace testsupport
