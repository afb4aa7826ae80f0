/*
 * Finds or makes the per-user runtime folder a program uses while it runs. `runtimeFolder` takes
 * XDG_RUNTIME_DIR as it stands, and otherwise falls back to the path from
 * `privateRuntimeFolderPath`, which must pass `makePrivateFolder`. `setUpRuntimeFolder` makes the
 * same check once at start and exports the result, so every later lookup sees the variable already
 * set.
 */
#include "platform/os/RuntimeFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

QString privateRuntimeFolderPath() {
  QString temp = qEnvironmentVariable("TMPDIR");
  if (temp.isEmpty()) temp = QStringLiteral("/tmp");
  // cleanPath drops a trailing slash. For example, TMPDIR "/var/tmp/" and uid 1000 give
  // "/var/tmp/orlim-1000".
  return QDir::cleanPath(temp) + QStringLiteral("/orlim-%1").arg(::getuid());
}

bool makePrivateFolder(const QString& path) {
  if (path.isEmpty()) return false;
  const QByteArray native = QFile::encodeName(path);
  // An existing path (EEXIST) goes on to the checks below. The umask can only narrow the 0700 that
  // mkdir is given, and the fchmod below widens it back to exactly 0700.
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return false;
  // Checked and closed through one descriptor of the folder itself (O_NOFOLLOW: a link is
  // refused), so that nothing can be swapped in between the check and the chmod.
  const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st = {};
  // The mode mask includes the setuid, setgid and sticky bits, so 0755 or 01700 both lead to
  // fchmod. The owner is compared with the effective uid, while the path name uses the real uid.
  const bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
                  ((st.st_mode & 07777) == 0700 || ::fchmod(fd, 0700) == 0);
  ::close(fd);
  return ok;
}

QString runtimeFolder() {
  const QString set = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!set.isEmpty()) return set;
  const QString own = privateRuntimeFolderPath();
  return makePrivateFolder(own) ? own : QString();
}

bool setUpRuntimeFolder(const QString& privateFolder) {
  // A variable that is already set is left as it is and not checked.
  if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return true;
  if (!makePrivateFolder(privateFolder)) {
    std::fprintf(stderr,
                 "%s: %s is not a private folder of this user (another user's, a link or a file): "
                 "set XDG_RUNTIME_DIR to one\n",
                 program_invocation_short_name, QFile::encodeName(privateFolder).constData());
    return false;
  }
  // Overwrites the variable, though it is known to be unset at this point. A failing setenv
  // returns false after the folder has been made.
  return ::setenv("XDG_RUNTIME_DIR", QFile::encodeName(privateFolder).constData(), 1) == 0;
}

}  // namespace os
