/*
 * Checks that a named instance lock admits one holder at a time, and that waitUntilUnlocked with a
 * zero wait reports only the lock's present state.
 */
#include "platform/os/InstanceLock.h"

#include <unistd.h>

#include <gtest/gtest.h>

TEST(InstanceLock, TheLockExcludesASecondHolderUntilReleased) {
  // The process id in the name keeps two test runs at once from sharing one lock.
  const QString name = QStringLiteral("OrlimTestLock%1").arg(::getpid());
  os::InstanceLock first, second;
  ASSERT_TRUE(first.tryLock(name));
  EXPECT_FALSE(second.tryLock(name));
  EXPECT_FALSE(os::waitUntilUnlocked(name, 0));
  first.release();
  EXPECT_TRUE(os::waitUntilUnlocked(name, 0));
  EXPECT_TRUE(second.tryLock(name));
  // Another name is another program.
  os::InstanceLock other;
  EXPECT_TRUE(other.tryLock(name + QStringLiteral("2")));
}
