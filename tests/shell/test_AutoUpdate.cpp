// The client's update steps against a real OrlimMSvr.
#include "shell/uAutoUpdate.h"

#include "lib/uFileUtil.h"
#include "platform/os/ProgramPath.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/StampVersion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class AutoUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    // The server offers the middleware at 7.0.7.0.
    ASSERT_TRUE(MakeVersionedFile(serverFile(kName), QStringLiteral("7.0.7.0")));
    QFile::remove(local());
  }
  void TearDown() override { QFile::remove(local()); }
  QString serverFile(const QString& name) const { return QDir(server.updatesDir()).filePath(name); }
  static QString local() { return os::programFolder() + kName; }

  // Tests run in parallel processes that share the program folder: each uses names of its own.
  static inline const QString kName = QStringLiteral("UpdTest%1_HiSecure.dll").arg(QCoreApplication::applicationPid());
  ServerProcess server;
  // Declared after server, so it is built from the running server's base URL.
  TAutoUpdate updater{server.baseUrl()};
};

}  // namespace

TEST_F(AutoUpdate, UpdateToVersionReplacesOnlyOlderOrUnversionedCopies) {
  // The local copy before the update: missing, unversioned, older, equal, newer. Only the first
  // three must be replaced; an equal or newer copy must stay byte for byte.
  const struct { const char* local; bool replaced; } cases[] = {
      {nullptr, true}, {"", true}, {"7.0.6.9", true}, {"7.0.7.0", false}, {"7.1.0.0", false}};
  for (const auto& c : cases) {
    QFile::remove(local());
    if (c.local) {
      ASSERT_TRUE(MakeVersionedFile(local(), QString::fromLatin1(c.local)));
    }
    // Empty for the missing case; it is only compared when no replacement is expected.
    const QByteArray before = readFile(local());
    updater.UpdateToVersion(kName, QStringLiteral("7.0.7.0"));
    if (c.replaced) {
      EXPECT_EQ(readFile(local()), readFile(serverFile(kName))) << (c.local ? c.local : "missing");
      EXPECT_EQ(GetFileVersionString(local()), QStringLiteral("7.0.7.0"));
      EXPECT_TRUE(QFileInfo(local()).isExecutable());
    } else {
      EXPECT_EQ(readFile(local()), before) << c.local;
    }
  }
}

// A missing and an unversioned file both report an empty local version, and the server answers
// both as needing the update.
TEST_F(AutoUpdate, NeedUpdateSendsTheLocalVersion) {
  EXPECT_TRUE(updater.NeedUpdate(local()));  // missing: empty version
  ASSERT_TRUE(MakeVersionedFile(local(), QString()));
  EXPECT_TRUE(updater.NeedUpdate(local()));  // unversioned: empty version
  ASSERT_TRUE(MakeVersionedFile(local(), QStringLiteral("7.0.7.0")));
  EXPECT_FALSE(updater.NeedUpdate(local()));
  updater.CheckUpdate(local());  // current: nothing downloaded
  EXPECT_EQ(GetFileVersionString(local()), QStringLiteral("7.0.7.0"));
}

// The server holds a zero-byte file under the same name; the local "keep" must survive UpdateFile.
TEST_F(AutoUpdate, AnEmptyDownloadLeavesTheFileAsItWas) {
  const QString name = QStringLiteral("UpdTest%1_Empty.dll").arg(QCoreApplication::applicationPid());
  QFile empty(serverFile(name));
  ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  empty.close();
  const QString mine = os::programFolder() + name;
  QFile f(mine);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("keep");
  f.close();
  updater.UpdateFile(mine);
  EXPECT_EQ(readFile(mine), QByteArray("keep"));
  QFile::remove(mine);
}

// Port 1 on the loopback address is expected to refuse the connection, so the call must fail with
// a transport error and create no local file.
TEST_F(AutoUpdate, UnreachableServerRaises) {
  TAutoUpdate offline(QStringLiteral("http://127.0.0.1:1"));
  EXPECT_THROW(offline.UpdateToVersion(kName, QStringLiteral("7.0.7.0")), ro::EROTransportError);
  EXPECT_FALSE(QFile::exists(local()));
}
