// What one reply may take beside its own request, counted in-process: the request's share is
// asked as it now is, not as it was when the reply began.
#include "server/Dispatcher.h"
#include "server/ReplyMemory.h"

#include <gtest/gtest.h>

using namespace svr;

namespace {
constexpr int64_t MiB = 1 << 20;

// The class of what take() raised, or "taken".
std::string Take(ReplyMemory& reply, int64_t n) {
  try {
    reply.take(n);
    return "taken";
  } catch (const ServerError& e) {
    return e.className.toStdString();
  }
}
}  // namespace

TEST(ReplyMemoryRoom, ARequestThatGrowsAfterItsReplyBeganLeavesTheReplyLessAndGivesItBackWhenReleased) {
  MemoryBudget budget(100 * MiB);  // large replies may hold 75 MiB of it
  MemoryShare request(&budget, 60 * MiB);
  ReplyMemory reply(&budget, 60 * MiB, &request);
  ASSERT_EQ(request.take(40 * MiB), MemoryShare::Result::Taken);  // decoded after the reply began
  // Beside the 40 MiB the request holds, 30 more are past what one request may take: no retry
  // would help, so it is too large, not busy.
  EXPECT_EQ(Take(reply, 30 * MiB), "EServerError");
  EXPECT_EQ(reply.taken(), 0);
  // Once the request gives its memory back (what it decoded is gone), the reply has the room.
  request.release();
  EXPECT_EQ(Take(reply, 30 * MiB), "taken");
  EXPECT_EQ(budget.used(), 30 * MiB);
}
