// The HTTP layer of OrlimMSvr with nothing behind it: every POST to the declaration path gets
// the same short reply (on the quick path, as an empty call does), with the server's own
// limits, workers and memory settings. What an
// empty call costs in OrlimMSvr is measured against it (bench_load).
//   bare_server --listen HOST:PORT   (other arguments are ignored)
#include "platform/remoting/ROMessageCodec.h"
#include "server/HttpServer.h"
#include "server/MemoryPlan.h"
#include "server/Server.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <cstdio>

namespace {
svr::HttpServer* running = nullptr;
void onSignal(int) {
  if (running) running->stop();
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  QString listen = QStringLiteral("127.0.0.1:0");
  for (int i = 1; i + 1 < args.size(); ++i)
    if (args[i] == QLatin1String("--listen")) listen = args[i + 1];
  const int colon = listen.lastIndexOf(QLatin1Char(':'));

  const svr::ServerOptions defaults;
  MemoryBudget memory(svr::PlanMemory(defaults.memoryBudget, defaults.http.maxConnections).shared);
  svr::HttpServer http(defaults.http, memory, defaults.requestMemory);
  ro::MessageData done;
  done.kind = ro::MessageKind::Response;
  done.library = QStringLiteral("CGLibrary");
  done.interfaceName = QStringLiteral("CGService");
  done.operation = QStringLiteral("LogOutResponse");
  const QByteArray reply = ro::EncodeMessage(done);
  // Answered on the I/O thread, as OrlimMSvr answers an empty call.
  http.post(
      svr::kDeclarationPath, [reply](svr::HttpRequest&) { return svr::HttpReply{reply, {}}; },
      [reply](svr::HttpRequest&, svr::HttpReply& r) {
        r.body = reply;
        return true;
      });
  const int port = http.listen(listen.left(colon), listen.mid(colon + 1).toInt());
  if (port <= 0) return 1;
  running = &http;
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  std::printf("bare_server listening on %s:%d\n", qPrintable(listen.left(colon)), port);
  std::fflush(stdout);
  http.serve();
  return 0;
}
