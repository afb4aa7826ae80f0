#include "platform/os/LocalSocket.h"
#include "tests/support/HangGuard.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

namespace {

// How long either side waits for the other where the other is to come.
using testsupport::kHangMs;

// What the listener does with the one connection it takes.
enum class Listener { Answers, AnswersInPieces, ClosesSilently, KeepsSilent };

QByteArray readLine(int fd) {
  QByteArray got;
  while (!got.contains('\n')) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kHangMs) <= 0) break;
    char buf[64];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    got.append(buf, n);
  }
  return got;
}

void serveOne(int listener, Listener how, QByteArray* asked) {
  pollfd p{listener, POLLIN, 0};
  if (::poll(&p, 1, kHangMs) <= 0) return;
  const int c = os::acceptLocal(listener);
  if (c < 0) return;
  *asked = readLine(c);
  switch (how) {
    case Listener::Answers:
      os::sendLocal(c, "1 請確認\n");
      break;
    case Listener::AnswersInPieces:
      os::sendLocal(c, "1 申");
      ::usleep(20000);
      os::sendLocal(c, "報\nrest");
      break;
    case Listener::ClosesSilently:
      break;
    case Listener::KeepsSilent:
      readLine(c);  // until the asker gives up and closes
      break;
  }
  ::close(c);
}

}  // namespace

TEST(LocalSocket, TheAskerTellsEachWayTheListenerAnswers) {
  struct Case {
    Listener how;
    int timeoutMs;
    os::LocalAnswer::Kind kind;
    QByteArray line;
  };
  const Case cases[] = {
      {Listener::Answers, kHangMs, os::LocalAnswer::Answered, "1 請確認"},
      {Listener::AnswersInPieces, kHangMs, os::LocalAnswer::Answered, "1 申報"},
      {Listener::ClosesSilently, kHangMs, os::LocalAnswer::Closed, ""},
      // The listener never answers: whatever the machine's speed, only the asker's own time
      // ends the wait.
      {Listener::KeepsSilent, 200, os::LocalAnswer::NoAnswer, ""},
  };
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("a.sock"));
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.how));
    const int listener = os::listenLocal(path);
    ASSERT_GE(listener, 0);
    QByteArray asked;
    std::thread server(serveOne, listener, c.how, &asked);
    const os::LocalAnswer answer = os::askLocal(path, "raise\n", c.timeoutMs);
    server.join();
    ::close(listener);
    EXPECT_EQ(asked, QByteArray("raise\n"));
    EXPECT_EQ(answer.kind, c.kind);
    EXPECT_EQ(answer.line, c.line);
  }
}

TEST(LocalSocket, NobodyListensAtAMissingOrAbandonedSocket) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("b.sock"));
  EXPECT_EQ(os::askLocal(path, "raise\n", 200).kind, os::LocalAnswer::NoListener);
  // The listener ended without removing its socket file.
  const int gone = os::listenLocal(path);
  ASSERT_GE(gone, 0);
  ::close(gone);
  ASSERT_TRUE(QFileInfo::exists(path));
  EXPECT_EQ(os::askLocal(path, "raise\n", 200).kind, os::LocalAnswer::NoListener);
  // A new listener takes over the abandoned path, for this user only.
  const int next = os::listenLocal(path);
  ASSERT_GE(next, 0);
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ::close(next);
  // A path too long for a socket address: no socket.
  EXPECT_EQ(os::listenLocal(dir.filePath(QString(200, QLatin1Char('x')))), -1);
}
