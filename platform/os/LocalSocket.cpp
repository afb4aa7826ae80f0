/*
 * Wraps POSIX calls for one-user local stream sockets. listenLocal and acceptLocal serve the
 * listening side with non-blocking descriptors. askLocal connects, writes a request through
 * sendLocal and collects bytes until a newline or its deadline. accept, connect, send, poll and
 * recv are retried when a signal interrupts them.
 */
#include "platform/os/LocalSocket.h"

#include <QFile>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

namespace os {

namespace {

bool socketAddress(const QString& path, sockaddr_un& addr) {
  const QByteArray name = QFile::encodeName(path);
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  // The path must leave room for a terminating zero in sun_path, which the memset supplies.
  if (name.isEmpty() || size_t(name.size()) >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
  return true;
}

long long nowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

int listenLocal(const QString& path) {
  sockaddr_un addr;
  if (!socketAddress(path, addr)) return -1;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  ::unlink(addr.sun_path);
  // The unlink above clears a leftover file that would make bind fail; chmod to 0600 follows bind
  // because bind creates the file.
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
      ::chmod(addr.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 16) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int acceptLocal(int listener) {
  for (;;) {
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // On the non-blocking listener, having no waiting connection ends as -1 with errno EAGAIN.
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

bool sendLocal(int fd, const QByteArray& data) {
  qsizetype sent = 0;
  while (sent < data.size()) {
    const ssize_t n = ::send(fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
    if (n > 0) {
      sent += n;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      // A full send buffer waits up to one second for room; a timeout or poll error gives up.
      if (::poll(&p, 1, 1000) <= 0) return false;
    } else {
      return false;
    }
  }
  return true;
}

LocalAnswer askLocal(const QString& path, const QByteArray& request, int timeoutMs) {
  LocalAnswer answer;
  const long long deadline = nowMs() + timeoutMs;
  sockaddr_un addr;
  if (!socketAddress(path, addr)) return answer;
  // This socket blocks, so SO_SNDTIMEO bounds connect; timeoutMs 2500 becomes 2 s and 500000 µs.
  Fd s{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  if (s.fd < 0) return answer;
  // A listener whose queue is full keeps the connect waiting: not longer than the time.
  timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  ::setsockopt(s.fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  int rc;
  do {
    rc = ::connect(s.fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  } while (rc != 0 && errno == EINTR);
  // A failed connect leaves kind NoListener.
  if (rc != 0) return answer;
  answer.kind = LocalAnswer::NoAnswer;
  if (!sendLocal(s.fd, request)) {
    answer.kind = LocalAnswer::Closed;
    return answer;
  }
  QByteArray got;
  for (;;) {
    const qsizetype newline = got.indexOf('\n');
    if (newline >= 0) {
      answer.kind = LocalAnswer::Answered;
      // Bytes after the first newline are dropped.
      answer.line = got.left(newline);
      return answer;
    }
    // deadline was fixed before connecting, so connect and send time count against timeoutMs too.
    const long long left = deadline - nowMs();
    if (left <= 0) return answer;
    pollfd p{s.fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, int(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return answer;
    char buf[512];
    const ssize_t n = ::recv(s.fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      answer.kind = LocalAnswer::Closed;
      return answer;
    }
    got.append(buf, n);
  }
}

}  // namespace os
