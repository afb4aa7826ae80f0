#include "lib/uFileUtil.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/FileVersion.h"
#include "platform/os/ProgramPath.h"
#include "platform/os/Shell.h"
#include "platform/text/Codec950.h"
#include "platform/text/Exception.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalSeam.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <stdexcept>

#include <stdlib.h>
#include <sys/stat.h>

namespace {

// Folder separators of both desktops and the drive colon.
qsizetype lastSeparator(const QString& s) {
  qsizetype best = -1;
  for (QChar c : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(':')}) best = std::max(best, s.lastIndexOf(c));
  return best;
}

QString withoutFolder(const QString& s) { return s.mid(lastSeparator(s) + 1); }

// The temporary files of this process: a private folder, its numbered sub-folders and the
// list of files opened. The object is made on first use and cleans up at program end.
struct TempFiles {
  QString folder;  // ends with "/"; empty until first needed
  int next = 0;
  QStringList files;
  ~TempFiles() { clear(); }
  void clear() {
    for (const QString& f : files) QFile::remove(f);
    files.clear();
    if (!folder.isEmpty()) QDir(folder).removeRecursively();
    folder.clear();
    next = 0;
  }
  // A new empty sub-folder, mode 0700 like the folder that holds it.
  QString newSubFolder() {
    if (folder.isEmpty()) {
      QByteArray templ = QFile::encodeName(os::tempFolder() + QStringLiteral("orlim-XXXXXX"));
      if (!::mkdtemp(templ.data()))
        throw Exception(QStringLiteral("無法建立暫存資料夾 %1").arg(os::tempFolder()));
      folder = QFile::decodeName(templ) + QLatin1Char('/');
    }
    for (;;) {
      const QString sub = folder + QString::number(++next);
      if (::mkdir(QFile::encodeName(sub).constData(), 0700) == 0) return sub + QLatin1Char('/');
      if (errno != EEXIST) throw Exception(QStringLiteral("無法建立暫存資料夾 %1").arg(sub));
    }
  }
};

TempFiles& tempFiles() {
  static TempFiles t;
  return t;
}

// The extension with its dot, or empty text.
QString extWithDot(const QString& s) {
  const qsizetype dot = s.lastIndexOf(QLatin1Char('.'));
  return dot > lastSeparator(s) ? s.mid(dot) : QString();
}

}  // namespace

QString StripInvalidFileChars(const QString& aName) {
  // Through the code page first: what it cannot hold becomes "?" and goes with the others.
  QString s = cp950::decode(cp950::encode(aName));
  for (QChar c : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(':'), QLatin1Char('*'), QLatin1Char('"'),
                  QLatin1Char('<'), QLatin1Char('>'), QLatin1Char('|'), QLatin1Char('?')})
    s.remove(c);
  return s;
}

QString MakeValidFileName(const QString& aFileName, int aMaxLength) {
  const QString rawExt = extWithDot(aFileName);
  QString base = withoutFolder(aFileName);
  base.chop(rawExt.size());  // the trailing extension only; dots inside the name stay
  // The extension keeps its dot; characters a file name cannot hold leave it too.
  QString ext = StripInvalidFileChars(rawExt);
  if (ext == QLatin1String(".")) ext.clear();
  const int room = aMaxLength - cp950::byteLength(ext);
  base = cp950::decode(cp950::truncateBytes(cp950::encode(base), room));
  return StripInvalidFileChars(base) + ext;
}

QString FileNameWithoutExt(const QString& aFileName) {
  const QString name = withoutFolder(aFileName);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot >= 0 ? name.left(dot) : name;
}

QString FileExtNoDot(const QString& aFileName) {
  const QString ext = extWithDot(aFileName);
  return ext.isEmpty() ? QString() : ext.mid(1);
}

QString TempFilePath(const QString& aFileName) {
  QString name = StripInvalidFileChars(aFileName).trimmed();
  // A name left empty, or only dots, would name the folder itself.
  if (name.isEmpty() || name.count(QLatin1Char('.')) == name.size()) name = QStringLiteral("附件");
  return tempFiles().newSubFolder() + name;
}

bool OpenBlobAsTempFile(const QByteArray& aBlob, const QString& aFileName) {
  const QString path = TempFilePath(aFileName);
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(aBlob) != aBlob.size()) {
      f.close();
      QFile::remove(path);
      throw Exception(QStringLiteral("無法寫入暫存檔 %1").arg(path));
    }
  }
  const bool result = OpenWithDefaultProgram(path);
  if (result) {
    tempFiles().files.append(path);
    QThread::msleep(1000);  // lets the viewer read the file before the program goes on
  } else {
    QFile::remove(path);
    QDir().rmdir(QFileInfo(path).absolutePath());
  }
  return result;
}

bool OpenBlobAsTempFile(data::TBlobField* aField, const QString& aFileName) {
  if (!aField) throw Exception(QStringLiteral("沒有附件欄位"));
  return OpenBlobAsTempFile(aField->AsBytes(), aFileName);
}

bool OpenWithDefaultProgram(const QString& aFile) {
  // A document is never started as a program, whatever its permissions.
  if (ui::shellOpen(aFile)) return true;
  if (ui::messageDlg(QStringLiteral("無法執行預設程式, 是否存檔 ?"), ui::MsgIcon::Warning, ui::mbYes | ui::mbNo) !=
      ui::mrYes)
    return false;
  const QString ext = FileExtNoDot(aFile);
  ui::FileDialogOptions o;
  o.fileName = withoutFolder(aFile);
  o.defaultExt = ext;
  if (!ext.isEmpty()) o.filter = QStringLiteral(".%1 files|*.%1").arg(ext);
  o.mustExist = false;
  const QString target = ui::saveFileDialog(o);
  if (target.isEmpty()) return true;  // cancelled: the file stays where it is
  if (QFileInfo(target).absoluteFilePath() == QFileInfo(aFile).absoluteFilePath()) return true;
  // The dialog has asked before replacing a file of that name.
  if (QFileInfo::exists(target)) QFile::remove(target);
  if (!QFile::rename(aFile, target)) {
    ui::showMessage(QStringLiteral("無法儲存檔案 %1").arg(target));
    return true;
  }
  return false;
}

QStringList TempFileList() { return tempFiles().files; }

void DeleteTempFiles() { tempFiles().clear(); }

QString GetFileVersionString(const QString& aFileName) { return os::fileVersionString(aFileName); }

bool IsNewerVersion(const QString& first, const QString& second) {
  try {
    return os::isNewerVersion(first, second);
  } catch (const std::invalid_argument&) {
    throw Exception(QStringLiteral("版本格式錯誤: %1, %2").arg(first, second));
  }
}

bool ShellRun(const QString& aFile, const QString& aParams) {
  QString program = aFile;
  if (!program.contains(QLatin1Char('/'))) {
    const QString found = QStandardPaths::findExecutable(program);
    if (!found.isEmpty()) program = found;
  }
  if (os::isExecutableFile(program)) return os::startProgram(program, os::splitCommandLine(aParams));
  return ui::shellOpen(aFile);
}

bool OpenByUrlHandler(const QString& aTarget) { return ui::shellOpen(aTarget); }
