#pragma once
// The HTTP side of OrlimMSvr: an event-driven server (libmicrohttpd, epoll) in which idle,
// slow or hostile connections hold a socket and a little memory but never a worker.
//
// - A few I/O threads read requests and write replies for every connection.
// - A whole request (headers and body) must arrive within its deadline, counted from its
//   first line; a kept-alive connection must start its next request within the idle time;
//   a reply must be taken by the client within its own deadline. A watchdog closes
//   connections that overrun.
// - Connections are bounded in all and per source (an IPv4 address, an IPv6 /64); past its
//   share a source's new connection is closed at once. At the bound in all, the oldest
//   connection that has not yet sent a whole request gives way to a new one. The listen
//   backlog suits hundreds of clients at once; keep-alive is unlimited in requests.
// - A request whose body has arrived whole, and is no larger than HttpLimits::quickBody, is
//   first offered to its path's quick handler on the I/O thread. A quick handler answers at
//   once only what needs nothing but memory and never waits (no database, no files, no lock
//   held for long, no reply held back by its own hand), and declines everything else; it may
//   leave what it made of the body (HttpRequest::prepared) for the handler.
// - Every other request goes to a bounded queue of worker threads; its connection is
//   suspended meanwhile and resumed when the reply is ready (or, for a reply held back on
//   purpose, when its time has come). Past the queue's bound the request is answered busy.
// - A handler may defer its reply (HttpRequest::deferReply): its worker returns at once, the
//   connection stays suspended, and the reply is finished later from any thread; at stop()
//   every reply still deferred is answered busy.
// - Request bodies take their memory from the server's shared budget as they arrive (never
//   what they only declare): a body declared larger than the request ceiling is refused
//   unread, a chunked one is cut off when it passes it, and a declared one that the shared
//   budget cannot hold is read to its end and answered busy. Replies stay counted until the
//   client has taken them, on either path.
//
// Which calls run where:
// - I/O threads: the library's callbacks (connections opened and closed, request line,
//   headers, body bytes, replies), the refusals before a handler, quick handlers, the logger.
// - Workers: handlers, never on an I/O thread.
// - Watchdog thread: deadlines, and the resumption of replies held back until their time.
// - Any thread: DeferredReply::finish, stop().
#include "platform/text/MemoryBudget.h"

#include <QByteArray>
#include <QString>

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace svr {

struct HttpLimits {
  int ioThreads = 4;
  int workers = 16;
  int queue = 1024;            // requests waiting for a worker; past it: EServerBusy
  int backlog = 1024;          // the listen queue
  int maxConnections = 4000;
  int perAddress = 64;         // connections of one source (AddressSource)
  int idleSeconds = 15;        // a kept-alive connection waiting for its next request
  int requestSeconds = 30;     // a whole request, headers and body
  int replySeconds = 120;      // a client taking one reply
  // Request line and headers of one connection, and its read and write buffers. The library
  // clears all of it after every request: it is kept small for calls that are small.
  size_t headerMemory = 16 * 1024;
  int64_t quickBody = 16 * 1024;  // the largest body offered to a quick handler
};

// The connections the HTTP library is let hold when the server's own limit is maxConnections
// (onConnection): more, to leave room for connections that are giving way and for I/O threads
// accepting unevenly.
int LibraryConnectionLimit(int maxConnections);

using SteadyTime = std::chrono::steady_clock::time_point;

// The source an address counts against (connections here, sign-in challenges in Challenges):
// the IPv4 address itself (also when written as an IPv4-mapped IPv6 address), the first 64 bits
// of an IPv6 address, or the text as it is when it is neither.
QString AddressSource(const QString& peer);

struct HttpReply {
  QByteArray body;
  SteadyTime notBefore{};  // hold the reply until then (a slowed-down sign-in)
  // Bytes of the body the handler already counted in the shared budget; the server gives
  // them back once the body is sent (and counts the rest of it meanwhile).
  int64_t counted = 0;
};

// A reply a handler deferred: finished once, from any thread.
class DeferredReply {
 public:
  virtual ~DeferredReply() = default;
  // Sends the reply (`result` goes into the request log). False when the request was answered
  // already (the server stopped meanwhile): the reply is dropped and its counted bytes go
  // back to the budget.
  virtual bool finish(HttpReply reply, const QString& result) = 0;
};

// One request as its handler sees it.
struct HttpRequest {
  QByteArray body;
  QString peer;          // the client's address
  MemoryShare* memory;   // what the request may take; the body is already in it
  // What the request was, for the request log; the handler fills them.
  QString operation, user, result;
  // Defers the reply: what the handler returns is not sent; the reply goes when the handle
  // returned is finished. Called at most once, on the handler's thread; empty for quick
  // handlers.
  std::function<std::shared_ptr<DeferredReply>()> deferReply;
  // What a quick handler that declined made of the body (a decoded message), for the handler:
  // the body need not be read twice. Counted in `memory` like the body.
  std::any prepared;
};

// One exchange as the request log records it.
struct HttpExchange {
  QString peer;
  QString operation, user, result;
  qint64 bytesIn = 0, bytesOut = 0;
  qint64 milliseconds = 0;
};

class HttpServer {
 public:
  using Handler = std::function<HttpReply(HttpRequest&)>;
  // On an I/O thread: true when it answered the request (the reply is sent as a handler's
  // would be, held back until reply.notBefore too), false when the request is for a worker
  // (then the reply is left empty and nothing of it counted).
  using QuickHandler = std::function<bool(HttpRequest&, HttpReply&)>;
  // The reply body for a request refused before its handler (class name and message of the
  // exception to send).
  using Refusal = std::function<QByteArray(const QString& className, const QString& message)>;
  using Logger = std::function<void(const HttpExchange&)>;

  // Request bodies are taken from `memory`, each request within `requestCeiling` bytes.
  HttpServer(HttpLimits limits, MemoryBudget& memory, int64_t requestCeiling);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Before listen(): POST handlers by path (each with a quick handler or none), the refusal
  // builder and the log.
  void post(const std::string& path, Handler handler, QuickHandler quick = nullptr);
  void setRefusal(Refusal refusal);
  void setLogger(Logger logger);

  // Binds host:port (0: any free port), starts serving; returns the port, or -1.
  int listen(const QString& host, int port);
  // Blocks until stop() is called, then ends every connection.
  void serve();
  // Async-signal-safe: asks serve() to end.
  void stop();

  const HttpLimits& limits() const;
  // Connections the server counts against its limits now.
  int connections() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> d;
};

}  // namespace svr
