#pragma once

// Contours as plain polygons for the tests of the exact figures, and Boost.Geometry, the judge
// those figures are held to.

#include <algorithm>
#include <boost/geometry.hpp>
#include <cmath>
#include <numbers>
#include <vector>

#include "calculate/calculate.h"
#include "contour/ellipse.h"
#include "geometry/exact.h"
#include "testing.h"

namespace rectfit::testing {

using Shape = std::vector<Vertex>;

inline Shape FromPoints(const Points& points) {
  Shape shape;
  for (const auto& [x, y] : points)
    shape.push_back({x, y});
  return shape;
}

inline Shape Reversed(Shape shape) {
  std::reverse(shape.begin(), shape.end());
  return shape;
}

/// The system's sampled ellipse for the field texts a, b and n.
inline Shape EllipseShape(const char* a, const char* b, const char* n) {
  FieldForm form;
  form.Edit[SemiAxisAEdit] = a;
  form.Edit[SemiAxisBEdit] = b;
  form.Edit[PointsEdit] = n;
  auto s = FreshState();
  int k = 0;
  GenerateEllipse(*s, form, k);
  Shape shape;
  for (int i = 1; i <= s->PointCount; ++i)
    shape.push_back({s->PointX[i], s->PointY[i]});
  return shape;
}

/// A five-pointed star as a simple polygon of ten corners, counter-clockwise.
inline Shape Star(double cx, double cy) {
  Shape shape;
  for (int i = 0; i < 10; ++i) {
    const double radius = i % 2 == 0 ? 3.0 : 1.2;
    const double angle = std::numbers::pi / 2 + i * std::numbers::pi / 5;
    shape.push_back({cx + radius * std::cos(angle), cy + radius * std::sin(angle)});
  }
  return shape;
}

namespace bg = boost::geometry;
using JudgePoint = bg::model::d2::point_xy<double>;
using JudgePolygon = bg::model::polygon<JudgePoint>;
using JudgeShapes = bg::model::multi_polygon<JudgePolygon>;

/// The judge's polygon of a shape: repeated corners dropped, oriented as Boost wants it.
inline JudgePolygon JudgeOf(const Shape& shape) {
  JudgePolygon polygon;
  for (const Vertex& v : shape)
    bg::append(polygon.outer(), JudgePoint(v.X, v.Y));
  bg::unique(polygon);
  bg::correct(polygon);
  return polygon;
}

}  // namespace rectfit::testing
