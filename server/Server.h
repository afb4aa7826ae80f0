#pragma once
// OrlimMSvr: the declaration endpoint and the update endpoint over HTTP.
#include "server/Database.h"
#include "server/Dispatcher.h"
#include "server/CGService.h"
#include "server/CCMDocuments.h"
#include "server/CardProof.h"
#include "server/Challenges.h"
#include "server/HttpServer.h"
#include "server/Sessions.h"
#include "server/SignInThrottle.h"

#include <QString>

#include <memory>

namespace svr {

class RequestLog;

struct ServerOptions {
  QString dataDir;
  QString updatesDir;  // empty: DATA/updates
  QString requestLog;  // empty: DATA/log/requests.log
  QString host = QStringLiteral("127.0.0.1");
  int port = 0;  // 0: any free port
  bool testModules = false;  // serve the data module ITestRM (tests and benchmarks only)
  HttpLimits http;
  SessionLimits sessions;
  // The resident memory the server keeps under (server/MemoryPlan.h): requests together, with
  // their replies and the documents being rendered, share what the program, SQLite's own
  // memory (an eighth) and the connections leave of it, at most three quarters; one request
  // takes at most requestMemory of that. http.maxConnections is held to what the plan gives
  // connections.
  int64_t memoryBudget = int64_t(1024) << 20;
  int64_t requestMemory = int64_t(192) << 20;
  // The documents waiting to be rendered and their time (server/CCMDocuments.h).
  CCMRenderLimits renders;
  // How long one statement of a request may run.
  std::chrono::milliseconds statementBudget = kStatementBudget;
  // Accept sign-ins that prove nothing (health-insurance card, access token); see CGService.h.
  bool trustUnprovenSignIn = false;
};

// What one request may take under these options, in whole MiB: requestMemory, and no more than
// what requests share (MemoryPlan) could ever give it, past which it would be refused as busy on
// an idle server. A document is as large as its render may take of that (CCMPrintable).
int64_t RequestCeiling(const ServerOptions& options);

// The folder of the certificate authorities trusted for certificate card sign-ins.
QString AuthoritiesFolder(const QString& dataDir);  // DATA/ca

constexpr const char* kDeclarationPath = "/OrlimMSvrISAPI.dll/bin";
constexpr const char* kUpdatePath = "/RenovixISAPI.dll/bin";

class Server {
 public:
  explicit Server(ServerOptions options);
  ~Server();

  // Binds the listening socket and starts serving; returns the port (the chosen one when port
  // was 0), or -1.
  int bind();
  // Blocks until stop() is called.
  void serve();
  // Async-signal-safe.
  void stop();

  Database& database() { return *db_; }
  Sessions& sessions() { return sessions_; }
  MemoryBudget& memory() { return memory_; }
  // The operations of the declaration and the update endpoint.
  const Dispatcher& declarations() const { return declarations_; }
  const Dispatcher& updates() const { return updates_; }

 private:
  ServerOptions options_;
  std::unique_ptr<Database> db_;
  Sessions sessions_;
  TrustedAuthorities authorities_;
  Challenges challenges_;
  SignInThrottle throttle_;
  SignInPolicy signIn_;
  Dispatcher declarations_;
  Dispatcher updates_;
  MemoryBudget memory_;
  std::unique_ptr<RequestLog> log_;
  std::unique_ptr<HttpServer> http_;
};

}  // namespace svr
