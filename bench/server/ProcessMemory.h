#pragma once
// Memory of a process as the benchmarks report it, from /proc and the allocator.
#include <malloc.h>

#include <QtGlobal>

#include <fstream>
#include <string>

namespace benchmem {

// A line "Key:   N kB" of /proc/PID/status, in MiB.
inline double statusMiB(qint64 pid, const char* key) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  const std::string k = std::string(key) + ":";
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(k, 0) == 0) return std::stod(line.substr(k.size())) / 1024.0;
  return 0;
}

// Peak resident memory (VmHWM) since the process started or resetPeak.
inline double peakMiB(qint64 pid) { return statusMiB(pid, "VmHWM"); }
// Resident memory now (VmRSS).
inline double rssMiB(qint64 pid) { return statusMiB(pid, "VmRSS"); }
inline void resetPeak(qint64 pid) {
  std::ofstream f("/proc/" + std::to_string(pid) + "/clear_refs");
  f << "5";
}
// Heap in use in this process.
inline double heapMiB() {
  const struct mallinfo2 m = mallinfo2();
  return double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

}  // namespace benchmem
