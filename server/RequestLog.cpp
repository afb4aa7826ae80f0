#include "server/RequestLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace svr {

namespace {

// A field as the log shows it: at most kMaxField characters, no tabs or line breaks, "-" for
// nothing. Plain ASCII, the usual case, is copied as it is.
void appendField(QByteArray& line, const QString& s) {
  line += '\t';
  if (s.isEmpty()) {
    line += '-';
    return;
  }
  const qsizetype n = std::min<qsizetype>(s.size(), RequestLog::kMaxField);
  const QChar* c = s.constData();
  bool ascii = true;
  for (qsizetype i = 0; i < n && ascii; ++i) ascii = c[i].unicode() >= 0x20 && c[i].unicode() < 0x7F;
  if (ascii) {
    const qsizetype at = line.size();
    line.resize(at + n);
    char* out = line.data() + at;
    for (qsizetype i = 0; i < n; ++i) out[i] = char(c[i].unicode());
  } else {
    QString t = s.left(n);
    for (QChar& ch : t)
      if (ch.unicode() < 0x20 || ch.unicode() == 0x7F || ch.isSurrogate()) ch = QLatin1Char('?');
    line += t.toUtf8();
  }
  if (s.size() > n) line += "\xE2\x80\xA6";  // "…": cut here
}

void appendNumber(QByteArray& line, qint64 n) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, n);
  line += '\t';
  line.append(buf, qsizetype(r.ptr - buf));
}

// The local time as "yyyy-mm-dd hh:nn:ss.zzz"; the part down to the second is made once a
// second per thread.
void appendTime(QByteArray& line) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  thread_local time_t second = -1;
  thread_local char text[32];
  if (now.tv_sec != second) {
    second = now.tv_sec;
    tm local{};
    localtime_r(&second, &local);
    strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  }
  const int ms = int(now.tv_nsec / 1000000);
  const char tail[4] = {'.', char('0' + ms / 100), char('0' + ms / 10 % 10), char('0' + ms % 10)};
  line += text;
  line.append(tail, 4);
}

}  // namespace

RequestLog::RequestLog(const QString& path, qint64 maxBytes, int keep)
    : path_(path), maxBytes_(maxBytes), keep_(keep) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  open();
  flusher_ = std::thread([this] {
    std::unique_lock<std::mutex> g(lock_);
    while (!stopping_) {
      wake_.wait_for(g, std::chrono::milliseconds(kFlushMs));
      g.unlock();
      flush();
      g.lock();
    }
  });
}

RequestLog::~RequestLog() {
  {
    std::lock_guard<std::mutex> g(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  flusher_.join();
  flush();
  if (fd_ >= 0) ::close(fd_);
}

void RequestLog::open() {
  fd_ = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640);
  if (fd_ < 0) throw std::runtime_error("cannot open the request log " + path_.toStdString());
  struct stat st {};
  size_ = fstat(fd_, &st) == 0 ? qint64(st.st_size) : 0;
}

void RequestLog::rotate() {
  ::close(fd_);
  fd_ = -1;
  QFile::remove(path_ + QStringLiteral(".%1").arg(keep_));
  for (int i = keep_ - 1; i >= 1; --i)
    QFile::rename(path_ + QStringLiteral(".%1").arg(i), path_ + QStringLiteral(".%1").arg(i + 1));
  QFile::rename(path_, path_ + QStringLiteral(".1"));
  open();
}

QByteArray RequestLog::Line(const HttpExchange& x) {
  QByteArray line;
  line.reserve(160);
  appendTime(line);
  appendField(line, x.peer);
  appendField(line, x.operation);
  appendField(line, x.user);
  for (qint64 n : {x.bytesIn, x.bytesOut, x.milliseconds}) appendNumber(line, n);
  appendField(line, x.result);
  return line;
}

void RequestLog::write(const HttpExchange& x) {
  QByteArray line = Line(x);
  line += '\n';
  bool full;
  {
    std::lock_guard<std::mutex> g(lock_);
    pending_ += line;
    full = pending_.size() >= kFlushBytes;
  }
  if (full) wake_.notify_one();
}

// Takes what is pending (writers wait only for that), then writes it, whole lines, each file
// up to its size.
void RequestLog::flush() {
  std::lock_guard<std::mutex> f(fileLock_);
  {
    std::lock_guard<std::mutex> g(lock_);
    writing_.swap(pending_);
  }
  qsizetype at = 0;
  while (at < writing_.size() && fd_ >= 0) {
    // as many lines as fit in the current file (a line that is alone in an empty one always)
    qsizetype upTo = at;
    while (upTo < writing_.size()) {
      const qsizetype next = writing_.indexOf('\n', upTo) + 1;  // every line ends with one
      if (size_ + (next - at) > maxBytes_ && (upTo > at || size_ > 0)) break;
      upTo = next;
    }
    if (upTo == at) {
      try {
        rotate();
      } catch (const std::runtime_error&) {
        break;  // the log is lost, the server keeps serving
      }
      continue;
    }
    const ssize_t n = ::write(fd_, writing_.constData() + at, size_t(upTo - at));
    if (n <= 0) break;
    size_ += n;
    at += n;
  }
  writing_.resize(0);
  if (writing_.capacity() > 4 * kFlushBytes) writing_ = QByteArray();
  if (writing_.capacity() < 2 * kFlushBytes) writing_.reserve(2 * kFlushBytes);
}

}  // namespace svr
