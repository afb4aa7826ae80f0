// The shared memory budget and a request's share of it.
#include "platform/text/MemoryBudget.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(MemoryBudget, SharesTakeWithinTheirCeilingAndGiveEverythingBack) {
  // 64 << 20 is 64 MiB. The share's 8 MiB ceiling caps what it may take, however much the budget
  // has left.
  MemoryBudget budget(64 << 20);
  {
    MemoryShare a(&budget, 8 << 20);
    EXPECT_EQ(a.take(6 << 20), MemoryShare::Result::Taken);
    // 6 + 3 MiB passes the 8 MiB ceiling, and the refused take adds nothing, so 6 MiB stays taken.
    EXPECT_EQ(a.take(3 << 20), MemoryShare::Result::OverCeiling) << "past its own ceiling";
    EXPECT_EQ(a.taken(), 6 << 20);
    EXPECT_EQ(budget.used(), 6 << 20);
  }
  // Leaving the scope ends the share, which hands everything it took back to the budget.
  EXPECT_EQ(budget.used(), 0);
}

TEST(MemoryBudget, LargeRequestsLeaveTheReserveToSmallOnes) {
  MemoryBudget budget(64 << 20);  // 4 MiB of it kept for small requests
  MemoryShare large(&budget, 64 << 20);
  EXPECT_EQ(large.take(60 << 20), MemoryShare::Result::Taken);
  // 60 MiB is the 64 MiB budget minus its 4 MiB reserve, so no further large take fits, in this
  // share or in another.
  EXPECT_EQ(large.take(1 << 20), MemoryShare::Result::SharedExhausted);
  MemoryShare otherLarge(&budget, 64 << 20);
  EXPECT_EQ(otherLarge.take(2 << 20), MemoryShare::Result::SharedExhausted);
  // A sign-in's few kilobytes still get through, up to the small size in all.
  MemoryShare small(&budget, 64 << 20);
  EXPECT_EQ(small.take(64 << 10), MemoryShare::Result::Taken);
  EXPECT_EQ(small.take(MemoryShare::kSmall - (64 << 10)), MemoryShare::Result::Taken);
  // Once a share has taken kSmall in all, it counts as large and the reserve is closed to it.
  EXPECT_EQ(small.take(1), MemoryShare::Result::SharedExhausted) << "no longer small";
}

TEST(MemoryBudget, DecodeCostRefusesPastItsLimitAndWhenTheBudgetRunsOut) {
  struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
  };
  auto fail = [](const char* what) { throw Refused(what); };
  {
    // With no budget only the cost's own limit applies: 600 + 401 = 1001 passes 1000, so fail is
    // called.
    DecodeCost cost(nullptr, 1000, fail);
    cost.add(600);
    EXPECT_THROW(cost.add(401), Refused);
  }
  MemoryBudget budget(8 << 20);
  MemoryShare hog(&budget, 8 << 20), smallHog(&budget, 8 << 20);
  ASSERT_EQ(hog.take((8 << 20) - (8 << 20) / 16), MemoryShare::Result::Taken);
  ASSERT_EQ(smallHog.take((8 << 20) / 16), MemoryShare::Result::Taken);
  MemoryShare share(&budget, 4 << 20);
  DecodeCost cost(&share, 4 << 20, fail);
  // With all 8 MiB held by the two hogs, running out of budget throws EServerBusy without calling
  // fail. Releasing hog frees room for the next add.
  EXPECT_THROW(cost.add(10), EServerBusy);
  hog.release();
  cost.add(10);
  EXPECT_THROW(cost.add(5 << 20), Refused) << "past the share's own limit";
  EXPECT_LE(share.taken(), 4 << 20);
}
