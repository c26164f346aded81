// The value API's cost per call: a fit of a small contour is all there is for the many small
// contours an image's tracing gives (a median of 7 points), so what surrounds the run counts.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "rectfit/rectfit.h"

namespace rectfit {
namespace {

double Least(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}

/// The unit square closed back to its first corner, as a traced contour comes.
std::vector<Point> Square() {
  return {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
}

/// A whole fit of the 5-point square: the contour made from the points, the run, its records
/// and the check after it (with the final rectangle's exact figures).
void BM_FitFivePoints(benchmark::State& bench) {
  const std::vector<Point> points = Square();
  for (auto _ : bench) {
    Run run = Approximate(Contour::FromPoints(points), {0.25, 0.1});
    benchmark::DoNotOptimize(run.Shown);
  }
}
BENCHMARK(BM_FitFivePoints)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Least);

/// The default ellipse through the value API, beside BM_DefaultCalculate of the engine's bench.
void BM_FitDefaultEllipse(benchmark::State& bench) {
  const Contour ellipse = Contour::Ellipse(5, 3, 10000);
  for (auto _ : bench) {
    Run run = Approximate(ellipse);
    benchmark::DoNotOptimize(run.Shown);
  }
}
BENCHMARK(BM_FitDefaultEllipse)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Least);

}  // namespace
}  // namespace rectfit
