/*
 * Checks the contract of AppendTextLog: it appends the text to a log file named relative to the
 * program folder, encoded as UTF-16LE and ended with CR LF. It adds an optional local-time prefix,
 * writes the byte order mark only into a file it creates, skips the write while another process
 * holds the file locked, and keeps concurrent entries whole. Each LogFile test gets its own file
 * name, starts from no file and reads the result back through bytes(). The last test checks that
 * DataTextFileName and SqlFileName are built from the program file path.
 */
#include "lib/uLogWriter.h"

#include "platform/os/ProgramPath.h"
#include "platform/text/DateTime.h"
#include "tests/platform/text/PrintQString.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Puts the low byte of each UTF-16 unit first, so the expected bytes do not depend on host byte
// order; for example "a" (0x0061) gives 61 00.
QByteArray utf16le(const QString& s) {
  QByteArray out;
  for (const QChar c : s) {
    out.append(static_cast<char>(c.unicode() & 0xFF));
    out.append(static_cast<char>(c.unicode() >> 8));
  }
  return out;
}

// Reverses utf16le; the i + 1 bound drops a trailing odd byte instead of reading past the end.
QString fromUtf16le(const QByteArray& b) {
  QString s;
  for (int i = 0; i + 1 < b.size(); i += 2)
    s += QChar(static_cast<char16_t>(static_cast<unsigned char>(b[i]) |
                                     static_cast<unsigned char>(b[i + 1]) << 8));
  return s;
}

const QByteArray kBom("\xFF\xFE", 2);
const QByteArray kCrLf = utf16le(QStringLiteral("\r\n"));

// A log file beside the test program, removed before and after each test.
class LogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep concurrent runs and separate tests on different files;
    // removing the file first lets every test start without one.
    name_ = QStringLiteral("log_%1_%2.txt")
                .arg(::getpid())
                .arg(QString::fromUtf8(
                    ::testing::UnitTest::GetInstance()->current_test_info()->name()));
    QFile::remove(path());
  }
  void TearDown() override { QFile::remove(path()); }
  QString path() const { return os::programFolder() + name_; }
  // An unopenable or missing file reads as empty bytes, so checks on it fail by comparison and do
  // not crash.
  QByteArray bytes() const {
    QFile f(path());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QString name_;
};

}  // namespace

TEST_F(LogFile, EmptyTextCreatesNoFile) {
  // Even with the time prefix requested, empty text must leave no file behind.
  AppendTextLog(name_, QString(), true);
  EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(LogFile, FirstAppendWritesTheMarkOnceThenEntries) {
  AppendTextLog(name_, QStringLiteral("first"), false);
  EXPECT_EQ(bytes(), kBom + utf16le("first") + kCrLf);
  AppendTextLog(name_, QString::fromUtf8("消防 line"), false);
  // The second append adds no second mark, only its own entry and CR LF.
  EXPECT_EQ(bytes(), kBom + utf16le("first") + kCrLf + utf16le(QString::fromUtf8("消防 line")) + kCrLf);
}

TEST_F(LogFile, FileWithoutMarkStaysWithoutOne) {
  {
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A file that already holds the raw bytes "ab" and no mark keeps them unchanged, with the
    // entry appended after them.
    f.write("ab");
  }
  AppendTextLog(name_, QStringLiteral("x"), false);
  EXPECT_EQ(bytes(), QByteArray("ab") + utf16le("x") + kCrLf);
}

TEST_F(LogFile, LineBreaksInsideAreWrittenUnchanged) {
  AppendTextLog(name_, QStringLiteral("a\r\nb\nc"), false);
  EXPECT_EQ(bytes(), kBom + utf16le("a\r\nb\nc") + kCrLf);
}

TEST_F(LogFile, TimePrefixIsTheLocalTimeToTheSecond) {
  const QDateTime before = QDateTime::currentDateTime();
  AppendTextLog(name_, QStringLiteral("msg"), true);
  const QDateTime after = QDateTime::currentDateTime();
  const QByteArray b = bytes();
  ASSERT_TRUE(b.startsWith(kBom));
  // mid(2) skips the two mark bytes.
  const QString line = fromUtf16le(b.mid(2));
  const QRegularExpression re(
      QStringLiteral("^(\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d):msg\r\n$"));
  const auto m = re.match(line);
  ASSERT_TRUE(m.hasMatch()) << line.toStdString();
  const QDateTime stamped = DateTimeToQDateTime(StrToDateTime(m.captured(1)));
  // The stamp has whole seconds, so before is truncated first: at 10:00:00.750, a stamp of
  // 10:00:00 must still pass.
  EXPECT_LE(before.addMSecs(-before.time().msec()), stamped);
  EXPECT_GE(after, stamped);
}

TEST_F(LogFile, TimePrefixUsesTheProgramSeparators) {
  const TFormatSettings saved = FormatSettings();
  FormatSettings().DateSeparator = QLatin1Char('-');
  FormatSettings().TimeSeparator = QLatin1Char('.');
  AppendTextLog(name_, QStringLiteral("msg"), true);
  // The settings are restored before the checks, so a failed expectation cannot leave the
  // separators changed for later tests.
  FormatSettings() = saved;
  const QString line = fromUtf16le(bytes().mid(2));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d\\.\\d\\d\\.\\d\\d\\.msg\r\n$"))
                  .match(line)
                  .hasMatch())
      << line.toStdString();
}

TEST_F(LogFile, FileLockedByAnotherProcessIsLeftUntouched) {
  AppendTextLog(name_, QStringLiteral("before"), false);
  const QByteArray original = bytes();

  // The ready pipe carries one byte from the child ('1' means the lock is held). The release pipe
  // is never written: closing its write end is the signal.
  int ready[2], release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const QByteArray file = QFile::encodeName(path());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    // The child closed its own copy of release[1] above, otherwise its read loop would never see
    // end of file.
    const int fd = ::open(file.constData(), O_RDWR);
    const char ok = (fd >= 0 && ::flock(fd, LOCK_EX) == 0) ? '1' : '0';
    // _exit skips atexit handlers and stdio flushing in the forked copy of the test program.
    if (::write(ready[1], &ok, 1) != 1) ::_exit(2);
    char c;
    while (::read(release[0], &c, 1) > 0) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  char ok = 0;
  // Blocks until the child holds the lock, so the append below runs only while it is locked.
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, '1');

  AppendTextLog(name_, QStringLiteral("while locked"), true);
  EXPECT_EQ(bytes(), original);

  ::close(release[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::close(ready[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // The child's exit closed its descriptor and so released the lock, and appending works again.
  AppendTextLog(name_, QStringLiteral("after"), false);
  EXPECT_EQ(bytes(), original + utf16le("after") + kCrLf);
}

// Eight threads each write 100 long lines, and only even-numbered lines are time-stamped.
TEST_F(LogFile, ConcurrentAppendsDoNotInterleave) {
  constexpr int kThreads = 8;
  constexpr int kLines = 100;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([this, t] {
      for (int i = 0; i < kLines; ++i)
        AppendTextLog(name_,
                      QStringLiteral("thread %1 line %2 ").arg(t).arg(i) +
                          QString(200, QChar(u'消')),
                      i % 2 == 0);
    });
  for (auto& th : threads) th.join();

  const QByteArray b = bytes();
  ASSERT_TRUE(b.startsWith(kBom));
  const QString text = fromUtf16le(b.mid(2));
  EXPECT_FALSE(text.contains(QChar(0xFEFF)));  // the mark only once
  QStringList lines = text.split(QStringLiteral("\r\n"));
  // The final CR LF leaves an empty last piece. Removing it leaves exactly one string per entry.
  ASSERT_EQ(lines.takeLast(), QString());
  ASSERT_EQ(lines.size(), kThreads * kLines);
  const QRegularExpression re(
      QStringLiteral("^(\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d:)?thread (\\d+) line (\\d+) 消{200}$"));
  QSet<QString> seen;
  for (const QString& line : lines) {
    const auto m = re.match(line);
    ASSERT_TRUE(m.hasMatch()) << line.left(60).toStdString();
    // The prefix capture is empty exactly for odd line numbers, matching the i % 2 == 0 flag.
    EXPECT_EQ(m.captured(1).isEmpty(), m.captured(3).toInt() % 2 == 1);
    // A key such as "3/42" marks each pair. 800 distinct keys show that no entry was lost or
    // duplicated.
    seen.insert(m.captured(2) + QLatin1Char('/') + m.captured(3));
  }
  EXPECT_EQ(seen.size(), kThreads * kLines);
}

TEST_F(LogFile, UnopenablePathIsSilent) {
  AppendTextLog(QStringLiteral("no such folder/x.txt"), QStringLiteral("x"), true);
  // An empty name points at the program folder itself, which cannot be opened as a file. Neither
  // call may throw.
  AppendTextLog(QString(), QStringLiteral("x"), true);  // the folder itself
  EXPECT_FALSE(QFile::exists(os::programFolder() + QStringLiteral("no such folder/x.txt")));
}

TEST(uLogWriter, FileNamesFollowTheProgramFile) {
  const QString exe = os::programFilePath();
  ASSERT_FALSE(exe.isEmpty());
  // the test program has no extension, so the new one is appended
  EXPECT_EQ(DataTextFileName(), exe + QStringLiteral(".data.txt"));
  EXPECT_EQ(SqlFileName(), exe + QStringLiteral(".sql"));
}
