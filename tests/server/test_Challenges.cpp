// Sign-in challenges: one a client, used once, two minutes of life, a bound on how many are open.
#include <gtest/gtest.h>

#include "server/Challenges.h"

using svr::Challenges;

namespace {

struct FakeClock {
  std::chrono::steady_clock::time_point t{};
  Challenges::Clock clock() {
    return [this] { return t; };
  }
};

QUuid client(int i) { return QUuid(uint(i), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); }

}  // namespace

TEST(Challenges, UsedOnceByTheClientItWasGivenToWithinItsLifetime) {
  FakeClock c;
  Challenges ch(c.clock());
  const auto a = ch.issue(client(1));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->size(), Challenges::kSize);
  EXPECT_FALSE(ch.take(client(2)));  // not given to that one
  EXPECT_EQ(ch.take(client(1)), a);
  EXPECT_FALSE(ch.take(client(1)));  // used

  // A new one replaces the client's earlier one.
  const auto first = ch.issue(client(1));
  const auto second = ch.issue(client(1));
  EXPECT_NE(first, second);
  EXPECT_EQ(ch.open(), 1);
  EXPECT_EQ(ch.take(client(1)), second);

  // Fresh up to two minutes, then gone.
  const auto late = ch.issue(client(3));
  c.t += Challenges::kLifetime - std::chrono::seconds(1);
  const auto inTime = ch.issue(client(4));
  c.t += std::chrono::seconds(1);
  EXPECT_FALSE(ch.take(client(3)));
  EXPECT_EQ(ch.take(client(4)), inTime);
  EXPECT_TRUE(late);
}

TEST(Challenges, NoMoreThanTheBoundAreOpen) {
  FakeClock c;
  Challenges ch(c.clock());
  for (int i = 0; i < Challenges::kMaxOpen; ++i) ASSERT_TRUE(ch.issue(client(i))) << i;
  EXPECT_FALSE(ch.issue(client(Challenges::kMaxOpen)));
  EXPECT_TRUE(ch.issue(client(5)));  // a client that has one gets a new one
  EXPECT_EQ(ch.open(), Challenges::kMaxOpen);
  // Expired ones make room.
  c.t += Challenges::kLifetime;
  EXPECT_TRUE(ch.issue(client(Challenges::kMaxOpen)));
  EXPECT_EQ(ch.open(), 1);
}
