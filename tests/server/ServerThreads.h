#pragma once
// A running server's threads seen from /proc: by name, and the CPU time each has spent. Tests
// of promptness judge the work a server does after a moment (its CPU time), which is the same
// on a busy machine as on an idle one, where the time it takes to do it is not; and they wait
// for a thread to be there (a document being rendered: "ccm-render") instead of sleeping for a
// time the machine's load decides is long enough.
#include "tests/support/HangGuard.h"
#include "tests/support/ProcStat.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <chrono>
#include <thread>
#include <vector>

namespace serverthreads {

// A thread's CPU seconds (ServerProcess::cpuSeconds is the process's); -1 once it has ended.
inline double threadCpuSeconds(qint64 pid, qint64 tid) {
  return testsupport::cpuSecondsOfStat(QStringLiteral("/proc/%1/task/%2/stat").arg(pid).arg(tid));
}

// The process's threads named `name` now.
inline std::vector<qint64> threadsNamed(qint64 pid, const QString& name) {
  std::vector<qint64> out;
  const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
  for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(tasks + QLatin1Char('/') + tid + QStringLiteral("/comm"));
    if (comm.open(QIODevice::ReadOnly) && QString::fromUtf8(comm.readAll()).trimmed() == name)
      out.push_back(tid.toLongLong());
  }
  return out;
}

// Waits until the process has `count` threads named `name` at once, or `done` holds; whether
// the threads came (testsupport::kHangMs at most).
template <typename Done>
bool waitForThreads(qint64 pid, const QString& name, size_t count, Done done) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::kHangMs);
  while (std::chrono::steady_clock::now() < giveUp) {
    if (threadsNamed(pid, name).size() >= count) return true;
    if (done()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// The server's render thread of a document ("ccm-render").
inline const QString kRenderThread = QStringLiteral("ccm-render");

}  // namespace serverthreads
