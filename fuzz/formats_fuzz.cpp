// Feeds arbitrary bytes to the CSV, WKT and GeoJSON readers and checks what they must always
// hold: the reading ends with a shape or one of the system's file faults, within the capacity
// in all its rings; every point is finite; a fault's message holds no control character; the
// greedy's ring is one of the shape's; and the points, written back as CSV in their shortest
// texts, read back bit for bit. GeoJSON is also read as a layer, each feature's shape within the
// capacity. The first byte picks the format and the GeoJSON feature and the part.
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
#include "core/limits.h"
#include "core/realformat.h"
#include "fuzz/fuzzinput.h"

namespace rectfit {
namespace {

void Require(bool condition, const char* what) {
  fuzzing::Require(condition, "formats_fuzz", what);
}

/// A shape within the capacity in all its rings, of finite points.
void CheckShape(const Shape& shape) {
  std::size_t count = 0;
  const auto take = [&count](const Ring& ring) {
    count += ring.size();
    for (const Point& p : ring)
      Require(std::isfinite(p.X) && std::isfinite(p.Y), "a shape's point that is not finite");
  };
  for (const Part& part : shape.Parts) {
    take(part.Exterior);
    for (const Ring& hole : part.Holes)
      take(hole);
  }
  Require(count <= static_cast<std::size_t>(MaxPoints), "a shape of more points than the capacity");
}

/// A message shows the file's control characters escaped, so that a NUL cannot cut it short.
void CheckMessage(std::string_view message) {
  for (const char c : message)
    Require(static_cast<unsigned char>(c) >= ' ' && c != '\x7F',
            "a control character in a message");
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
  // Only the choices the format can hold: the others are refused before any reading.
  if ((choice & 0x10) && format == ContourFormat::GeoJson) layout.Feature = (choice >> 5) & 3;
  if ((choice & 0x80) && format != ContourFormat::Csv) layout.Part = (choice >> 2) & 3;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  if (format == ContourFormat::GeoJson) {
    try {
      for (const Feature& feature : ParseFeatureLayer(bytes).Features)
        if (feature.Geometry) CheckShape(*feature.Geometry);
    } catch (const FileFault& fault) {
      CheckMessage(fault.what());
    }
  }
  Shape shape;
  std::vector<Point> points;
  try {
    shape = ParseContourShape(bytes, layout, format);
    points = GreedyRing(shape, layout.Part);
  } catch (const FileFault& fault) {
    CheckMessage(fault.what());
    return 0;
  }
  CheckShape(shape);
  bool found = false;
  for (const Part& part : shape.Parts)
    found = found || part.Exterior == points;
  Require(found, "a greedy ring that is no part's exterior");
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
