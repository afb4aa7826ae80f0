// OrlimMSvr --data DIR [--listen HOST:PORT] [--updates DIR] [--trust-unproven-sign-in] [limits] [--test-modules]
// OrlimMSvr admin --data DIR FAMILY STEP ...   (the bureau's steps, server/Admin.h)
#include "server/Admin.h"
#include "server/MemoryPlan.h"
#include "server/Server.h"
#include "platform/os/RuntimeFolder.h"
#include "platform/ui/Fonts.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>
#include <QTextStream>

#include <malloc.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Set only while serve runs, so the signal handler has a server to stop; null before a successful
// bind and after serve returns.
svr::Server* running = nullptr;

void onSignal(int) {
  // A signal arriving while no server is set does nothing.
  if (running) running->stop();
}

// The usage text: asked for (--help) on standard output with status 0, after a wrong
// argument on standard error with status 2.
int usage(bool asked = false) {
  // Default-constructed options supply the printed defaults, so the text follows ServerOptions;
  // the arguments must stay in the order of the % specifiers.
  const svr::ServerOptions d;
  std::fprintf(asked ? stdout : stderr,
               "usage: OrlimMSvr --data DIR [--listen HOST:PORT] [--updates DIR] [--trust-unproven-sign-in]\n"
               "                 [options] [--test-modules]\n"
               "  --data          folder of the database (created on first start)\n"
               "  --listen        address to serve on, default 127.0.0.1:8099 (port 0: any free port;\n"
               "             an IPv6 address in brackets: [::1]:8099)\n"
               "  --updates       folder of the files the update service offers, default DATA/updates\n"
               "  --trust-unproven-sign-in  also accept sign-ins that prove nothing: the health-insurance\n"
               "             card and the access token (each one is logged); certificate cards always\n"
               "             prove themselves against the authorities in DATA/ca\n"
               "  --request-log   file of the request log, default DATA/log/requests.log\n"
               "  --memory-mb     resident memory to stay under, default %lld, at least %lld\n"
               "  --request-mb    memory one request may take, default %lld\n"
               "  --workers       threads that answer requests, default %d\n"
               "  --per-address   connections of one client address, default %d\n"
               "  --request-seconds  time for a whole request to arrive, default %d\n"
               "  --idle-seconds  time a kept-alive connection may wait for its next request, default %d\n"
               "  --session-idle-seconds  time after which a session without requests ends, default %lld\n"
               "  --max-sessions  sessions at once, default %d\n"
               "  --statement-ms  time one database statement of a request may run, default %lld\n"
               "  --render-queue  documents waiting to be rendered, default %d\n"
               "  --renders-per-user  documents of one user waiting or being rendered, default %d\n"
               "  --render-seconds  time from a document's request to its answer, default %d\n"
               "  --test-modules  also serve the data module ITestRM (tests and benchmarks only)\n"
               "       OrlimMSvr admin --help   the bureau's steps on the cases\n",
               static_cast<long long>(d.memoryBudget >> 20),
               static_cast<long long>(svr::SmallestMemoryBudget(d.http.maxConnections)),
               static_cast<long long>(d.requestMemory >> 20),
               d.http.workers, d.http.perAddress, d.http.requestSeconds, d.http.idleSeconds,
               static_cast<long long>(d.sessions.idle.count() / 1000), d.sessions.maxSessions,
               static_cast<long long>(d.statementBudget.count()), d.renders.waiting, d.renders.perUser,
               d.renders.seconds);
  // 2 marks a usage error, distinct from 1 for a failure to start or serve.
  return asked ? 0 : 2;
}

// The server renders documents (fonts, PDF) and never shows anything: a GUI application on
// the screen-less platform, with the project's font mapping. The bureau's steps need neither.
std::unique_ptr<QCoreApplication> makeApplication(int& argc, char** argv) {
  // Decided from the raw argv, before any application exists, so the admin steps never touch the
  // GUI platform or fonts.
  if (argc > 1 && std::strcmp(argv[1], "admin") == 0) return std::make_unique<QCoreApplication>(argc, argv);
  // Set before QGuiApplication is constructed, since the platform plugin is chosen when the
  // application is built.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ui::installFontConfig();
  return std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
  os::setUpRuntimeFolder();  // a private one when no session named it: Qt then says nothing
  // Request buffers of a quarter megabyte and more are mapped on their own and given back to
  // the system when freed: what the memory budget counts is what the process holds, and a
  // burst of large requests does not leave the heap grown for good.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  const std::unique_ptr<QCoreApplication> app = makeApplication(argc, argv);
  const QStringList args = app->arguments();
  // The admin path returns RunAdmin's status and never reaches the server options.
  if (args.size() > 1 && args[1] == QLatin1String("admin")) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    return svr::RunAdmin(args.mid(2), svr::ServerAdminSteps(), out, err);
  }
  svr::ServerOptions opt;
  QString listen = QStringLiteral("127.0.0.1:8099");
  // The two flags without a value are handled first; every other option consumes the next
  // argument, so one with its value missing gives the usage text with status 2.
  for (int i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a == QLatin1String("--help") || a == QLatin1String("-h")) return usage(true);
    if (a == QLatin1String("--test-modules")) {
      opt.testModules = true;
      continue;
    }
    if (a == QLatin1String("--trust-unproven-sign-in")) {
      opt.trustUnprovenSignIn = true;
      continue;
    }
    if (i + 1 >= args.size()) return usage();
    const QString v = args[++i];
    bool ok = true;
    // Sets ok to false for text that is not an integer or is below atLeast: --statement-ms needs
    // at least 10, --render-queue allows 0, the rest need 1. Example: "--workers 0" fails.
    auto number = [&](int atLeast) {
      const int n = v.toInt(&ok);
      ok = ok && n >= atLeast;
      return n;
    };
    if (a == QLatin1String("--data")) opt.dataDir = v;
    else if (a == QLatin1String("--listen")) listen = v;
    else if (a == QLatin1String("--updates")) opt.updatesDir = v;
    else if (a == QLatin1String("--request-log")) opt.requestLog = v;
    else if (a == QLatin1String("--memory-mb")) opt.memoryBudget = int64_t(number(1)) << 20;
    else if (a == QLatin1String("--request-mb")) opt.requestMemory = int64_t(number(1)) << 20;
    else if (a == QLatin1String("--workers")) opt.http.workers = number(1);
    else if (a == QLatin1String("--per-address")) opt.http.perAddress = number(1);
    else if (a == QLatin1String("--request-seconds")) opt.http.requestSeconds = number(1);
    else if (a == QLatin1String("--idle-seconds")) opt.http.idleSeconds = number(1);
    else if (a == QLatin1String("--session-idle-seconds")) opt.sessions.idle = std::chrono::seconds(number(1));
    else if (a == QLatin1String("--max-sessions")) opt.sessions.maxSessions = number(1);
    else if (a == QLatin1String("--statement-ms")) opt.statementBudget = std::chrono::milliseconds(number(10));
    else if (a == QLatin1String("--render-queue")) opt.renders.waiting = number(0);
    else if (a == QLatin1String("--renders-per-user")) opt.renders.perUser = number(1);
    else if (a == QLatin1String("--render-seconds")) opt.renders.seconds = number(1);
    else return usage();
    // The bad value has already been stored, but the program exits here before using it.
    if (!ok) return usage();
  }
  if (opt.dataDir.isEmpty()) return usage();
  // A budget that leaves requests too little to work within is not one the server can keep.
  const int64_t smallest = svr::SmallestMemoryBudget(opt.http.maxConnections);
  // smallest is in MiB and depends on the connection limit, so it is shifted to bytes to compare
  // with the budget.
  if (opt.memoryBudget < (smallest << 20)) {
    std::fprintf(stderr,
                 "OrlimMSvr: --memory-mb %lld is too small: the smallest budget the server keeps is %lld MiB "
                 "(the program, SQLite and the connections take their part first)\n",
                 static_cast<long long>(opt.memoryBudget >> 20), static_cast<long long>(smallest));
    return 2;
  }
  // The port is taken after the last colon so an IPv6 host keeps its own colons. A missing colon,
  // or one in first place as in ":8099", leaves ok false and gives the usage text. Example:
  // "[::1]:8099" gives colon 5, port 8099, host "[::1]", then "::1".
  const int colon = listen.lastIndexOf(QLatin1Char(':'));
  bool ok = false;
  opt.port = colon > 0 ? listen.mid(colon + 1).toInt(&ok) : 0;
  if (!ok || opt.port < 0 || opt.port > 65535) return usage();
  opt.host = listen.left(colon);
  // An IPv6 address is written in brackets, as in a URL: [::1]:8099.
  if (opt.host.size() > 2 && opt.host.startsWith(QLatin1Char('[')) && opt.host.endsWith(QLatin1Char(']')))
    opt.host = opt.host.mid(1, opt.host.size() - 2);

  // Any exception from building, binding or serving ends the program with status 1 and its
  // message.
  try {
    svr::Server server(opt);
    // bind returns the port actually bound, so with port 0 the printed line shows the port that
    // was picked.
    const int port = server.bind();
    if (port <= 0) {
      std::fprintf(stderr, "OrlimMSvr: cannot listen on %s\n", qPrintable(listen));
      return 1;
    }
    // Handlers are installed only once binding has succeeded and running points to the server.
    running = &server;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // An IPv6 host is printed back in brackets so the line reads like the --listen syntax.
    const QString shown =
        opt.host.contains(QLatin1Char(':')) ? QLatin1Char('[') + opt.host + QLatin1Char(']') : opt.host;
    std::printf("OrlimMSvr listening on %s:%d\n", qPrintable(shown), port);
    // Flushed so a process reading standard output sees the line before serve blocks.
    std::fflush(stdout);
    server.serve();
    running = nullptr;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "OrlimMSvr: %s\n", e.what());
    return 1;
  }
  return 0;
}
