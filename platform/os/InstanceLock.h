#pragma once
// The lock that lets one copy of a program run per desktop user. The kernel drops it when
// the process ends, however it ends.
#include <QString>

namespace os {

// The lock file of a program: the user's runtime folder (platform/os/RuntimeFolder.h:
// XDG_RUNTIME_DIR, else TMPDIR/orlim-UID) + name + ".lock"; empty when there is no runtime
// folder. ./run computes the same path to find a running client.
QString instanceLockPath(const QString& name);

class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Takes the lock without waiting; false when another process holds it or the file cannot
  // be made.
  bool tryLock(const QString& name);
  void release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Waits up to timeoutMs for no process to hold the lock of `name`; true when it is free.
bool waitUntilUnlocked(const QString& name, int timeoutMs);

}  // namespace os
