#pragma once
// A real OrlimMSvr and the client's main window signed in to it as a demo user
// (tests/support/SignedInMainForm.h): what the case editor, its dialogs, the page picker and
// the address entry stand on. Counts the replies the main window's channel receives, so a
// test can tell how often the server was asked, and can cut the channel off.
#include <QString>

#include "platform/remoting/ROHTTPChannel.h"
#include "tests/support/SignedInMainForm.h"

namespace ccmtest {

using testsupport::ProcessPosted;

class Session {
 public:
  explicit Session(const QString& aUser = testsupport::SignedInMainForm::User)
      : form(testsupport::SignIn(server, aUser)) {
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

  // Documents (filing prints the case) have ten minutes to render: these tests judge what the
  // editor and the server do, not how fast a busy machine renders.
  ServerProcess server{QString(), {QStringLiteral("--render-seconds"), QStringLiteral("600")}};
  testsupport::MainFormPtr form;
  int replies = 0;
};

}  // namespace ccmtest
