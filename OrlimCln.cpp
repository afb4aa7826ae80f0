// OrlimCln [ACCESS_TOKEN]
// The declaration client. It runs once per desktop user, hands over to the updater when its
// program file is out of date, signs the user in and shows the main window until it closes.
// Exit status 0 when it ended normally (also when it brought the running copy forward or
// handed over to the updater), 1 when it could not start, update or sign in.
#include <QSocketNotifier>

#include <memory>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "lib/uFileUtil.h"
#include "platform/ui/Application.h"
#include "platform/remoting/ROHTTPChannel.h"
#include "platform/ui/MessageBox.h"
#include "shell/OneInst.h"
#include "shell/uAutoUpdate.h"
#include "shell/uCardSupport.h"
#include "shell/uMain.h"
#include "shell/uServerAddress.h"

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int) {
  const char b = 1;
  [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &b, 1);
}

// SIGTERM and SIGINT end the program the orderly way: the loops end, the main window logs
// out, the temporary files go.
void EndOnTerminationSignals(ui::Application& app) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
    char b;
    [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &b, 1);
    app.setShowMainForm(false);
    app.terminate();
    // Also ends a modal loop that runs before the main loop (the update failure message).
    QCoreApplication::exit(0);
  });
  struct sigaction sa = {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

struct FormDestroyer {
  void operator()(TMainForm* f) const { ui::destroy(f); }
};

void ProgramBlock(ui::Application& app) {
  if (!CheckSingleInstance()) return;
  if (!CheckClientUpdate(ServerBaseURL())) return;
  app.setTitle(QString::fromUtf8(kApplicationTitle));
  std::unique_ptr<TMainForm, FormDestroyer> form(ui::create<TMainForm>());
  if (app.terminated() || !app.showMainForm()) return;
  form->show();
  app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  // The update check is the first thing the program does once its window system is up.
  ro::TROHTTPChannel::Preload();
  ui::Application app(argc, argv);
  SetCardNotifier([](const QString& message) { ui::showMessage(message); });
  EndOnTerminationSignals(app);
  try {
    ProgramBlock(app);
  } catch (...) {
    ui::handleException(std::current_exception());
    app.terminate(ui::kExitFailed);
  }
  DeleteTempFiles();
  ro::TROHTTPChannel::FinishPreload();
  return app.exitCode();
}
