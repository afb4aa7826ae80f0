#include "server/RequestLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace svr {

namespace {

// A field as the log shows it: at most kMaxField characters, no tabs or line breaks, "-" for
// nothing.
QByteArray field(const QString& s) {
  if (s.isEmpty()) return QByteArrayLiteral("-");
  QString t = s.left(RequestLog::kMaxField);
  for (QChar& c : t)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.isSurrogate()) c = QLatin1Char('?');
  if (s.size() > RequestLog::kMaxField) t += QStringLiteral("…");
  return t.toUtf8();
}

}  // namespace

RequestLog::RequestLog(const QString& path, qint64 maxBytes, int keep)
    : path_(path), maxBytes_(maxBytes), keep_(keep) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  open();
}

RequestLog::~RequestLog() {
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
  QByteArray line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
  for (const QByteArray& f : {field(x.peer), field(x.operation), field(x.user), QByteArray::number(x.bytesIn),
                              QByteArray::number(x.bytesOut), QByteArray::number(x.milliseconds), field(x.result)}) {
    line += '\t';
    line += f;
  }
  return line;
}

void RequestLog::write(const HttpExchange& x) {
  const QByteArray line = Line(x) + '\n';
  std::lock_guard<std::mutex> g(lock_);
  if (fd_ < 0) return;
  if (size_ + line.size() > maxBytes_ && size_ > 0) {
    try {
      rotate();
    } catch (const std::runtime_error&) {
      return;  // the log is lost, the server keeps serving
    }
  }
  const ssize_t n = ::write(fd_, line.constData(), size_t(line.size()));
  if (n > 0) size_ += n;
}

}  // namespace svr
