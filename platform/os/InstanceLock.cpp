/*
 * Keeps an exclusive non-blocking flock on a per-name file in the user's runtime folder while an
 * InstanceLock holds its descriptor.
 */
#include "platform/os/InstanceLock.h"

#include <QDir>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/os/RuntimeFolder.h"

namespace os {

QString instanceLockPath(const QString& name) {
  const QString dir = runtimeFolder();
  if (dir.isEmpty()) return QString();  // no lock can be taken
  QDir().mkpath(dir);
  return QDir(dir).filePath(name + QStringLiteral(".lock"));
}

InstanceLock::~InstanceLock() { release(); }

bool InstanceLock::tryLock(const QString& name) {
  // Dropping any lock held first lets one object be reused for another name.
  release();
  const QByteArray path = instanceLockPath(name).toLocal8Bit();
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void InstanceLock::release() {
  if (fd_ >= 0) {
    ::close(fd_);  // closing drops the lock
    fd_ = -1;
  }
}

bool waitUntilUnlocked(const QString& name, int timeoutMs) {
  // The probe unlocks at the end of each pass, so true leaves no lock held; timeoutMs 250 tries at
  // about 0, 100, 200 and 300 ms.
  for (int waited = 0;; waited += 100) {
    InstanceLock probe;
    if (probe.tryLock(name)) return true;
    if (waited >= timeoutMs) return false;
    QThread::msleep(100);
  }
}

}  // namespace os
