#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "calculate/calculate.h"
#include "calculate/state.h"
#include "checks/runboxes.h"
#include "geometry/exact.h"

namespace rectfit {
namespace {

/// Calculate's long run: ellipse 5 3 9999, step 0.001, threshold 0.02 (4350 records of 20000
/// points). Returns the seconds that the run took.
double LongRun(State& state) {
  FieldForm form;
  form.Edit[PointsEdit] = "9999";
  form.Edit[StepEdit] = "0.001";
  form.Edit[ThresholdEdit] = "0.02";
  const auto start = std::chrono::steady_clock::now();
  Calculate(state, form);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// The simplicity check and the area of the 20000-point contour.
void BM_ContourPolygon(benchmark::State& bench) {
  auto state = std::make_unique<State>();
  LongRun(*state);
  for (auto _ : bench)
    benchmark::DoNotOptimize(ContourPolygonOf(*state));
}
BENCHMARK(BM_ContourPolygon)->Unit(benchmark::kMillisecond);

/// The exact figures of every record of the long run, the contour prepared once; "times_run" is
/// the time against the run's own (a Calculate of the same inputs), to be kept below 5.
void BM_LongRunExactRecords(benchmark::State& bench) {
  auto state = std::make_unique<State>();
  double runSeconds = LongRun(*state);
  for (int i = 0; i < 2; ++i)
    runSeconds = std::min(runSeconds, LongRun(*state));
  double exactSeconds = 0;
  for (auto _ : bench) {
    const auto start = std::chrono::steady_clock::now();
    const std::optional<ContourPolygon> polygon = ContourPolygonOf(*state);
    benchmark::DoNotOptimize(ExactErrorsOfRecords(
        polygon, RecordBoxes(StartBox(*state), state->ChosenEdge, state->Step, state->StepCount)));
    exactSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  bench.counters["records"] = state->StepCount;
  bench.counters["run_ms"] = runSeconds * 1e3;
  bench.counters["times_run"] = exactSeconds / static_cast<double>(bench.iterations()) / runSeconds;
}
BENCHMARK(BM_LongRunExactRecords)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rectfit
