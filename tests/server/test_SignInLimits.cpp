// Session expiry and bounds, and the slowing down of failed e-mail sign-ins.
#include "server/SignInThrottle.h"
#include "server/Sessions.h"

#include <gtest/gtest.h>

using namespace std::chrono;
using svr::Sessions;
using svr::SignInThrottle;

namespace {
svr::SessionUser user(const char* id) { return {QString::fromLatin1(id), QString::fromLatin1(id)}; }
}  // namespace

TEST(SessionLimits, SessionsEndWhenIdleAndTheirNumberIsBounded) {
  // The sessions' clock is the test's: time passes only where the test says so.
  Sessions::Clock::time_point t = Sessions::Clock::time_point{} + hours(1);
  Sessions s({milliseconds(300), 3, 2}, [&t] { return t; });
  const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), c = QUuid::createUuid(), d = QUuid::createUuid();
  EXPECT_EQ(s.signIn(a, user("U1")), Sessions::SignIn::Opened);
  EXPECT_EQ(s.signIn(a, user("U2")), Sessions::SignIn::OtherUser) << "never handed to another user";
  EXPECT_EQ(s.signIn(b, user("U2")), Sessions::SignIn::Opened);
  EXPECT_EQ(s.signIn(c, user("U3")), Sessions::SignIn::Opened);
  EXPECT_EQ(s.signIn(d, user("U4")), Sessions::SignIn::Full);
  EXPECT_FALSE(s.find(d));
  ASSERT_TRUE(s.signOut(c));
  EXPECT_EQ(s.signIn(d, user("U4")), Sessions::SignIn::Opened);

  // A user holds two sessions at most: a third ends the one used least recently (even when
  // the server is full, the user makes room from the user's own).
  const QUuid a2 = QUuid::createUuid(), a3 = QUuid::createUuid();
  ASSERT_TRUE(s.signOut(d));
  EXPECT_EQ(s.signIn(a2, user("U1")), Sessions::SignIn::Opened);
  t += milliseconds(10);
  EXPECT_TRUE(s.find(a));  // a is used, a2 is now the older one
  EXPECT_EQ(s.signIn(a3, user("U1")), Sessions::SignIn::Opened);
  EXPECT_TRUE(s.find(a));
  EXPECT_FALSE(s.find(a2));
  EXPECT_EQ(s.count(), 3);
  ASSERT_TRUE(s.signOut(b));

  // Every request starts the idle time again; the idle time without one ends the session,
  // and an ended session makes room for others.
  for (int i = 0; i < 3; ++i) {
    t += milliseconds(150);
    EXPECT_TRUE(s.find(a)) << i;
  }
  t += milliseconds(400);
  EXPECT_FALSE(s.find(a));
  EXPECT_EQ(s.signIn(b, user("U5")), Sessions::SignIn::Opened);
  EXPECT_EQ(s.signIn(c, user("U6")), Sessions::SignIn::Opened);
  EXPECT_EQ(s.signIn(d, user("U7")), Sessions::SignIn::Opened) << "a3 ended too";
}

TEST(SignInThrottle, FailuresHoldRepliesLongerThenRefuseForAWhile) {
  svr::ThrottleLimits limits;
  SignInThrottle t(limits);
  const auto t0 = SignInThrottle::Clock::now();
  const QString acct = QStringLiteral("demo@orlim.example"), addr = QStringLiteral("10.0.0.1");
  std::vector<long long> holds;
  for (int i = 0; i < limits.accountLockAfter; ++i) {
    const auto v = t.check(acct, addr, t0);
    ASSERT_FALSE(v.refused) << i;
    holds.push_back(v.hold.count());
    t.failed(acct, addr, t0);
  }
  EXPECT_EQ(holds, (std::vector<long long>{0, 0, 0, 500, 1000, 2000, 4000, 8000, 8000, 8000}));
  const auto locked = t.check(acct, addr, t0 + seconds(1));
  EXPECT_TRUE(locked.refused);
  EXPECT_EQ(locked.minutesLeft, 15);
  EXPECT_TRUE(t.check(acct, QStringLiteral("10.9.9.9"), t0).refused) << "the account, from anywhere";
  EXPECT_FALSE(t.check(QStringLiteral("other@orlim.example"), QStringLiteral("10.9.9.9"), t0).refused);
  EXPECT_EQ(t.check(QStringLiteral("other@orlim.example"), addr, t0).hold.count(), 8000) << "the address is slowed";
  // Past the lock time the failures are forgotten.
  EXPECT_FALSE(t.check(acct, QStringLiteral("10.9.9.9"), t0 + limits.lockTime + seconds(1)).refused);
}

TEST(SignInThrottle, AnAddressTryingManyAccountsIsRefusedAndARightPasswordClearsOnlyItsAccount) {
  svr::ThrottleLimits limits;
  SignInThrottle t(limits);
  const auto t0 = SignInThrottle::Clock::now();
  const QString addr = QStringLiteral("10.0.0.2");
  for (int i = 0; i < limits.addressLockAfter; ++i) t.failed(QStringLiteral("user%1@x").arg(i), addr, t0);
  EXPECT_TRUE(t.check(QStringLiteral("fresh@x"), addr, t0).refused);
  EXPECT_FALSE(t.check(QStringLiteral("fresh@x"), QStringLiteral("10.0.0.3"), t0).refused);

  SignInThrottle u(limits);
  for (int i = 0; i < 5; ++i) u.failed(QStringLiteral("me@x"), QStringLiteral("10.0.0.4"), t0);
  u.succeeded(QStringLiteral("me@x"));
  EXPECT_EQ(u.check(QStringLiteral("me@x"), QStringLiteral("10.0.0.5"), t0).hold.count(), 0);
  EXPECT_EQ(u.check(QStringLiteral("me@x"), QStringLiteral("10.0.0.4"), t0).hold.count(), 2000) << "the address keeps its count";
}

TEST(SignInThrottle, WhatItRemembersIsBounded) {
  svr::ThrottleLimits limits;
  limits.maxEntries = 100;
  SignInThrottle t(limits);
  const auto t0 = SignInThrottle::Clock::now();
  for (int i = 0; i < 1000; ++i)
    for (int k = 0; k < limits.accountLockAfter; ++k)
      t.failed(QStringLiteral("u%1").arg(i), QStringLiteral("a%1").arg(i), t0 + milliseconds(i));
  // The most recent are remembered, the oldest made room.
  EXPECT_TRUE(t.check(QStringLiteral("u999"), QStringLiteral("b"), t0 + seconds(2)).refused);
  EXPECT_FALSE(t.check(QStringLiteral("u0"), QStringLiteral("b"), t0 + seconds(2)).refused);
}
