#include "server/Server.h"

#include "server/CGService.h"
#include "server/Modules.h"
#include "server/TestModule.h"
#include "server/UpdateService.h"

#include <QDir>

#include <cstdio>

#include <httplib.h>

namespace svr {

QString AuthoritiesFolder(const QString& dataDir) { return QDir(dataDir).filePath(QStringLiteral("ca")); }

Server::Server(ServerOptions options)
    : options_(std::move(options)),
      db_(std::make_unique<Database>(options_.dataDir)),
      authorities_(AuthoritiesFolder(options_.dataDir)),
      signIn_{&authorities_, &challenges_, options_.trustUnprovenSignIn},
      declarations_(sessions_, true),
      updates_(sessions_, false),
      http_(std::make_unique<httplib::Server>()) {
  if (options_.updatesDir.isEmpty())
    options_.updatesDir = QDir(options_.dataDir).filePath(QStringLiteral("updates"));
  QDir().mkpath(options_.updatesDir);

  std::fprintf(stderr, "OrlimMSvr: %d trusted certificate authorities in %s\n", authorities_.count(),
               qPrintable(AuthoritiesFolder(options_.dataDir)));
  for (const QString& name : authorities_.unreadable())
    std::fprintf(stderr, "OrlimMSvr: no certificate in %s\n", qPrintable(name));
  if (options_.trustUnprovenSignIn)
    std::fprintf(stderr, "OrlimMSvr: sign-ins without proof (health-insurance card, access token) are trusted\n");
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

  http_->set_payload_max_length(size_t(ro::kMaxBodySize) + ro::kHeaderSize);
  // Replies are written as headers and body; without this the body waits for a delayed ACK.
  http_->set_tcp_nodelay(true);
  auto route = [](Dispatcher& d) {
    return [&d](const httplib::Request& req, httplib::Response& res) {
      const QByteArray reply = d.handle(QByteArray::fromRawData(req.body.data(), qsizetype(req.body.size())));
      res.status = 200;
      res.set_content(reply.constData(), size_t(reply.size()), "application/octet-stream");
    };
  };
  http_->Post(kDeclarationPath, route(declarations_));
  http_->Post(kUpdatePath, route(updates_));
}

Server::~Server() = default;

int Server::bind() {
  const std::string host = options_.host.toStdString();
  if (options_.port == 0) return http_->bind_to_any_port(host);
  return http_->bind_to_port(host, options_.port) ? options_.port : -1;
}

void Server::serve() { http_->listen_after_bind(); }

void Server::stop() { http_->stop(); }

}  // namespace svr
