/*
 * Divides a memory budget: an eighth goes to SQLite, connections get at most a twelfth, counted at
 * the library's connection limit, and requests get the rest up to three quarters.
 * SmallestMemoryBudget tries whole MiB from 1 upward until requests get kLeastShared.
 */
#include "server/MemoryPlan.h"

#include "server/HttpServer.h"

#include <algorithm>

namespace svr {

MemoryPlan PlanMemory(int64_t budget, int maxConnections) {
  MemoryPlan p;
  p.budget = budget;
  p.sqlite = budget / 8;
  p.maxConnections = int(std::clamp<int64_t>(budget / 12 / kConnectionBytes, 1, std::max(1, maxConnections)));
  p.connections = LibraryConnectionLimit(p.maxConnections) * kConnectionBytes;
  p.shared = std::min(budget / 4 * 3, budget - kProgramBytes - p.sqlite - p.connections);
  return p;
}

int64_t SmallestMemoryBudget(int maxConnections) {
  int64_t mib = 1;
  while (PlanMemory(mib << 20, maxConnections).shared < kLeastShared) ++mib;
  return mib;
}

}  // namespace svr
