// The update service's files, chunk by chunk, against a real OrlimMSvr.
#include "platform/os/ProgramPath.h"
#include "shell/UpdateLibrary_Intf.h"
#include "tests/support/ServerSuite.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace UpdateLibrary;

namespace {

// Each test gets a fresh service client built from the suite server's update address, and files
// are written straight into that server's updates folder.
class Updates : public ServerSuite {
 protected:
  void SetUp() override { service = CoUpdateService::Create(server->updateUrl()); }

  // Writes `size` random bytes under `name` in the updates folder and returns them for comparison.
  // A failed open is an EXPECT rather than an ASSERT because gtest's ASSERT macros can only stand
  // in functions that return void.
  static QByteArray put(const QString& name, int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) bytes[i] = char(QRandomGenerator::global()->bounded(256));
    QFile f(QDir(server->updatesDir()).filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return bytes;
  }

  // The download loop of the client's updater.
  QByteArray download(const QString& name, int* chunks = nullptr) {
    // `pos` is passed to UpdateChunk, which moves it on after each chunk and sets it back to 0
    // once the file's end is reached; that reset ends the loop. For 250000 bytes, pos goes 102400,
    // 204800, then 0 after the last 45200 bytes: three chunks.
    QByteArray all;
    int pos = 0, n = 0;
    do {
      all += service->UpdateChunk(name, pos, 102400);
      ++n;
      // Guards against a `pos` that never returns to 0, so a faulty server fails the comparison
      // instead of looping forever.
      if (n > 1000) break;
    } while (pos != 0);
    if (chunks) *chunks = n;
    return all;
  }

  std::shared_ptr<IUpdateService> service;
};

}  // namespace

TEST_F(Updates, ChunkedDownloadsArriveByteIdentical) {
  const struct { int size; int chunks; } cases[] = {
      {0, 1}, {1, 1}, {102399, 1}, {102400, 1}, {102401, 2}, {250000, 3}};
  for (const auto& c : cases) {
    const QString name = QStringLiteral("file%1.bin").arg(c.size);
    const QByteArray bytes = put(name, c.size);
    EXPECT_EQ(service->UpdateSize(name), c.size);
    int chunks = 0;
    EXPECT_EQ(download(name, &chunks), bytes) << c.size;
    EXPECT_EQ(chunks, c.chunks) << c.size;
    // UpdateClient returns the whole file in one call, which must match the chunked result.
    EXPECT_EQ(service->UpdateClient(name), bytes);
  }
}

TEST_F(Updates, UpdateCheckComparesFileVersions) {
  // A stamped copy of this test program stands for HiSecure.dll 7.0.7.0.
  ASSERT_TRUE(QFile::copy(os::programFilePath(), QDir(server->updatesDir()).filePath(QStringLiteral("HiSecure.dll"))));
  const QString f = QStringLiteral("HiSecure.dll");
  // An empty client version means the client lacks the file, so any server copy is offered.
  EXPECT_TRUE(service->UpdateCheck(f, QString()));                   // missing on the client
  EXPECT_TRUE(service->UpdateCheck(f, QStringLiteral("7.0.6.9")));   // older
  EXPECT_FALSE(service->UpdateCheck(f, QStringLiteral("7.0.7.0")));  // current
  EXPECT_FALSE(service->UpdateCheck(f, QStringLiteral("7.1.0.0")));  // newer
  // A name absent from the folder is not an update, and it is not an error either.
  EXPECT_FALSE(service->UpdateCheck(QStringLiteral("nothere.exe"), QString()));
  // An unversioned file on the server is offered only to a client that has none.
  put(QStringLiteral("plain.bin"), 10);
  EXPECT_TRUE(service->UpdateCheck(QStringLiteral("plain.bin"), QString()));
  EXPECT_FALSE(service->UpdateCheck(QStringLiteral("plain.bin"), QStringLiteral("1.0.0.0")));
}

TEST_F(Updates, NamesThatLeaveTheFolderAreRefused) {
  QFile secret(QDir(server->dataDir()).filePath(QStringLiteral("secret.txt")));
  ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
  secret.write("secret");
  secret.close();
  // These names cover a parent step, a bare parent, an absolute path, a subfolder, a backslash
  // parent step, an empty name and a dot file. Each of the three calls must refuse every one.
  for (const char* name : {"../secret.txt", "..", "/etc/passwd", "sub/x", "..\\secret.txt", "", ".hidden"}) {
    int pos = 0;
    EXPECT_THROW(service->UpdateChunk(QString::fromLatin1(name), pos, 100), ro::EROServerException) << name;
    EXPECT_THROW(service->UpdateSize(QString::fromLatin1(name)), ro::EROServerException) << name;
    EXPECT_THROW(service->UpdateCheck(QString::fromLatin1(name), QString()), ro::EROServerException) << name;
  }
}

TEST_F(Updates, BadPositionsAndCountsAreRefusedOrEmpty) {
  put(QStringLiteral("ten.bin"), 10);
  int pos = -1;
  EXPECT_THROW(service->UpdateChunk(QStringLiteral("ten.bin"), pos, 10), ro::EROServerException);
  pos = 0;
  EXPECT_THROW(service->UpdateChunk(QStringLiteral("ten.bin"), pos, 0), ro::EROServerException);
  pos = 50;
  // A position past the end gives no bytes and resets pos to 0, which ends the download loop
  // above.
  EXPECT_TRUE(service->UpdateChunk(QStringLiteral("ten.bin"), pos, 10).isEmpty());
  EXPECT_EQ(pos, 0);
}

TEST_F(Updates, OnlyRegularFilesWhoseRealPathIsInsideTheFolderAreServed) {
  const QDir updates(server->updatesDir());
  QFile secret(QDir(server->dataDir()).filePath(QStringLiteral("outside.txt")));
  ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
  secret.write("secret");
  secret.close();
  ASSERT_TRUE(QFile::link(secret.fileName(), updates.filePath(QStringLiteral("leak.bin"))));
  ASSERT_TRUE(QFile::link(QStringLiteral("/etc/passwd"), updates.filePath(QStringLiteral("passwd.bin"))));
  ASSERT_TRUE(updates.mkdir(QStringLiteral("folder.bin")));
  ASSERT_EQ(::mkfifo(QFile::encodeName(updates.filePath(QStringLiteral("pipe.bin"))).constData(), 0600), 0);
  // Served as a missing file: no size, no bytes, no update to offer.
  for (const char* name : {"leak.bin", "passwd.bin", "folder.bin", "pipe.bin"}) {
    const QString n = QString::fromLatin1(name);
    EXPECT_EQ(service->UpdateSize(n), 0) << name;
    int pos = 0;
    EXPECT_TRUE(service->UpdateChunk(n, pos, 100).isEmpty()) << name;
    EXPECT_EQ(pos, 0) << name;
    EXPECT_FALSE(service->UpdateCheck(n, QString())) << name;
    EXPECT_THROW(service->UpdateClient(n), ro::EROServerException) << name;
  }
  // A link that stays inside the folder leads to a file that is served anyway.
  const QByteArray bytes = put(QStringLiteral("real.bin"), 300);
  // The link's target resolves inside the folder, so the alias serves the same 300 bytes.
  ASSERT_TRUE(QFile::link(updates.filePath(QStringLiteral("real.bin")), updates.filePath(QStringLiteral("alias.bin"))));
  EXPECT_EQ(service->UpdateSize(QStringLiteral("alias.bin")), 300);
  EXPECT_EQ(download(QStringLiteral("alias.bin")), bytes);
}
