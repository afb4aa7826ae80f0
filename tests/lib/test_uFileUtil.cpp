#include "lib/uFileUtil.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/Fields.h"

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
