// The one main of the benchmark program; each bench/*.cpp only registers
// its benchmarks.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
