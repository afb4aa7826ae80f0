#include "lib/uFileUtil.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/Fields.h"

#include "platform/text/Exception.h"
#include "platform/ui/ModalSeam.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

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
  // Only the trailing extension comes off the name; a name without one keeps its dots.
  const struct { const char* in; int max; const char* out; } cases[] = {
      {"report.pdf.v2.pdf", 60, "report.pdf.v2.pdf"},
      {"C:\\a.b\\x.pdf.pdf", 60, "x.pdf.pdf"},
      {"/home/u/version.1.2", 60, "version.1.2"},
      {"data.", 60, "data"},
      {"a.p?f", 60, "a.pf"},
      {"abcdef.pdf", 2, ".pdf"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MakeValidFileName(QString::fromUtf8(c.in), c.max), QString::fromUtf8(c.out)) << c.in;
}

TEST(FileUtil, TempFilePathGivesEachFileAPrivateFolderOfItsOwn) {
  QTemporaryDir temp;
  qputenv("TEMP", temp.path().toUtf8());
  const QString first = TempFilePath(QStringLiteral("a:b.pdf"));
  const QString second = TempFilePath(QStringLiteral("a:b.pdf"));
  qunsetenv("TEMP");
  EXPECT_TRUE(first.startsWith(temp.path() + QLatin1Char('/'))) << first.toStdString();
  EXPECT_TRUE(first.endsWith(QStringLiteral("/ab.pdf")));
  EXPECT_NE(first, second);
  // The folder holding the sub-folders belongs to this user alone.
  const QFileInfo privateFolder(QFileInfo(QFileInfo(first).absolutePath()).absolutePath());
  EXPECT_TRUE(privateFolder.isDir());
  EXPECT_EQ(privateFolder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                           QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
            QFile::Permissions());
  // A name with nothing left after cleaning still names a file, never the folder.
  EXPECT_TRUE(TempFilePath(QStringLiteral("??")).endsWith(QStringLiteral("/附件")));
  EXPECT_TRUE(TempFilePath(QStringLiteral("..")).endsWith(QStringLiteral("/附件")));
  DeleteTempFiles();
  EXPECT_FALSE(QFileInfo::exists(privateFolder.absoluteFilePath()));
}

namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

ui::ModalAnswer opened(bool ok) {
  ui::ModalAnswer a;
  a.opened = ok;
  return a;
}

}  // namespace

TEST(FileUtil, OpenedAttachmentsStayUntilTheEnd) {
  ui::ModalScript script;
  script.then([](const ui::ModalRequest&) { return opened(true); })
      .then([](const ui::ModalRequest&) { return opened(true); });
  const QByteArray bytes("%PDF-1.4 attachment\0\xFF", 22);
  // The attachment of the current record of a data set.
  data::TClientDataSet ds;
  auto* blob = new data::TBlobField(&ds);
  blob->SetFieldName(QStringLiteral("FILEBLOB"));
  blob->SetDataSet(&ds);
  ds.CreateDataSet();
  ds.Append();
  blob->SetAsBytes(bytes);
  ASSERT_TRUE(OpenBlobAsTempFile(blob, QStringLiteral("申報書.pdf")));
  ASSERT_TRUE(OpenBlobAsTempFile(bytes, QStringLiteral("申報書.pdf")));
  const QStringList files = TempFileList();
  ASSERT_EQ(files.size(), 2);
  EXPECT_NE(files[0], files[1]);  // same name, two files: neither overwrites the other
  for (const QString& f : files) {
    EXPECT_EQ(readAll(f), bytes);
    EXPECT_TRUE(f.endsWith(QStringLiteral("/申報書.pdf")));
  }
  ASSERT_EQ(script.requests().size(), 2);
  EXPECT_EQ(script.requests()[0].kind, ui::ModalRequest::Kind::ShellOpen);
  EXPECT_EQ(script.requests()[0].text, files[0]);
  DeleteTempFiles();
  EXPECT_TRUE(TempFileList().isEmpty());
  for (const QString& f : files) EXPECT_FALSE(QFile::exists(f));
}

TEST(FileUtil, AnAttachmentThatCannotBeOpenedIsSavedKeptOrDiscarded) {
  QTemporaryDir dir;
  const QByteArray bytes("plain text");
  struct Case {
    const char* what;
    int answer;          // to "無法執行預設程式, 是否存檔 ?"
    bool dialog;         // a save dialog follows
    QString chosen;      // its answer (empty: cancelled)
    bool result;         // what OpenBlobAsTempFile returns
    bool savedAtChoice;  // the bytes end up at the chosen place
    bool message;        // a failed save is reported
  } cases[] = {
      {"declined", ui::mrNo, false, {}, false, false, false},
      {"saved elsewhere", ui::mrYes, true, dir.filePath(QStringLiteral("kept.txt")), false, true, false},
      {"save cancelled", ui::mrYes, true, {}, true, false, false},
      {"save failed", ui::mrYes, true, dir.filePath(QStringLiteral("no/such/folder/kept.txt")), true, false, true},
  };
  for (const Case& c : cases) {
    ui::ModalScript script;
    script.then([](const ui::ModalRequest&) { return opened(false); }).answer(c.answer);
    if (c.dialog) script.then([&](const ui::ModalRequest&) { return ui::ModalAnswer::choose({c.chosen}); });
    if (c.message) script.answer(ui::mrOk);
    EXPECT_EQ(OpenBlobAsTempFile(bytes, QStringLiteral("notes.txt")), c.result) << c.what;
    EXPECT_TRUE(script.unexpected().isEmpty()) << c.what;
    EXPECT_EQ(script.pending(), 0) << c.what;
    ASSERT_GE(script.requests().size(), 2) << c.what;
    const QString temp = script.requests()[0].text;
    EXPECT_EQ(script.requests()[1].text, QStringLiteral("無法執行預設程式, 是否存檔 ?"));
    EXPECT_EQ(script.requests()[1].buttons, unsigned(ui::mbYes | ui::mbNo));
    EXPECT_EQ(script.requests()[1].icon, ui::MsgIcon::Warning);
    if (c.dialog) {
      const ui::FileDialogOptions& o = script.requests()[2].file;
      EXPECT_EQ(o.fileName, QStringLiteral("notes.txt"));
      EXPECT_EQ(o.defaultExt, QStringLiteral("txt"));
      EXPECT_EQ(o.filter, QStringLiteral(".txt files|*.txt"));
    }
    // The temporary copy stays exactly when the result says the file is still in place.
    EXPECT_EQ(QFile::exists(temp), c.result) << c.what;
    EXPECT_EQ(TempFileList().contains(temp), c.result) << c.what;
    if (c.savedAtChoice) {
      EXPECT_EQ(readAll(c.chosen), bytes) << c.what;
    }
    if (c.message) {
      EXPECT_TRUE(script.requests().last().text.startsWith(QStringLiteral("無法儲存檔案"))) << c.what;
    }
  }
  DeleteTempFiles();
}

namespace {

// Names the folder that holds the two small file systems of the test below (tmpfs "full" of
// 64 KiB, "roomy" of 4 MiB) when the test program runs inside the mount namespace that has them.
constexpr char kSmallDisks[] = "ORLIM_TEST_SMALL_DISKS";

dev_t deviceOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : dev_t(0);
}

qint64 bytesFree(const QString& folder) {
  struct statvfs st {};
  return ::statvfs(QFile::encodeName(folder).constData(), &st) == 0 ? qint64(st.f_bavail) * qint64(st.f_frsize) : -1;
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  ASSERT_EQ(f.write(bytes), bytes.size()) << path.toStdString();
}

// Runs the current test again in a new mount namespace, where the two file systems are mounted
// in a folder of this test's own; its result is this test's. Root makes the namespace
// directly, another user in a user namespace of its own (both allow a tmpfs mount).
void runWithSmallDisks() {
  QTemporaryDir disks;
  ASSERT_TRUE(disks.isValid());
  ASSERT_TRUE(QDir(disks.path()).mkdir(QStringLiteral("full")));
  ASSERT_TRUE(QDir(disks.path()).mkdir(QStringLiteral("roomy")));
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  QStringList args = ::geteuid() == 0 ? QStringList{QStringLiteral("--mount")}
                                      : QStringList{QStringLiteral("--user"), QStringLiteral("--map-root-user"),
                                                    QStringLiteral("--mount")};
  args << QStringLiteral("sh") << QStringLiteral("-c")
       << QStringLiteral("mount -t tmpfs -o size=64k tmpfs \"$1/full\" && mount -t tmpfs -o size=4m tmpfs "
                         "\"$1/roomy\" && shift && exec \"$@\"")
       << QStringLiteral("sh") << disks.path() << QCoreApplication::applicationFilePath()
       << QStringLiteral("--gtest_filter=%1.%2").arg(QString::fromUtf8(test->test_suite_name()),
                                                     QString::fromUtf8(test->name()));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(kSmallDisks), disks.path());
  QProcess run;
  run.setProcessEnvironment(env);
  run.setProcessChannelMode(QProcess::MergedChannels);
  run.start(QStringLiteral("unshare"), args);
  ASSERT_TRUE(run.waitForStarted(60000)) << run.errorString().toStdString();
  const bool finished = run.waitForFinished(240000);
  const std::string output = run.readAll().toStdString();
  ASSERT_TRUE(finished) << "still running after four minutes:\n" << output;
  // Ran and passed: neither filtered out nor skipped.
  EXPECT_TRUE(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0 &&
              output.find("[  PASSED  ] 1 test.") != std::string::npos)
      << output;
}


mode_t modeOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(0);
}

// The descriptors this process holds open.
int openDescriptors() {
  return int(QDir(QStringLiteral("/proc/self/fd"))
                 .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)
                 .size());
}

}  // namespace

// A file saved over an existing one on another file system (attachments come from the
// temporary folder; the target may be a nearly full disk, a USB stick, a share) is copied
// there. The old file stays whole until the new one is whole in its place: on a disk without
// room for it, the old file is left as it was, nothing else is left beside it, the file stays
// in the temporary folder (true) and the user is told why. With room, or on the same file
// system, the new file takes the name and leaves the temporary folder (false). A file that
// replaces another keeps the old file's permissions, wherever it came from: a file only its
// owner could read stays so. No save leaves a descriptor open.
TEST(FileUtil, SavingOverAFileReplacesItOnlyWithTheWholeNewFile) {
  const QString disks = qEnvironmentVariable(kSmallDisks);
  if (disks.isEmpty()) return runWithSmallDisks();

  QTemporaryDir sourceDir;  // in the temporary folder, on the file system of /
  QTemporaryDir sameDisk;
  ASSERT_TRUE(sourceDir.isValid() && sameDisk.isValid());
  QByteArray newBytes("%PDF-1.4\n");
  while (newBytes.size() < 186 * 1024) newBytes += QByteArray::number(newBytes.size()) + ' ';
  QByteArray oldBytes("%PDF-1.3 old\n");
  oldBytes += QByteArray(2000 - oldBytes.size(), 'o');
  constexpr mode_t kSourceMode = 0644;  // a temporary file as written under the usual umask
  const struct Case {
    const char* what;
    QString folder;
    bool otherDisk;  // another file system than the temporary folder
    bool room;       // room for the new file beside the old one
    mode_t oldMode;  // of the file saved over; 0: there is none
  } cases[] = {
      {"another disk without room", disks + QStringLiteral("/full"), true, false, 0600},
      {"another disk with room, over a file of its owner's", disks + QStringLiteral("/roomy"), true, true, 0600},
      {"another disk with room, over a file of its group's", disks + QStringLiteral("/roomy"), true, true, 0640},
      {"another disk with room, a new file", disks + QStringLiteral("/roomy"), true, true, 0},
      {"the same disk, over a file of its owner's", sameDisk.path(), false, true, 0600},
      {"the same disk, over a file of its group's", sameDisk.path(), false, true, 0640},
      {"the same disk, a new file", sameDisk.path(), false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString source = sourceDir.filePath(QStringLiteral("申報書.pdf"));
    const QString name = c.oldMode ? QStringLiteral("old.pdf") : QStringLiteral("new.pdf");
    const QString target = c.folder + QLatin1Char('/') + name;
    ASSERT_NO_FATAL_FAILURE(writeFile(source, newBytes));
    ASSERT_EQ(::chmod(QFile::encodeName(source).constData(), kSourceMode), 0);
    if (c.oldMode) {
      ASSERT_NO_FATAL_FAILURE(writeFile(target, oldBytes));
      ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), c.oldMode), 0);
    }
    // What the case says about the disks holds.
    ASSERT_EQ(deviceOf(c.folder) != deviceOf(sourceDir.path()), c.otherDisk);
    ASSERT_EQ(bytesFree(c.folder) > newBytes.size(), c.room) << bytesFree(c.folder);

    ui::ModalScript script;
    script.then([](const ui::ModalRequest&) { return opened(false); })
        .answer(ui::mrYes)
        .then([&](const ui::ModalRequest&) { return ui::ModalAnswer::choose({target}); });
    if (!c.room) script.answer(ui::mrOk);
    const int descriptors = openDescriptors();
    EXPECT_EQ(OpenWithDefaultProgram(source), !c.room);
    EXPECT_EQ(openDescriptors(), descriptors) << "descriptors left open";
    EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(script.pending(), 0);

    EXPECT_TRUE(readAll(target) == (c.room ? newBytes : oldBytes)) << readAll(target).size() << " bytes";
    EXPECT_EQ(modeOf(target), c.oldMode ? c.oldMode : kSourceMode)
        << std::oct << modeOf(target) << ", not " << (c.oldMode ? c.oldMode : kSourceMode);
    EXPECT_EQ(QDir(c.folder)
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                  .join(QLatin1Char('|'))
                  .toStdString(),
              name.toStdString());
    EXPECT_EQ(QFile::exists(source), !c.room);
    if (!c.room) {
      EXPECT_TRUE(readAll(source) == newBytes);
      EXPECT_EQ(modeOf(source), kSourceMode);
      ASSERT_EQ(script.requests().size(), 4);
      EXPECT_EQ(script.requests()[3].text.toStdString(),
                QStringLiteral("無法儲存檔案 %1: 磁碟空間不足").arg(target).toStdString());
    }
    QFile::remove(source);
    QFile::remove(target);
  }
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
  // The script writes its answer under another name and renames it when complete, so the
  // answer appears whole or not at all.
  f.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > '%1.part'\n"
                         "mv '%1.part' '%1'\n")
              .arg(out)
              .toUtf8());
  f.close();
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // A parameter text is never given to a shell: ; and $ stay literal.
  ASSERT_TRUE(ShellRun(prog, QStringLiteral("http://h/RenovixISAPI.dll/bin \"Orlim Cln\" a;b $HOME")));
  QFile result(out);
  for (int i = 0; i < 500 && !result.exists(); ++i) QThread::msleep(20);
  ASSERT_TRUE(result.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(result.readAll()),
            QStringLiteral("[http://h/RenovixISAPI.dll/bin][Orlim Cln][a;b][$HOME]"));
}
