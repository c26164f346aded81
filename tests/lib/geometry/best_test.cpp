#include "geometry/best.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/fault.h"
#include "judgedshapes.h"

namespace rectfit {
namespace {

using testing::JudgeArea;
using testing::JudgeOf;
using testing::JudgePolygon;
using testing::Reversed;
using testing::Shape;
using testing::Star;

const Shape LShape{{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}};

/// A regular polygon of `corners` corners on the circle of radius 1 about (cx, cy), one corner
/// on each axis.
Shape Disk(int corners, double cx = 0, double cy = 0) {
  Shape shape;
  for (int k = 0; k < corners; ++k) {
    const double angle = 2 * std::numbers::pi * k / corners;
    shape.push_back({cx + std::cos(angle), cy + std::sin(angle)});
  }
  return shape;
}

Shape Moved(Shape shape, double dx, double dy) {
  for (Point& v : shape) {
    v.X += dx;
    v.Y += dy;
  }
  return shape;
}

BestOptions OnThreads(int threads) {
  BestOptions options;
  options.Limits.Threads = threads;
  return options;
}

std::optional<BestFit> Best(const Shape& shape, double threshold,
                            const BestOptions& options = OnThreads(1)) {
  const auto polygon = MakeContourPolygon(shape);
  EXPECT_TRUE(polygon);
  return FindBestFit(*polygon, threshold, {}, options);
}

/// The answer's own figures, its bound and its tolerance hold together.
void ExpectProven(const BestFit& fit, double threshold, const std::string& where) {
  EXPECT_LE(fit.Type2, threshold) << where;
  EXPECT_LE(fit.LowerBound, fit.Type1) << where;
  EXPECT_LE(fit.Type1 - fit.LowerBound, fit.Tolerance) << where;
}

TEST(BestFit, ARectangleIsItsOwnBest) {
  for (const double threshold : {0.0, 0.1, 0.5}) {
    const Shape rectangle{{1, 2}, {4, 2}, {4, 7}, {1, 7}};
    for (const Shape& shape : {rectangle, Reversed(rectangle)}) {
      const auto fit = Best(shape, threshold);
      ASSERT_TRUE(fit);
      EXPECT_EQ(fit->Rectangle, (Box{1, 4, 2, 7}));
      EXPECT_EQ(fit->Type1, 0);
      EXPECT_EQ(fit->LowerBound, 0);
    }
  }
}

TEST(BestFit, TheLShapeAsWorkedByHand) {
  // The bar [0, 4] × [0, 1] raised to height 1 + b holds 4 + b of the 6 and leaves 3b outside
  // of its 4 + 4b: type II 3b / (4 + 4b) = t at b = 4t / (3 − 4t), type I (2 − b) / 6. Any other
  // edge moved gives up more of the bar or of the upright than it saves outside.
  for (const double t : {0.05, 0.1, 0.2}) {
    const double b = 4 * t / (3 - 4 * t);
    const double type1 = (2 - b) / 6;
    const std::string where = "threshold " + std::to_string(t);
    const auto fit = Best(LShape, t);
    ASSERT_TRUE(fit) << where;
    ExpectProven(*fit, t, where);
    EXPECT_NEAR(fit->Type1, type1, 2e-9) << where;
    EXPECT_LE(fit->LowerBound, type1 + 1e-12) << where;
    EXPECT_NEAR(fit->Rectangle.XMin, 0, 1e-6) << where;
    EXPECT_NEAR(fit->Rectangle.XMax, 4, 1e-6) << where;
    EXPECT_NEAR(fit->Rectangle.YMin, 0, 1e-6) << where;
    EXPECT_NEAR(fit->Rectangle.YMax, 1 + b, 1e-6) << where;
  }
}

TEST(BestFit, WithinNoThresholdBelowZero) {
  EXPECT_FALSE(Best(LShape, -0.01));
  EXPECT_FALSE(Best(LShape, -INFINITY));
}

TEST(BestFit, TheDiskAtThresholdZeroHoldsTheInscribedSquare) {
  // Inside the polygon, whose corners at 45° are the square's, the largest rectangle is the
  // inscribed square of area 2, as in the circle around it. With no room in the threshold, a
  // corner pushed out by d leaves d² outside and gains d of the contour: the areas' own accuracy
  // (1e-14 here) leaves the bound some 1e-7 below, which halving cannot close.
  const Shape disk = Disk(64);
  const auto polygon = MakeContourPolygon(disk);
  ASSERT_TRUE(polygon);
  const double type1 = 1 - 2 / polygon->Area;
  const auto fit = Best(disk, 0);
  ASSERT_TRUE(fit);
  EXPECT_EQ(fit->Type2, 0);
  // A corner out by 1e-8 leaves 1e-16 outside, within the figures' rounding of 0.
  EXPECT_NEAR(fit->Type1, type1, 1e-7);
  EXPECT_LE(fit->LowerBound, type1 + 1e-12);
  EXPECT_LE(fit->Type1 - fit->LowerBound, 1e-6);
}

TEST(BestFit, TheDisksBestIsASquareAboutItsCentre) {
  // Far from the origin too: the answer moves with the disk.
  for (const auto& [cx, cy] : {std::pair{0.0, 0.0}, std::pair{3e5, -2e5}}) {
    for (const double t : {0.02, 0.1}) {
      const std::string where = "threshold " + std::to_string(t) + " at " + std::to_string(cx);
      const auto fit = Best(Disk(64, cx, cy), t);
      ASSERT_TRUE(fit) << where;
      ExpectProven(*fit, t, where);
      const Box& b = fit->Rectangle;
      EXPECT_NEAR(b.XMax - b.XMin, b.YMax - b.YMin, 1e-4) << where;
      EXPECT_NEAR((b.XMin + b.XMax) / 2, cx, 1e-4) << where;
      EXPECT_NEAR((b.YMin + b.YMax) / 2, cy, 1e-4) << where;
    }
  }
}

struct JudgedCase {
  const char* Name;
  Shape Points;
  double Step;
};

/// Every rectangle of a fine lattice, clipped by Boost.Geometry: none within the threshold
/// beats the answer, and none goes below the lower bound; the answer's own figures are the
/// judge's.
TEST(BestFit, NoRectangleOfAFineLatticeBeatsTheAnswerOrItsBound) {
  const std::vector<JudgedCase> cases{
      {"L", LShape, 0.125},
      {"L, clockwise and far away", Moved(Reversed(LShape), 7e4, 3e4), 0.125},
      {"star", Star(3, 3), 0.25},
      {"hexagon", testing::EllipseShape("5", "3", "6"), 0.4},
  };
  constexpr double Margin = 1e-9;
  for (const JudgedCase& c : cases) {
    const auto polygon = MakeContourPolygon(c.Points);
    ASSERT_TRUE(polygon) << c.Name;
    const JudgePolygon judge = JudgeOf(c.Points);
    for (const double t : {0.02, 0.1, 0.3}) {
      const std::string where = std::string(c.Name) + ", threshold " + std::to_string(t);
      const auto fit = FindBestFit(*polygon, t, {}, OnThreads(2));
      ASSERT_TRUE(fit) << where;
      ExpectProven(*fit, t, where);
      // The lattice of moves from the bounds, and one whose lines all lie at whole steps from
      // the lower-left corner (its right and top edges too), which finds other rectangles.
      const Box& b = polygon->Bounds;
      const Box anchored{b.XMin, b.XMin + std::ceil((b.XMax - b.XMin) / c.Step) * c.Step, b.YMin,
                         b.YMin + std::ceil((b.YMax - b.YMin) / c.Step) * c.Step};
      for (const Box& start : {b, anchored}) {
        const Lattice lattice(start, c.Step);
        const testing::BruteForce grid = testing::BruteForceBest(c.Points, lattice, t, Margin);
        ASSERT_TRUE(grid.Strict) << where;
        EXPECT_LE(fit->Type1, *grid.Strict + Margin) << where;
        EXPECT_LE(fit->LowerBound, *grid.Strict + Margin) << where;
      }
      const Box& box = fit->Rectangle;
      const double inside = JudgeArea(judge, box);
      const double boxArea = (box.XMax - box.XMin) * (box.YMax - box.YMin);
      EXPECT_NEAR(fit->Type1, 1 - inside / polygon->Area, Margin) << where;
      EXPECT_NEAR(fit->Type2, 1 - inside / boxArea, Margin) << where;
    }
  }
}

TEST(BestFit, ProvenOnAnyNumberOfThreads) {
  const Shape star = Star(3, 3);
  const auto alone = Best(star, 0.1, OnThreads(1));
  ASSERT_TRUE(alone);
  for (const int threads : {2, 5}) {
    const auto shared = Best(star, 0.1, OnThreads(threads));
    ASSERT_TRUE(shared) << threads;
    ExpectProven(*shared, 0.1, std::to_string(threads) + " threads");
    // Each proven within the tolerance of the other's bound.
    EXPECT_LE(shared->Type1 - alone->LowerBound, 1e-9) << threads;
    EXPECT_LE(alone->Type1 - shared->LowerBound, 1e-9) << threads;
  }
}

TEST(BestFit, EndsAtItsWorkLimitOrWhenAsked) {
  const Shape disk = Disk(256);
  BestOptions limited = OnThreads(3);
  limited.Limits.MaxCells = 100;
  try {
    Best(disk, 0.1, limited);
    FAIL() << "no fault past the limit";
  } catch (const Fault& fault) {
    EXPECT_STREQ(fault.what(),
                 "The best rectangle's search is too long: more than 100 sets of rectangles "
                 "looked at; choose a larger tolerance");
  }
  BestOptions asked = OnThreads(3);
  int asks = 0;
  asked.Limits.Interrupted = [&asks] { return ++asks > 2; };
  // The caller is asked every few milliseconds: a search at threshold 0 lasts long enough to be
  // asked three times (at 0.1 it may end first).
  EXPECT_THROW(Best(disk, 0, asked), OptimumInterrupted);
  // A larger tolerance proves less with less work.
  BestOptions loose = OnThreads(1);
  loose.Tolerance = 1e-4;
  const auto fit = Best(disk, 0.1, loose);
  ASSERT_TRUE(fit);
  ExpectProven(*fit, 0.1, "tolerance 1e-4");
  EXPECT_LT(fit->Cells, Best(disk, 0.1)->Cells);
}

}  // namespace
}  // namespace rectfit
