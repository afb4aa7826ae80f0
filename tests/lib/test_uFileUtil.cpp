#include "lib/uFileUtil.h"

#include "platform/text/Exception.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

TEST(FileUtil, FileNameRoutines) {
  EXPECT_EQ(StripInvalidFileChars(QStringLiteral("a/b:c?.pdf")), QStringLiteral("abc.pdf"));
  EXPECT_EQ(StripInvalidFileChars(QString::fromUtf8("報告\xF0\xA0\xAE\x9F書<1>|*\"\\.pdf")),
            QStringLiteral("報告書1.pdf"));

  const struct { const char* in; const char* noExt; const char* ext; } names[] = {
      {"C:\\dir\\report.final.pdf", "report.final", "pdf"},
      {"C:\\dir\\readme", "readme", ""},
      {"C:\\old.dir\\readme", "readme", ""},
      {"/home/u/old.dir/readme", "readme", ""},
      {"/home/u/a.tar.gz", "a.tar", "gz"},
      {"D:photo.JPG", "photo", "JPG"},
      {"", "", ""},
  };
  for (const auto& n : names) {
    EXPECT_EQ(FileNameWithoutExt(QString::fromUtf8(n.in)), QString::fromUtf8(n.noExt)) << n.in;
    EXPECT_EQ(FileExtNoDot(QString::fromUtf8(n.in)), QString::fromUtf8(n.ext)) << n.in;
  }
}

TEST(FileUtil, MakeValidFileNameKeepsTheExtensionWholeAndCutsAtCharacters) {
  const QString longName = QString(70, QChar(0x6D88)) + QStringLiteral(".pdf");  // 消 x 70
  const QString made = MakeValidFileName(QStringLiteral("C:\\tmp\\") + longName, 60);
  EXPECT_EQ(made, QString(28, QChar(0x6D88)) + QStringLiteral(".pdf"));
  // An odd room never leaves half a character.
  EXPECT_EQ(MakeValidFileName(longName, 61), QString(28, QChar(0x6D88)) + QStringLiteral(".pdf"));
  EXPECT_EQ(MakeValidFileName(QStringLiteral("/x/a?b.doc"), 60), QStringLiteral("ab.doc"));
  EXPECT_EQ(MakeValidFileName(QStringLiteral("plain"), 3), QStringLiteral("pla"));
}

TEST(FileUtil, TempFilePathUsesTheTempFolder) {
  qputenv("TEMP", "/var/tmp/orlim-test");
  EXPECT_EQ(TempFilePath(QStringLiteral("a:b.pdf")), QStringLiteral("/var/tmp/orlim-test/ab.pdf"));
  qunsetenv("TEMP");
}

TEST(FileUtil, VersionTexts) {
  EXPECT_TRUE(IsNewerVersion(QStringLiteral("7.0.7.0"), QStringLiteral("7.0.6.9")));
  EXPECT_FALSE(IsNewerVersion(QStringLiteral("7.0.7.0"), QStringLiteral("7.1.0.0")));
  EXPECT_THROW(IsNewerVersion(QStringLiteral("7.0"), QStringLiteral("7.0.0.1")), Exception);
  EXPECT_EQ(GetFileVersionString(QStringLiteral("/nonexistent")), QString());
}

namespace {
// A stand-in xdg-open on PATH that records its argument and exits with a chosen code.
class FakeOpener {
 public:
  explicit FakeOpener(int exitCode) {
    const QString script = dir_.filePath(QStringLiteral("xdg-open"));
    QFile f(script);
    f.open(QIODevice::WriteOnly);
    f.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n")
                .arg(log(), QString::number(exitCode)).toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    oldPath_ = qgetenv("PATH");
    qputenv("PATH", dir_.path().toUtf8() + ":" + oldPath_);
  }
  ~FakeOpener() { qputenv("PATH", oldPath_); }
  QString log() const { return dir_.filePath(QStringLiteral("called")); }
  QString called() const {
    QFile f(log());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  QString dir() const { return dir_.path(); }

 private:
  QTemporaryDir dir_;
  QByteArray oldPath_;
};
}  // namespace

TEST(FileUtil, DocumentsAndAddressesGoToTheDefaultProgram) {
  {
    FakeOpener opener(0);
    EXPECT_TRUE(OpenByUrlHandler(QStringLiteral("https://example.org/CG?a=1&b=2")));
    EXPECT_EQ(opener.called(), QStringLiteral("https://example.org/CG?a=1&b=2"));
    EXPECT_TRUE(ShellRun(QStringLiteral("/tmp/報告 書.pdf")));
    EXPECT_EQ(opener.called(), QStringLiteral("/tmp/報告 書.pdf"));
  }
  FakeOpener failing(3);
  EXPECT_FALSE(ShellRun(QStringLiteral("/tmp/x.pdf")));
}

TEST(FileUtil, ProgramsStartDirectlyWithTheirParameters) {
  QTemporaryDir dir;
  const QString out = dir.filePath(QStringLiteral("args"));
  const QString prog = dir.filePath(QStringLiteral("prog"));
  QFile f(prog);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > '%1'\n").arg(out).toUtf8());
  f.close();
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // A parameter text is never given to a shell: ; and $ stay literal.
  ASSERT_TRUE(ShellRun(prog, QStringLiteral("http://h/RenovixISAPI.dll/bin \"Orlim Cln\" a;b $HOME")));
  QFile result(out);
  for (int i = 0; i < 100 && !(result.exists() && result.size() > 0); ++i) QThread::msleep(20);
  ASSERT_TRUE(result.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(result.readAll()),
            QStringLiteral("[http://h/RenovixISAPI.dll/bin][Orlim Cln][a;b][$HOME]"));
}
