/*
 * Times Numbers::Format with a nine-digit grouped pattern on a double growing by 1234.5 per pass.
 */
#include "core/Numbers.h"

#include <benchmark/benchmark.h>

static void BM_FormatGrouped(benchmark::State& state) {
  double v = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Numbers::Format(v, QStringLiteral("000,000,000")));
    v += 1234.5;
  }
}
BENCHMARK(BM_FormatGrouped);

BENCHMARK_MAIN();
