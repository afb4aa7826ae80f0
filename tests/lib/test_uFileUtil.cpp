#include "lib/uFileUtil.h"

#include "platform/text/Exception.h"
#include "platform/ui/ModalSeam.h"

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

TEST(FileUtil, DocumentsAndAddressesGoThroughTheModalSeam) {
  ui::ModalScript script;
  script.then([](const ui::ModalRequest&) { ui::ModalAnswer a; a.opened = true; return a; })
      .then([](const ui::ModalRequest&) { ui::ModalAnswer a; a.opened = false; return a; });
  EXPECT_TRUE(OpenByUrlHandler(QStringLiteral("https://example.org/CG?a=1&b=2")));
  EXPECT_FALSE(ShellRun(QStringLiteral("/tmp/報告 書.pdf")));
  ASSERT_EQ(script.requests().size(), 2);
  EXPECT_EQ(script.requests()[0].kind, ui::ModalRequest::Kind::ShellOpen);
  EXPECT_EQ(script.requests()[0].text, QStringLiteral("https://example.org/CG?a=1&b=2"));
  EXPECT_EQ(script.requests()[1].text, QStringLiteral("/tmp/報告 書.pdf"));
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
