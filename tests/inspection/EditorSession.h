#pragma once
// A real OrlimMSvr and the client's main window signed in to it as a demo user, without a
// card (the test server trusts the bare log-in): what the case editor, its dialogs, the page
// picker and the address entry stand on. Counts the replies the main window's channel
// receives, so a test can tell how often the server was asked.
#include <QCoreApplication>
#include <QString>

#include <memory>

#include "platform/remoting/ROHTTPChannel.h"
#include "platform/ui/Application.h"
#include "shell/uMain.h"
#include "tests/support/ServerProcess.h"

namespace ccmtest {

class SignedInMainForm : public TMainForm {
 public:
  // The user the next window signs in as ("6789王大明": the name follows four digits).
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

class Session {
 public:
  explicit Session(const QString& aUser = SignedInMainForm::User) {
    qputenv("ORLIM_SERVER", QStringLiteral("127.0.0.1:%1").arg(server.port()).toUtf8());
    ui::Application::instance()->setTitle(QString::fromUtf8(kApplicationTitle));
    SignedInMainForm::User = aUser;
    form.reset(ui::create<SignedInMainForm>());
    form->resize(1280, 800);
    auto shown = form->ROChannel->OnProgress;
    form->ROChannel->OnProgress = [this, shown](ro::TProgressType t, ro::TProgressDirection d, qint64 n,
                                                qint64 total) {
      if (t == ro::TProgressType::Done && d == ro::TProgressDirection::Receive) ++replies;
      if (shown) shown(t, d, n, total);
    };
  }
  ~Session() {
    form.reset();
    qunsetenv("ORLIM_SERVER");
  }
  // Points the channel nowhere (every request fails) or back at the server.
  void cutOff(bool aCut) {
    form->ROChannel->TargetURL = aCut ? QStringLiteral("http://127.0.0.1:1/OrlimMSvrISAPI.dll/bin")
                                      : server.declarationUrl();
  }

  ServerProcess server;
  std::unique_ptr<TMainForm, MainFormDeleter> form;
  int replies = 0;
};

// Runs the events posted so far, deferred deletes included.
inline void ProcessPosted() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace ccmtest
