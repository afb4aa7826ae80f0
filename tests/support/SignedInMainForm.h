#pragma once
// The client's main window signed in as a demo user of a real OrlimMSvr, without a card: the
// sign-in of its construction is the declaration service's bare log-in, which the test
// server trusts. The case windows open from it as they do in the program.
#include <QCoreApplication>

#include <memory>

#include "platform/ui/Application.h"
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

// Runs the events posted so far, deferred deletes included.
inline void ProcessPosted() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace testsupport
