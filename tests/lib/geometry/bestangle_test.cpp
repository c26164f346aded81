#include "geometry/bestangle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "core/fault.h"
#include "geometry/orientation.h"
#include "judgedshapes.h"

namespace rectfit {
namespace {

using testing::JudgeOf;
using testing::JudgePolygon;
using testing::JudgeShapes;
using testing::Shape;
using testing::Star;
namespace bg = boost::geometry;

const Shape LShape{{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}};

/// An ellipse of semi-axes 6 and 1 turned by `degrees`, sampled at 48 points a little off its
/// axes: none of its edges lies along its axes, and no first guess meets its best angle.
Shape OffAxisEllipse(double degrees) {
  const double turn = degrees * std::numbers::pi / 180;
  Shape shape;
  for (int k = 0; k < 48; ++k) {
    const double t = 2 * std::numbers::pi * k / 48 + 0.05;
    const double x = 6 * std::cos(t), y = std::sin(t);
    shape.push_back(
        {x * std::cos(turn) - y * std::sin(turn), x * std::sin(turn) + y * std::cos(turn)});
  }
  return shape;
}

/// The rectangle [0, w] × [0, h] turned by `degrees` about the origin and moved by (dx, dy).
Shape TurnedRectangle(double w, double h, double degrees, double dx = 0, double dy = 0) {
  const Rotation rotation = RotationOf(degrees);
  Shape shape;
  for (const Point& v : CornersOf({0, w, 0, h}, rotation))
    shape.push_back({v.X + dx, v.Y + dy});
  return shape;
}

BestOptions WithTolerance(double tolerance, int threads = 2) {
  BestOptions options;
  options.Tolerance = tolerance;
  options.Limits.Threads = threads;
  return options;
}

std::optional<BestTurnedFit> BestTurned(const Shape& shape, double threshold,
                                        const BestOptions& options) {
  return FindBestTurnedFit(DistinctCorners(shape), threshold, options);
}

/// The angles' distance on the quarter turn, where 0° and 90° are one frame.
double AngleApart(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 90.0);
  return std::min(d, 90 - d);
}

/// The judge's type I and type II errors of the rectangle through `corners`.
std::pair<double, double> JudgedErrors(const Shape& shape, const std::array<Point, 4>& corners) {
  const JudgePolygon contour = JudgeOf(shape);
  const JudgePolygon rectangle = JudgeOf(Shape(corners.begin(), corners.end()));
  JudgeShapes inside;
  bg::intersection(contour, rectangle, inside);
  const double held = bg::area(inside);
  return {1 - held / bg::area(contour), 1 - held / bg::area(rectangle)};
}

/// The answer's figures and bound hold together, and its corners are its figures by the judge.
void ExpectProven(const Shape& shape, const BestTurnedFit& found, double threshold,
                  const std::string& where) {
  const BestFit& fit = found.Fit;
  EXPECT_LE(fit.Type2, threshold) << where;
  EXPECT_LE(fit.LowerBound, fit.Type1) << where;
  EXPECT_LE(fit.Type1 - fit.LowerBound, fit.Tolerance) << where;
  EXPECT_GE(found.Degrees, 0) << where;
  EXPECT_LT(found.Degrees, 90) << where;
  const auto [type1, type2] = JudgedErrors(shape, found.Corners);
  EXPECT_NEAR(type1, fit.Type1, 1e-9) << where;
  EXPECT_NEAR(type2, fit.Type2, 1e-9) << where;
  // The frame's box and its corners are the same rectangle.
  const std::array<Point, 4> corners = CornersOf(fit.Rectangle, RotationOf(found.Degrees));
  for (std::size_t k = 0; k < corners.size(); ++k) {
    EXPECT_NEAR(corners[k].X, found.Corners[k].X, 1e-9) << where;
    EXPECT_NEAR(corners[k].Y, found.Corners[k].Y, 1e-9) << where;
  }
}

TEST(BestTurnedFit, ARectangleAtAnyAngleIsItsOwnBest) {
  struct Case {
    const char* Name;
    double Degrees, Dx, Dy;
  };
  const Case cases[] = {{"turned by 30°", 30, 0, 0},
                        {"turned by 30° far from the origin", 30, 3e5, -2e5},
                        {"turned by 0°", 0, 1, 2},
                        {"turned by 71.25°", 71.25, -4, 0},
                        {"turned by 120°, a quarter turn beyond 30°", 120, 0, 0}};
  for (const Case& c : cases) {
    for (const double threshold : {0.0, 0.1}) {
      const std::string where = std::string(c.Name) + ", threshold " + std::to_string(threshold);
      const Shape shape = TurnedRectangle(3, 1, c.Degrees, c.Dx, c.Dy);
      const auto found = BestTurned(shape, threshold, WithTolerance(1e-6));
      ASSERT_TRUE(found) << where;
      EXPECT_NEAR(found->Fit.Type1, 0, 1e-12) << where;
      EXPECT_NEAR(found->Fit.Type2, 0, 1e-12) << where;
      EXPECT_LE(AngleApart(found->Degrees, c.Degrees), 1e-6) << where;
      ExpectProven(shape, *found, threshold, where);
    }
  }
}

TEST(BestTurnedFit, WithinNoThresholdBelowZero) {
  EXPECT_FALSE(BestTurned(LShape, -0.01, WithTolerance(1e-3)));
  EXPECT_FALSE(BestTurned(LShape, -INFINITY, WithTolerance(1e-3)));
}

TEST(BestTurnedFit, TheLShapesBestIsItsBarAtItsOwnAngle) {
  // At 0° the bar [0, 4] × [0, 1] raised to 1 + b, b = 4t / (3 − 4t), is the best (type I
  // (2 − b) / 6, worked by hand); turned, the bar's long edge leaves out more of it than any
  // slant can win of the upright.
  for (const double t : {0.05, 0.1}) {
    const std::string where = "threshold " + std::to_string(t);
    const double b = 4 * t / (3 - 4 * t);
    const double type1 = (2 - b) / 6;
    const auto found = BestTurned(LShape, t, WithTolerance(1e-6));
    ASSERT_TRUE(found) << where;
    ExpectProven(LShape, *found, t, where);
    EXPECT_NEAR(found->Fit.Type1, type1, 1e-6) << where;
    EXPECT_LE(found->Fit.LowerBound, type1 + 1e-12) << where;
    EXPECT_LE(AngleApart(found->Degrees, 0), 1e-6) << where;
  }
}

/// The best rectangle at all of the frame at `degrees`, as the search's own seeds are not.
std::optional<BestFit> BestAtAngle(const Shape& shape, double threshold, double degrees) {
  const auto polygon = MakeContourPolygon(IntoFrame(shape, RotationOf(degrees)));
  EXPECT_TRUE(polygon);
  BestOptions options;
  options.Tolerance = 1e-9;
  options.Limits.Threads = 2;
  return FindBestFit(*polygon, threshold, {}, options);
}

TEST(BestTurnedFit, NeverLosesToAnyAngleOfAGridAndItsBoundHoldsThere) {
  // Each angle of the grid has its own best rectangle at all, proven there: the answer over
  // every angle is no worse (within its tolerance), and no grid rectangle goes below its bound.
  struct Case {
    const char* Name;
    Shape Points;
    double Threshold;
    double Tolerance;  // the finer, the more angles: the star's five equal frames cost most
    std::vector<double> Angles = {};  // tried beside the grid: where the best may lie
  };
  const Case cases[] = {{"star", Star(0, 0), 0.1, 1e-2},
                        {"L-shape", LShape, 0.2, 1e-4},
                        {"slanted L-shape", IntoFrame(LShape, RotationOf(-17)), 0.1, 1e-4},
                        {"ellipse", testing::EllipseShape("5", "3", "40"), 0.05, 1e-2},
                        // Its best angle lies near its axis, 0.15° from the best edge's.
                        {"thin ellipse", OffAxisEllipse(37.3), 0.05, 1e-4, {37.3, 37.29}}};
  for (const Case& c : cases) {
    const double tolerance = c.Tolerance;
    const auto found = BestTurned(c.Points, c.Threshold, WithTolerance(tolerance, 4));
    ASSERT_TRUE(found) << c.Name;
    ExpectProven(c.Points, *found, c.Threshold, c.Name);
    std::vector<double> grid;
    for (int k = 0; k < 90; k += 3)
      grid.push_back(k + 0.5);
    // Near the answer, where the grid's rectangles come closest to it.
    for (const double d : {-0.1, -0.01, 0.003, 0.02, 0.2})
      grid.push_back(found->Degrees + d);
    grid.insert(grid.end(), c.Angles.begin(), c.Angles.end());
    for (const double degrees : grid) {
      const std::string where = std::string(c.Name) + " at " + std::to_string(degrees) + "°";
      const auto fit = BestAtAngle(c.Points, c.Threshold, degrees);
      ASSERT_TRUE(fit) << where;
      EXPECT_LE(found->Fit.Type1, fit->Type1 + tolerance) << where;
      EXPECT_LE(found->Fit.LowerBound, fit->Type1 + 1e-12) << where;
    }
  }
}

TEST(BestTurnedFit, TheSameProofOnOneThreadAndOnSeveral) {
  for (const int threads : {1, 4}) {
    const std::string where = std::to_string(threads) + " threads";
    const Shape slanted = IntoFrame(LShape, RotationOf(-17));
    const auto found = BestTurned(slanted, 0.1, WithTolerance(1e-4, threads));
    ASSERT_TRUE(found) << where;
    ExpectProven(slanted, *found, 0.1, where);
  }
}

TEST(BestTurnedFit, EndsWithTheSystemsErrorPastItsWorkLimit) {
  BestOptions options = WithTolerance(1e-6, 1);
  options.Limits.MaxCells = 50000;
  try {
    BestTurned(Star(0, 0), 0.1, options);
    FAIL() << "no fault";
  } catch (const Fault& fault) {
    // The limit of the whole search, not what was left of it for the angle that passed it.
    EXPECT_NE(std::string(fault.what())
                  .find("The best rectangle's search is too long: more than 50000 sets"),
              std::string::npos)
        << fault.what();
  }
}

TEST(BestTurnedFit, StopsWhenAsked) {
  BestOptions options = WithTolerance(1e-6);
  options.Limits.Interrupted = [] { return true; };
  EXPECT_THROW(BestTurned(Star(0, 0), 0.1, options), OptimumInterrupted);
}

}  // namespace
}  // namespace rectfit
