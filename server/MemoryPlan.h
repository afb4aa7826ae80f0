#pragma once
// How the server divides the resident memory it keeps under (--memory-mb). What the budget
// holds besides requests is set aside first, and requests (with their replies and the
// documents being rendered) share what is left:
//
//   the program itself    kProgramBytes: its code and libraries as they are mapped, its
//                         threads, the tables and caches its libraries build once (measured: 29
//                         MiB at start, 35 to 41 MiB once requests and documents have run);
//   SQLite's heap         an eighth (sqlite3_hard_heap_limit64; Database.h);
//   connections           what each of those the HTTP library may hold at once holds
//                         (kConnectionBytes: the request line and headers, the library's record
//                         of it); the server's own limit on connections is held to a twelfth
//                         of the budget (4,000 under the default budget), so that a small
//                         budget serves fewer of them at once;
//   requests              what is left, at most three quarters (MemoryBudget; the fonts and
//                         glyphs of a document being rendered are counted in its memory,
//                         server/CCMDocuments.h).
//
// The budget is kept only when requests are left enough to store the largest file a case
// takes (kLeastShared); a smaller one is refused at start (SmallestMemoryBudget).
#include <cstdint>

namespace svr {

constexpr int64_t kProgramBytes = int64_t(40) << 20;
constexpr int64_t kConnectionBytes = int64_t(18) << 10;  // 16 KiB of headers and its record
constexpr int64_t kLeastShared = int64_t(72) << 20;

struct MemoryPlan {
  int64_t budget = 0;       // bytes, the whole
  int64_t sqlite = 0;       // SQLite's hard heap limit
  int maxConnections = 0;   // connections at once
  int64_t connections = 0;  // what they may hold
  int64_t shared = 0;       // what requests share (0 or less: the budget cannot be kept)
};

// The plan of a budget for at most `maxConnections` connections.
MemoryPlan PlanMemory(int64_t budget, int maxConnections);

// The smallest budget, in whole MiB, whose plan leaves requests kLeastShared.
int64_t SmallestMemoryBudget(int maxConnections);

}  // namespace svr
