/*
 * Tests how the runtime folder is chosen and made private. privateRuntimeFolderPath supplies the
 * fallback path. makePrivateFolder accepts only a real folder of this user and leaves it at mode
 * 0700. setUpRuntimeFolder exports XDG_RUNTIME_DIR only when it was unset. The tests change TMPDIR
 * and XDG_RUNTIME_DIR in this process, so each puts the old value back afterwards, RuntimeVariable
 * doing so when its scope ends.
 */
#include "platform/os/RuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Masks with 07777 so the sticky, setuid and setgid bits count as well as the permissions. lstat
// does not follow a link, so a link reports its own mode. A path that cannot be read gives 0,
// which never matches an expected 0700.
mode_t modeOf(const QString& path) {
  struct stat st = {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// Sets or clears XDG_RUNTIME_DIR for one test and puts the old value back.
class RuntimeVariable {
 public:
  // had_ is kept apart from old_ because qgetenv returns an empty array both for an unset variable
  // and for one set to empty. The destructor needs it to unset rather than set an empty value.
  explicit RuntimeVariable(const char* value) : had_(qEnvironmentVariableIsSet(kName)), old_(qgetenv(kName)) {
    if (value)
      qputenv(kName, value);
    else
      qunsetenv(kName);
  }
  ~RuntimeVariable() {
    if (had_)
      qputenv(kName, old_);
    else
      qunsetenv(kName);
  }
  // Copying is deleted so that one object alone restores the variable; a copy would restore it a
  // second time on destruction.
  RuntimeVariable(const RuntimeVariable&) = delete;
  RuntimeVariable& operator=(const RuntimeVariable&) = delete;

 private:
  static constexpr const char* kName = "XDG_RUNTIME_DIR";
  bool had_;
  QByteArray old_;
};

}  // namespace

TEST(RuntimeFolder, ThePrivateFolderIsTheOneRunComputes) {
  // ${XDG_RUNTIME_DIR:-${TMPDIR:-/tmp}/orlim-$(id -u)}
  const QString uid = QString::number(::getuid());
  struct Row {
    const char* tmpdir;  // null: not set
    QString expected;
  };
  // Unset and empty TMPDIR both fall back to /tmp. "/var/tmp/ci/" shows that a trailing slash
  // yields "/var/tmp/ci/orlim-<uid>" with no doubled slash.
  const Row rows[] = {
      {nullptr, QStringLiteral("/tmp/orlim-") + uid},
      {"", QStringLiteral("/tmp/orlim-") + uid},
      {"/var/tmp/ci/", QStringLiteral("/var/tmp/ci/orlim-") + uid},
  };
  // TMPDIR is saved by hand with the same set-versus-empty distinction RuntimeVariable keeps. Only
  // EXPECT checks run in the loop, so the restore after it is always reached.
  const bool had = qEnvironmentVariableIsSet("TMPDIR");
  const QByteArray old = qgetenv("TMPDIR");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tmpdir ? row.tmpdir : "(not set)");
    if (row.tmpdir)
      qputenv("TMPDIR", row.tmpdir);
    else
      qunsetenv("TMPDIR");
    EXPECT_EQ(os::privateRuntimeFolderPath(), row.expected);
  }
  if (had)
    qputenv("TMPDIR", old);
  else
    qunsetenv("TMPDIR");
}

// Each row prepares what lies at the path in a scratch folder and gives the path to make
// private.
TEST(RuntimeFolder, OnlyAFolderOfThisUserBecomesThePrivateFolder) {
  struct Row {
    const char* name;
    std::function<QString(const QDir& scratch)> prepare;
    bool accepted;
  };
  // mkdir's mode is reduced by the umask, so chmod sets the wanted mode afterwards; 01777 could
  // not come from mkdir alone. The path is returned whether or not creation worked.
  auto folder = [](const QDir& d, mode_t mode) {
    const QString p = d.filePath(QStringLiteral("runtime"));
    ::mkdir(QFile::encodeName(p).constData(), 0700);
    ::chmod(QFile::encodeName(p).constData(), mode);
    return p;
  };
  // The QFile closes when the lambda returns, leaving an empty regular file named "file" in the
  // scratch folder.
  auto file = [](const QDir& d) {
    QFile f(d.filePath(QStringLiteral("file")));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    return f.fileName();
  };
  const Row rows[] = {
      {"missing: made", [](const QDir& d) { return d.filePath(QStringLiteral("runtime")); }, true},
      {"ours, open to others: closed", [&](const QDir& d) { return folder(d, 0755); }, true},
      {"ours, writable by all: closed", [&](const QDir& d) { return folder(d, 01777); }, true},
      {"ours already: kept", [&](const QDir& d) { return folder(d, 0700); }, true},
      {"a link to a folder of ours: refused",
       [&](const QDir& d) {
         const QString link = d.filePath(QStringLiteral("link"));
         // The link's target is an acceptable 0700 folder of ours, so refusal shows
         // makePrivateFolder judges the path itself, not what it points to.
         QFile::link(folder(d, 0700), link);
         return link;
       },
       false},
      {"a file: refused", file, false},
      {"below a file: refused", [&](const QDir& d) { return file(d) + QStringLiteral("/runtime"); }, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh scratch folder per row keeps one row's folder, link or file from reaching the next.
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString path = row.prepare(QDir(scratch.path()));
    EXPECT_EQ(os::makePrivateFolder(path), row.accepted);
    // Accepted rows must end as a directory of exactly 0700, so the 01777 row also proves the
    // sticky bit is cleared.
    if (row.accepted) {
      EXPECT_TRUE(QFileInfo(path).isDir());
      EXPECT_EQ(modeOf(path), 0700u);
    }
  }
}

TEST(RuntimeFolder, AFolderOfAnotherUserIsRefusedAndLeftAlone) {
  // As root, a scratch folder given to "nobody"; as anyone else, the root folder.
  QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
  QString path = QStringLiteral("/");
  // Root could change "/" itself, so as root a folder owned by uid and gid 65534 stands in as
  // another user's.
  if (::geteuid() == 0) {
    path = scratch.filePath(QStringLiteral("theirs"));
    ASSERT_EQ(::mkdir(QFile::encodeName(path).constData(), 0755), 0);
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
  }
  // Comparing the mode before and after shows that a refusal leaves the folder's mode unchanged.
  const mode_t before = modeOf(path);
  EXPECT_FALSE(os::makePrivateFolder(path));
  EXPECT_EQ(modeOf(path), before);
}

// Each case sits in its own block so that RuntimeVariable restores XDG_RUNTIME_DIR before the next
// case sets it.
TEST(RuntimeFolder, WithoutTheVariableTheProgramsGetThePrivateFolderAndWithItTheirOwn) {
  QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
  const QString mine = scratch.filePath(QStringLiteral("orlim-runtime"));
  {
    RuntimeVariable unset(nullptr);
    EXPECT_TRUE(os::setUpRuntimeFolder(mine));
    EXPECT_EQ(qEnvironmentVariable("XDG_RUNTIME_DIR"), mine);
    EXPECT_EQ(modeOf(mine), 0700u);
    EXPECT_EQ(os::runtimeFolder(), mine);
  }
  {
    // A folder the session named is taken as it is.
    RuntimeVariable set("/run/user/elsewhere");
    EXPECT_TRUE(os::setUpRuntimeFolder(mine));
    EXPECT_EQ(qEnvironmentVariable("XDG_RUNTIME_DIR"), QStringLiteral("/run/user/elsewhere"));
    EXPECT_EQ(os::runtimeFolder(), QStringLiteral("/run/user/elsewhere"));
  }
  {
    // A refused folder leaves the variable unset.
    RuntimeVariable unset(nullptr);
    const QString file = scratch.filePath(QStringLiteral("a-file"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Stderr is captured to check that a refusal prints exactly one line, and that the line
    // carries the refusal text.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(os::setUpRuntimeFolder(file));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"));
    EXPECT_NE(said.find("is not a private folder of this user"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
}
