#include "bench/support/RunBenchmarks.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace benchrun {

namespace {

// The reporter the command line asks for, which notes the benchmarks that ended in an error.
class ErrorWatch : public benchmark::BenchmarkReporter {
 public:
  explicit ErrorWatch(benchmark::BenchmarkReporter* shown) : shown_(shown) {}

  bool ReportContext(const Context& context) override {
    // The library points this reporter at its streams just before; the one shown follows.
    shown_->SetOutputStream(&GetOutputStream());
    shown_->SetErrorStream(&GetErrorStream());
    return shown_->ReportContext(context);
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (!run.error_occurred) continue;
      std::string& names = failed_[run.error_message];
      names += (names.empty() ? "" : " ") + run.benchmark_name();
    }
    shown_->ReportRuns(runs);
  }

  void Finalize() override { shown_->Finalize(); }

  // Each error message with the benchmarks that ended in it.
  const std::map<std::string, std::string>& failed() const { return failed_; }

 private:
  std::unique_ptr<benchmark::BenchmarkReporter> shown_;
  std::map<std::string, std::string> failed_;
};

// Set while Google Benchmark reads the command line: it answers a value it does not take
// (--benchmark_format=xml, a time unit it does not know) with its usage and exit(0) from
// inside Initialize, which would tell a script that the benchmark measured.
bool g_readingArguments = false;
bool g_helpAsked = false;
std::string g_name;  // the program's, for its messages

void failUsageExit() {
  if (!g_readingArguments || g_helpAsked) return;
  std::fflush(nullptr);  // the usage, on its way to standard output
  std::fprintf(stderr, "%s: an argument's value is not one it takes (see the usage)\n", g_name.c_str());
  std::_Exit(1);
}

}  // namespace

int runBenchmarks(int argc, char** argv) {
  const std::string program = argv[0];
  g_name = program.substr(program.rfind('/') + 1);  // npos + 1: all of it
  const std::string& name = g_name;
  // The library's own test for the help: "--help", with or without a value.
  for (int i = 1; i < argc; ++i) g_helpAsked = g_helpAsked || std::strncmp(argv[i], "--help", 6) == 0;
  std::atexit(failUsageExit);
  g_readingArguments = true;
  benchmark::Initialize(&argc, argv);
  g_readingArguments = false;
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ErrorWatch watch(benchmark::CreateDefaultDisplayReporter());
  const size_t ran = benchmark::RunSpecifiedBenchmarks(&watch);
  benchmark::Shutdown();
  // The library has said that the filter selects none ("Failed to match any benchmarks").
  if (ran == 0) return 1;
  for (const auto& [message, names] : watch.failed())
    std::fprintf(stderr, "%s: %s (%s)\n", name.c_str(), message.c_str(), names.c_str());
  return watch.failed().empty() ? 0 : 1;
}

}  // namespace benchrun
