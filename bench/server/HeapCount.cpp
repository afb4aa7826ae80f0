// Counts the heap a process holds, for the benchmarks: malloc and its kin, forwarded to the C
// library's own, with the bytes in use now and at their peak. Linked into a benchmark, it counts
// that process; preloaded into another (LD_PRELOAD) with HEAP_COUNT_FILE naming a file, it keeps
// its counters in that file, where the benchmark reads and resets them.
#include "bench/server/HeapCount.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern "C" {
void* __libc_malloc(size_t);
void __libc_free(void*);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace heapcount {
namespace {

Counters ownCounters;
Counters* counters = &ownCounters;

void grew(int64_t n) {
  const int64_t now = counters->current.fetch_add(n, std::memory_order_relaxed) + n;
  int64_t peak = counters->peak.load(std::memory_order_relaxed);
  while (now > peak && !counters->peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

void shrank(int64_t n) { counters->current.fetch_sub(n, std::memory_order_relaxed); }

int64_t sizeOf(void* p) { return p ? int64_t(malloc_usable_size(p)) : 0; }

// A block the C library mapped on its own (its size word carries bit 2): realloc moves it
// without copying, so the old and the new are never both in use.
bool mapped(void* p) { return (reinterpret_cast<const size_t*>(p)[-1] & 2) != 0; }

// In a process that names a counter file, the counters move there before main.
__attribute__((constructor(101))) void shareCounters() {
  const char* path = std::getenv("HEAP_COUNT_FILE");
  if (!path || !*path) return;
  const int fd = ::open(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) return;
  void* m = ::mmap(nullptr, sizeof(Counters), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (m == MAP_FAILED) return;
  auto* shared = static_cast<Counters*>(m);
  shared->current.store(ownCounters.current.load());
  shared->peak.store(ownCounters.peak.load());
  counters = shared;
}

}  // namespace

Counters& Own() { return *counters; }

Counters* MapFile(const char* path) {
  const int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  if (::ftruncate(fd, sizeof(Counters)) != 0) {
    ::close(fd);
    return nullptr;
  }
  void* m = ::mmap(nullptr, sizeof(Counters), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  return m == MAP_FAILED ? nullptr : static_cast<Counters*>(m);
}

}  // namespace heapcount

using heapcount::grew;
using heapcount::shrank;
using heapcount::sizeOf;

extern "C" {

void* malloc(size_t n) {
  void* p = __libc_malloc(n);
  grew(sizeOf(p));
  return p;
}

void free(void* p) {
  shrank(sizeOf(p));
  __libc_free(p);
}

void* calloc(size_t n, size_t k) {
  void* p = __libc_calloc(n, k);
  grew(sizeOf(p));
  return p;
}

void* realloc(void* old, size_t n) {
  if (!old) return malloc(n);
  const int64_t before = sizeOf(old);
  const bool wasMapped = heapcount::mapped(old);
  void* p = __libc_realloc(old, n);
  if (!p) return nullptr;
  const int64_t after = sizeOf(p);
  if (p != old && !wasMapped && n != 0) {
    // copied: for a moment both were in use
    grew(after);
    shrank(before);
  } else {
    grew(after - before);
  }
  return p;
}

void* memalign(size_t align, size_t n) {
  void* p = __libc_memalign(align, n);
  grew(sizeOf(p));
  return p;
}

void* aligned_alloc(size_t align, size_t n) { return memalign(align, n); }

int posix_memalign(void** out, size_t align, size_t n) {
  void* p = memalign(align, n);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}

}  // extern "C"
