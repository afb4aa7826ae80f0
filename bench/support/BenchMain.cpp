// The main of the benchmark programs that need nothing before their benchmarks run.
#include "bench/support/RunBenchmarks.h"

int main(int argc, char** argv) { return benchrun::runBenchmarks(argc, argv); }
