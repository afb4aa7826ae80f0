#pragma once
// A plain HTTP/1.1 client on one socket, for tests and benchmarks that need what the remoting
// channel never does: a chosen source address on the loopback network, requests sent in parts
// or slowly, raw bytes, many connections at once.
#include <QByteArray>

#include <cstdint>

class RawHttp {
 public:
  // Connects to 127.0.0.1:port from the source address (any 127.x.y.z). A receiveBuffer > 0
  // keeps the socket's receive buffer that small: a large reply then stays with the server
  // until it is read.
  explicit RawHttp(int port, const char* source = "127.0.0.1", int receiveBuffer = 0);
  ~RawHttp();
  RawHttp(const RawHttp&) = delete;
  RawHttp& operator=(const RawHttp&) = delete;

  bool connected() const { return fd_ >= 0; }
  // Sends bytes as they are; false when the connection is gone.
  bool send(const QByteArray& bytes);
  // The request head of a POST with a body of `length` bytes (or chunked when length < 0).
  static QByteArray Head(const char* path, qint64 length);
  // A whole POST: head and body; then reads the reply. Returns the HTTP status, or -1 when the
  // connection closed or nothing came within timeoutMs.
  int post(const char* path, const QByteArray& body, QByteArray* reply = nullptr, int timeoutMs = 10000);
  // Reads one reply; as post().
  int read(QByteArray* reply, int timeoutMs = 10000);
  // Reads the head of a reply and leaves its body for read(): the body's length, or -1 when
  // the connection closed or no head came within timeoutMs.
  qint64 readHead(int timeoutMs = 10000);
  // True when the server closes the connection within timeoutMs (what it sends first is read
  // and dropped).
  bool closedWithin(int timeoutMs);

 private:
  bool fill(int64_t deadlineMs);
  int fd_ = -1;
  QByteArray in_;
};
