/*
 * Finds the running program's path and folder through /proc/self/exe, the temporary folder from
 * the environment, and a display title from a file name.
 */
#include "ProgramPath.h"

#include <QFileInfo>

#include <limits.h>
#include <unistd.h>

namespace os {

QString programFilePath() {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return {};
  // readlink adds no terminating zero, so n gives the length.
  return QString::fromLocal8Bit(buf, static_cast<int>(n));
}

QString programFolder() {
  const QString exe = programFilePath();
  if (exe.isEmpty()) return QStringLiteral("./");
  return QFileInfo(exe).absolutePath() + QLatin1Char('/');
}

QString tempFolder() {
  for (const char* name : {"TEMP", "TMPDIR"}) {
    const QString v = qEnvironmentVariable(name);
    if (!v.isEmpty()) return v.endsWith(QLatin1Char('/')) ? v : v + QLatin1Char('/');
  }
  return QStringLiteral("/tmp/");
}

QString defaultTitle(const QString& programPath) {
  QString name = QFileInfo(programPath).fileName();
  const qsizetype dot = name.indexOf(QLatin1Char('.'));
  if (dot >= 0) name.truncate(dot);
  // "/opt/MYAPP.bin" becomes "MYAPP" at the dot, then "Myapp".
  if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
  return name.left(259);
}

}  // namespace os
