#include "lib/uFileUtil.h"

#include "platform/os/FileVersion.h"
#include "platform/os/ProgramPath.h"
#include "platform/os/Shell.h"
#include "platform/text/Codec950.h"
#include "platform/text/Exception.h"
#include "platform/ui/ModalSeam.h"

#include <QStandardPaths>

#include <stdexcept>

namespace {

// Folder separators of both desktops and the drive colon.
qsizetype lastSeparator(const QString& s) {
  qsizetype best = -1;
  for (QChar c : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(':')}) best = std::max(best, s.lastIndexOf(c));
  return best;
}

QString withoutFolder(const QString& s) { return s.mid(lastSeparator(s) + 1); }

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
  const QString ext = cp950::decode(cp950::encode(extWithDot(aFileName)));
  QString base = withoutFolder(aFileName);
  if (!ext.isEmpty()) base.remove(ext);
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
  return os::tempFolder() + StripInvalidFileChars(aFileName);
}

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
