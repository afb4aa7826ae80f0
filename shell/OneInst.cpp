#include "shell/OneInst.h"

#include "platform/os/InstanceLock.h"
#include "platform/os/LocalSocket.h"
#include "platform/ui/Application.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QWidget>

#include <errno.h>
#include <unistd.h>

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

// One later copy's connection: it sends a line, the answer goes back, the connection ends.
class InstanceRequest : public QObject {
 public:
  InstanceRequest(int fd, QObject* parent) : QObject(parent), fd_(fd), notifier_(fd, QSocketNotifier::Read) {
    connect(&notifier_, &QSocketNotifier::activated, this, &InstanceRequest::readable);
  }
  ~InstanceRequest() override { ::close(fd_); }

 private:
  void readable() {
    char buf[256];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0 || (got_.append(buf, n), got_.contains('\n')) || got_.size() > 4096) {
      notifier_.setEnabled(false);
      if (got_.contains('\n')) answer();
      deleteLater();
    }
  }

  void answer() {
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
    os::sendLocal(fd_, "1 " + caption.toUtf8() + '\n');
  }

  int fd_;
  QSocketNotifier notifier_;
  QByteArray got_;
};

// Answers the requests of later copies for as long as the process lives.
class InstanceServer : public QObject {
 public:
  InstanceServer(const QString& title, QObject* parent) : QObject(parent), path_(InstanceSocketPath(title)) {
    // This process holds the lock: a socket left at that path belonged to a copy that died.
    fd_ = os::listenLocal(path_);
    if (fd_ < 0) return;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
      for (int c; (c = os::acceptLocal(fd_)) >= 0;) new InstanceRequest(c, this);
    });
  }
  // Removes the socket it made. The lock is still held here (it goes when the process ends),
  // so no later copy can have made a socket of its own at the path yet.
  ~InstanceServer() override {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(QFile::encodeName(path_).constData());
  }

 private:
  QString path_;
  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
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
  const os::LocalAnswer answer = os::askLocal(InstanceSocketPath(title), "raise\n", timeoutMs);
  switch (answer.kind) {
    case os::LocalAnswer::NoListener:
      break;
    case os::LocalAnswer::NoAnswer:
      result.kind = TInstanceAnswer::NoAnswer;
      break;
    case os::LocalAnswer::Closed:
      // Closed without a word: the copy no longer answers to this title.
      result.kind = TInstanceAnswer::Declined;
      break;
    case os::LocalAnswer::Answered:
      if (answer.line.startsWith('1')) {
        result.kind = TInstanceAnswer::Raised;
        result.window = QString::fromUtf8(answer.line.mid(2));
      } else {
        result.kind = TInstanceAnswer::Declined;
      }
      break;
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
