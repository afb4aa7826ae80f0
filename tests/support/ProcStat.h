#pragma once
// The CPU time of a process or a thread from its /proc stat file, user and system, in seconds:
// what it worked, however long it waited for a processor. A process's counts all its threads,
// those that ended included.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <unistd.h>

namespace testsupport {

// -1 when the file cannot be read (the process or thread is gone).
inline double cpuSecondsOfStat(const QString& statFile) {
  QFile f(statFile);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray stat = f.readAll();
  // The fields after the program's name, which is in parentheses and may hold blanks and
  // parentheses itself: state is the 3rd field of the file, utime the 14th and stime the 15th.
  const qsizetype close = stat.lastIndexOf(')');
  if (close < 0) return -1;
  const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
  if (fields.size() < 13) return -1;
  return (fields[11].toDouble() + fields[12].toDouble()) / double(::sysconf(_SC_CLK_TCK));
}

}  // namespace testsupport
