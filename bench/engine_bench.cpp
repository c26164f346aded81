// Engine speed: whole Calculate runs (conversions, the sampled ellipse, the run, the result
// texts), the engine alone on the default and the long run, with its own sums and with the
// step-by-step ones of the reference, and the floor that four dependent chains of additions set
// on this machine.
// The counter ns_per_segment is nanoseconds per segment evaluation (one segment of one
// EvaluateCandidates call): the run's time divided by moves × (points − 1).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "calculate/calculate.h"
#include "calculate/state.h"
#include "contour/ellipse.h"
#include "engine/engine.h"
#include "engine/reference/reference_engine.h"

namespace rectfit {
namespace {

using Clock = std::chrono::steady_clock;

/// With --benchmark_repetitions: the least of the repetitions, the figure least disturbed by
/// whatever else the machine runs.
double Least(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}

/// Adds the moves and the nanoseconds per segment evaluation of the timed loop.
void ReportPerSegment(benchmark::State& bench, Clock::duration elapsed, int moves, int points) {
  const double segments = static_cast<double>(moves) * (points - 1);
  const double nanoseconds = std::chrono::duration<double, std::nano>(elapsed).count();
  bench.counters["moves"] = moves;
  bench.counters["points"] = points;
  bench.counters["ns_per_segment"] =
      nanoseconds / (segments * static_cast<double>(bench.iterations()));
}

FieldForm EllipseForm(const char* a, const char* b, const char* n, const char* step,
                      const char* threshold) {
  FieldForm form;
  form.Edit[SemiAxisAEdit] = a;
  form.Edit[SemiAxisBEdit] = b;
  form.Edit[PointsEdit] = n;
  form.Edit[StepEdit] = step;
  form.Edit[ThresholdEdit] = threshold;
  return form;
}

/// One whole Calculate: conversions, the sampled ellipse, the run and the result texts.
void RunCalculate(benchmark::State& bench, FieldForm form) {
  auto state = std::make_unique<State>();
  Results results;
  const auto start = Clock::now();
  for (auto _ : bench) {
    results = Calculate(*state, form);
    benchmark::DoNotOptimize(results);
  }
  ReportPerSegment(bench, Clock::now() - start, results.Moves, state->PointCount);
}

/// The engine alone (StartRun, IterateMoves, ShowResults) on an ellipse sampled beforehand, with
/// the sums of the run that makeRun makes.
void RunEngine(benchmark::State& bench, const FieldForm& form,
               RunContext (*makeRun)(RunCounters&)) {
  auto state = std::make_unique<State>();
  state->MinError2 = form.FieldValue(ThresholdEdit);
  state->Step = form.FieldValue(StepEdit);
  GenerateEllipse(*state, form, state->LoopIndex);
  int moves = 0;
  const auto begin = Clock::now();
  for (auto _ : bench) {
    state->BoxXMax = state->DataXMax;
    state->BoxXMin = state->DataXMin;
    state->BoxYMax = state->DataYMax;
    state->BoxYMin = state->DataYMin;
    RunContext run = makeRun(*state);
    StartRun(*state, run);
    IterateMoves(*state, run);
    const auto results = ShowResults(*state, run);
    moves = results.Moves;
    benchmark::DoNotOptimize(results);
  }
  ReportPerSegment(bench, Clock::now() - begin, moves, state->PointCount);
}

FieldForm LongRunForm() {
  return EllipseForm("5", "3", "9999", "0.001", "0.02");
}

FieldForm DefaultForm() {
  return EllipseForm("5", "3", "10000", "0.25", "0.1");
}

void BM_DefaultCalculate(benchmark::State& bench) {
  RunCalculate(bench, DefaultForm());
}
BENCHMARK(BM_DefaultCalculate)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Least);

void BM_DefaultRun(benchmark::State& bench) {
  RunEngine(bench, DefaultForm(), CalculateRun);
}
BENCHMARK(BM_DefaultRun)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Least);

void BM_DefaultRunReference(benchmark::State& bench) {
  RunEngine(bench, DefaultForm(), reference::CalculateRun);
}
BENCHMARK(BM_DefaultRunReference)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Least);

void BM_LongRunCalculate(benchmark::State& bench) {
  RunCalculate(bench, LongRunForm());
}
BENCHMARK(BM_LongRunCalculate)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Least);

void BM_LongRun(benchmark::State& bench) {
  RunEngine(bench, LongRunForm(), CalculateRun);
}
BENCHMARK(BM_LongRun)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Least);

void BM_LongRunReference(benchmark::State& bench) {
  RunEngine(bench, LongRunForm(), reference::CalculateRun);
}
BENCHMARK(BM_LongRunReference)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Least);

/// A run with the blocks' sums at every contour length, and one with the plain sums.
RunContext BlockRun(RunCounters& state) {
  RunContext run = CalculateRun(state);
  run.Sums = &BlockSums;
  return run;
}

RunContext PlainRun(RunCounters& state) {
  RunContext run = CalculateRun(state);
  run.Sums = &PlainSums;
  return run;
}

/// Short contours (the ellipse 5 3 n of 2n points, at the default step and threshold: 7 to 9
/// moves; with the second argument 1, at step 0.02 and threshold 0.02: some hundred moves) with
/// the engine's sums, the blocks' and the plain ones, and the reference: where the blocks start
/// to pay.
FieldForm SmallForm(const benchmark::State& bench) {
  static std::string points;
  points = std::to_string(bench.range(0));
  if (bench.range(1) == 1) return EllipseForm("5", "3", points.c_str(), "0.02", "0.02");
  return EllipseForm("5", "3", points.c_str(), "0.25", "0.1");
}

void BM_SmallRun(benchmark::State& bench) {
  RunEngine(bench, SmallForm(bench), CalculateRun);
}
void BM_SmallRunBlocks(benchmark::State& bench) {
  RunEngine(bench, SmallForm(bench), BlockRun);
}
void BM_SmallRunPlain(benchmark::State& bench) {
  RunEngine(bench, SmallForm(bench), PlainRun);
}
void BM_SmallRunReference(benchmark::State& bench) {
  RunEngine(bench, SmallForm(bench), reference::CalculateRun);
}
void SmallSizes(benchmark::internal::Benchmark* b) {
  for (const int moves : {0, 1}) {
    for (const int n : {4, 11, 25, 50, 90, 100, 110, 125, 150, 500})
      b->Args({n, moves});
  }
  b->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Least);
}
BENCHMARK(BM_SmallRun)->Apply(SmallSizes);
BENCHMARK(BM_SmallRunBlocks)->Apply(SmallSizes);
BENCHMARK(BM_SmallRunPlain)->Apply(SmallSizes);
BENCHMARK(BM_SmallRunReference)->Apply(SmallSizes);

/// The floor: four dependent chains of double additions over 20000 values, interleaved, as the
/// four candidate sums of one evaluation are. One segment is one addition in each chain.
void BM_Floor(benchmark::State& bench) {
  constexpr int Count = 20000;
  std::vector<double> values(Count);
  std::mt19937_64 random(1);
  std::uniform_real_distribution<double> value(0, 0.01);
  for (auto& v : values)
    v = value(random);
  const auto begin = Clock::now();
  for (auto _ : bench) {
    // Distinct starts, so that no two chains are the same computation.
    double s1 = 0, s2 = 1, s3 = 2, s4 = 3;
    for (const double v : values) {
      s1 += v;
      s2 += v;
      s3 += v;
      s4 += v;
    }
    benchmark::DoNotOptimize(s1);
    benchmark::DoNotOptimize(s2);
    benchmark::DoNotOptimize(s3);
    benchmark::DoNotOptimize(s4);
  }
  ReportPerSegment(bench, Clock::now() - begin, 1, Count + 1);
}
BENCHMARK(BM_Floor)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Least);

}  // namespace
}  // namespace rectfit

BENCHMARK_MAIN();
