/*
 * Copies contours out of a caller's strided table or a contour file into vectors of points. The
 * table readers do not refuse a NaN or an infinity: the row search reports where the first one is,
 * and the checked copy returns a flag beside all the rows, so refusing is the caller's decision.
 */
#include "python/points.h"

#include <cmath>

namespace rectfit {

int FirstNonFiniteRow(const PointView& points) {
  for (int i = 0; i < points.Count; ++i) {
    if (!std::isfinite(points.X(i)) || !std::isfinite(points.Y(i))) return i;
  }
  return -1;
}

std::vector<Point> VerticesOf(const PointView& points) {
  std::vector<Point> vertices;
  vertices.reserve(static_cast<std::size_t>(points.Count));
  for (int i = 0; i < points.Count; ++i)
    vertices.push_back({points.X(i), points.Y(i)});
  return vertices;
}

std::pair<std::vector<Point>, bool> CheckedVerticesOf(const PointView& points) {
  std::pair<std::vector<Point>, bool> checked{{}, true};
  // Both names refer into the pair, so filling them fills what is returned.
  auto& [vertices, finite] = checked;
  vertices.reserve(static_cast<std::size_t>(points.Count));
  for (int i = 0; i < points.Count; ++i) {
    const Point point{points.X(i), points.Y(i)};
    // Without a branch a row: a contour of NaNs is all but never handed in.
    finite &= std::isfinite(point.X) & std::isfinite(point.Y);
    vertices.push_back(point);
  }
  return checked;
}

std::vector<Point> ContourFilePoints(const std::string& fileName, const ContourLayout& layout) {
  std::vector<Point> points;
  for (const Point& point : ReadContourPoints(fileName, layout))
    points.push_back({point.X, point.Y});
  return points;
}

}  // namespace rectfit
