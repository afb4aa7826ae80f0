#include "shell/OneInst.h"

#include "platform/os/InstanceLock.h"
#include "platform/ui/Application.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

namespace {

constexpr int kAnswerWaitMs = 3000;

os::InstanceLock& instanceLock() {
  static os::InstanceLock lock;
  return lock;
}

// The window to bring forward: the modal dialog when one runs, else the active window, else
// the first visible top-level window.
QWidget* windowToRaise() {
  if (QWidget* w = QApplication::activeModalWidget()) return w;
  if (QWidget* w = QApplication::activeWindow()) return w;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->isWindow()) return w;
  return nullptr;
}

// Answers the requests of later copies for as long as the process lives.
class InstanceServer : public QObject {
 public:
  InstanceServer(const QString& title, QObject* parent) : QObject(parent) {
    const QString path = InstanceSocketPath(title);
    // This process holds the lock: a socket left at that path belonged to a copy that died.
    QLocalServer::removeServer(path);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.listen(path);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
      while (QLocalSocket* s = server_.nextPendingConnection()) {
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QLocalSocket::readyRead, s, [this, s] { answer(s); });
        if (s->canReadLine()) answer(s);
      }
    });
  }

 private:
  void answer(QLocalSocket* s) {
    if (!s->canReadLine()) return;
    s->readAll();
    // The copy answers for its whole life, also once it carries the system's title: a user
    // who starts the program again wants the running one in front, whatever it is doing.
    QString caption;
    if (QWidget* w = windowToRaise()) {
      // Out of the minimised state back to the one before it (a maximised window stays so).
      if (w->isMinimized()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
      w->show();
      w->raise();
      w->activateWindow();
      caption = w->windowTitle();
    }
    s->write("1 " + caption.toUtf8() + '\n');
    s->flush();
    s->disconnectFromServer();
  }

  QLocalServer server_;
};

}  // namespace

QString InstanceSocketPath(const QString& title) {
  // Beside the lock file, under a short name: socket paths are limited to about 100 bytes.
  const QString lock = os::instanceLockPath(title);
  const QByteArray hash = QCryptographicHash::hash(title.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
  return QFileInfo(lock).absolutePath() + QStringLiteral("/orlim-") + QString::fromLatin1(hash) +
         QStringLiteral(".sock");
}

TInstanceAnswer AskRunningInstance(const QString& title, int timeoutMs) {
  TInstanceAnswer result;
  QElapsedTimer clock;
  clock.start();
  QLocalSocket socket;
  socket.connectToServer(InstanceSocketPath(title));
  if (!socket.waitForConnected(timeoutMs)) return result;
  result.kind = TInstanceAnswer::NoAnswer;
  socket.write("raise\n");
  socket.flush();
  QByteArray reply;
  while (!reply.contains('\n')) {
    const int left = timeoutMs - int(clock.elapsed());
    if (left <= 0) return result;
    if (!socket.waitForReadyRead(left)) {
      // Closed without a word: the copy no longer answers to this title.
      if (socket.state() != QLocalSocket::ConnectedState) result.kind = TInstanceAnswer::Declined;
      return result;
    }
    reply += socket.readAll();
  }
  if (reply.startsWith("1")) {
    result.kind = TInstanceAnswer::Raised;
    result.window = QString::fromUtf8(reply.mid(2, reply.indexOf('\n') - 2));
  } else {
    result.kind = TInstanceAnswer::Declined;
  }
  return result;
}

bool CheckSingleInstance() {
  ui::Application* app = ui::Application::instance();
  const QString title = app ? app->title() : QString();
  if (!title.isEmpty() && instanceLock().tryLock(title)) {
    new InstanceServer(title, app);  // answers as long as the application lives
    return true;
  }
  if (!title.isEmpty()) AskRunningInstance(title, kAnswerWaitMs);
  if (app) {
    app->setShowMainForm(false);
    app->terminate();
  }
  return false;
}
