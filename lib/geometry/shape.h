#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/point.h"
#include "geometry/box.h"
#include "geometry/exact.h"

namespace rectfit {

/// Why and where a shape is not a valid polygon of a layer.
struct ShapeFault {
  std::string Reason;
  Point At;
};

/// The first fault of `shape` as a valid polygon must be free of: a ring of fewer than three
/// corners or of no area, a ring that crosses itself, two rings that cross or share an edge, two
/// rings of a part that touch at two points, a hole outside its shell or inside another hole of
/// it, two parts whose insides overlap, rings of a part touching in a cycle that cuts its interior
/// apart. Rings may touch at single points otherwise. Nothing when the shape is valid.
std::optional<ShapeFault> ShapeFaultOf(const Shape& shape);

/// Raises the system's error "Invalid shape: REASON at (X, Y)" for a shape that is not valid.
void RequireValidShape(const Shape& shape);

/// The corners of a valid shape as one closed chain whose edges are those of every ring, each
/// exterior counter-clockwise and each hole clockwise, joined by bridges that run out from the
/// first ring and back along the same segments. Every area sum over the chain's edges is the
/// shape's: a bridge's two passes cancel term for term. A shape of one ring is its distinct
/// corners, as a contour's.
std::vector<Point> ChainOf(const Shape& shape);

/// ChainOf(shape) moved by (−shiftX, −shiftY), as a reader that shifts a ring onto the axes
/// moves it.
std::vector<Point> ShiftedChainOf(const Shape& shape, double shiftX, double shiftY);

/// The polygon of a valid shape for exact areas (its chain), nothing when it has no area.
std::optional<ContourPolygon> ShapePolygonOf(const Shape& shape);

/// The bounding box of every ring of the shape.
Box BoundsOf(const Shape& shape);

/// The signed area of a closed ring (positive counter-clockwise).
double SignedAreaOf(const Ring& ring);

/// The part with the largest area (the first of equals); 0 for a shape without parts.
std::size_t LargestPartOf(const Shape& shape);

/// The points with more inserted, evenly, on every segment between consecutive points longer than
/// `longest`, so that none is longer (a closed ring's closing segment is one of them). The
/// points as they are for a `longest` that is not a positive finite number.
std::vector<Point> Densified(const std::vector<Point>& points, double longest);

/// Every ring of the shape but the exterior of part `runPart` (the ring a greedy run takes): the
/// holes and other parts that a picture draws beside the run's ring, in the shape's order.
std::vector<Ring> OtherRingsOf(const Shape& shape, std::size_t runPart);

/// How many rings the shape has, exteriors and holes.
std::size_t RingCountOf(const Shape& shape);

}  // namespace rectfit
