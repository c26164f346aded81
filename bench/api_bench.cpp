// The value API's cost per call: a fit of a small contour is all there is for the many small
// contours an image's tracing gives (a median of 7 points), so what surrounds the run counts.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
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

/// A closed polygon of `corners` corners on a circle off the axes, as an outline traced from a
/// picture lies: the run warns that it lies off the axes.
std::vector<Point> TracedLike(int corners) {
  constexpr double CentreX = 310.5, CentreY = 127.25, Radius = 9.5;
  std::vector<Point> points;
  for (int i = 0; i < corners; ++i) {
    const double angle = 2 * std::numbers::pi * i / corners;
    points.push_back({CentreX + Radius * std::cos(angle), CentreY + Radius * std::sin(angle)});
  }
  points.push_back(points.front());
  return points;
}

/// A whole fit of a small outline of 8, 20 or 50 corners, its warning's text not written.
void BM_FitOutline(benchmark::State& bench) {
  const std::vector<Point> points = TracedLike(static_cast<int>(bench.range(0)));
  for (auto _ : bench) {
    Run run = Approximate(points, {0.5, 0.1});
    benchmark::DoNotOptimize(run.Shown);
  }
}
BENCHMARK(BM_FitOutline)
    ->Arg(8)
    ->Arg(20)
    ->Arg(50)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", Least);

/// The texts of a run's warnings, as the Python module and --jsonl write them for each fit.
void BM_WarningTexts(benchmark::State& bench) {
  const Run run = Approximate(TracedLike(8), {0.5, 0.1});
  for (auto _ : bench) {
    for (const RunWarning& warning : run.Warnings) {
      std::string text = warning.Message();
      benchmark::DoNotOptimize(text);
    }
  }
}
BENCHMARK(BM_WarningTexts)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Least);

}  // namespace
}  // namespace rectfit
