#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "calculate/calculate.h"
#include "calculate/state.h"
#include "checks/runboxes.h"
#include "geometry/orientation.h"

namespace rectfit {
namespace {

/// The default ellipse (5 3 10000: 20000 points) as Calculate samples it.
std::vector<Point> DefaultEllipse() {
  auto state = std::make_unique<State>();
  FieldForm form;
  Calculate(*state, form);
  std::vector<Point> points;
  for (int i = 1; i <= state->PointCount; ++i)
    points.push_back({state->PointX[i], state->PointY[i]});
  return points;
}

/// The outline of scikit-image's horse picture (2645 points over 371 × 304 pixels), traced by
/// skimage.measure.find_contours at level 0.5, y pointing up.
std::vector<Point> TracedHorse() {
  std::ifstream file(RECTFIT_BENCH_DATA "/horse.txt");
  std::vector<Point> points;
  for (Point v; file >> v.X >> v.Y;)
    points.push_back(v);
  return points;
}

/// The horse's lattice: about 210 × 175 lines.
constexpr double HorseStep = 1.75;

OrientationOptions OnThreads(int threads) {
  OrientationOptions options;
  options.Optimum.Threads = threads;
  return options;
}

/// The best orientation of the default run's contour (step 0.25, threshold 0.1): 180 angles and
/// the refinement, on the given threads (0: every processor).
void BM_BestOrientationEllipse(benchmark::State& bench) {
  const std::vector<Point> points = DefaultEllipse();
  const OrientationOptions options = OnThreads(static_cast<int>(bench.range(0)));
  std::size_t tried = 0;
  for (auto _ : bench) {
    const OrientationReport report = BestOrientation(points, 0.25, 0.1, options);
    tried = report.Tried.size();
    benchmark::DoNotOptimize(report);
  }
  bench.counters["angles"] = static_cast<double>(tried);
}
BENCHMARK(BM_BestOrientationEllipse)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_BestOrientationHorse(benchmark::State& bench) {
  const std::vector<Point> points = TracedHorse();
  const OrientationOptions options = OnThreads(static_cast<int>(bench.range(0)));
  std::size_t tried = 0;
  for (auto _ : bench) {
    const OrientationReport report = BestOrientation(points, HorseStep, 0.1, options);
    tried = report.Tried.size();
    benchmark::DoNotOptimize(report);
  }
  bench.counters["angles"] = static_cast<double>(tried);
}
BENCHMARK(BM_BestOrientationHorse)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

/// One angle's parts, for what the search shares across angles: the simplicity test (made once
/// for all angles), the polygon of the turned corners (each angle) and one angle's optimum.
void BM_OrientationParts(benchmark::State& bench) {
  const std::vector<Point> points = bench.range(0) == 0 ? DefaultEllipse() : TracedHorse();
  const double step = bench.range(0) == 0 ? 0.25 : HorseStep;
  const std::vector<Point> corners = DistinctCorners(points);
  const std::vector<Point> turned = IntoFrame(corners, RotationOf(17));
  OptimumOptions one;
  one.Threads = 1;
  for (auto _ : bench) {
    switch (bench.range(1)) {
      case 0:
        benchmark::DoNotOptimize(IsSimplePolygon(corners));
        break;
      case 1:
        benchmark::DoNotOptimize(PolygonOfSimpleCorners(turned));
        break;
      default:
        benchmark::DoNotOptimize(OptimumAtAngle(points, 17, step, 0.1, {}, one));
        break;
    }
  }
}
BENCHMARK(BM_OrientationParts)
    ->ArgNames({"horse", "part"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rectfit
