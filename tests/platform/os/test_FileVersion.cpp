/*
 * Tests how a version string is read back from executable files and compared. It checks the
 * running test program itself, a copy run through strip, and files that MakeVersionedFile stamps
 * in a temporary directory. fileVersionString takes a path and fileVersionFromBytes takes a
 * buffer, and both are fed missing, non-executable, truncated and corrupted input, where they must
 * give an empty string rather than fail. isNewerVersion is checked on dotted four-part strings,
 * including empty ones, and on malformed strings, which must throw std::invalid_argument.
 */
#include "platform/os/FileVersion.h"
#include "platform/os/ProgramPath.h"
#include "tests/support/StampVersion.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

TEST(FileVersion, ReadsTheStampOfThisProgramAlsoAfterStrip) {
  EXPECT_EQ(os::fileVersionString(os::programFilePath()), QStringLiteral("7.0.7.0"));
  QTemporaryDir dir;
  const QString copy = dir.filePath(QStringLiteral("stripped"));
  ASSERT_TRUE(QFile::copy(os::programFilePath(), copy));
  // strip --strip-all removes the symbol tables, and the same stamp must still be found in the
  // stripped copy. The strip tool has to be on PATH and exit with 0.
  ASSERT_EQ(QProcess::execute(QStringLiteral("strip"), {QStringLiteral("--strip-all"), copy}), 0);
  EXPECT_EQ(os::fileVersionString(copy), QStringLiteral("7.0.7.0"));
}

TEST(FileVersion, StampAddedWithObjcopyIsRead) {
  // Third-party modules get their version the same way in tests.
  QTemporaryDir dir;
  const QString bin = dir.filePath(QStringLiteral("mod"));
  // A file stamped with an empty string reads as having no version, the same as an unstamped file.
  ASSERT_TRUE(MakeVersionedFile(bin, QString()));
  EXPECT_EQ(os::fileVersionString(bin), QString());
  ASSERT_TRUE(MakeVersionedFile(bin, QStringLiteral("3.0.1.41495")));
  EXPECT_EQ(os::fileVersionString(bin), QStringLiteral("3.0.1.41495"));
}

TEST(FileVersion, MissingAndForeignFilesHaveNoVersion) {
  EXPECT_EQ(os::fileVersionString(QStringLiteral("/nonexistent/x")), QString());
  QTemporaryDir dir;
  QFile f(dir.filePath(QStringLiteral("t.txt")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The file opens with the ELF magic, so rejecting it needs header checks beyond the first four
  // bytes.
  f.write("\x7f" "ELF garbage that is not really an elf header at all, long enough......");
  f.close();
  EXPECT_EQ(os::fileVersionString(f.fileName()), QString());
}

TEST(FileVersion, TruncatedOrCorruptHeadersNeverCrash) {
  QFile self(os::programFilePath());
  ASSERT_TRUE(self.open(QIODevice::ReadOnly));
  QByteArray bytes = self.readAll();
  // Feeds prefixes of the program's own bytes, down to 16 bytes and up to one byte short. The
  // results are ignored, since only the absence of a crash is tested.
  for (qsizetype cut : {qsizetype(16), qsizetype(64), qsizetype(100), qsizetype(1000), bytes.size() / 2, bytes.size() - 1})
    (void)os::fileVersionFromBytes(bytes.constData(), size_t(cut));
  // Section header table pointing far outside the file.
  QByteArray bad = bytes;
  // In a 64-bit ELF header, bytes 0x28 to 0x2F hold the section header table offset. Setting them
  // all to 0x7f points that table far past the end of the file.
  for (int i = 0x28; i < 0x30; ++i) bad[i] = char(0x7f);
  EXPECT_EQ(os::fileVersionFromBytes(bad.constData(), size_t(bad.size())), QString());
}

TEST(FileVersion, IsNewerVersion) {
  struct Case { const char* a; const char* b; bool newer; };
  const Case cases[] = {
      {"7.0.7.0", "7.0.6.9", true}, {"7.0.7.0", "7.0.7.0", false}, {"7.0.7.0", "7.1.0.0", false},
      {"7.0.7.0", "", true},        {"7.0.10.0", "7.0.9.0", true}, {"07.0.7.0", "7.0.7.0", true},
      {"", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(os::isNewerVersion(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.newer)
        << c.a << " vs " << c.b;
  // Fewer than four parts, or a part that is not a number, throws invalid_argument.
  EXPECT_THROW(os::isNewerVersion(QStringLiteral("7.0"), QStringLiteral("7.0.0.0")),
               std::invalid_argument);
  EXPECT_THROW(os::isNewerVersion(QStringLiteral("7.0.x.0"), QStringLiteral("7.0.0.0")),
               std::invalid_argument);
}
