#include "server/Server.h"

#include "server/CGService.h"
#include "server/MemoryPlan.h"
#include "server/Modules.h"
#include "server/RequestLog.h"
#include "server/TestModule.h"
#include "server/UpdateService.h"

#include <QDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

namespace svr {

QString AuthoritiesFolder(const QString& dataDir) { return QDir(dataDir).filePath(QStringLiteral("ca")); }

namespace {

// SQLite's own memory (page caches, the rows a statement assembles and sorts) lies outside the
// requests' share (MemoryPlan.h): it is held to an eighth of the whole, and a statement that
// would need more fails (DbOutOfMemory) and its request is refused as busy. Past half of that,
// SQLite gives up cached pages first. Set before the database opens: its connections size
// their page caches by the limit (Database.h).
std::unique_ptr<Database> OpenWithinHeapLimit(const ServerOptions& options) {
  const MemoryPlan plan = PlanMemory(options.memoryBudget, options.http.maxConnections);
  sqlite3_soft_heap_limit64(plan.sqlite / 2);
  sqlite3_hard_heap_limit64(plan.sqlite);
  return std::make_unique<Database>(options.dataDir);
}

int64_t SharedBudget(const ServerOptions& options) {
  return std::max<int64_t>(0, PlanMemory(options.memoryBudget, options.http.maxConnections).shared);
}

// The options as the plan of their budget has them: no more connections than it holds.
ServerOptions Planned(ServerOptions options) {
  options.http.maxConnections = PlanMemory(options.memoryBudget, options.http.maxConnections).maxConnections;
  return options;
}

}  // namespace

int64_t RequestCeiling(const ServerOptions& options) {
  // In whole MiB, as a refusal names it (ERequestTooLarge).
  const int64_t ceiling = std::min(options.requestMemory, MemoryBudget(SharedBudget(options)).largest());
  return ceiling >> 20 << 20;
}

Server::Server(ServerOptions options)
    : options_(Planned(std::move(options))),
      db_(OpenWithinHeapLimit(options_)),
      sessions_(options_.sessions),
      authorities_(AuthoritiesFolder(options_.dataDir)),
      signIn_{&authorities_, &challenges_, options_.trustUnprovenSignIn, &throttle_},
      declarations_(sessions_, true),
      updates_(sessions_, false),
      memory_(SharedBudget(options_)) {
  if (options_.updatesDir.isEmpty())
    options_.updatesDir = QDir(options_.dataDir).filePath(QStringLiteral("updates"));
  QDir().mkpath(options_.updatesDir);
  if (options_.requestLog.isEmpty())
    options_.requestLog = QDir(options_.dataDir).filePath(QStringLiteral("log/requests.log"));
  log_ = std::make_unique<RequestLog>(options_.requestLog);

  std::fprintf(stderr, "OrlimMSvr: %d trusted certificate authorities in %s\n", authorities_.count(),
               qPrintable(AuthoritiesFolder(options_.dataDir)));
  for (const QString& name : authorities_.unreadable())
    std::fprintf(stderr, "OrlimMSvr: no certificate in %s\n", qPrintable(name));
  if (options_.trustUnprovenSignIn)
    std::fprintf(stderr, "OrlimMSvr: sign-ins without proof (health-insurance card, access token) are trusted\n");
  db_->setReaders(options_.http.workers);
  SetCCMRenderLimits(options_.renders);
  declarations_.setStatementBudget(options_.statementBudget);
  RegisterCGService(declarations_, *db_, signIn_);
  RegisterUpdateService(updates_, options_.updatesDir);
  for (const ServerPart& part : ServerParts()) {
    if (part.start) {
      std::lock_guard<std::mutex> g(db_->lock());
      part.start(*db_);
    }
    if (part.serve) part.serve(declarations_, *db_);
  }
  if (options_.testModules) RegisterTestModule(declarations_, *db_);

  http_ = std::make_unique<HttpServer>(options_.http, memory_, RequestCeiling(options_));
  // What a call the dispatcher answered tells the HTTP side: when to send, what the reply
  // holds of the budget, and the request log's texts.
  auto answered = [](CallInfo& info, HttpRequest& req, HttpReply& reply) {
    reply.notBefore = info.notBefore;
    reply.counted = info.replyCounted;
    req.operation = std::move(info.operation);
    req.user = std::move(info.user);
    req.result = std::move(info.result);
  };
  auto route = [answered](Dispatcher& d) {
    return [&d, answered](HttpRequest& req) {
      CallInfo info;
      info.peer = req.peer;
      info.memory = req.memory;
      info.defer = [&req]() -> ReplySender {
        std::shared_ptr<DeferredReply> later = req.deferReply();
        return [later](QByteArray body, int64_t counted, const QString& result) {
          HttpReply r;
          r.body = std::move(body);
          r.counted = counted;
          return later->finish(std::move(r), result);
        };
      };
      HttpReply reply;
      if (auto* decoded = std::any_cast<ro::MessageData>(&req.prepared))
        reply.body = d.handle(std::move(*decoded), &info);
      else
        reply.body = d.handle(std::move(req.body), &info);  // the body goes once decoded
      answered(info, req, reply);
      return reply;
    };
  };
  // On the I/O thread: what needs no worker is answered there; what the dispatcher decoded on
  // the way goes on to the worker with the request.
  auto quick = [answered](Dispatcher& d) {
    return [&d, answered](HttpRequest& req, HttpReply& reply) {
      CallInfo info;
      info.peer = req.peer;
      info.memory = req.memory;
      std::optional<ro::MessageData> decoded;
      if (!d.handleQuick(req.body, &info, &reply.body, &decoded)) {
        if (decoded) {
          req.prepared = std::move(*decoded);
          req.body = QByteArray();
        }
        return false;
      }
      answered(info, req, reply);
      return true;
    };
  };
  http_->post(kDeclarationPath, route(declarations_), quick(declarations_));
  http_->post(kUpdatePath, route(updates_), quick(updates_));
  http_->setRefusal([](const QString& cls, const QString& message) { return Dispatcher::Refusal(cls, message); });
  http_->setLogger([this](const HttpExchange& x) { log_->write(x); });
}

Server::~Server() {
  // Documents rendered for this server count their memory in its budget.
  ForgetCCMRenders(&memory_);
}

int Server::bind() { return http_->listen(options_.host, options_.port); }

void Server::serve() { http_->serve(); }

void Server::stop() { http_->stop(); }

}  // namespace svr
