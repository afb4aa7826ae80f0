/*
 * Tests shellOpen against a fake xdg-open placed first on PATH, whose exit code alone decides the
 * result, and splitCommandLine's rules for spaces and quotes.
 */
#include "platform/os/Shell.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// A stand-in xdg-open on PATH that records its argument and exits with a chosen code.
class FakeOpener {
 public:
  explicit FakeOpener(int exitCode) {
    const QString script = dir_.filePath(QStringLiteral("xdg-open"));
    QFile f(script);
    f.open(QIODevice::WriteOnly);
    // printf '%s' writes the argument with no newline added, so called() can compare it exactly;
    // %1 and %2 are QString::arg markers filled with the log path and exit code.
    f.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n")
                .arg(log(), QString::number(exitCode)).toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    oldPath_ = qgetenv("PATH");
    // Putting the scratch folder first on PATH makes the fake shadow any real xdg-open; the
    // destructor puts PATH back.
    qputenv("PATH", dir_.path().toUtf8() + ":" + oldPath_);
  }
  ~FakeOpener() { qputenv("PATH", oldPath_); }
  QString log() const { return dir_.filePath(QStringLiteral("called")); }
  QString called() const {
    QFile f(log());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  QString dir() const { return dir_.path(); }

 private:
  QTemporaryDir dir_;
  QByteArray oldPath_;
};
}  // namespace

TEST(Shell, OpenerExitCodeDecides) {
  {
    FakeOpener opener(0);
    EXPECT_TRUE(os::shellOpen(QStringLiteral("/tmp/報告 書.pdf")));
    EXPECT_EQ(opener.called(), QStringLiteral("/tmp/報告 書.pdf"));
  }
  FakeOpener failing(3);
  EXPECT_FALSE(os::shellOpen(QStringLiteral("/tmp/x.pdf")));
  EXPECT_FALSE(os::shellOpen(QString()));
}

TEST(Shell, SplitCommandLine) {
  // Doubled quotes inside a quoted word give one quote, an empty quoted pair gives one empty
  // argument, and ; and $ stay literal, with no shell expansion.
  const struct { const char* in; QStringList out; } cases[] = {
      {"a b  c", {"a", "b", "c"}},
      {"\"Orlim Cln\" x", {"Orlim Cln", "x"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"\"\"", {""}},
      {"", {}},
      {"a;b $HOME", {"a;b", "$HOME"}},
  };
  for (const auto& c : cases) EXPECT_EQ(os::splitCommandLine(QString::fromUtf8(c.in)), c.out) << c.in;
}
