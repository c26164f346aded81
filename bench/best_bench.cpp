#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <vector>

#include "geometry/best.h"
#include "geometry/bestangle.h"
#include "geometry/optimum.h"

namespace rectfit {
namespace {

/// The outline of scikit-image's horse picture (2645 points), traced by
/// skimage.measure.find_contours at level 0.5, y pointing up.
std::vector<Point> HorsePoints() {
  std::ifstream file(RECTFIT_BENCH_DATA "/horse.txt");
  std::vector<Point> points;
  for (Point v; file >> v.X >> v.Y;)
    points.push_back(v);
  return points;
}

ContourPolygon TracedHorse() {
  return *MakeContourPolygon(HorsePoints());
}

/// The lattice of 60 lines across the contour's longer side, from its bounding box.
double SixtyLineStep(const ContourPolygon& polygon) {
  const Box& b = polygon.Bounds;
  return std::max(b.XMax - b.XMin, b.YMax - b.YMin) / 60;
}

/// The lattice search the best rectangle at all is measured against: 60 lines per axis on the
/// horse, threshold as the argument in hundredths, on every processor.
void BM_HorseLatticeSixty(benchmark::State& bench) {
  const ContourPolygon polygon = TracedHorse();
  const double threshold = static_cast<double>(bench.range(0)) / 100;
  OptimumOptions options;
  for (auto _ : bench) {
    benchmark::DoNotOptimize(
        FindOptima(polygon, polygon.Bounds, SixtyLineStep(polygon), {threshold}, {}, options));
  }
}
BENCHMARK(BM_HorseLatticeSixty)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

/// The best rectangle at all on the horse, proven to 1e-9, threshold as above; threads as the
/// second argument (0: every processor).
void BM_HorseBestAtAll(benchmark::State& bench) {
  const ContourPolygon polygon = TracedHorse();
  const double threshold = static_cast<double>(bench.range(0)) / 100;
  BestOptions options;
  options.Limits.Threads = static_cast<int>(bench.range(1));
  for (auto _ : bench)
    benchmark::DoNotOptimize(FindBestFit(polygon, threshold, {}, options));
}
BENCHMARK(BM_HorseBestAtAll)->ArgsProduct({{5, 10, 20}, {1, 0}})->Unit(benchmark::kMillisecond);

/// Italy's largest ring in GeoPandas' naturalearth_lowres (65 points, in degrees).
std::vector<Point> ItalyPoints() {
  std::ifstream file(RECTFIT_BENCH_DATA "/italy.txt");
  std::vector<Point> points;
  for (Point v; file >> v.X >> v.Y;)
    points.push_back(v);
  return points;
}

/// The best rectangle at all over every angle of `points` within 0.1 at the tolerance in
/// thousandths as the first argument, on the threads of the second (0: every processor);
/// reports the intervals of angles and the sets of rectangles looked at.
void BestOverAngles(benchmark::State& bench, const std::vector<Point>& points) {
  const std::vector<Point> corners = DistinctCorners(points);
  BestOptions options;
  options.Tolerance = static_cast<double>(bench.range(0)) / 1000;
  options.Limits.Threads = static_cast<int>(bench.range(1));
  std::optional<BestTurnedFit> fit;
  for (auto _ : bench)
    fit = FindBestTurnedFit(corners, 0.1, options);
  if (fit) {
    bench.counters["intervals"] = static_cast<double>(fit->Intervals);
    bench.counters["cells"] = static_cast<double>(fit->Fit.Cells);
    bench.counters["degrees"] = fit->Degrees;
    bench.counters["type1"] = fit->Fit.Type1;
  }
}

void BM_HorseOverAngles(benchmark::State& bench) {
  BestOverAngles(bench, HorsePoints());
}
BENCHMARK(BM_HorseOverAngles)
    ->ArgsProduct({{10}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_ItalyOverAngles(benchmark::State& bench) {
  BestOverAngles(bench, ItalyPoints());
}
BENCHMARK(BM_ItalyOverAngles)
    ->ArgsProduct({{10, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace rectfit
