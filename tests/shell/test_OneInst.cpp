/*
 * Checks the default window title made from a program file's name and the named instance lock that
 * one holder at a time can take. The title is the base name up to its first dot, with the first
 * character kept and the rest lowercased, at most 259 characters.
 */
#include "shell/OneInst.h"

#include "platform/os/InstanceLock.h"

#include <unistd.h>

#include <gtest/gtest.h>

TEST(OneInst, DefaultTitleOfAProgramFile) {
  const struct { const char* file; const char* title; } cases[] = {
      {"/opt/orlim/OrlimCln", "Orlimcln"}, {"OrlimCln.exe", "Orlimcln"}, {"C:/x/ORLIM.CLN.EXE", "Orlim"},
      {"/opt/orlim/OrlimCln2", "Orlimcln2"}, {"a", "a"}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(DefaultTitle(QString::fromLatin1(c.file)), QString::fromLatin1(c.title)) << c.file;
  EXPECT_EQ(DefaultTitle(QString(300, QLatin1Char('A'))).size(), 259);
}

TEST(OneInst, TheLockExcludesASecondHolderUntilReleased) {
  const QString name = QStringLiteral("OrlimTestLock%1").arg(::getpid());
  os::InstanceLock first, second;
  ASSERT_TRUE(first.tryLock(name));
  EXPECT_FALSE(second.tryLock(name));
  // With a zero wait, waitUntilUnlocked only reports the present state: false while the name is
  // held, true once it is released.
  EXPECT_FALSE(os::waitUntilUnlocked(name, 0));
  first.release();
  EXPECT_TRUE(os::waitUntilUnlocked(name, 0));
  EXPECT_TRUE(second.tryLock(name));
  // Another name is another program.
  os::InstanceLock other;
  EXPECT_TRUE(other.tryLock(name + QStringLiteral("2")));
}
