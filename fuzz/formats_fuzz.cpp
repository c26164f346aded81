// Feeds arbitrary bytes to the CSV, WKT and GeoJSON readers and checks what they must always
// hold: the reading ends with points or one of the system's file faults, within the capacity;
// every point is finite; and the points, written back as CSV in their shortest texts, read back
// bit for bit. The first byte picks the format and the GeoJSON feature and part.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "contour/contourformats.h"
#include "core/realformat.h"
#include "core/state.h"
#include "fuzz/fuzzinput.h"

namespace rectfit {
namespace {

void Require(bool condition, const char* what) {
  fuzzing::Require(condition, "formats_fuzz", what);
}

bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace
}  // namespace rectfit

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rectfit;
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  constexpr ContourFormat Formats[] = {ContourFormat::Csv, ContourFormat::Wkt,
                                       ContourFormat::GeoJson};
  const ContourFormat format = Formats[choice % 3];
  ContourLayout layout;
  if (choice & 0x10) layout.Feature = (choice >> 5) & 3;
  if (choice & 0x80) layout.Part = (choice >> 2) & 3;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::vector<Point> points;
  try {
    points = ParseContourText(bytes, layout, format);
  } catch (const FileFault&) {
    return 0;
  }
  Require(points.size() <= static_cast<std::size_t>(MaxPoints), "more points than the capacity");
  std::string csv;
  for (const Point& p : points) {
    Require(std::isfinite(p.X) && std::isfinite(p.Y), "a point that is not finite");
    csv += ShortestText(p.X) + "," + ShortestText(p.Y) + "\n";
  }
  const std::vector<Point> back = ParseContourText(csv, {}, ContourFormat::Csv);
  Require(back.size() == points.size(), "the points read back to another count");
  for (std::size_t i = 0; i < points.size(); ++i)
    Require(SameBits(back[i].X, points[i].X) && SameBits(back[i].Y, points[i].Y),
            "a point read back to other bits");
  return 0;
}
