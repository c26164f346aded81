#pragma once

// Contours as plain polygons for the tests of the exact figures, and Boost.Geometry, the judge
// those figures are held to.

#include <algorithm>
#include <boost/geometry.hpp>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <vector>

#include "calculate/calculate.h"
#include "contour/ellipse.h"
#include "geometry/exact.h"
#include "geometry/optimum.h"
#include "testing.h"
#include "windowstate.h"

namespace rectfit::testing {

using Shape = std::vector<Point>;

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
  for (const Point& v : shape)
    bg::append(polygon.outer(), JudgePoint(v.X, v.Y));
  bg::unique(polygon);
  bg::correct(polygon);
  return polygon;
}

/// The judge's area of the contour inside `box`.
inline double JudgeArea(const JudgePolygon& contour, const Box& box) {
  const JudgePolygon rectangle = JudgeOf(Shape{
      {box.XMin, box.YMin}, {box.XMax, box.YMin}, {box.XMax, box.YMax}, {box.XMin, box.YMax}});
  JudgeShapes inside;
  bg::intersection(contour, rectangle, inside);
  return bg::area(inside);
}

/// Every reachable rectangle clipped by the judge: the least type I error among those whose type
/// II error is at most the threshold, once with the threshold lowered and once raised by
/// `margin` (near the bound either may be the answer).
struct BruteForce {
  std::optional<double> Strict, Loose;
};

inline BruteForce BruteForceBest(const Shape& shape, const Lattice& lattice, double threshold,
                                 double margin) {
  const JudgePolygon judge = JudgeOf(shape);
  const double contourArea = bg::area(judge);
  BruteForce best;
  auto lower = [](std::optional<double>& to, double value) {
    if (!to || value < *to) to = value;
  };
  for (std::int64_t i = 0; i < lattice.LeftCount(); ++i) {
    for (std::int64_t j = 0; j < lattice.RightCount(); ++j) {
      if (!(lattice.Left(i) < lattice.Right(j))) break;
      for (std::int64_t k = 0; k < lattice.BottomCount(); ++k) {
        for (std::int64_t l = 0; l < lattice.TopCount(); ++l) {
          const Box box{lattice.Left(i), lattice.Right(j), lattice.Bottom(k), lattice.Top(l)};
          if (!(box.YMin < box.YMax)) break;
          const double inside = JudgeArea(judge, box);
          const double boxArea = (box.XMax - box.XMin) * (box.YMax - box.YMin);
          const double type1 = (contourArea - inside) / contourArea;
          const double type2 = (boxArea - inside) / boxArea;
          if (type2 <= threshold - margin) lower(best.Strict, type1);
          if (type2 <= threshold + margin) lower(best.Loose, type1);
        }
      }
    }
  }
  return best;
}

}  // namespace rectfit::testing
