#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "calculate/calculate.h"
#include "calculate/state.h"
#include "checks/runboxes.h"
#include "geometry/optimum.h"

namespace rectfit {
namespace {

/// A Calculate run of the ellipse 5 3 n with the given step and threshold.
std::unique_ptr<State> EllipseRun(const char* n, const char* step, const char* threshold) {
  auto state = std::make_unique<State>();
  FieldForm form;
  form.Edit[3] = n;
  form.Edit[4] = step;
  form.Edit[5] = threshold;
  Calculate(*state, form);
  return state;
}

Box StartOf(const State& state) {
  return {state.DataXMin, state.DataXMax, state.DataYMin, state.DataYMax};
}

/// The peak resident memory of the process so far, in MiB.
double PeakMebibytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  }
  return 0;
}

/// The optimum of the default run (ellipse 5 3 10000, step 0.25, threshold 0.1), from the run's
/// contour and records: the polygon's preparation, the table and the search.
void BM_OptimumDefault(benchmark::State& bench) {
  const auto state = EllipseRun("10000", "0.25", "0.1");
  OptimumOptions options;
  options.Threads = static_cast<int>(bench.range(0));
  for (auto _ : bench) {
    const auto polygon = ContourPolygonOf(*state);
    benchmark::DoNotOptimize(FindOptima(
        polygon, StartOf(*state), state->Step, {state->MinError2},
        RecordBoxes(StartBox(*state), state->ChosenEdge, state->Step, state->StepCount), options));
  }
}
BENCHMARK(BM_OptimumDefault)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

/// The long run's optimum (ellipse 5 3 9999, step 0.001, threshold 0.02: 10000 × 6000 lattice
/// lines) on the given number of threads; "peak_mib" is the process's peak memory so far.
void BM_OptimumLongRun(benchmark::State& bench) {
  const auto state = EllipseRun("9999", "0.001", "0.02");
  const auto polygon = ContourPolygonOf(*state);
  OptimumOptions options;
  options.Threads = static_cast<int>(bench.range(0));
  for (auto _ : bench) {
    benchmark::DoNotOptimize(FindOptima(
        polygon, StartOf(*state), state->Step, {state->MinError2},
        RecordBoxes(StartBox(*state), state->ChosenEdge, state->Step, state->StepCount), options));
  }
  bench.counters["peak_mib"] = PeakMebibytes();
}
BENCHMARK(BM_OptimumLongRun)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(15)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

/// The lattice's size against time and memory: the long run's ellipse and threshold searched on
/// lattices of the given step in micro-units (1000 = 0.001), on the default threads (second
/// argument 0, chosen by the work) or on the given number.
void BM_OptimumScaling(benchmark::State& bench) {
  const auto state = EllipseRun("9999", "0.001", "0.02");
  const auto polygon = ContourPolygonOf(*state);
  const double step = static_cast<double>(bench.range(0)) * 1e-6;
  OptimumOptions options;
  options.Threads = static_cast<int>(bench.range(1));
  for (auto _ : bench) {
    benchmark::DoNotOptimize(FindOptima(
        polygon, StartOf(*state), step, {state->MinError2},
        RecordBoxes(StartBox(*state), state->ChosenEdge, state->Step, state->StepCount), options));
  }
  bench.counters["lines_x"] = 10.0 / step;
  bench.counters["peak_mib"] = PeakMebibytes();
}
BENCHMARK(BM_OptimumScaling)
    ->ArgsProduct({{128000, 64000, 32000, 16000, 8000, 4000, 2000, 1000}, {0, 1, 2, 4, 8}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace rectfit
