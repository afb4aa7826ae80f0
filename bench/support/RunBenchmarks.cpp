#include "bench/support/RunBenchmarks.h"

#include <benchmark/benchmark.h>

#include <cstdio>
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

}  // namespace

int runBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ErrorWatch watch(benchmark::CreateDefaultDisplayReporter());
  benchmark::RunSpecifiedBenchmarks(&watch);
  benchmark::Shutdown();
  const std::string program = argv[0];
  const std::string name = program.substr(program.rfind('/') + 1);  // npos + 1: all of it
  for (const auto& [message, names] : watch.failed())
    std::fprintf(stderr, "%s: %s (%s)\n", name.c_str(), message.c_str(), names.c_str());
  return watch.failed().empty() ? 0 : 1;
}

}  // namespace benchrun
