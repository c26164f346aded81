#include <benchmark/benchmark.h>

#include <memory>

#include "app/calculate.h"

namespace rectfit {
namespace {

/// One whole Calculate; reports the time per segment evaluation (moves × segments).
void RunCalculate(benchmark::State& bench, const char* a, const char* b, const char* n,
                  const char* step, const char* threshold) {
  FieldForm form(QLocale::c());
  form.Edit[1] = a;
  form.Edit[2] = b;
  form.Edit[3] = n;
  form.Edit[4] = step;
  form.Edit[5] = threshold;
  auto state = std::make_unique<State>();
  double segments = 0;
  for (auto _ : bench) {
    const Results results = Calculate(*state, form);
    segments = static_cast<double>(results.Moves) * (state->PointCount - 1);
    benchmark::DoNotOptimize(results);
  }
  bench.counters["moves"] = state->StepCount - 1;
  bench.counters["ns_per_segment"] =
      benchmark::Counter(segments * static_cast<double>(bench.iterations()) * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DefaultCalculate(benchmark::State& bench) {
  RunCalculate(bench, "5", "3", "10000", "0.25", "0.1");
}
BENCHMARK(BM_DefaultCalculate)->Unit(benchmark::kMicrosecond);

void BM_LongRun(benchmark::State& bench) {
  RunCalculate(bench, "5", "3", "9999", "0.001", "0.02");
}
BENCHMARK(BM_LongRun)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rectfit

BENCHMARK_MAIN();
