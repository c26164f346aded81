#pragma once

#include <vector>

namespace rectfit {

/// A point of the plane: a contour's corner, a position read from a file, a drawing's world point.
struct Point {
  double X = 0;
  double Y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

/// The corners of a closed ring in order; a ring read from a file keeps its closing point.
using Ring = std::vector<Point>;

/// One polygon of a shape: its exterior ring and the rings of its holes.
struct Part {
  Ring Exterior;
  std::vector<Ring> Holes;
  friend bool operator==(const Part&, const Part&) = default;
};

/// A shape as a layer holds it: one or more polygons, each with its holes.
struct Shape {
  std::vector<Part> Parts;
  friend bool operator==(const Shape&, const Shape&) = default;
};

}  // namespace rectfit
