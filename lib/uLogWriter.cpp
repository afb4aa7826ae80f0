/*
 * Appends one line of UTF-16LE text to a log file in the program's folder, and derives two file
 * names from the program's path. A process-wide mutex serialises callers within the process, and
 * an exclusive non-blocking flock on the open file keeps writers in other processes apart.
 * FileCloser closes the descriptor on every return path after open.
 */
#include "uLogWriter.h"

#include "platform/os/ProgramPath.h"
#include "platform/text/DateTime.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

std::mutex LogWriterLock;

// Only a dot after the last slash counts as an extension, so "/a.b/prog" becomes "/a.b/prog.sql",
// not "/a.sql".
QString changeFileExt(const QString& path, const QString& ext) {
  const int slash = path.lastIndexOf(QLatin1Char('/'));
  const int dot = path.lastIndexOf(QLatin1Char('.'));
  return (dot > slash ? path.left(dot) : path) + ext;
}

// Each UTF-16 unit is written low byte first, so a character outside the basic plane comes out as
// its two surrogate units.
void appendUtf16Le(QByteArray& out, const QString& text) {
  for (const QChar c : text) {
    out.append(static_cast<char>(c.unicode() & 0xFF));
    out.append(static_cast<char>(c.unicode() >> 8));
  }
}

struct FileCloser {
  int fd;
  ~FileCloser() { ::close(fd); }  // closing also releases the file lock
};

// A write interrupted by a signal is retried, and a partial write goes on from where it stopped.
// Any other error, or a write of zero bytes, ends the loop silently.
void writeAll(int fd, const QByteArray& bytes) {
  const char* p = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= n;
  }
}

}  // namespace

void AppendTextLog(const QString& aFileName, const QString& aText, bool aWithTime) {
  if (aText.isEmpty()) return;
  const std::lock_guard<std::mutex> guard(LogWriterLock);
  const QByteArray path = QFile::encodeName(os::programFolder() + aFileName);
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const FileCloser closer{fd};
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return;  // another holder: the entry is lost
  QByteArray bytes;
  // Seeking to the end places the write and also measures the file, so a result of 0 means a new
  // or empty file.
  if (::lseek(fd, 0, SEEK_END) == 0) bytes.append("\xFF\xFE", 2);
  if (aWithTime) {
    const TDateTime now = QDateTimeToDateTime(QDateTime::currentDateTime());
    appendUtf16Le(bytes, FormatDateTime(QStringLiteral("yyyy/mm/dd hh:nn:ss:"), now));
  }
  appendUtf16Le(bytes, aText);
  appendUtf16Le(bytes, QStringLiteral("\r\n"));
  writeAll(fd, bytes);
}

const QString& DataTextFileName() {
  static const QString name = changeFileExt(os::programFilePath(), QStringLiteral(".data.txt"));
  return name;
}

const QString& SqlFileName() {
  static const QString name = changeFileExt(os::programFilePath(), QStringLiteral(".sql"));
  return name;
}
