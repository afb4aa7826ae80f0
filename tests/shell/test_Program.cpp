// The program OrlimCln itself: copies of it, each under a name of its own (so that its default
// title, lock and socket are its own), started against a real OrlimMSvr.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include "ShellFixture.h"
#include "platform/os/InstanceLock.h"
#include "shell/OneInst.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/StampVersion.h"

using namespace shelltest;

namespace {

// The event loop of QProcess and QLocalSocket.
class CoreApplication : public ::testing::Environment {
 public:
  void SetUp() override { app_ = std::make_unique<QCoreApplication>(argc_, argv_); }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[13] = "test_program";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QCoreApplication> app_;
};
[[maybe_unused]] ::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new CoreApplication);

QString uniqueName(const char* prefix) {
  return QString::fromLatin1(prefix) + QString::number(QCoreApplication::applicationPid());
}

// Ends a copy the orderly way (SIGTERM). Its exit status still says whether it could start:
// a copy showing the update check's failure could not (1); one waiting in the sign-in was
// only stopped (0).
void stop(QProcess& p, int exitCode) {
  p.terminate();
  ASSERT_TRUE(p.waitForFinished(kHangMs));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), exitCode);
}
constexpr int kCouldNotStart = 1;

// A second copy ends by itself and cleanly: anything it showed would wait for ever.
void expectEndsSilently(QProcess& p) {
  ASSERT_TRUE(p.waitForFinished(kHangMs)) << "the second copy did not end";
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);
}

// Whether a process runs the program file at path (its /proc/PID/exe).
bool running(const QString& path) {
  const QString wanted = QFileInfo(path).canonicalFilePath();
  for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    if (pid.toInt() <= 0) continue;
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/") + pid + QStringLiteral("/exe"));
    if (!exe.isEmpty() && exe == wanted) return true;
  }
  return false;
}

}  // namespace

TEST(Program, ASecondCopyBringsTheFirstForwardWhileItIsInItsUpdateCheck) {
  const QString unreachable = QStringLiteral("127.0.0.1:1");
  InstalledClient client(uniqueName("OrlimSi"));
  auto first = client.start(unreachable);
  // The update check fails: the first copy shows its message and still has its default title.
  TInstanceAnswer answer;
  ASSERT_TRUE(WaitFor(
      [&] {
        answer = AskRunningInstance(client.title(), kHangMs);
        return answer.kind == TInstanceAnswer::Raised;
      },
      kHangMs));
  EXPECT_EQ(answer.window, QStringLiteral("請確認"));

  auto second = client.start(unreachable);
  expectEndsSilently(*second);
  EXPECT_EQ(first->state(), QProcess::Running);

  // A copy of the program under another name is another program: it runs beside the first.
  InstalledClient other(uniqueName("OrlimSj"));
  auto third = other.start(unreachable);
  ASSERT_TRUE(WaitFor([&] { return AskRunningInstance(other.title(), kHangMs).kind == TInstanceAnswer::Raised; },
                      kHangMs));
  EXPECT_EQ(first->state(), QProcess::Running);
  stop(*third, kCouldNotStart);
  stop(*first, kCouldNotStart);
  // The lock went with the process: a new copy takes it.
  auto again = client.start(unreachable);
  EXPECT_TRUE(WaitFor([&] { return AskRunningInstance(client.title(), kHangMs).kind == TInstanceAnswer::Raised; },
                      kHangMs));
  stop(*again, kCouldNotStart);
}

// The test stands in for the first copy: it holds the lock and listens where the first copy
// listens. A second copy must ask it to come forward, then end without a word.
TEST(Program, ASecondCopyAsksTheFirstToComeForward) {
  InstalledClient client(uniqueName("OrlimAs"));
  os::InstanceLock lock;
  ASSERT_TRUE(lock.tryLock(client.title()));
  QLocalServer first;
  const QString path = InstanceSocketPath(client.title());
  QLocalServer::removeServer(path);
  ASSERT_TRUE(first.listen(path));
  QByteArray asked;
  QObject::connect(&first, &QLocalServer::newConnection, [&] {
    while (QLocalSocket* s = first.nextPendingConnection()) {
      QObject::connect(s, &QLocalSocket::readyRead, s, [&asked, s] {
        asked += s->readAll();
        if (!asked.contains('\n')) return;
        s->write("1 請確認\n");
        s->flush();
        s->disconnectFromServer();
      });
    }
  });

  auto second = client.start(QStringLiteral("127.0.0.1:1"));
  ASSERT_TRUE(WaitFor([&] { return second->state() == QProcess::NotRunning; }, kHangMs))
      << "the second copy did not end";
  // The second copy gives up on an answer after a while of its own; what it asked is read all
  // the same, also where this process took longer than that to take the connection.
  WaitFor([&] { return asked.contains('\n'); }, kHangMs);
  EXPECT_EQ(asked, QByteArray("raise\n"));
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 0);
}

TEST(Program, WithoutALockThereIsNoStart) {
  // The runtime folder cannot be made (a path below a file): no lock, so the copy behaves as
  // a second one and ends without a word.
  // Qt, finding no runtime folder there either, makes one of its own under TMPDIR: a scratch one.
  InstalledClient client(uniqueName("OrlimNl"));
  QTemporaryDir temp;
  QProcessEnvironment env;
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("/dev/null/orlim"));
  env.insert(QStringLiteral("TMPDIR"), temp.path());
  auto p = client.start(QStringLiteral("127.0.0.1:1"), {}, env);
  expectEndsSilently(*p);
}

// Started where no desktop session named a runtime folder (a console, a container), the
// program makes a private one of its own, keeps its lock and socket there, leaves nothing else
// in the temporary folder nor more than its lock file in its own, and Qt says nothing about it.
TEST(Program, WithoutARuntimeFolderItMakesAPrivateOneAndSaysNothingOfIt) {
  InstalledClient client(uniqueName("OrlimRt"));
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
  env.insert(QStringLiteral("TMPDIR"), temp.path());
  env.insert(QStringLiteral("ORLIM_SERVER"), QStringLiteral("127.0.0.1:1"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  QProcess p;
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(client.exe, QStringList());
  ASSERT_TRUE(p.waitForStarted(kHangMs));
  // Asked through that folder, it answers from its update check's failure message.
  const QString own = temp.filePath(QStringLiteral("orlim-%1").arg(::getuid()));
  const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(own));
  TInstanceAnswer answer;
  const bool raised = WaitFor(
      [&] {
        answer = AskRunningInstance(client.title(), kHangMs);
        return answer.kind == TInstanceAnswer::Raised;
      },
      kHangMs);
  if (before.isEmpty())
    qunsetenv("XDG_RUNTIME_DIR");
  else
    qputenv("XDG_RUNTIME_DIR", before);
  EXPECT_TRUE(raised);
  EXPECT_EQ(answer.window, QStringLiteral("請確認"));
  p.terminate();
  ASSERT_TRUE(p.waitForFinished(kHangMs));
  const QByteArray said = p.readAll();

  EXPECT_FALSE(said.contains("XDG_RUNTIME_DIR")) << said.toStdString();
  struct stat st = {};
  ASSERT_EQ(::lstat(QFile::encodeName(own).constData(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(u' ').toStdString(),
            QFileInfo(own).fileName().toStdString());
  // Ended, it leaves its lock file there and nothing else: its socket went with it.
  EXPECT_EQ(QDir(own).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).join(u' ').toStdString(),
            (client.title() + QStringLiteral(".lock")).toStdString());
}

TEST(Program, OnceTitledTheFirstCopyStillComesForwardAndACurrentProgramStartsNoUpdater) {
  QTemporaryDir updates;
  ASSERT_TRUE(QFile::copy(updaterProgram(), updates.filePath(QStringLiteral("Renovix.exe"))));
  ServerProcess server(updates.path());
  InstalledClient client(uniqueName("OrlimTi"));
  auto first = client.start(QStringLiteral("127.0.0.1:%1").arg(server.port()));
  // Past the update check the program carries its own title and waits in the sign-in; asked
  // under its default title, it brings the method choice forward.
  TInstanceAnswer answer;
  ASSERT_TRUE(WaitFor(
      [&] {
        answer = AskRunningInstance(client.title(), kHangMs);
        return answer.kind == TInstanceAnswer::Raised && !answer.window.isEmpty();
      },
      kHangMs));
  EXPECT_EQ(answer.window, QStringLiteral("登錄方式選擇"));
  auto second = client.start(QStringLiteral("127.0.0.1:%1").arg(server.port()));
  expectEndsSilently(*second);
  EXPECT_EQ(first->state(), QProcess::Running);
  EXPECT_FALSE(QFile::exists(client.folder + QStringLiteral("Renovix.exe")));
  stop(*first, 0);
}

TEST(Program, AnOutdatedProgramHandsOverToTheUpdaterWhichReplacesItByteForByte) {
  QTemporaryDir updates;
  const QString name = uniqueName("OrlimUp");
  // The server offers a newer program file and the updater.
  ASSERT_TRUE(MakeVersionedFile(updates.filePath(name), QStringLiteral("9.0.0.0")));
  ASSERT_TRUE(QFile::copy(updaterProgram(), updates.filePath(QStringLiteral("Renovix.exe"))));
  ServerProcess server(updates.path());
  InstalledClient client(name);
  auto p = client.start(QStringLiteral("127.0.0.1:%1").arg(server.port()));
  // The client fetches the updater, starts it and ends without a word.
  ASSERT_TRUE(p->waitForFinished(kHangMs));
  EXPECT_EQ(p->exitCode(), 0);
  EXPECT_EQ(ReadFile(client.folder + QStringLiteral("Renovix.exe")),
            ReadFile(updates.filePath(QStringLiteral("Renovix.exe"))));
  EXPECT_TRUE(QFileInfo(client.folder + QStringLiteral("Renovix.exe")).isExecutable());
  // The updater, given the service's address and the program's name, replaces the program.
  EXPECT_TRUE(WaitFor([&] { return ReadFile(client.exe) == ReadFile(updates.filePath(name)); }, kHangMs));
  // It then starts the new program and ends: only then has it said all it will say (and the
  // folder may go).
  EXPECT_TRUE(WaitFor([&] { return !running(client.folder + QStringLiteral("Renovix.exe")); }, kHangMs));
  EXPECT_FALSE(QFile::exists(client.folder + QStringLiteral("Renovix.log")))
      << ReadFile(client.folder + QStringLiteral("Renovix.log")).toStdString();
}
