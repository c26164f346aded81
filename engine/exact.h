#pragma once

#include <optional>
#include <vector>

#include "core/state.h"

namespace rectfit {

/// A corner of the contour polygon.
struct Vertex {
  double X = 0;
  double Y = 0;
  friend bool operator==(const Vertex&, const Vertex&) = default;
};

/// An axis-parallel rectangle [XMin, XMax] × [YMin, YMax]. It has no area when its width or its
/// height is 0 or negative.
struct Box {
  double XMin = 0;
  double XMax = 0;
  double YMin = 0;
  double YMax = 0;
  friend bool operator==(const Box&, const Box&) = default;
};

/// The current rectangle of the state.
Box CurrentBox(const State& state);

/// The rectangle after each record of a run: element 0 is record 1, the starting rectangle (the
/// extremes), and element r − 1 the rectangle after the move of record r, replayed from
/// ChosenEdge with the arithmetic of the move itself, so the last one is the run's final
/// rectangle bit for bit.
std::vector<Box> RecordBoxes(const State& state, int stepCount);

/// The contour as a simple closed polygon, prepared once for exact areas against any rectangle.
struct ContourPolygon {
  /// Corners in contour order, the first repeated at the end to close the polygon.
  std::vector<double> X, Y;
  /// Each edge's term of the area sum over the whole polygon (see AreaInside).
  std::vector<double> FullTerm;
  Box Bounds;
  double Area = 0;         // enclosed area, > 0
  double Orientation = 1;  // +1 counter-clockwise, −1 clockwise
};

/// The corners of a closed contour: a point equal to the one before it is dropped, and so are
/// final points equal to the first (the contour's closing repeat).
std::vector<Vertex> DistinctCorners(const std::vector<Vertex>& points);

/// Whether the closed polygon through `corners` (no two consecutive corners equal, the last not
/// equal to the first) is simple: no corner repeated, no two edges meeting except neighbours at
/// their shared corner. Decided with exact orientation tests by a sweep in O(N log N).
bool IsSimplePolygon(const std::vector<Vertex>& corners);

/// The polygon through the contour's points, or nothing when they do not make a simple polygon
/// (fewer than three distinct corners, a self-intersection, no area).
std::optional<ContourPolygon> MakeContourPolygon(const std::vector<Vertex>& points);

/// The state's contour, points 1 to PointCount closed back to point 1, as MakeContourPolygon.
std::optional<ContourPolygon> ContourPolygonOf(const State& state);

/// The exact figures of one rectangle; a figure that does not exist is absent.
struct ExactErrors {
  /// The share of the contour's area outside the rectangle; 1 for a rectangle without area.
  std::optional<double> Type1;
  /// The share of the rectangle's area outside the contour; absent for a rectangle without area.
  std::optional<double> Type2;
};

/// Exact type I and type II errors of `box` for the contour; both absent without a polygon.
ExactErrors ExactErrorsOf(const std::optional<ContourPolygon>& polygon, const Box& box);

/// ExactErrorsOf for each of `boxes` in turn, much faster when each rectangle is the one before
/// with one side moved inwards (as along a run's records): then only the edges that meet the strip
/// given up are clipped. The figures agree with ExactErrorsOf's to within a few roundings.
std::vector<ExactErrors> ExactErrorsOfRecords(const std::optional<ContourPolygon>& polygon,
                                              const std::vector<Box>& boxes);

}  // namespace rectfit
