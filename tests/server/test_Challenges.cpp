// Sign-in challenges: one a client, used once, two minutes of life, a share for each source
// and a bound on how many are open.
#include <gtest/gtest.h>

#include "server/Challenges.h"
#include "tests/platform/text/PrintQString.h"

using svr::Challenges;

namespace {

struct FakeClock {
  std::chrono::steady_clock::time_point t{};
  Challenges::Clock clock() {
    return [this] { return t; };
  }
};

QUuid client(int i) { return QUuid(uint(i), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); }

// Distinct IPv4 addresses 10.x.y.z for n = 0, 1, ...
QString address(int n) { return QStringLiteral("10.%1.%2.%3").arg(n >> 16 & 255).arg(n >> 8 & 255).arg(n & 255); }

const QString kHere = QStringLiteral("127.0.0.1");

}  // namespace

TEST(Challenges, UsedOnceByTheClientItWasGivenToWithinItsLifetime) {
  FakeClock c;
  Challenges ch(c.clock());
  const auto a = ch.issue(client(1), kHere);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->size(), Challenges::kSize);
  EXPECT_FALSE(ch.take(client(2)));  // not given to that one
  EXPECT_EQ(ch.take(client(1)), a);
  EXPECT_FALSE(ch.take(client(1)));  // used

  // A new one replaces the client's earlier one, from whatever address it asks.
  const auto first = ch.issue(client(1), kHere);
  const auto second = ch.issue(client(1), QStringLiteral("127.0.0.2"));
  EXPECT_NE(first, second);
  EXPECT_EQ(ch.open(), 1);
  EXPECT_EQ(ch.openFrom(kHere), 0);
  EXPECT_EQ(ch.take(client(1)), second);

  // Fresh up to two minutes, then gone.
  const auto late = ch.issue(client(3), kHere);
  c.t += Challenges::kLifetime - std::chrono::seconds(1);
  const auto inTime = ch.issue(client(4), kHere);
  c.t += std::chrono::seconds(1);
  EXPECT_FALSE(ch.take(client(3)));
  EXPECT_EQ(ch.take(client(4)), inTime);
  EXPECT_TRUE(late);
}

TEST(Challenges, OneSourceHoldsItsShareAndNoMore) {
  FakeClock c;
  Challenges ch(c.clock());
  const QString flood = QStringLiteral("127.0.0.2");
  for (int i = 0; i < Challenges::kMaxPerSource; ++i) ASSERT_TRUE(ch.issue(client(i), flood)) << i;
  EXPECT_FALSE(ch.issue(client(1000), flood));
  EXPECT_TRUE(ch.issue(client(1001), QStringLiteral("127.0.0.3"))) << "a neighbour is another source";
  EXPECT_TRUE(ch.issue(client(5), flood)) << "a client that has one gets a new one";
  // A challenge taken, or expired ones, make room again.
  EXPECT_TRUE(ch.take(client(0)));
  EXPECT_TRUE(ch.issue(client(1002), flood));
  EXPECT_FALSE(ch.issue(client(1003), flood));
  c.t += Challenges::kLifetime;
  EXPECT_TRUE(ch.issue(client(1003), flood));
  EXPECT_EQ(ch.openFrom(flood), 1);
  EXPECT_EQ(ch.open(), 1);
}

TEST(Challenges, AnIPv6SourceIsItsSixtyFourBitNetwork) {
  struct Row {
    const char* label;
    const char* a;
    const char* b;
    bool same;
  } const rows[] = {
      {"two hosts of one /64", "2001:db8:1:2::1", "2001:db8:1:2:ffff:eeee:dddd:cccc", true},
      {"neighbouring /64 networks", "2001:db8:1:2::1", "2001:db8:1:3::1", false},
      {"an IPv4 address mapped into IPv6 is that address", "::ffff:127.0.0.2", "127.0.0.2", true},
      {"two mapped IPv4 addresses", "::ffff:127.0.0.2", "::ffff:127.0.0.3", false},
      {"two IPv4 addresses", "127.0.0.2", "127.0.0.3", false},
      {"the IPv6 loopback and the IPv4 one", "::1", "127.0.0.1", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    EXPECT_EQ(Challenges::SourceOf(QString::fromLatin1(r.a)) == Challenges::SourceOf(QString::fromLatin1(r.b)), r.same);
    FakeClock c;
    Challenges ch(c.clock());
    for (int i = 0; i < Challenges::kMaxPerSource; ++i) ASSERT_TRUE(ch.issue(client(i), QString::fromLatin1(r.a)));
    EXPECT_EQ(ch.issue(client(100), QString::fromLatin1(r.b)).has_value(), !r.same);
  }
}

TEST(Challenges, WhenAllAreOpenTheSourceHoldingMostGivesUpItsOldest) {
  FakeClock c;
  Challenges ch(c.clock());
  // A client of its own address holds one; many sources fill the rest.
  ASSERT_TRUE(ch.issue(client(0), kHere));
  int n = 1;
  for (int s = 0; n < Challenges::kMaxOpen; ++s)
    for (int k = 0; k < Challenges::kMaxPerSource && n < Challenges::kMaxOpen; ++k, ++n)
      ASSERT_TRUE(ch.issue(client(n), address(s))) << n;
  EXPECT_EQ(ch.open(), Challenges::kMaxOpen);
  // Yet another source is served; so is each one after it.
  for (int k = 0; k < 3 * Challenges::kMaxPerSource; ++k) {
    c.t += std::chrono::milliseconds(1);
    EXPECT_TRUE(ch.issue(client(n + k), address(100000 + k))) << k;
    EXPECT_EQ(ch.open(), Challenges::kMaxOpen);
  }
  // The ones that went were the oldest of full sources, one of each; the lone client kept
  // its own.
  EXPECT_FALSE(ch.take(client(1)));
  EXPECT_FALSE(ch.take(client(Challenges::kMaxPerSource + 1)));
  EXPECT_TRUE(ch.take(client(2)));
  EXPECT_TRUE(ch.take(client(0)));
  // Past their lifetime all give way at once.
  c.t += Challenges::kLifetime;
  EXPECT_TRUE(ch.issue(client(0), kHere));
  EXPECT_EQ(ch.open(), 1);
}
