#pragma once
// The main of every benchmark program. Google Benchmark reports a benchmark that ended in an
// error (SkipWithError: its peer missing or failing, a wrong result) as one more row of its
// table and still returns 0; a benchmark run by hand or by bench/ratios.py must fail then.

namespace benchrun {

// Google Benchmark's command line, then the benchmarks it selects, reported in the format it
// asks for (--benchmark_format, --benchmark_out). Returns the exit status: 0 when every
// benchmark measured; 1 when one ended in an error, after a line on stderr per message
// ("PROGRAM: MESSAGE (BENCHMARK ...)"); 1 also for an argument it does not know, a value
// it does not take (--benchmark_format=xml: the usage) and a filter that selects no benchmark.
// --help prints the usage and ends with 0.
int runBenchmarks(int argc, char** argv);

}  // namespace benchrun
