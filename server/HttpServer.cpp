#include "server/HttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netdb.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QHash>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

namespace svr {

namespace {

using Clock = std::chrono::steady_clock;

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

enum class Phase : int { Idle, Receiving, Working, Sending };

struct Request;

// One connection, from accept to close. Phase and since are read by the watchdog.
struct Conn {
  int fd = -1;
  sockaddr_storage addr{};
  socklen_t addrLen = 0;
  QString peer;
  std::atomic<int> phase{int(Phase::Idle)};
  std::atomic<int64_t> since{0};
  QString source;              // what the connection counts against (AddressSource)
  bool killed = false;         // under the registry lock
  bool counted = false;        // under the registry lock: in the counts of connections
  // Under the registry lock: in the list of connections that have sent no whole request yet,
  // oldest first.
  bool waiting = false;
  Conn* prevWaiting = nullptr;
  Conn* nextWaiting = nullptr;
  Request* current = nullptr;  // on the connection's I/O thread only
  bool asked = false;          // on the I/O thread: a whole request has arrived

  void enter(Phase p, int64_t now = nowMs()) {
    since.store(now, std::memory_order_relaxed);
    phase.store(int(p), std::memory_order_release);
  }
};

QString addressText(const sockaddr* sa) {
  char buf[INET6_ADDRSTRLEN] = {};
  if (sa->sa_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, buf, sizeof buf);
  else if (sa->sa_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, buf, sizeof buf);
  return QString::fromLatin1(buf);
}

socklen_t addressLength(const sockaddr* sa) {
  return sa->sa_family == AF_INET6 ? socklen_t(sizeof(sockaddr_in6)) : socklen_t(sizeof(sockaddr_in));
}

}  // namespace

int LibraryConnectionLimit(int maxConnections) { return maxConnections + std::max(64, maxConnections / 4); }

QString AddressSource(const QString& peer) {
  const QByteArray text = peer.toLatin1();
  in6_addr a6{};
  if (inet_pton(AF_INET6, text.constData(), &a6) == 1) {
    static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    char buf[INET6_ADDRSTRLEN] = {};
    if (std::memcmp(a6.s6_addr, mapped, sizeof mapped) == 0) {
      inet_ntop(AF_INET, a6.s6_addr + 12, buf, sizeof buf);
      return QString::fromLatin1(buf);
    }
    std::memset(a6.s6_addr + 8, 0, 8);
    inet_ntop(AF_INET6, &a6, buf, sizeof buf);
    return QString::fromLatin1(buf) + QStringLiteral("/64");
  }
  return peer;
}

namespace {

// A reply handed to the library without a copy; its memory stays counted until it is sent.
struct ReplyBuffer {
  QByteArray bytes;
  MemoryBudget* memory;
  static void release(void* cls) {
    auto* b = static_cast<ReplyBuffer*>(cls);
    b->memory->give(b->bytes.size());
    delete b;
  }
};

const char* const kBusy = "伺服器忙碌中,請稍後再試";
constexpr int64_t kFirstStep = 16 * 1024;  // what a body takes of the budget with its first bytes

struct Deferred;

// A path's handlers.
struct Route {
  HttpServer::Handler handler;
  HttpServer::QuickHandler quick;
};

struct Request {
  enum State { Fresh, Receiving, Discarding, Refused, Queued, Ready, Answered };
  HttpServer::Impl* server;
  Conn* conn;
  MHD_Connection* mhd;
  State state = Fresh;
  const Route* route = nullptr;
  MemoryShare share;
  int64_t declared = -1;  // the body's Content-Length, when it has one
  int64_t reserved = 0;   // body bytes taken from the share
  HttpRequest req;
  HttpReply reply;
  int64_t started = nowMs();
  qint64 bytesIn = 0, bytesOut = 0;
  std::shared_ptr<Deferred> deferred;  // while its handler runs, when it deferred its reply

  Request(HttpServer::Impl* s, Conn* c, MHD_Connection* m, MemoryBudget& budget, int64_t ceiling)
      : server(s), conn(c), mhd(m), share(&budget, ceiling) {
    req.peer = c->peer;
    req.memory = &share;
  }
};

// Where the worker that ran a handler and the thread that finishes its deferred reply meet:
// whichever comes second resumes the connection. At stop the server answers it busy.
struct Deferred final : DeferredReply {
  std::mutex lock;
  HttpServer::Impl* server;
  Request* request;            // null once answered
  bool handlerDone = false;    // the worker has let go of the request
  bool finishedEarly = false;  // finished while the handler still ran: reply and result wait here
  HttpReply reply;
  QString result;

  Deferred(HttpServer::Impl* s, Request* r) : server(s), request(r) {}
  bool finish(HttpReply aReply, const QString& aResult) override;
};

}  // namespace

struct HttpServer::Impl {
  HttpLimits limits;
  MemoryBudget& memory;
  int64_t ceiling;
  std::map<std::string, Route, std::less<>> routes;
  Refusal refusal;
  Logger logger;

  MHD_Daemon* daemon = nullptr;  // owns the listen socket once started
  int stopPipe[2] = {-1, -1};

  std::mutex connLock;
  std::unordered_set<Conn*> conns;
  // Under connLock: connections counted against the limits, in all and by source, and those
  // of them that have sent no whole request yet, oldest first.
  int counted = 0;
  QHash<QString, int> bySource;
  Conn* oldestWaiting = nullptr;
  Conn* newestWaiting = nullptr;

  std::mutex jobLock;
  std::condition_variable jobCv;
  std::deque<Request*> jobs;
  std::vector<std::thread> workers;
  bool stopping = false;

  std::mutex timerLock;
  std::condition_variable timerCv;
  std::multimap<SteadyTime, Request*> timers;
  bool watchdogStop = false;
  std::thread watchdog;

  std::atomic<int> inFlight{0};  // requests handed to a worker and not yet answered
  std::atomic<bool> accepting{true};  // false once the server stops: new connections are closed

  std::mutex deferredLock;
  std::unordered_set<std::shared_ptr<Deferred>> deferreds;  // replies deferred and not yet sent

  Impl(HttpLimits l, MemoryBudget& m, int64_t c) : limits(l), memory(m), ceiling(c) {}

  // ---- replies

  void log(Request& r, const QString& resultIfNone) {
    if (!logger) return;
    HttpExchange x;
    x.peer = r.conn->peer;
    // The request ends with this line: its texts move into it.
    x.operation = std::move(r.req.operation);
    x.user = std::move(r.req.user);
    x.result = r.req.result.isEmpty() ? resultIfNone : std::move(r.req.result);
    x.bytesIn = r.bytesIn;
    x.bytesOut = r.bytesOut;
    x.milliseconds = nowMs() - r.started;
    logger(x);
  }

  MHD_Result send(Request& r, unsigned status, QByteArray body, const char* type, int64_t counted = 0) {
    const qsizetype n = body.size();
    r.bytesOut = n;
    if (n > counted) memory.force(n - counted);  // (the budget is shared by every thread: no
    if (counted > n) memory.give(counted - n);   // atomic step when nothing changes)
    auto* buf = new ReplyBuffer{std::move(body), &memory};
    MHD_Response* resp = MHD_create_response_from_buffer_with_free_callback_cls(
        size_t(n), const_cast<char*>(buf->bytes.constData()), &ReplyBuffer::release, buf);
    if (!resp) {
      ReplyBuffer::release(buf);
      return MHD_NO;
    }
    MHD_add_response_header(resp, MHD_HTTP_HEADER_CONTENT_TYPE, type);
    const MHD_Result ok = MHD_queue_response(r.mhd, status, resp);
    MHD_destroy_response(resp);
    r.conn->enter(Phase::Sending);
    return ok;
  }

  // An exception reply for a request refused before its handler.
  MHD_Result refuse(Request& r, const char* cls, const char* message) { return refuse(r, cls, QString::fromUtf8(message)); }
  MHD_Result refuse(Request& r, const char* cls, const QString& message) {
    r.state = Request::Refused;
    r.req.result = QString::fromLatin1(cls);
    r.req.body = QByteArray();
    r.share.release();
    const QByteArray body = refusal ? refusal(QString::fromLatin1(cls), message) : QByteArray();
    return send(r, MHD_HTTP_OK, body, "application/octet-stream");
  }

  MHD_Result plain(Request& r, unsigned status, const char* text) {
    r.state = Request::Refused;
    r.req.result = QStringLiteral("HTTP %1").arg(status);
    return send(r, status, QByteArray(text), "text/plain");
  }

  // ---- workers

  bool enqueue(Request* r) {
    std::lock_guard<std::mutex> g(jobLock);
    if (stopping || int(jobs.size()) >= limits.queue) return false;
    jobs.push_back(r);
    jobCv.notify_one();
    return true;
  }

  void resume(Request* r) {
    r->state = Request::Ready;
    MHD_resume_connection(r->mhd);
  }

  void work() {
    for (;;) {
      Request* r = nullptr;
      {
        std::unique_lock<std::mutex> g(jobLock);
        jobCv.wait(g, [&] { return stopping || !jobs.empty(); });
        if (jobs.empty()) return;
        r = jobs.front();
        jobs.pop_front();
        if (stopping) {
          g.unlock();
          busy(*r);
          resume(r);
          continue;
        }
      }
      run(*r);
    }
  }

  void busy(Request& r) {
    memory.give(std::exchange(r.reply.counted, 0));
    r.req.result = QStringLiteral("EServerBusy");
    r.reply.body = refusal ? refusal(r.req.result, QString::fromUtf8(kBusy)) : QByteArray();
  }

  void run(Request& r) {
    r.req.deferReply = [this, &r]() -> std::shared_ptr<DeferredReply> {
      r.deferred = std::make_shared<Deferred>(this, &r);
      std::lock_guard<std::mutex> g(deferredLock);
      deferreds.insert(r.deferred);
      return r.deferred;
    };
    try {
      r.reply = r.route->handler(r.req);
    } catch (const std::exception&) {
      r.reply.counted = 0;
      r.req.result = QStringLiteral("EServerError");
      r.reply.body = refusal ? refusal(r.req.result, QStringLiteral("伺服器內部錯誤")) : QByteArray();
    }
    r.req.deferReply = nullptr;
    // What the request decoded is gone; the body goes now too.
    r.req.body = QByteArray();
    r.req.prepared.reset();
    r.share.release();
    if (r.deferred) {
      const std::shared_ptr<Deferred> d = std::move(r.deferred);
      std::lock_guard<std::mutex> g(d->lock);
      memory.give(std::exchange(r.reply.counted, 0));  // what the handler returned is not sent
      d->handlerDone = true;
      if (!d->finishedEarly || !d->request) return;  // finish() resumes (or stop() has answered)
      answerDeferred(*d, std::move(d->reply), d->result);
      return;
    }
    if (r.reply.notBefore > Clock::now()) {
      holdBack(r);
      return;
    }
    resume(&r);
  }

  // ---- watchdog: overdue connections and held-back replies

  int64_t allowedMs(Phase p) const {
    switch (p) {
      case Phase::Idle: return int64_t(limits.idleSeconds) * 1000;
      case Phase::Receiving: return int64_t(limits.requestSeconds) * 1000;
      case Phase::Sending: return int64_t(limits.replySeconds) * 1000;
      case Phase::Working: break;
    }
    return -1;
  }

  void sweep() {
    const int64_t now = nowMs();
    std::lock_guard<std::mutex> g(connLock);
    for (Conn* c : conns) {
      if (c->killed) continue;
      const int64_t allowed = allowedMs(Phase(c->phase.load(std::memory_order_acquire)));
      if (allowed < 0 || now - c->since.load(std::memory_order_relaxed) <= allowed) continue;
      // The library closes the socket only after it has told us (the registry lock keeps
      // the entry); the peer check guards against a descriptor number taken anew anyway.
      sockaddr_storage peer{};
      socklen_t len = sizeof peer;
      if (getpeername(c->fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0 || len != c->addrLen ||
          std::memcmp(&peer, &c->addr, len) != 0)
        continue;
      shutdown(c->fd, SHUT_RDWR);
      c->killed = true;
    }
  }

  void watch() {
    constexpr auto kSweep = std::chrono::milliseconds(250);
    auto nextSweep = Clock::now() + kSweep;
    std::unique_lock<std::mutex> g(timerLock);
    while (!watchdogStop) {
      auto until = nextSweep;
      if (!timers.empty() && timers.begin()->first < until) until = timers.begin()->first;
      timerCv.wait_until(g, until);
      const auto now = Clock::now();
      while (!timers.empty() && timers.begin()->first <= now) {
        Request* r = timers.begin()->second;
        timers.erase(timers.begin());
        resume(r);
      }
      if (now >= nextSweep) {
        g.unlock();
        sweep();
        g.lock();
        nextSweep = now + kSweep;
      }
    }
    for (auto& [when, r] : timers) resume(r);
    timers.clear();
  }

  // Sends a deferred reply; under the deferred's lock, with its request not yet answered.
  void answerDeferred(Deferred& d, HttpReply reply, const QString& result) {
    Request* r = std::exchange(d.request, nullptr);
    r->reply = std::move(reply);
    r->req.result = result;
    {
      std::lock_guard<std::mutex> g(deferredLock);
      for (auto it = deferreds.begin(); it != deferreds.end(); ++it)
        if (it->get() == &d) {
          deferreds.erase(it);
          break;
        }
    }
    resume(r);
  }

  // Answers busy every reply still deferred (the workers have ended: no handler runs).
  void answerDeferredBusy() {
    std::vector<std::shared_ptr<Deferred>> left;
    {
      std::lock_guard<std::mutex> g(deferredLock);
      left.assign(deferreds.begin(), deferreds.end());
    }
    for (const std::shared_ptr<Deferred>& d : left) {
      std::lock_guard<std::mutex> g(d->lock);
      if (!d->request) continue;
      Request* r = d->request;
      memory.give(std::exchange(d->reply.counted, 0));  // finished early, never sent
      busy(*r);
      answerDeferred(*d, std::move(r->reply), r->req.result);
    }
  }

  // Ends the workers (a job not yet started is answered busy) and the watchdog (held-back
  // replies go at once).
  void stopThreads() {
    {
      std::lock_guard<std::mutex> g(jobLock);
      stopping = true;
    }
    jobCv.notify_all();
    for (auto& t : workers) t.join();
    workers.clear();
    {
      std::lock_guard<std::mutex> g(timerLock);
      watchdogStop = true;
    }
    timerCv.notify_all();
    watchdog.join();
  }

  // ---- connections in all and per source (the registry lock held)

  void unlinkWaiting(Conn* c) {
    if (!c->waiting) return;
    (c->prevWaiting ? c->prevWaiting->nextWaiting : oldestWaiting) = c->nextWaiting;
    (c->nextWaiting ? c->nextWaiting->prevWaiting : newestWaiting) = c->prevWaiting;
    c->prevWaiting = c->nextWaiting = nullptr;
    c->waiting = false;
  }

  void uncount(Conn* c) {
    if (!c->counted) return;
    c->counted = false;
    --counted;
    auto it = bySource.find(c->source);
    if (it != bySource.end() && --it.value() <= 0) bySource.erase(it);
    unlinkWaiting(c);
  }

  // Closes a connection the registry holds (the library has not closed it yet).
  static void cut(Conn* c) {
    if (c->killed) return;
    shutdown(c->fd, SHUT_RDWR);
    c->killed = true;
  }

  // A new connection within the limits: its source has room, and so has the server, or the
  // oldest connection that has sent no whole request gives way to it.
  bool admit(Conn* c) {
    if (bySource.value(c->source) >= limits.perAddress) return false;
    if (counted >= limits.maxConnections) {
      Conn* old = oldestWaiting;
      if (!old) return false;
      uncount(old);
      cut(old);
    }
    ++counted;
    ++bySource[c->source];
    c->counted = true;
    c->waiting = true;
    c->prevWaiting = newestWaiting;
    (newestWaiting ? newestWaiting->nextWaiting : oldestWaiting) = c;
    newestWaiting = c;
    return true;
  }

  // ---- library callbacks

  static MHD_Result onAccept(void* cls, const sockaddr*, socklen_t) {
    return static_cast<Impl*>(cls)->accepting.load() ? MHD_YES : MHD_NO;
  }

  static void onConnection(void* cls, MHD_Connection* c, void** socketContext, MHD_ConnectionNotificationCode code) {
    auto* self = static_cast<Impl*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      auto* conn = new Conn;
      if (const MHD_ConnectionInfo* fd = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD))
        conn->fd = fd->connect_fd;
      if (const MHD_ConnectionInfo* a = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS)) {
        conn->addrLen = addressLength(a->client_addr);
        std::memcpy(&conn->addr, a->client_addr, conn->addrLen);
        conn->peer = addressText(a->client_addr);
      }
      conn->source = AddressSource(conn->peer);
      conn->enter(Phase::Idle);
      *socketContext = conn;
      std::lock_guard<std::mutex> g(self->connLock);
      self->conns.insert(conn);
      if (!self->admit(conn)) cut(conn);  // closed before it is read
      return;
    }
    auto* conn = static_cast<Conn*>(*socketContext);
    if (!conn) return;
    {
      std::lock_guard<std::mutex> g(self->connLock);
      self->uncount(conn);
      self->conns.erase(conn);
    }
    if (Request* r = conn->current) {  // cut off before its handler ever saw it
      self->log(*r, conn->killed ? QStringLiteral("deadline") : QStringLiteral("closed"));
      self->memory.give(std::exchange(r->reply.counted, 0));
      delete r;
    }
    delete conn;
    *socketContext = nullptr;
  }

  static Conn* connOf(MHD_Connection* c) {
    const MHD_ConnectionInfo* i = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return i ? static_cast<Conn*>(i->socket_context) : nullptr;
  }

  static void* onUri(void* cls, const char*, MHD_Connection* c) {
    auto* self = static_cast<Impl*>(cls);
    Conn* conn = connOf(c);
    if (!conn) return nullptr;
    auto* r = new Request(self, conn, c, self->memory, self->ceiling);
    conn->current = r;
    conn->enter(Phase::Receiving, r->started);
    return r;
  }

  static void onCompleted(void* cls, MHD_Connection*, void** reqCls, MHD_RequestTerminationCode toe) {
    auto* self = static_cast<Impl*>(cls);
    auto* r = static_cast<Request*>(*reqCls);
    if (!r) return;
    QString fallback = QStringLiteral("ok");
    if (toe == MHD_REQUEST_TERMINATED_TIMEOUT_REACHED) fallback = QStringLiteral("timeout");
    else if (toe != MHD_REQUEST_TERMINATED_COMPLETED_OK) fallback = r->conn->killed ? QStringLiteral("deadline") : QStringLiteral("closed");
    self->log(*r, fallback);
    self->memory.give(std::exchange(r->reply.counted, 0));  // a reply never sent
    r->conn->current = nullptr;
    r->conn->enter(Phase::Idle);
    delete r;
    *reqCls = nullptr;
  }

  static MHD_Result onAccess(void* cls, MHD_Connection* c, const char* url, const char* method, const char*,
                             const char* upload, size_t* uploadSize, void** reqCls) {
    auto* self = static_cast<Impl*>(cls);
    auto* r = static_cast<Request*>(*reqCls);
    if (!r) return MHD_NO;
    switch (r->state) {
      case Request::Fresh: return self->begin(*r, url, method);
      case Request::Receiving:
        if (*uploadSize > 0) {
          const size_t n = *uploadSize;
          *uploadSize = 0;
          return self->receive(*r, upload, n);
        }
        return self->dispatch(*r);
      case Request::Ready:
        r->state = Request::Answered;
        self->inFlight.fetch_sub(1);
        return self->send(*r, MHD_HTTP_OK, std::move(r->reply.body), "application/octet-stream",
                          std::exchange(r->reply.counted, 0));
      case Request::Discarding:
        if (*uploadSize > 0) {
          r->bytesIn += qint64(*uploadSize);
          *uploadSize = 0;
          return MHD_YES;
        }
        return self->refuse(*r, "EServerBusy", kBusy);
      case Request::Refused:
        *uploadSize = 0;  // the rest of a refused body is dropped
        return MHD_YES;
      case Request::Queued:
      case Request::Answered: break;
    }
    (void)c;
    return MHD_YES;
  }

  MHD_Result begin(Request& r, const char* url, const char* method) {
    r.state = Request::Receiving;
    auto it = routes.find(std::string_view(url ? url : ""));
    if (it == routes.end()) return plain(r, MHD_HTTP_NOT_FOUND, "not found\n");
    if (std::strcmp(method, MHD_HTTP_METHOD_POST) != 0) return plain(r, MHD_HTTP_METHOD_NOT_ALLOWED, "POST only\n");
    r.route = &it->second;
    const char* length = MHD_lookup_connection_value(r.mhd, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    if (length) {
      char* end = nullptr;
      errno = 0;
      const unsigned long long n = std::strtoull(length, &end, 10);
      if (errno != 0 || n > uint64_t(ceiling)) {
        const ERequestTooLarge tooLarge(ceiling);
        return refuse(r, "ERequestTooLarge", tooLarge.Message());
      }
      r.declared = int64_t(n);
    }
    return MHD_YES;
  }

  // The body takes its memory as it arrives, in steps of at most what has come so far (and a
  // little more), never all that was declared at once: a connection that declares a large body
  // and sends it slowly holds no more of the budget than it has sent.
  MHD_Result receive(Request& r, const char* data, size_t n) {
    const int64_t need = int64_t(r.req.body.size()) + int64_t(n);
    if (need > r.reserved) {
      int64_t step = std::max(need, std::min<int64_t>(2 * r.reserved + kFirstStep, ceiling));
      if (r.declared >= 0) step = std::max(need, std::min(step, r.declared));
      switch (r.share.take(step - r.reserved)) {
        case MemoryShare::Result::Taken: break;
        case MemoryShare::Result::SharedExhausted:
          if (r.declared >= 0) {
            // The rest of the body is read and dropped; the request is answered busy then.
            r.state = Request::Discarding;
            r.req.body = QByteArray();
            r.share.release();
            r.reserved = 0;
            r.bytesIn = need;
            return MHD_YES;
          }
          [[fallthrough]];
        case MemoryShare::Result::OverCeiling:
          // A chunked body cannot be answered in the middle of its upload: cut off.
          r.req.result = QStringLiteral("EROInvalidMessage");
          return MHD_NO;
      }
      r.reserved = step;
      r.req.body.reserve(qsizetype(step));
    }
    r.req.body.append(data, qsizetype(n));
    r.bytesIn = r.req.body.size();
    return MHD_YES;
  }

  // Holds a reply back until its time: the watchdog resumes the connection then.
  void holdBack(Request& r) {
    std::lock_guard<std::mutex> g(timerLock);
    timers.emplace(r.reply.notBefore, &r);
    timerCv.notify_one();
  }

  // The quick path, on the I/O thread: true when the request's quick handler answered it.
  bool answerAtOnce(Request& r, MHD_Result* sent) {
    bool answered = false;
    try {
      answered = r.route->quick(r.req, r.reply);
    } catch (const std::exception&) {
      answered = true;
      r.reply = HttpReply{};
      r.req.result = QStringLiteral("EServerError");
      r.reply.body = refusal ? refusal(r.req.result, QStringLiteral("伺服器內部錯誤")) : QByteArray();
    }
    if (!answered) {
      memory.give(std::exchange(r.reply.counted, 0));
      r.reply = HttpReply{};
      return false;
    }
    r.req.body = QByteArray();
    r.req.prepared.reset();
    r.share.release();
    if (r.reply.notBefore != SteadyTime{} && r.reply.notBefore > Clock::now()) {
      r.state = Request::Queued;
      r.conn->enter(Phase::Working);
      inFlight.fetch_add(1);
      MHD_suspend_connection(r.mhd);
      holdBack(r);
      *sent = MHD_YES;
      return true;
    }
    r.state = Request::Answered;
    *sent = send(r, MHD_HTTP_OK, std::move(r.reply.body), "application/octet-stream", std::exchange(r.reply.counted, 0));
    return true;
  }

  MHD_Result dispatch(Request& r) {
    if (!r.conn->asked) {  // no longer one that gives way at the connection limit
      r.conn->asked = true;
      std::lock_guard<std::mutex> g(connLock);
      unlinkWaiting(r.conn);
    }
    r.bytesIn = r.req.body.size();
    MHD_Result sent = MHD_YES;
    if (r.route->quick && r.bytesIn <= limits.quickBody && answerAtOnce(r, &sent)) return sent;
    r.state = Request::Queued;
    r.conn->enter(Phase::Working);
    inFlight.fetch_add(1);
    MHD_suspend_connection(r.mhd);
    if (!enqueue(&r)) {
      busy(r);
      r.req.body = QByteArray();
      r.req.prepared.reset();
      r.share.release();
      resume(&r);
    }
    return MHD_YES;
  }
};

bool Deferred::finish(HttpReply aReply, const QString& aResult) {
  std::lock_guard<std::mutex> g(lock);
  // Answered already (the server stopped): the reply is dropped; its finisher gives back what
  // it counted, as the server may be gone.
  if (!request) return false;
  if (!handlerDone) {
    finishedEarly = true;
    reply = std::move(aReply);
    result = aResult;
    return true;
  }
  server->answerDeferred(*this, std::move(aReply), aResult);
  return true;
}

HttpServer::HttpServer(HttpLimits limits, MemoryBudget& memory, int64_t requestCeiling)
    : d(std::make_unique<Impl>(limits, memory, requestCeiling)) {}

HttpServer::~HttpServer() {
  if (d->daemon) {
    stop();
    serve();
  }
  for (int fd : d->stopPipe)
    if (fd >= 0) ::close(fd);
}

void HttpServer::post(const std::string& path, Handler handler, QuickHandler quick) {
  d->routes[path] = Route{std::move(handler), std::move(quick)};
}
void HttpServer::setRefusal(Refusal refusal) { d->refusal = std::move(refusal); }
void HttpServer::setLogger(Logger logger) { d->logger = std::move(logger); }
const HttpLimits& HttpServer::limits() const { return d->limits; }

int HttpServer::connections() const {
  std::lock_guard<std::mutex> g(d->connLock);
  return d->counted;
}

int HttpServer::listen(const QString& host, int port) {
  // Every connection holds a descriptor: allow as many as the system lets this process have.
  rlimit nofile{};
  if (getrlimit(RLIMIT_NOFILE, &nofile) == 0 && nofile.rlim_cur < nofile.rlim_max) {
    nofile.rlim_cur = nofile.rlim_max;
    setrlimit(RLIMIT_NOFILE, &nofile);
  }
  if (getrlimit(RLIMIT_NOFILE, &nofile) == 0 && nofile.rlim_cur != RLIM_INFINITY)
    d->limits.maxConnections =
        int(std::min<rlim_t>(rlim_t(d->limits.maxConnections), nofile.rlim_cur > 128 ? (nofile.rlim_cur - 96) / 5 * 4 : 32));

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const QByteArray h = host.toUtf8();
  const QByteArray p = QByteArray::number(port);
  if (getaddrinfo(h.isEmpty() ? nullptr : h.constData(), p.constData(), &hints, &found) != 0) return -1;
  int fd = -1;
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, d->limits.backlog) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) return -1;
  sockaddr_storage bound{};
  socklen_t len = sizeof bound;
  getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
  const int actual = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                                 : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);

  if (pipe2(d->stopPipe, O_CLOEXEC) != 0) {
    ::close(fd);
    return -1;
  }
  for (int i = 0; i < d->limits.workers; ++i) d->workers.emplace_back([this] { d->work(); });
  d->watchdog = std::thread([this] { d->watch(); });

  const unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_SUSPEND_RESUME;
  d->daemon = MHD_start_daemon(
      flags, 0, &Impl::onAccept, d.get(), &Impl::onAccess, d.get(),
      MHD_OPTION_LISTEN_SOCKET, MHD_socket(fd),
      MHD_OPTION_THREAD_POOL_SIZE, unsigned(d->limits.ioThreads),
      // The limits in all and per source are the server's own (onConnection).
      MHD_OPTION_CONNECTION_LIMIT, unsigned(LibraryConnectionLimit(d->limits.maxConnections)),
      // The watchdog keeps each phase's deadline. The library's own time-out counts from a
      // connection's last byte in any phase: at the idle time it cut a reply whose client had
      // paused taking it, long before the reply's deadline. It stays only as a backstop past
      // every deadline of the watchdog.
      MHD_OPTION_CONNECTION_TIMEOUT,
      unsigned(std::max({d->limits.idleSeconds, d->limits.requestSeconds, d->limits.replySeconds})),
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, d->limits.headerMemory,
      MHD_OPTION_NOTIFY_CONNECTION, &Impl::onConnection, d.get(),
      MHD_OPTION_URI_LOG_CALLBACK, &Impl::onUri, d.get(),
      MHD_OPTION_NOTIFY_COMPLETED, &Impl::onCompleted, d.get(),
      MHD_OPTION_END);
  if (!d->daemon) {
    d->stopThreads();
    ::close(fd);
    return -1;
  }
  return actual;
}

void HttpServer::serve() {
  if (!d->daemon) return;
  char c;
  while (::read(d->stopPipe[0], &c, 1) < 0 && errno == EINTR) {
  }
  // No new connections; the requests that workers hold or wait for are answered (busy when
  // they had not started), held-back replies go now, then every connection ends.
  //
  // New connections are closed as they are accepted; the listen socket stays in every I/O
  // thread's epoll set until the library ends those threads. The library's own way,
  // MHD_quiesce_daemon, is not safe with a pool of epoll threads: it takes the socket out of
  // each thread's set from here while that thread may be taking it out itself, and whichever
  // comes second is refused and aborts the process. MHD_stop_daemon ends the I/O threads
  // before it closes the listen socket, which is then the library's to close, not ours.
  d->accepting = false;
  d->stopThreads();
  d->answerDeferredBusy();
  for (int i = 0; i < 200 && d->inFlight.load() > 0; ++i) QThread::msleep(10);
  MHD_stop_daemon(d->daemon);
  d->daemon = nullptr;
}

void HttpServer::stop() {
  if (d->stopPipe[1] < 0) return;
  const char c = 's';
  ssize_t rc;
  do rc = ::write(d->stopPipe[1], &c, 1);
  while (rc < 0 && errno == EINTR);
}

}  // namespace svr
