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
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Why a file could not be saved, for the user: the common causes in words of our own, the
// others in the system's text.
QString saveFailure(int err) {
  switch (err) {
    case ENOSPC: return QStringLiteral("磁碟空間不足");
    case EDQUOT: return QStringLiteral("超過磁碟配額");
    case EACCES:
    case EPERM: return QStringLiteral("沒有權限");
    case EROFS: return QStringLiteral("磁碟為唯讀");
    case ENOENT: return QStringLiteral("找不到資料夾或檔案");
    case EFBIG: return QStringLiteral("檔案太大");
    default: return QString::fromLocal8Bit(std::strerror(err));
  }
}

// Writes all of the bytes, going on after a partial write; false with errno set on failure.
bool writeAll(int fd, const char* data, ssize_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size_t(size));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= n;
  }
  return true;
}

// Copies the file at `from` to a new file beside `to` in its folder, syncs it and renames it
// over `to`: a file already named `to` stays as it was until the new file is whole. The new
// file takes the permissions of the file it replaces, else those of `from`. Returns 0, or the
// errno of the step that failed; nothing of the copy is then left behind.
int copyOver(const QByteArray& from, const QByteArray& to, const QString& target) {
  const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  struct stat st {};
  if (::fstat(in, &st) != 0) {
    const int err = errno;
    ::close(in);
    return err;
  }
  mode_t mode = st.st_mode & 0777;
  if (::stat(to.constData(), &st) == 0) mode = st.st_mode & 0777;
  const QFileInfo fi(target);
  QByteArray temp =
      QFile::encodeName(fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".XXXXXX"));
  const int out = ::mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) {
    const int err = errno;
    ::close(in);
    return err;
  }
  int err = 0;
  char buffer[65536];
  for (ssize_t n; !err && (n = ::read(in, buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno != EINTR) err = errno;
    } else if (!writeAll(out, buffer, n)) {
      err = errno;
    }
  }
  ::close(in);
  if (!err && ::fchmod(out, mode) != 0) err = errno;
  // Some file systems (a share, delayed allocation) report that the bytes do not fit only when
  // they go to the disk.
  if (!err && ::fsync(out) != 0) err = errno;
  if (::close(out) != 0 && !err) err = errno;
  if (!err && ::rename(temp.constData(), to.constData()) != 0) err = errno;
  if (err) ::unlink(temp.constData());
  return err;
}

// Moves the file at `source` to `target`, replacing a file of that name only by the whole new
// file. Empty text when the file is at `target`, else why not; the source then stays where it
// was, a file named `target` stays as it was and nothing else is left beside it.
QString moveOver(const QString& source, const QString& target) {
  const QByteArray from = QFile::encodeName(source);
  const QByteArray to = QFile::encodeName(target);
  // A file that replaces another takes its permissions, before it takes its name: a file only
  // its owner could read never becomes readable by others, not even for a moment. The source
  // gets its own permissions back when it stays where it is.
  struct stat src {}, old {};
  if (::stat(from.constData(), &src) != 0) return saveFailure(errno);
  const mode_t ownMode = src.st_mode & 0777;
  const bool remode = ::stat(to.constData(), &old) == 0 && (old.st_mode & 0777) != ownMode;
  if (remode && ::chmod(from.constData(), old.st_mode & 0777) != 0) return saveFailure(errno);
  // On one file system rename(2) replaces the old file with the new one in one step.
  if (::rename(from.constData(), to.constData()) == 0) return {};
  const int err = errno;
  if (remode) ::chmod(from.constData(), ownMode);
  if (err != EXDEV) return saveFailure(err);
  if (const int err = copyOver(from, to, target)) return saveFailure(err);
  ::unlink(from.constData());  // the new file is in place; whether the source went, the caller sees
  return {};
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
  // The dialog has asked before replacing a file of that name; that file stays whole until
  // the new one is whole in its place.
  const QString failure = moveOver(aFile, target);
  if (!failure.isEmpty()) {
    ui::showMessage(QStringLiteral("無法儲存檔案 %1: %2").arg(target, failure));
    return true;
  }
  // Saved. A copy whose source could not be removed leaves the file at its place too.
  return QFileInfo::exists(aFile);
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
