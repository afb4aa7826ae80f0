// How the server divides its memory budget (server/MemoryPlan.h).
#include "server/HttpServer.h"
#include "server/MemoryPlan.h"

#include <gtest/gtest.h>

using namespace svr;

namespace {
constexpr int64_t MiB = int64_t(1) << 20;
}

// Whatever the budget the server keeps, what it sets aside and what requests share fit in it,
// counting every connection the HTTP library may hold; requests never share more than three
// quarters.
TEST(MemoryPlan, ThePartsFitTheBudget) {
  const int connections = HttpLimits().maxConnections;
  for (int64_t mib = SmallestMemoryBudget(connections); mib <= 8192; mib += mib / 8 + 1) {
    SCOPED_TRACE(mib);
    const MemoryPlan p = PlanMemory(mib * MiB, connections);
    EXPECT_LE(kProgramBytes + p.sqlite + p.connections + p.shared, p.budget);
    EXPECT_LE(p.shared, p.budget / 4 * 3);
    EXPECT_EQ(p.connections, LibraryConnectionLimit(p.maxConnections) * kConnectionBytes);
    EXPECT_GE(p.shared, kLeastShared);
  }
}

// The default budget of 1 GiB gives requests three quarters and serves 4,000 connections, as it
// did before the parts were set aside; the smallest budget the server keeps is the first that
// leaves requests kLeastShared, and smaller ones serve fewer connections.
TEST(MemoryPlan, TheDefaultIsUnchangedAndSmallBudgetsServeFewerConnections) {
  const int connections = HttpLimits().maxConnections;
  const MemoryPlan byDefault = PlanMemory(1024 * MiB, connections);
  EXPECT_EQ(byDefault.shared, 768 * MiB);
  EXPECT_EQ(byDefault.maxConnections, 4000);
  const int64_t smallest = SmallestMemoryBudget(connections);
  EXPECT_GE(PlanMemory(smallest * MiB, connections).shared, kLeastShared);
  EXPECT_LT(PlanMemory((smallest - 1) * MiB, connections).shared, kLeastShared);
  EXPECT_LT(PlanMemory(smallest * MiB, connections).maxConnections, 1000);
}
