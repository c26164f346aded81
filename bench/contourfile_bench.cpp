#include <benchmark/benchmark.h>

#include <memory>

#include "calculate/calculate.h"
#include "contour/contourfile.h"
#include "contour/contourformat.h"
#include "contour/ellipse.h"
#include "tests/tempfolder.h"

namespace rectfit {
namespace {

/// The ellipse a = 5, b = 3 with n = 49999: exactly 100000 points, the contour arrays full.
std::unique_ptr<State> FullEllipse() {
  FieldForm form(QLocale::c());
  form.Edit[PointsEdit] = "49999";
  auto state = std::make_unique<State>();
  GenerateEllipse(*state, form, state->LoopIndex);
  return state;
}

void BM_ReadFullContourFile(benchmark::State& bench) {
  const testing::TempFolder folder;
  const std::string file = folder.File("full.txt");
  auto state = FullEllipse();
  WriteContourFile(*state, file);
  for (auto _ : bench) {
    ReadContourFile(*state, file, state->LoopIndex);
    benchmark::DoNotOptimize(state->PointCount);
  }
  bench.counters["points"] = state->PointCount;
}
BENCHMARK(BM_ReadFullContourFile)->Unit(benchmark::kMillisecond);

void BM_FormatFullContour(benchmark::State& bench) {
  const auto state = FullEllipse();
  for (auto _ : bench)
    benchmark::DoNotOptimize(ContourText(*state));
}
BENCHMARK(BM_FormatFullContour)->Unit(benchmark::kMillisecond);

void BM_SaveFullContourFile(benchmark::State& bench) {
  const testing::TempFolder folder;
  const std::string file = folder.File("full.txt");
  const auto state = FullEllipse();
  for (auto _ : bench)
    WriteContourFile(*state, file);
}
BENCHMARK(BM_SaveFullContourFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rectfit
