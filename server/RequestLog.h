#pragma once
// The request log: one line per request, each bounded in length, in a file bounded in size.
// A line holds the time, the client address, the operation, the user, the bytes in and out,
// the milliseconds and the result ("ok", with a note where the request did something the
// operator must be able to find again, or the class of the exception sent), separated by
// tabs; never statements or parameter values. When the file passes its size it becomes
// NAME.1 (older ones move up to NAME.<keep>, the oldest goes) and a new file starts. Lines are
// gathered in memory and written a few times a second (or sooner when many have come).
#include "server/HttpServer.h"

#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace svr {

class RequestLog {
 public:
  static constexpr qint64 kDefaultMaxBytes = 16 * 1024 * 1024;
  static constexpr int kDefaultKeep = 4;
  static constexpr int kMaxField = 64;  // characters of one field; longer ones are cut
  static constexpr int kFlushMs = 250;
  static constexpr qsizetype kFlushBytes = 64 * 1024;

  // Appends to path (its folder is made). Throws std::runtime_error when it cannot.
  explicit RequestLog(const QString& path, qint64 maxBytes = kDefaultMaxBytes, int keep = kDefaultKeep);
  ~RequestLog();
  RequestLog(const RequestLog&) = delete;
  RequestLog& operator=(const RequestLog&) = delete;

  void write(const HttpExchange& x);
  // Writes the lines gathered so far.
  void flush();
  // The line write() would append, without its line break.
  static QByteArray Line(const HttpExchange& x);

 private:
  void open();
  void rotate();
  QString path_;
  qint64 maxBytes_;
  int keep_;
  std::mutex fileLock_;  // the file and what is being written to it
  int fd_ = -1;
  qint64 size_ = 0;
  QByteArray writing_;
  std::mutex lock_;  // the lines not yet taken, and stopping_
  QByteArray pending_;
  bool stopping_ = false;
  std::condition_variable wake_;
  std::thread flusher_;
};

}  // namespace svr
