#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "geometry/best.h"
#include "geometry/optimum.h"

namespace rectfit {
namespace {

/// The contour of bench/data/`name`.txt (x y pairs).
ContourPolygon ContourOfFile(const std::string& name) {
  std::ifstream file(RECTFIT_BENCH_DATA "/" + name + ".txt");
  std::vector<Point> points;
  for (Point v; file >> v.X >> v.Y;)
    points.push_back(v);
  return *MakeContourPolygon(points);
}

/// The outline of scikit-image's horse picture (2645 points), traced by
/// skimage.measure.find_contours at level 0.5, y pointing up.
ContourPolygon TracedHorse() {
  return ContourOfFile("horse");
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
  std::optional<BestFit> fit;
  for (auto _ : bench)
    benchmark::DoNotOptimize(fit = FindBestFit(polygon, threshold, {}, options));
  bench.counters["cells"] = fit ? static_cast<double>(fit->Cells) : 0;
}
BENCHMARK(BM_HorseBestAtAll)->ArgsProduct({{5, 10, 20}, {1, 0}})->Unit(benchmark::kMillisecond);

// The largest part of a country of GeoPandas' naturalearth_lowres layer, in metres
// (EPSG:6933): "italy" (66 points) and "france" (48 points), 1e6 m from the origin.

/// The lattice search of 60 lines on the country, threshold 0.1, on every processor.
void BM_CountryLatticeSixty(benchmark::State& bench, const std::string& name) {
  const ContourPolygon polygon = ContourOfFile(name);
  OptimumOptions options;
  for (auto _ : bench) {
    benchmark::DoNotOptimize(
        FindOptima(polygon, polygon.Bounds, SixtyLineStep(polygon), {0.1}, {}, options));
  }
}
BENCHMARK_CAPTURE(BM_CountryLatticeSixty, italy, "italy")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CountryLatticeSixty, france, "france")->Unit(benchmark::kMillisecond);

/// The best rectangle at all on the country, proven to 1e-9, threshold 0.1; threads as the
/// argument (0: every processor).
void BM_CountryBestAtAll(benchmark::State& bench, const std::string& name) {
  const ContourPolygon polygon = ContourOfFile(name);
  BestOptions options;
  options.Limits.Threads = static_cast<int>(bench.range(0));
  std::optional<BestFit> fit;
  for (auto _ : bench)
    benchmark::DoNotOptimize(fit = FindBestFit(polygon, 0.1, {}, options));
  bench.counters["cells"] = fit ? static_cast<double>(fit->Cells) : 0;
}
BENCHMARK_CAPTURE(BM_CountryBestAtAll, italy, "italy")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CountryBestAtAll, france, "france")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rectfit
