/*
 * Times reading, formatting and saving a contour of the largest size. Each benchmark first builds
 * the same sampled ellipse, and those that read also write their input file, before the timed loop
 * starts, so setup stays out of the figures. A bare number-parsing loop over the same text gives a
 * lower bound to hold the readers against.
 */
#include <benchmark/benchmark.h>

#include <charconv>
#include <memory>

#include "calculate/calculate.h"
#include "calculate/state.h"
#include "contour/contourfile.h"
#include "contour/contourformat.h"
#include "contour/contourformats.h"
#include "contour/ellipse.h"
#include "core/realformat.h"
#include "tests/support/tempfolder.h"

namespace rectfit {
namespace {

/// The ellipse a = 5, b = 3 with n = 49999: exactly 100000 points, the contour arrays full.
std::unique_ptr<State> FullEllipse() {
  FieldForm form;
  form.Edit[PointsEdit] = "49999";
  auto state = std::make_unique<State>();
  GenerateEllipse(*state, form, state->LoopIndex);
  return state;
}

// The file is written once from the state that is then read into, so each pass loads the same
// points again.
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

/// The full ellipse in one of the formats, each number in its shortest text (17 digits or so),
/// as programs that write CSV, WKT or GeoJSON write doubles.
std::string FullContourAs(ContourFormat format) {
  const auto state = FullEllipse();
  std::string text = format == ContourFormat::Csv       ? "x,y\n"
                     : format == ContourFormat::Wkt     ? "POLYGON (("
                     : format == ContourFormat::GeoJson ? R"({"type": "Polygon", "coordinates": [[)"
                                                        : "";
  // The contour arrays are used from index 1, so the last point is at PointCount itself.
  for (int i = 1; i <= state->PointCount; ++i) {
    const std::string x = ShortestText(state->PointX[i]), y = ShortestText(state->PointY[i]);
    // The last point closes the brackets instead of adding a separator: points (1, 2) and (3, 4)
    // end as "3 4))" in WKT and as "[3, 4]]]}" in GeoJSON.
    const bool last = i == state->PointCount;
    if (format == ContourFormat::Csv) text += x + "," + y + "\n";
    if (format == ContourFormat::Xy) text += x + " " + y + "\n";
    if (format == ContourFormat::Wkt) text += x + " " + y + (last ? "))" : ", ");
    if (format == ContourFormat::GeoJson) text += "[" + x + ", " + y + (last ? "]]]}" : "], ");
  }
  return text;
}

/// Reading 100000 points through ReadContourPoints, the contour file's reader (xy) beside the
/// other formats' on the same numbers.
void BM_ReadFullContourAs(benchmark::State& bench) {
  // The benchmark's argument is the format's enum value as a number, hence the label with its name
  // below.
  const auto format = static_cast<ContourFormat>(bench.range(0));
  const testing::TempFolder folder;
  const std::string file = folder.Write("full", FullContourAs(format));
  ContourLayout layout;
  layout.Format = format;
  std::size_t points = 0;
  for (auto _ : bench)
    points = ReadContourPoints(file, layout).size();
  bench.counters["points"] = static_cast<double>(points);
  bench.SetLabel(std::string(NameOf(format)));
}
BENCHMARK(BM_ReadFullContourAs)
    ->Arg(static_cast<int>(ContourFormat::Xy))
    ->Arg(static_cast<int>(ContourFormat::Csv))
    ->Arg(static_cast<int>(ContourFormat::Wkt))
    ->Arg(static_cast<int>(ContourFormat::GeoJson))
    ->Unit(benchmark::kMillisecond);

/// The floor of reading numbers: std::from_chars over the same xy text's 200000 numbers, the
/// white space between them skipped, beside BM_ReadFullContourAs/xy.
void BM_FromCharsFullContour(benchmark::State& bench) {
  const std::string text = FullContourAs(ContourFormat::Xy);
  std::size_t numbers = 0;
  for (auto _ : bench) {
    const char* at = text.data();
    const char* const end = at + text.size();
    double sum = 0;
    // Restarted in each pass, so the counter shows one pass's numbers and not their total.
    numbers = 0;
    while (at < end) {
      // Compared as unsigned, since bytes above 127 would be negative in a signed char and pass
      // for white space.
      while (at < end && static_cast<unsigned char>(*at) <= ' ')
        ++at;
      // The text ends in a newline, so the last skip reaches the end; without this break an empty
      // range would be parsed and counted as one more number.
      if (at == end) break;
      double value = 0;
      // Parsing resumes where the number stopped. The text must hold nothing but numbers and white
      // space, because a failed parse returns its starting point and the loop would not advance.
      at = std::from_chars(at, end, value).ptr;
      sum += value;
      ++numbers;
    }
    benchmark::DoNotOptimize(sum);
  }
  bench.counters["numbers"] = static_cast<double>(numbers);
}
BENCHMARK(BM_FromCharsFullContour)->Unit(benchmark::kMillisecond);

// Makes the text in memory only, without touching a file.
void BM_FormatFullContour(benchmark::State& bench) {
  const auto state = FullEllipse();
  for (auto _ : bench)
    benchmark::DoNotOptimize(ContourText(*state));
}
BENCHMARK(BM_FormatFullContour)->Unit(benchmark::kMillisecond);

// From the second pass on, the write goes to a file that already exists.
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
