#pragma once
// OrlimMSvr: the declaration endpoint and the update endpoint over HTTP.
#include "server/Database.h"
#include "server/Dispatcher.h"
#include "server/CGService.h"
#include "server/CardProof.h"
#include "server/Challenges.h"
#include "server/Sessions.h"

#include <QString>

#include <memory>

namespace httplib {
class Server;
}

namespace svr {

struct ServerOptions {
  QString dataDir;
  QString updatesDir;  // empty: DATA/updates
  QString host = QStringLiteral("127.0.0.1");
  int port = 0;  // 0: any free port
  bool testModules = false;  // serve the data module ITestRM (tests and benchmarks only)
  // Accept sign-ins that prove nothing (health-insurance card, access token); see CGService.h.
  bool trustUnprovenSignIn = false;
};

// The folder of the certificate authorities trusted for certificate card sign-ins.
QString AuthoritiesFolder(const QString& dataDir);  // DATA/ca

constexpr const char* kDeclarationPath = "/OrlimMSvrISAPI.dll/bin";
constexpr const char* kUpdatePath = "/RenovixISAPI.dll/bin";

class Server {
 public:
  explicit Server(ServerOptions options);
  ~Server();

  // Binds the listening socket; returns the port (the chosen one when port was 0).
  int bind();
  // Serves until stop() is called.
  void serve();
  void stop();

  Database& database() { return *db_; }
  Sessions& sessions() { return sessions_; }

 private:
  ServerOptions options_;
  std::unique_ptr<Database> db_;
  Sessions sessions_;
  TrustedAuthorities authorities_;
  Challenges challenges_;
  SignInPolicy signIn_;
  Dispatcher declarations_;
  Dispatcher updates_;
  std::unique_ptr<httplib::Server> http_;
};

}  // namespace svr
