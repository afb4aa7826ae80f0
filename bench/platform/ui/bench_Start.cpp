// The client's start to its main window (update check, the certificate card's middleware and
// card, sign-in with the access token against a local OrlimMSvr, main window painted) beside a minimal Qt Widgets program showing one main
// window, in the same run, under the same flags (QT_QPA_PLATFORM=offscreen, a runtime folder
// of the run's own, the rest of this process's environment). Both are timed by the same
// preloaded watcher (FirstWindow.cpp) from the moment they are started to their first main
// window's paint, and their resident memory is read at that moment.
//
// Counters: client_ms and window_ms (start to main window), ratio (client over window);
// client_MB and window_MB (resident memory then), memory_ratio.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ShellFixture.h"
#include "bench/support/RunBenchmarks.h"

extern char** environ;

namespace {

constexpr const char* kAccessToken = "{0F3A9C2E-7B41-4D86-A5E0-C2D91B6F8E57}";

long long nowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

struct Shown {
  double ms = -1;
  double mib = 0;
};

// Starts program with args and the watcher preloaded, its runtime folder `runtime` (where the
// client keeps its lock and socket); waits for it to end.
Shown timeToWindow(const std::string& program, const std::vector<std::string>& args, const std::string& server,
                   const QString& outFile, const QString& runtime) {
  QFile::remove(outFile);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string v(*e);
    if (v.rfind("LD_PRELOAD=", 0) == 0 || v.rfind("QT_QPA_PLATFORM=", 0) == 0 || v.rfind("ORLIM_SERVER=", 0) == 0 ||
        v.rfind("XDG_RUNTIME_DIR=", 0) == 0)
      continue;
    env.push_back(v);
  }
  env.push_back("XDG_RUNTIME_DIR=" + runtime.toStdString());
  env.push_back(std::string("LD_PRELOAD=") + FIRSTWINDOW_LIBRARY);
  env.push_back("QT_QPA_PLATFORM=offscreen");
  env.push_back("FIRSTWINDOW_OUT=" + outFile.toStdString());
  if (!server.empty()) {
    env.push_back("ORLIM_SERVER=" + server);
    // For profiling the client alone: BENCH_START_CLIENT_ENV="NAME=value" (for instance
    // LD_DEBUG=statistics) is given to the client only.
    if (const char* extra = std::getenv("BENCH_START_CLIENT_ENV")) env.push_back(extra);
  }
  std::vector<char*> envp, argv;
  for (auto& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const long long t0 = nowNs();
  const int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  Shown s;
  if (rc != 0) return s;
  int status = 0;
  waitpid(pid, &status, 0);
  QFile f(outFile);
  if (!f.open(QIODevice::ReadOnly)) return s;
  const QList<QByteArray> v = f.readAll().simplified().split(' ');
  if (v.size() != 2) return s;
  s.ms = double(v[0].toLongLong() - t0) / 1e6;
  s.mib = v[1].toDouble() / 1024.0;
  return s;
}

void BM_StartToMainWindow(benchmark::State& state) {
  // runtime: the runtime folder of both programs, private (0700) as a session's is, removed
  // with the lock file and whatever else each copy of the client leaves.
  QTemporaryDir dir, card, runtime;
  // Under the client's own name, in a folder of its own: the name is what FIRSTWINDOW_SMAPS
  // names its map after; its lock lies in the private runtime folder.
  shelltest::InstalledClient installed(QStringLiteral("OrlimCln"));
  shelltest::InstallMiddleware(installed.folder);
  shelltest::MakeCertificateCard(card.path(), QStringLiteral("王大明"), QStringLiteral("6789"));
  ServerProcess server(shelltest::CardServer());
  const std::string program = installed.exe.toStdString();
  const std::string address = "127.0.0.1:" + std::to_string(server.port());
  const QString out = dir.filePath(QStringLiteral("shown"));
  // FIRSTWINDOW_SMAPS=DIR: each program leaves its map as DIR/NAME.smaps (FirstWindow.cpp).
  QStringList maps;
  if (const char* smaps = std::getenv("FIRSTWINDOW_SMAPS")) {
    for (const QString& name : {QStringLiteral("OrlimCln"), QStringLiteral("minimal_window")})
      maps << QDir(QString::fromLocal8Bit(smaps)).filePath(name + QStringLiteral(".smaps"));
    for (const QString& map : maps) QFile::remove(map);
  }
  // Once each, so that both find the file system's cache as warm.
  timeToWindow(program, {kAccessToken}, address, out, runtime.path());
  timeToWindow(MINIMAL_WINDOW_BIN, {}, {}, out, runtime.path());
  double client = 0, window = 0, clientMiB = 0, windowMiB = 0;
  for (auto _ : state) {
    const Shown c = timeToWindow(program, {kAccessToken}, address, out, runtime.path());
    const Shown w = timeToWindow(MINIMAL_WINDOW_BIN, {}, {}, out, runtime.path());
    if (c.ms < 0 || w.ms < 0) {
      state.SkipWithError(c.ms < 0 ? "the client showed no main window" : "the minimal window did not show");
      return;
    }
    client += c.ms;
    window += w.ms;
    clientMiB = std::max(clientMiB, c.mib);
    windowMiB = std::max(windowMiB, w.mib);
  }
  for (const QString& map : maps) {
    if (!QFile::exists(map)) {
      const std::string why = ("FIRSTWINDOW_SMAPS: no " + map + " was written").toStdString();
      state.SkipWithError(why.c_str());  // the library keeps a copy
      return;
    }
  }
  const double n = double(state.iterations());
  state.counters["client_ms"] = client / n;
  state.counters["window_ms"] = window / n;
  state.counters["ratio"] = client / window;
  state.counters["client_MB"] = clientMiB;
  state.counters["window_MB"] = windowMiB;
  state.counters["memory_ratio"] = clientMiB / windowMiB;
}
BENCHMARK(BM_StartToMainWindow)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  return benchrun::runBenchmarks(argc, argv);
}
