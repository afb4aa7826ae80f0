#pragma once
// The smallest memory budget the server keeps (--memory-mb, server/MemoryPlan.h), for the tests
// that hold a server to a small budget, and what its plan leaves requests.
#include "server/HttpServer.h"
#include "server/MemoryPlan.h"

#include <QStringList>

inline int SmallBudgetMiB() { return int(svr::SmallestMemoryBudget(svr::HttpLimits().maxConnections)); }

inline QStringList SmallBudgetArgs() { return {QStringLiteral("--memory-mb"), QString::number(SmallBudgetMiB())}; }

// What requests share under a budget of `mib` MiB, in MiB.
inline double SharedMiB(int mib) {
  return double(svr::PlanMemory(int64_t(mib) << 20, svr::HttpLimits().maxConnections).shared) / (1 << 20);
}
