/*
 * Opens one TCP connection from a chosen loopback source address to a local port and exchanges raw
 * HTTP/1.1 bytes over it. send writes until every byte is out, and fill appends what a single recv
 * brings to in_. read and readHead scan in_ for the end of a reply head, and read then waits for
 * Content-Length body bytes and removes exactly that reply, so bytes of a later reply stay for the
 * next call. Each reading call measures its own deadline on the steady clock from its start, and
 * an fd_ of -1 marks a connection that failed to open.
 */
#include "tests/support/RawHttp.h"

#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

namespace {
// The steady clock is used so that a change of the wall clock neither shortens nor stretches a
// deadline.
int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

RawHttp::RawHttp(int port, const char* source, int receiveBuffer) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // With fd_ left negative, connected() reports false, send returns false at once, and fill
  // returns false at once.
  if (fd_ < 0) return;
  // Before connecting: the window the connection offers is set up from it.
  if (receiveBuffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, source, &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(uint16_t(port));
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  const int on = 1;
  // Small writes, such as a head sent apart from its body, go out at once instead of waiting for
  // an acknowledgement.
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  // The || short-circuits, so connect runs only when bind succeeded; either failure closes the
  // socket.
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

RawHttp::~RawHttp() {
  if (fd_ >= 0) ::close(fd_);
}

bool RawHttp::send(const QByteArray& bytes) {
  qsizetype at = 0;
  while (fd_ >= 0 && at < bytes.size()) {
    // The loop continues because send may take only part of the rest; MSG_NOSIGNAL turns a closed
    // peer into an error return instead of a SIGPIPE that would end the test program.
    const ssize_t n = ::send(fd_, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
    // Bytes already sent stay sent; the caller only learns that the whole buffer did not go out.
    if (n <= 0) return false;
    at += n;
  }
  return fd_ >= 0;
}

QByteArray RawHttp::Head(const char* path, qint64 length) {
  QByteArray h = QByteArray("POST ") + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/octet-stream\r\n";
  // Length 5 gives "Content-Length: 5"; a negative length announces chunks, which the caller then
  // writes itself with send.
  if (length >= 0) h += "Content-Length: " + QByteArray::number(length) + "\r\n";
  else h += "Transfer-Encoding: chunked\r\n";
  return h + "\r\n";
}

int RawHttp::post(const char* path, const QByteArray& body, QByteArray* reply, int timeoutMs) {
  // body.size() is never negative, so post always sends a Content-Length head.
  if (!send(Head(path, body.size()) + body)) return -1;
  return read(reply, timeoutMs);
}

bool RawHttp::fill(int64_t deadlineMs) {
  const int64_t left = deadlineMs - nowMs();
  if (fd_ < 0 || left <= 0) return false;
  pollfd p{fd_, POLLIN, 0};
  // The wait is capped by the time left, and a timeout or poll error ends the wait.
  if (::poll(&p, 1, int(left)) <= 0) return false;
  char buf[65536];
  // A single recv may bring part of a reply or several replies; callers loop until what they need
  // is buffered.
  const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
  // A return of 0 means the server closed the connection.
  if (n <= 0) return false;
  in_.append(buf, qsizetype(n));
  return true;
}

namespace {
// The status and the body's length of the reply head in `in` that ends at `end`.
std::pair<int, qint64> headOf(const QByteArray& in, qsizetype end) {
  const QByteArray head = in.left(end);
  const int sp = head.indexOf(' ');
  // The status is taken from the three characters after the first space: "HTTP/1.1 200 OK" gives
  // sp 8 and "200". A head with no space gives sp -1, and "HTT" then parses as 0.
  const int status = head.mid(sp + 1, 3).toInt();
  qint64 length = 0;
  for (const QByteArray& line : head.split('\n')) {
    // The match ignores case. mid(15) skips the 15 characters of "content-length:", and trimmed
    // drops the trailing \r. The last such line wins, and a head without one yields 0.
    if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
  }
  return {status, length};
}
}  // namespace

qint64 RawHttp::readHead(int timeoutMs) {
  const int64_t deadline = nowMs() + timeoutMs;
  qsizetype end;
  while ((end = in_.indexOf("\r\n\r\n")) < 0)
    if (!fill(deadline)) return -1;
  // The head stays in in_, so the next read parses it again and then takes the body.
  return headOf(in_, end).second;
}

int RawHttp::read(QByteArray* reply, int timeoutMs) {
  const int64_t deadline = nowMs() + timeoutMs;
  qsizetype end;
  while ((end = in_.indexOf("\r\n\r\n")) < 0)
    if (!fill(deadline)) return -1;
  const auto [status, length] = headOf(in_, end);
  // The 4 skips the blank line: a head ending at 40 with length 10 needs 54 buffered bytes.
  while (in_.size() < end + 4 + length)
    if (!fill(deadline)) return -1;
  // With no reply pointer, the body is read and dropped.
  if (reply) *reply = in_.mid(end + 4, length);
  // Only this reply is removed, so a pipelined next reply already received stays buffered.
  in_.remove(0, end + 4 + length);
  return status;
}

bool RawHttp::closedWithin(int timeoutMs) {
  const int64_t deadline = nowMs() + timeoutMs;
  for (;;) {
    if (fd_ < 0) return true;
    pollfd p{fd_, POLLIN, 0};
    // The remaining time is clamped at 0 so a late call polls without waiting; data that arrives
    // is read and dropped, and the loop goes on until recv reports the close.
    if (::poll(&p, 1, int(std::max<int64_t>(0, deadline - nowMs()))) <= 0) return false;
    char buf[4096];
    const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    // An error such as a reset counts as closed, just like an orderly end.
    if (n <= 0) return true;
  }
}
