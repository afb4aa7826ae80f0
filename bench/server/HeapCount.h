#pragma once
// The heap a process holds, counted by the allocator functions of libheapcount (HeapCount.cpp):
// linked into a benchmark it counts that process; preloaded into a server started with
// HEAP_COUNT_FILE set, it keeps the server's counters in that file.
#include <atomic>
#include <cstdint>

namespace heapcount {

struct Counters {
  std::atomic<int64_t> current{0};  // bytes of the blocks in use
  std::atomic<int64_t> peak{0};     // the most since the last reset
  void resetPeak() { peak.store(current.load()); }
};

// This process's counters.
Counters& Own();
// The counters a preloaded process keeps in this file (created when missing).
Counters* MapFile(const char* path);

}  // namespace heapcount
