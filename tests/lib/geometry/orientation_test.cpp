#include "geometry/orientation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/geometry.hpp>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "core/fault.h"
#include "geometry/optimum.h"
#include "judgedshapes.h"

namespace rectfit {
namespace {

namespace bg = boost::geometry;
using testing::BruteForce;
using testing::EllipseShape;
using testing::JudgeOf;
using testing::JudgeShapes;
using testing::Reversed;
using testing::Shape;
using testing::Star;

/// Figures of two runs that differ only by roundings agree this closely.
constexpr double Agreement = 1e-9;

const Shape LShape{{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}};
const Shape UShape{{0, 0}, {5, 0}, {5, 4}, {4, 4}, {4, 1}, {1, 1}, {1, 4}, {0, 4}};

OptimumOptions Threads(int threads) {
  OptimumOptions options;
  options.Threads = threads;
  return options;
}

/// The points turned by minus `degrees` about the origin, with the library's own cosine: the
/// judge's frame owes nothing to the code under test.
Shape Turned(const Shape& shape, double degrees) {
  const double radians = degrees * std::numbers::pi / 180;
  Shape turned;
  for (const Point& v : shape) {
    turned.push_back({v.X * std::cos(radians) + v.Y * std::sin(radians),
                      -v.X * std::sin(radians) + v.Y * std::cos(radians)});
  }
  return turned;
}

/// The shape turned a quarter turn counter-clockwise `quarters` times, exactly.
Shape QuarterTurned(Shape shape, int quarters) {
  for (int q = 0; q < quarters; ++q)
    for (Point& v : shape)
      v = {-v.Y, v.X};
  return shape;
}

/// The brute force over the lattice of the shape's own bounding box.
BruteForce BruteForceBest(const Shape& shape, double step, double threshold, double margin) {
  Box start{shape[0].X, shape[0].X, shape[0].Y, shape[0].Y};
  for (const Point& v : shape)
    start = {std::min(start.XMin, v.X), std::max(start.XMax, v.X), std::min(start.YMin, v.Y),
             std::max(start.YMax, v.Y)};
  return testing::BruteForceBest(shape, Lattice(start, step), threshold, margin);
}

struct ShapeCase {
  const char* Name;
  Shape Points;
  double Step;
};

std::vector<ShapeCase> Shapes() {
  return {{"coarse ellipse", EllipseShape("5", "3", "10"), 0.5},
          {"star", Star(3, 3), 0.45},
          {"L", LShape, 0.3},
          {"U, clockwise", Reversed(UShape), 0.35}};
}

TEST(OptimumAtAngle, FindsWhatClippingEveryRectangleOfTheTurnedFrameFinds) {
  constexpr double Threshold = 0.12;
  for (const ShapeCase& c : Shapes()) {
    for (const double degrees : {17.0, 45.0, 72.5}) {
      const std::string where = std::string(c.Name) + " at " + std::to_string(degrees);
      const BruteForce expected =
          BruteForceBest(Turned(c.Points, degrees), c.Step, Threshold, Agreement);
      const OrientationTry found =
          OptimumAtAngle(c.Points, degrees, c.Step, Threshold, {}, Threads(2));
      ASSERT_TRUE(expected.Loose) << where;
      if (expected.Strict) {
        ASSERT_TRUE(found.Best) << where;
      }
      if (!found.Best) continue;
      EXPECT_GE(found.Best->Type1, *expected.Loose - Agreement) << where;
      if (expected.Strict) {
        EXPECT_LE(found.Best->Type1, *expected.Strict + Agreement) << where;
      }
      EXPECT_LE(found.Best->Type2, Threshold) << where;
      // Its corners in the input's frame, judged on the input's points.
      const Box& b = found.Best->Rectangle;
      const Box unshifted{b.XMin + found.Shift.X, b.XMax + found.Shift.X, b.YMin + found.Shift.Y,
                          b.YMax + found.Shift.Y};
      Shape corners;
      for (const Point& v : CornersOf(unshifted, RotationOf(degrees)))
        corners.push_back(v);
      JudgeShapes inside;
      bg::intersection(JudgeOf(c.Points), JudgeOf(corners), inside);
      const double area = bg::area(JudgeOf(c.Points));
      EXPECT_NEAR(found.Best->Type1, 1 - bg::area(inside) / area, Agreement) << where;
    }
  }
}

TEST(Rotation, TurnsCounterClockwiseAndBackWithItsCornersInOrder) {
  const Rotation r = RotationOf(30);
  const Point p{2, 1};
  const Point q = OutOfFrame(IntoFrame(p, r), r);
  EXPECT_NEAR(q.X, p.X, 1e-15);
  EXPECT_NEAR(q.Y, p.Y, 1e-15);
  // (1, 0) in the frame at 30° is the input's direction of 30°.
  const Point axis = OutOfFrame({1, 0}, r);
  EXPECT_NEAR(axis.X, std::sqrt(3.0) / 2, 1e-15);
  EXPECT_NEAR(axis.Y, 0.5, 1e-15);
  // Quarter turns are exact, whatever the sign or the number of turns.
  for (const double degrees : {90.0, 180.0, 270.0, -90.0, 450.0, 360.0}) {
    const Rotation quarter = RotationOf(degrees);
    const int turns = static_cast<int>(std::fmod(std::fmod(degrees, 360) + 360, 360) / 90);
    const Point expected = QuarterTurned({{2, 1}}, turns).front();
    EXPECT_EQ(OutOfFrame(p, quarter), expected) << degrees;
  }
  // Counter-clockwise from the frame's lower-left.
  const std::array<Point, 4> corners = CornersOf({0, 2, 0, 1}, RotationOf(90));
  const std::array<Point, 4> expected{Point{0, 0}, Point{0, 2}, Point{-1, 2}, Point{-1, 0}};
  EXPECT_EQ(corners, expected);
}

TEST(OptimumAtAngle, TurningTheInputByQuarterTurnsAndTheAngleAlikeChangesNothing) {
  for (const ShapeCase& c : Shapes()) {
    for (const double degrees : {0.0, 17.0, 61.3}) {
      const OrientationTry base = OptimumAtAngle(c.Points, degrees, c.Step, 0.1, {}, Threads(1));
      ASSERT_TRUE(base.Best) << c.Name;
      for (int quarters = 1; quarters <= 3; ++quarters) {
        const std::string where = std::string(c.Name) + " at " + std::to_string(degrees) + " + " +
                                  std::to_string(quarters) + " quarter turns";
        const OrientationTry turned =
            OptimumAtAngle(QuarterTurned(c.Points, quarters), degrees + 90 * quarters, c.Step, 0.1,
                           {}, Threads(1));
        ASSERT_TRUE(turned.Best) << where;
        EXPECT_NEAR(turned.Best->Type1, base.Best->Type1, Agreement) << where;
        EXPECT_NEAR(turned.Best->Type2, base.Best->Type2, Agreement) << where;
      }
    }
  }
}

/// A 4 × 2 rectangle centred at (10, -3), drawn at `degrees`, `perSide` points on each side.
Shape RectangleAt(double degrees, int perSide) {
  const Rotation r = RotationOf(degrees);
  const Point corners[] = {{-2, -1}, {2, -1}, {2, 1}, {-2, 1}};
  Shape shape;
  for (int side = 0; side < 4; ++side) {
    const Point& a = corners[side];
    const Point& b = corners[(side + 1) % 4];
    for (int p = 0; p < perSide; ++p) {
      const double t = static_cast<double>(p) / perSide;
      const Point v = OutOfFrame({a.X + t * (b.X - a.X), a.Y + t * (b.Y - a.Y)}, r);
      shape.push_back({v.X + 10, v.Y - 3});
    }
  }
  shape.push_back(shape.front());
  return shape;
}

TEST(BestOrientation, FindsTheAngleARectangleIsDrawnAt) {
  OrientationOptions options;
  options.Optimum.Threads = 4;
  const OrientationReport report = BestOrientation(RectangleAt(30, 50), 0.05, 0.01, options);
  ASSERT_TRUE(report.Best);
  const OrientationTry& best = report.Tried[*report.Best];
  EXPECT_NEAR(best.Degrees, 30, 0.01);
  ASSERT_TRUE(best.Best);
  EXPECT_LT(best.Best->Type1, 1e-6);
  // Every first angle and the refinement's, ascending, each once.
  EXPECT_GT(report.Tried.size(), 180u);
  for (std::size_t t = 1; t < report.Tried.size(); ++t)
    EXPECT_LT(report.Tried[t - 1].Degrees, report.Tried[t].Degrees);
  EXPECT_GE(report.Tried.front().Degrees, 0);
  EXPECT_LT(report.Tried.back().Degrees, 90);
}

TEST(BestOrientation, EachAngleIsTheOptimumAtThatAngleAndTheAnswerTheLeastOfThem) {
  OrientationOptions options;
  options.Angles = 12;
  options.Optimum.Threads = 3;
  const Shape star = Star(3, 3);
  const OrientationReport report = BestOrientation(star, 0.3, 0.1, options);
  ASSERT_TRUE(report.Best);
  for (const OrientationTry& tried : report.Tried) {
    const OrientationTry alone = OptimumAtAngle(star, tried.Degrees, 0.3, 0.1, {}, Threads(1));
    ASSERT_EQ(alone.Best.has_value(), tried.Best.has_value()) << tried.Degrees;
    if (!tried.Best) continue;
    EXPECT_NEAR(alone.Best->Type1, tried.Best->Type1, Agreement) << tried.Degrees;
    EXPECT_GE(tried.Best->Type1, report.Tried[*report.Best].Best->Type1 - 1e-12);
  }
  // The same figures for the input a quarter turn further.
  const OrientationReport turned = BestOrientation(QuarterTurned(star, 1), 0.3, 0.1, options);
  ASSERT_TRUE(turned.Best);
  EXPECT_NEAR(turned.Tried[*turned.Best].Best->Type1, report.Tried[*report.Best].Best->Type1,
              Agreement);
}

TEST(BestOrientation, AnAngleTooLargeForItsShareOfTheMemoryIsTriedAlone) {
  const Shape ellipse = EllipseShape("5", "3", "1000");
  OrientationOptions options;
  options.Angles = 6;
  options.Refined = 0;
  options.Optimum.Threads = 1;
  const auto tried = [&](std::size_t maxBytes, int threads) {
    OrientationOptions o = options;
    o.Optimum.MaxBytes = maxBytes;
    o.Optimum.Threads = threads;
    return BestOrientation(ellipse, 0.01, 0.05, o);
  };
  // The least limit (in halvings) that one thread needs for every angle.
  std::size_t least = std::size_t{256} << 20;
  while (true) {
    try {
      tried(least / 2, 1);
      least /= 2;
    } catch (const Fault&) {
      break;
    }
  }
  const OrientationReport one = tried(least, 1);
  // Eight threads' shares are too small for some angle, which is then tried alone.
  EXPECT_THROW(tried(least / 4, 1), Fault);
  const OrientationReport eight = tried(2 * least, 8);
  ASSERT_EQ(one.Tried.size(), eight.Tried.size());
  for (std::size_t t = 0; t < one.Tried.size(); ++t) {
    ASSERT_TRUE(one.Tried[t].Best && eight.Tried[t].Best);
    EXPECT_NEAR(one.Tried[t].Best->Type1, eight.Tried[t].Best->Type1, Agreement);
  }
  // Too large even alone: the fault names the whole limit.
  try {
    tried(least / 4, 8);
    ADD_FAILURE() << "no fault";
  } catch (const Fault& fault) {
    EXPECT_NE(std::string(fault.what())
                  .find(std::to_string((least / 4 + (std::size_t{1} << 20) - 1) >> 20) + " MiB"),
              std::string::npos)
        << fault.what();
  }
}

TEST(BestOrientation, NothingForAContourThatIsNoSimplePolygonAndTheStepsError) {
  const Shape bowtie{{0, 0}, {2, 2}, {2, 0}, {0, 2}};
  const OrientationReport report = BestOrientation(bowtie, 0.1, 0.1);
  EXPECT_FALSE(report.Simple);
  EXPECT_FALSE(report.Best);
  EXPECT_THROW(BestOrientation(LShape, 0, 0.1), Fault);
}

TEST(BestOrientation, AnswersOrRefusesWithinTheLimitsWhereNoSearchCanRank) {
  // A limit of 65536 sets looked at per angle: the search of each angle once ran to it.
  OrientationOptions options;
  options.Optimum.Threads = 2;
  options.Optimum.MaxCells = 1 << 16;
  // A threshold below 0: no rectangle at any angle, none searched.
  const OrientationReport none = BestOrientation(EllipseShape("5", "3", "1000"), 0.01, -1, options);
  EXPECT_TRUE(none.Simple);
  EXPECT_FALSE(none.Best);
  EXPECT_FALSE(none.Tried.empty());
  // A needle of area 6e-150 and length 123456: turned, its figures are noise.
  const Shape needle{
      {-0.0, 123456.789}, {1.5e-323, 1e-09}, {1.5e-323, 5e-324}, {1e-154, 0.1}, {-0.0, 123456.789}};
  try {
    BestOrientation(needle, 7, 1, options);
    FAIL() << "no error";
  } catch (const Fault& fault) {
    EXPECT_EQ(std::string(fault.what()), UntellableFiguresText);
  }
}

TEST(BestOrientation, TheWorkLimitHoldsForTheWholeSearch) {
  // Each angle once counted against a limit of its own, so a search of 200 angles could look at
  // 200 times the limit before it said "too long".
  const Shape ellipse = EllipseShape("5", "3", "1000");
  OptimumOptions counted;
  counted.Threads = 1;
  std::uint64_t most = 0;
  for (int degrees = 0; degrees < 90; ++degrees) {
    counted.CellsCounted = std::make_shared<std::atomic<std::uint64_t>>(0);
    OptimumAtAngle(ellipse, degrees, 0.05, 0.1, {}, counted);
    most = std::max<std::uint64_t>(most, *counted.CellsCounted);
  }
  ASSERT_GT(most, 0u);
  OrientationOptions options;
  options.Optimum.Threads = 2;
  options.Optimum.MaxCells = 2 * most;  // enough for any one angle, not for 180 of them
  try {
    BestOrientation(ellipse, 0.05, 0.1, options);
    FAIL() << "no error";
  } catch (const Fault& fault) {
    EXPECT_TRUE(std::string(fault.what()).starts_with("The optimum's search is too long"))
        << fault.what();
  }
  options.Optimum.MaxCells = std::uint64_t{1} << 30;
  EXPECT_TRUE(BestOrientation(ellipse, 0.05, 0.1, options).Best);
}

TEST(BestOrientation, AnInterruptionEndsTheSearch) {
  OrientationOptions options;
  options.Optimum.Threads = 2;
  options.Optimum.Interrupted = [] { return true; };
  EXPECT_THROW(BestOrientation(EllipseShape("5", "3", "10000"), 0.01, 0.1, options),
               OptimumInterrupted);
}

}  // namespace
}  // namespace rectfit
