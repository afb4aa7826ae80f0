/*
 * Hands work to the desktop and to other programs without a shell. `shellOpen` runs xdg-open and
 * waits for its exit code, `startProgram` launches a program detached, and `splitCommandLine`
 * turns a parameter text into the argument list that `startProgram` takes.
 */
#include "platform/os/Shell.h"

#include <QFileInfo>
#include <QProcess>

namespace os {

bool shellOpen(const QString& target, int timeoutMs) {
  if (target.isEmpty()) return false;
  QProcess p;
  p.setProgram(QStringLiteral("xdg-open"));
  p.setArguments({target});
  // With all three streams on the null device, xdg-open cannot wait on input or write to this
  // program's terminal.
  p.setStandardInputFile(QProcess::nullDevice());
  p.setStandardOutputFile(QProcess::nullDevice());
  p.setStandardErrorFile(QProcess::nullDevice());
  p.start();
  // Fails when xdg-open cannot be found or run.
  if (!p.waitForStarted(5000)) return false;
  if (!p.waitForFinished(timeoutMs)) {
    // On timeout the child is killed and then reaped for up to a second, and the result is false
    // even if xdg-open worked.
    p.kill();
    p.waitForFinished(1000);
    return false;
  }
  // A crash counts as failure even when it leaves exit code 0.
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool startProgram(const QString& program, const QStringList& args) {
  if (program.isEmpty()) return false;
  // The argument list goes to the program as it is: no shell is involved, so no quoting or
  // expansion happens.
  return QProcess::startDetached(program, args);
}

bool isExecutableFile(const QString& path) {
  const QFileInfo fi(path);
  return fi.exists() && fi.isFile() && fi.isExecutable();
}

// Example: `a "b c" "" x""y "p""q"` gives a, b c, an empty argument, xy, and p"q. An unclosed
// quote runs to the end of the text.
QStringList splitCommandLine(const QString& params) {
  QStringList out;
  QString cur;
  bool inQuotes = false, have = false;
  for (qsizetype i = 0; i < params.size(); ++i) {
    const QChar c = params[i];
    if (inQuotes) {
      if (c == QLatin1Char('"')) {
        // Only inside quotes does a doubled quote stand for one quote character. Outside, `""`
        // just opens and closes a group.
        if (i + 1 < params.size() && params[i + 1] == QLatin1Char('"')) {
          cur += c;
          ++i;
        } else {
          inQuotes = false;
        }
      } else {
        cur += c;
      }
    } else if (c == QLatin1Char('"')) {
      inQuotes = true;
      // Setting `have` on an opening quote is what keeps `""` as an empty argument instead of
      // dropping it.
      have = true;
    } else if (c.isSpace()) {
      if (have) out << cur;
      cur.clear();
      have = false;
    } else {
      cur += c;
      have = true;
    }
  }
  if (have) out << cur;
  return out;
}

}  // namespace os
