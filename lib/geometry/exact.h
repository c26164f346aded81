#pragma once

#include <optional>
#include <vector>

#include "geometry/box.h"

namespace rectfit {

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
std::vector<Point> DistinctCorners(const std::vector<Point>& points);

/// Whether the closed polygon through `corners` (no two consecutive corners equal, the last not
/// equal to the first) is simple: no corner repeated, no two edges meeting except neighbours at
/// their shared corner. Decided with exact orientation tests by a sweep in O(N log N).
bool IsSimplePolygon(const std::vector<Point>& corners);

/// The sign of the turn from a through b to c, decided exactly: +1 when c lies left of the line
/// from a to b, −1 right of it, 0 on it.
int ExactTurn(const Point& a, const Point& b, const Point& c);

/// Whether the closed segments a–b and c–d have a point in common, decided exactly.
bool SegmentsMeet(const Point& a, const Point& b, const Point& c, const Point& d);

/// A point where the closed polygon through `corners` (as IsSimplePolygon takes them) fails to be
/// simple: a corner visited twice, a spike's tip, or where two edges meet; nothing when it is
/// simple or has fewer than three corners. A quadratic search, for a polygon known not simple.
std::optional<Point> WhereNotSimple(const std::vector<Point>& corners);

/// A point that the segments a–b and c–d, which meet, have in common (their crossing, rounded).
Point MeetingPoint(const Point& a, const Point& b, const Point& c, const Point& d);

/// The polygon through the contour's points, or nothing when they do not make a simple polygon
/// (fewer than three distinct corners, a self-intersection, no area).
std::optional<ContourPolygon> MakeContourPolygon(const std::vector<Point>& points);

/// The polygon through `corners` already known to make a simple polygon (as DistinctCorners
/// gives them, turned or moved as a whole), without testing it again; nothing when it has no
/// area.
std::optional<ContourPolygon> PolygonOfSimpleCorners(const std::vector<Point>& corners);

/// The exact figures of one rectangle; a figure that does not exist is absent.
struct ExactErrors {
  /// The share of the contour's area outside the rectangle; 1 for a rectangle without area.
  std::optional<double> Type1;
  /// The share of the rectangle's area outside the contour; absent for a rectangle without area.
  std::optional<double> Type2;
};

/// The contour's area inside `box`, clipped edge by edge as the exact errors are; 0 for a box
/// without area.
double ContourAreaIn(const ContourPolygon& polygon, const Box& box);

/// The contour's area in `strip` (within the contour's bounds) from the listed edges alone,
/// which must hold every edge that reaches into the strip's span across x (AcrossX) or across y
/// (AcrossY): the others add exactly nothing there, so the figure is ContourAreaIn's.
double StripAreaAcrossX(const ContourPolygon& polygon, const std::vector<int>& edges,
                        const Box& strip);
double StripAreaAcrossY(const ContourPolygon& polygon, const std::vector<int>& edges,
                        const Box& strip);

/// Exact type I and type II errors of `box` for the contour; both absent without a polygon.
ExactErrors ExactErrorsOf(const std::optional<ContourPolygon>& polygon, const Box& box);

/// The same for a polygon at hand.
ExactErrors ExactErrorsOf(const ContourPolygon& polygon, const Box& box);

/// A rectangle's exact errors together with the contour's area inside it, from one pass.
struct ExactFigures {
  ExactErrors Errors;
  /// ContourAreaIn's figure for the rectangle.
  double Inside = 0;
};

/// ExactErrorsOf and ContourAreaIn of `box` at once, each the same figure bit for bit.
ExactFigures ExactFiguresOf(const ContourPolygon& polygon, const Box& box);

/// ExactErrorsOf for each of `boxes` in turn, much faster when each rectangle is the one before
/// with one side moved inwards (as along a run's records): then only the edges that meet the strip
/// given up are clipped. The figures agree with ExactErrorsOf's to within a few roundings.
std::vector<ExactErrors> ExactErrorsOfRecords(const std::optional<ContourPolygon>& polygon,
                                              const std::vector<Box>& boxes);

}  // namespace rectfit
