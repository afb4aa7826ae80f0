// The updater against a real OrlimMSvr: it replaces the client's file and starts it again.
#include "platform/os/InstanceLock.h"
#include "platform/os/FileVersion.h"
#include "platform/os/ProgramPath.h"
#include "tests/support/ServerProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

void writeFile(const QString& path, const QByteArray& bytes, bool exec = false) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  f.close();
  if (exec) f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Install {
  QTemporaryDir dir;
  QString updater;
  Install() {
    updater = dir.filePath(QStringLiteral("Renovix.exe"));
    QFile::copy(QStringLiteral(RENOVIX_BIN), updater);
  }
  int run(const QStringList& args, int waitMs = 2000) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORLIM_UPDATE_WAIT_MS"), QString::number(waitMs));
    p.setProcessEnvironment(env);
    p.start(updater, args);
    if (!p.waitForFinished(60000)) return -1;
    return p.exitCode();
  }
};

// A new "client": a script that leaves a mark when it runs, padded past one chunk.
QByteArray newClient(const QString& mark) {
  QByteArray script = "#!/bin/sh\necho started > '" + mark.toUtf8() + "'\nexit 0\n#";
  script += QByteArray(250000 - script.size(), 'x');
  return script;
}

// A client name of this process's own: the updater waits on the instance lock of the name,
// which another test (or a client running on this desktop) must not hold.
QString clientName() { return QStringLiteral("TestCln%1").arg(QCoreApplication::applicationPid()); }
QString clientLock() { return os::defaultTitle(clientName()); }

}  // namespace

TEST(Renovix, ReplacesTheProgramFileAndStartsIt) {
  ServerProcess server;
  Install install;
  const QString mark = install.dir.filePath(QStringLiteral("mark"));
  const QByteArray fresh = newClient(mark);
  writeFile(QDir(server.updatesDir()).filePath(clientName()), fresh);
  const QString client = install.dir.filePath(clientName());
  writeFile(client, "old client", true);

  ASSERT_EQ(install.run({server.updateUrl(), clientName()}), 0);
  EXPECT_EQ(readFile(client), fresh);
  EXPECT_TRUE(QFileInfo(client).isExecutable());
  // The updater has ended; the client it started leaves its mark when it gets its turn, which
  // on a busy machine may take seconds: waited for up to a minute.
  QDeadlineTimer patience(60000);
  while (!QFile::exists(mark) && !patience.hasExpired()) QThread::msleep(50);
  EXPECT_TRUE(QFile::exists(mark)) << "the new client was not started";
  // The updater carries our file version.
  EXPECT_FALSE(os::fileVersionString(install.updater).isEmpty());
}

TEST(Renovix, WaitsForTheRunningClientAndKeepsTheOldFileOnFailure) {
  ServerProcess server;
  Install install;
  const QString client = install.dir.filePath(clientName());
  writeFile(client, "old client", true);
  writeFile(QDir(server.updatesDir()).filePath(clientName()), "new");

  {  // the client still runs: nothing is replaced
    os::InstanceLock running;
    ASSERT_TRUE(running.tryLock(clientLock()));
    EXPECT_EQ(install.run({server.updateUrl(), clientName()}, 300), 1);
    EXPECT_EQ(readFile(client), QByteArray("old client"));
  }
  // Server unreachable, a file the server lacks, names that leave the folder.
  EXPECT_EQ(install.run({QStringLiteral("http://127.0.0.1:1/RenovixISAPI.dll/bin"), clientName()}), 1);
  EXPECT_EQ(install.run({server.updateUrl(), QStringLiteral("Missing")}), 1);
  EXPECT_EQ(install.run({server.updateUrl(), QStringLiteral("../OrlimCln")}), 2);
  EXPECT_EQ(readFile(client), QByteArray("old client"));
  EXPECT_TRUE(readFile(install.dir.filePath(QStringLiteral("Renovix.log"))).size() > 2);
}
