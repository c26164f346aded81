// Shapes with holes and parts: validity as Boost.Geometry's is_valid judges it, exact figures
// against its intersection areas, the lattice optimum and the best orientation against a brute
// force over the lattice, and the greedy run on one ring measured against the whole shape.

#include "geometry/shape.h"

#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <cmath>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/fault.h"
#include "geometry/orientation.h"
#include "rectfit/rectfit.h"

namespace rectfit {
namespace {

namespace bg = boost::geometry;
using JudgePoint = bg::model::d2::point_xy<double>;
using JudgePolygon = bg::model::polygon<JudgePoint>;
using JudgeMulti = bg::model::multi_polygon<JudgePolygon>;

/// The closed ring of an axis-parallel rectangle, counter-clockwise.
Ring Square(double x0, double y0, double x1, double y1) {
  // The first corner is repeated at the end, so the ring is closed. The order is counter-clockwise
  // only while x0 < x1 and y0 < y1, and nothing here checks that.
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

// A closed ring stays closed when reversed, since its first and last points are equal. A
// counter-clockwise square becomes clockwise, the direction some tests give their holes.
Ring Reversed(Ring ring) {
  std::reverse(ring.begin(), ring.end());
  return ring;
}

// Works on its own copy, so the caller's ring is left as it was. Each addition rounds, so a ring
// moved by 1e6 keeps its form only to about 1e-10.
Ring Moved(Ring ring, double dx, double dy) {
  for (Point& v : ring) {
    v.X += dx;
    v.Y += dy;
  }
  return ring;
}

// Exterior and holes get the same shift, so the rings keep their places relative to each other.
Shape Moved(Shape shape, double dx, double dy) {
  for (Part& part : shape.Parts) {
    part.Exterior = Moved(part.Exterior, dx, dy);
    for (Ring& hole : part.Holes)
      hole = Moved(hole, dx, dy);
  }
  return shape;
}

/// A star of ten corners around (cx, cy), closed.
Ring Star(double cx, double cy, double outer, double inner) {
  Ring ring;
  // Corners alternate between the two radii, 36° apart and counter-clockwise from the top: i = 0
  // is an outer corner at 90°, i = 1 an inner one at 126°, i = 5 an inner one straight down at
  // 270°.
  for (int i = 0; i < 10; ++i) {
    const double radius = i % 2 == 0 ? outer : inner;
    const double angle = std::numbers::pi / 2 + i * std::numbers::pi / 5;
    ring.push_back({cx + radius * std::cos(angle), cy + radius * std::sin(angle)});
  }
  // The first point is copied instead of computed at i = 10, where the rounded sine and cosine
  // could miss it by a bit and leave the ring open.
  ring.push_back(ring.front());
  return ring;
}

/// The judge's shape: its rings as given, without Boost's corrections, so that is_valid sees
/// what the code under test sees (only the orientation is put right, which validity ignores).
JudgeMulti JudgeOf(const Shape& shape) {
  JudgeMulti multi;
  for (const Part& part : shape.Parts) {
    JudgePolygon polygon;
    for (const Point& v : part.Exterior)
      bg::append(polygon.outer(), JudgePoint(v.X, v.Y));
    for (const Ring& hole : part.Holes) {
      // The new inner ring has to exist before the loop below, which fills whichever one is last.
      polygon.inners().emplace_back();
      for (const Point& v : hole)
        bg::append(polygon.inners().back(), JudgePoint(v.X, v.Y));
    }
    // Boost's default polygon runs clockwise outside and counter-clockwise in its holes, the
    // opposite of what Square gives. Without this step a ring's area would come out with the wrong
    // sign and the intersections could not be relied on.
    bg::correct(polygon);
    multi.push_back(polygon);
  }
  return multi;
}

// The area that the shape and the box have in common. A box that misses the shape leaves the
// intersection empty and gives 0.
double JudgeArea(const JudgeMulti& shape, const Box& box) {
  JudgePolygon rectangle;
  for (const Point& v : Square(box.XMin, box.YMin, box.XMax, box.YMax))
    bg::append(rectangle.outer(), JudgePoint(v.X, v.Y));
  bg::correct(rectangle);
  JudgeMulti inside;
  bg::intersection(shape, rectangle, inside);
  return bg::area(inside);
}

/// A square of side 10 with a square hole, beside a star with a hole of its own, and an island
/// inside the first square's hole: three parts, three holes, far from every axis.
Shape Archipelago() {
  // The order of the parts matters, because tests pick them by index: 0 is the square (area 100 -
  // 16 = 84), 1 the star (about 28.4 without its hole), 2 the island (4). The star begins near x =
  // 11.2, so it stays clear of the square.
  Shape shape;
  shape.Parts.push_back({Square(0, 0, 10, 10), {Reversed(Square(3, 3, 7, 7))}});
  shape.Parts.push_back({Star(16, 5, 5, 2), {Reversed(Square(15.5, 4.5, 16.5, 5.5))}});
  shape.Parts.push_back({Square(4, 4, 6, 6), {}});
  return shape;
}

// Reason is compared word for word with the fault's own, so rewording a message means changing the
// table as well.
struct ValidityCase {
  const char* Name;
  Shape Given;
  std::optional<std::string> Reason;  // the fault's reason, none for a valid shape
};

// The touching cases follow one rule: rings of one part may touch as long as its interior stays in
// one piece. Two rings meeting at two points cut it, and so does a cycle of single touches: the
// three holes of the cycle case close off the triangle (3, 4), (3, 6), (7, 6). Three rings sharing
// one point cut nothing. Separate parts may touch at several points, since their interiors are
// apart anyway.
std::vector<ValidityCase> ValidityCases() {
  // The common shell of the cases. Holes are mostly written counter-clockwise like it, which is no
  // fault, since direction plays no part in validity.
  const Ring outer = Square(0, 0, 10, 10);
  return {
      {"square with a hole", {{{outer, {Square(2, 2, 4, 4)}}}}, std::nullopt},
      {"two parts apart", {{{outer, {}}, {Square(20, 0, 30, 5), {}}}}, std::nullopt},
      {"island in a lake",
       {{{outer, {Square(2, 2, 8, 8)}}, {Square(4, 4, 6, 6), {}}}},
       std::nullopt},
      {"hole touching its shell at a corner",
       {{{outer, {{{0, 5}, {3, 4}, {3, 6}, {0, 5}}}}}},
       std::nullopt},
      {"parts touching at a corner", {{{outer, {}}, {Square(10, 10, 12, 12), {}}}}, std::nullopt},
      {"hole outside its shell",
       {{{outer, {Square(20, 20, 22, 22)}}}},
       "a hole lies outside its shell"},
      {"hole crossing its shell", {{{outer, {Square(8, 8, 12, 12)}}}}, "two rings cross"},
      {"nested holes",
       {{{outer, {Square(2, 2, 8, 8), Square(4, 4, 6, 6)}}}},
       "a hole lies inside another hole"},
      {"part inside another", {{{outer, {}}, {Square(4, 4, 6, 6), {}}}}, "two parts overlap"},
      {"parts crossing", {{{outer, {}}, {Square(5, 5, 15, 15), {}}}}, "two rings cross"},
      {"parts sharing an edge",
       {{{outer, {}}, {Square(10, 0, 20, 10), {}}}},
       "two rings share an edge"},
      {"bow tie", {{{{{0, 0}, {4, 4}, {4, 0}, {0, 4}, {0, 0}}, {}}}}, "a ring crosses itself"},
      {"ring of two corners",
       {{{{{0, 0}, {1, 1}, {0, 0}}, {}}}},
       "a ring has fewer than three corners"},
      {"hole touching its shell on two sides",
       {{{outer, {{{0, 5}, {5, 2}, {10, 5}, {5, 8}, {0, 5}}}}}},
       "two rings touch at two points"},
      {"holes touching at two corners",
       {{{outer,
          {{{2, 2}, {5, 2}, {4, 5}, {5, 8}, {2, 8}, {2, 2}},
           {{5, 2}, {8, 2}, {8, 8}, {5, 8}, {6, 5}, {5, 2}}}}}},
       "two rings touch at two points"},
      {"holes touching in a cycle",
       {{{outer,
          {{{1, 5}, {3, 4}, {3, 6}, {1, 5}},
           {{3, 6}, {5, 9}, {7, 6}, {3, 6}},
           {{3, 4}, {7, 4}, {7, 6}, {3, 4}}}}}},
       "touching rings cut the interior apart"},
      {"holes bridging the shell",
       {{{outer, {{{0, 5}, {5, 4}, {4, 6}, {0, 5}}, {{5, 4}, {10, 5}, {6, 6}, {5, 4}}}}}},
       "touching rings cut the interior apart"},
      {"three rings touching at one point",
       {{{outer, {{{0, 5}, {5, 3}, {5, 4}, {0, 5}}, {{0, 5}, {5, 6}, {5, 7}, {0, 5}}}}}},
       std::nullopt},
      {"parts touching at two points",
       {{{outer, {}}, {{{10, 0}, {15, 5}, {10, 10}, {20, 5}, {10, 0}}, {}}}},
       std::nullopt},
      {"island touching its lake on every side",
       {{{outer, {Square(2, 2, 8, 8)}}, {{{2, 5}, {5, 2}, {8, 5}, {5, 8}, {2, 5}}, {}}}},
       std::nullopt},
      {"parts crossing where they touch",
       {{{outer, {}}, {{{10, 10}, {5, 0}, {12, -2}, {14, 12}, {10, 10}}, {}}}},
       "two rings cross"},
      {"part inside another with its corners on it",
       {{{outer, {}}, {{{5, 0}, {10, 5}, {0, 5}, {5, 0}}, {}}}},
       "two parts overlap"},
  };
}

TEST(ShapeValidity, AgreesWithTheJudgeAndSaysWhy) {
  for (const ValidityCase& c : ValidityCases()) {
    SCOPED_TRACE(c.Name);
    const std::optional<ShapeFault> fault = ShapeFaultOf(c.Given);
    // The judge only says valid or not, so the reason is checked against the table alone.
    EXPECT_EQ(fault.has_value(), !bg::is_valid(JudgeOf(c.Given)));
    // This has to stop the test on a mismatch, because the comparison below dereferences the
    // table's reason.
    ASSERT_EQ(fault.has_value(), c.Reason.has_value());
    if (fault) {
      EXPECT_EQ(fault->Reason, *c.Reason);
    }
  }
}

TEST(ShapeValidity, TheFaultNamesWhereTheRingsCross) {
  // The hole reaches from x = 8 to x = 12, so its lower and upper sides cross the shell's side x =
  // 10 at y = 2 and y = 4.
  const Shape crossing{{{Square(0, 0, 10, 10), {Square(8, 2, 12, 4)}}}};
  // Yields the fault's text, or an empty string when nothing is thrown, so that a missing fault
  // fails the comparison below and prints what was found.
  const std::string text = [&] {
    try {
      RequireValidShape(crossing);
    } catch (const Fault& fault) {
      return std::string(fault.what());
    }
    return std::string();
  }();
  // Both crossings are true answers, and which one is reported first is left open.
  EXPECT_TRUE(text == "Invalid shape: two rings cross at (10, 2)" ||
              text == "Invalid shape: two rings cross at (10, 4)")
      << text;
  const Shape bowTie{{{{{0, 0}, {4, 4}, {4, 0}, {0, 4}, {0, 0}}, {}}}};
  const std::optional<ShapeFault> fault = ShapeFaultOf(bowTie);
  ASSERT_TRUE(fault);
  // The diagonals from (0, 0) to (4, 4) and from (4, 0) to (0, 4) meet at (2, 2), which doubles
  // hold exactly, so no tolerance is needed.
  EXPECT_EQ(fault->At, (Point{2, 2}));
}

TEST(ShapeRings, TheOtherRingsAreAllButTheRunsExterior) {
  const Ring a{{0, 0}, {4, 0}, {4, 4}, {0, 0}};
  const Ring aHole{{1, 1}, {2, 1}, {2, 2}, {1, 1}};
  const Ring b{{10, 0}, {20, 0}, {20, 10}, {10, 0}};
  const Ring bHole{{15, 2}, {18, 2}, {18, 5}, {15, 2}};
  const Shape shape{{Part{a, {aHole}}, Part{b, {bHole}}}};
  const struct {
    std::size_t runPart;
    std::vector<Ring> others;
  } cases[] = {
      {0, {aHole, b, bHole}},
      {1, {a, aHole, bHole}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.runPart);
    // The order counts too: part by part, each exterior before its holes. The run's part loses its
    // exterior but keeps its holes in the list.
    EXPECT_EQ(OtherRingsOf(shape, c.runPart), c.others);
  }
  EXPECT_TRUE(OtherRingsOf(Shape{{Part{a, {}}}}, 0).empty());
}

TEST(ShapeChain, OneRingIsTheContoursCorners) {
  const Ring star = Star(1, 2, 3, 1);
  EXPECT_EQ(ChainOf(Shape{{{star, {}}}}), DistinctCorners(star));
}

TEST(ShapeExact, AgreesWithTheJudgesAreas) {
  // A fixed seed repeats the same boxes on each run of a build, so a failure can be reproduced.
  std::mt19937 random(36);
  // At 1e6 a product of two coordinates is about 1e12, where neighbouring doubles lie about 1e-4
  // apart. Figures good to 1e-9 there need a computation that doesn't lean on such raw products.
  for (const auto& [name, shift] : {std::pair{"near the origin", 0.0}, {"far away", 1e6}}) {
    SCOPED_TRACE(name);
    const Shape shape = Moved(Archipelago(), shift, -shift);
    const JudgeMulti judge = JudgeOf(shape);
    const double area = bg::area(judge);
    const Box bounds = BoundsOf(shape);
    // The range goes 2 beyond the bounds on each side, so boxes that stick out of the shape are
    // tried as well.
    std::uniform_real_distribution<double> x(bounds.XMin - 2, bounds.XMax + 2);
    std::uniform_real_distribution<double> y(bounds.YMin - 2, bounds.YMax + 2);
    for (int trial = 0; trial < 300; ++trial) {
      Box box{x(random), x(random), y(random), y(random)};
      // The two draws come in either order, while a box needs its minimum first.
      if (box.XMin > box.XMax) std::swap(box.XMin, box.XMax);
      if (box.YMin > box.YMax) std::swap(box.YMin, box.YMax);
      const ExactErrors exact = ExactErrorsOf(shape, box);
      const double inside = JudgeArea(judge, box);
      const double boxArea = (box.XMax - box.XMin) * (box.YMax - box.YMin);
      ASSERT_TRUE(exact.Type1 && exact.Type2);
      EXPECT_NEAR(*exact.Type1, (area - inside) / area, 1e-9);
      EXPECT_NEAR(*exact.Type2, (boxArea - inside) / boxArea, 1e-9);
    }
  }
}

TEST(ShapeExact, RefusesAnInvalidShape) {
  // The parts share the square from (5, 5) to (10, 10), whose area a plain sum over the parts
  // would count twice.
  const Shape overlapping{{{Square(0, 0, 10, 10), {}}, {Square(5, 5, 15, 15), {}}}};
  EXPECT_THROW(ExactErrorsOf(overlapping, {0, 1, 0, 1}), Fault);
}

/// The least type I error of the lattice's rectangles within the threshold, every rectangle
/// clipped by the judge; `margin` widens the threshold both ways (either may be the answer
/// near it).
struct Brute {
  // Whatever counts for Strict counts for Loose too, so Loose is never the larger. Loose may be
  // set while Strict is empty, when the only rectangles that qualify lie within the margin of the
  // threshold.
  std::optional<double> Strict, Loose;
};

/// Rectangles narrower than this share of the step are left to the code under test.
constexpr double Sliver = 1e-6;

// Clips one rectangle for each choice of four lines, so the work grows with the fourth power of
// the line count; keep the lattices coarse.
Brute BruteForceBest(const JudgeMulti& judge, const Lattice& lattice, double threshold,
                     double margin) {
  const double area = bg::area(judge);
  Brute best;
  auto lower = [](std::optional<double>& to, double value) {
    if (!to || value < *to) to = value;
  };
  for (std::int64_t i = 0; i < lattice.LeftCount(); ++i) {
    // Stopping at the first right line that isn't beyond the left one relies on Right(j) moving
    // inwards as j grows. The top lines below are treated the same way.
    for (std::int64_t j = 0; j < lattice.RightCount() && lattice.Left(i) < lattice.Right(j); ++j) {
      for (std::int64_t k = 0; k < lattice.BottomCount(); ++k) {
        for (std::int64_t l = 0; l < lattice.TopCount() && lattice.Bottom(k) < lattice.Top(l);
             ++l) {
          const Box box{lattice.Left(i), lattice.Right(j), lattice.Bottom(k), lattice.Top(l)};
          // The judge's clipping fails on slivers, where lines from opposite sides nearly meet;
          // a sliver leaves out nearly all of the shape and is never the best.
          if (box.XMax - box.XMin < Sliver * lattice.Step() ||
              box.YMax - box.YMin < Sliver * lattice.Step())
            continue;
          const double inside = JudgeArea(judge, box);
          const double boxArea = (box.XMax - box.XMin) * (box.YMax - box.YMin);
          const double type2 = (boxArea - inside) / boxArea;
          // With a threshold of 0.1 and a margin of 1e-9, a rectangle of type II exactly 0.1
          // counts for Loose only, as rounding could put it on either side.
          if (type2 <= threshold - margin) lower(best.Strict, (area - inside) / area);
          if (type2 <= threshold + margin) lower(best.Loose, (area - inside) / area);
        }
      }
    }
  }
  return best;
}

/// The best rectangle's type I error lies between the brute force's strict and loose answers.
void ExpectBetween(const std::optional<LatticeRectangle>& best, const Brute& brute) {
  // A failed ASSERT leaves only this helper, not the test that called it. Here it also guards the
  // dereference of Loose below.
  ASSERT_EQ(best.has_value(), brute.Loose.has_value());
  if (!best) return;
  EXPECT_LE(*brute.Loose, best->Type1 + 1e-9);
  if (brute.Strict) {
    EXPECT_LE(best->Type1, *brute.Strict + 1e-9);
  }
}

TEST(ShapeOptimum, IsTheBruteForcesOnTheWholeShapesLattice) {
  const Shape lakes{{{Square(0, 0, 6, 4), {Reversed(Square(1, 1, 2, 3))}}}};
  const Shape islands{
      {{Square(0, 0, 2, 2), {}}, {Square(5, 0, 6, 3), {}}, {Star(3, 5, 1.5, 0.6), {}}}};
  for (const auto& [name, shape] :
       {std::pair{"a hole", lakes}, {"three parts", islands}, {"archipelago", Archipelago()}}) {
    for (const double threshold : {0.05, 0.1, 0.3}) {
      SCOPED_TRACE(std::string(name) + " within " + std::to_string(threshold));
      // Twelve steps along the longer side keep the brute force affordable: the 6 by 4 shape gets
      // a step of 6 / 12 = 0.5.
      const double step = StepOfLines(shape, 12);
      const Optimum found = FindOptimum(shape, threshold, step);
      ASSERT_TRUE(found.Grid);
      // The lattice has to start from the bounds of all parts together, not from those of one
      // ring.
      EXPECT_EQ(found.Grid->Start(), BoundsOf(shape));
      ExpectBetween(found.Best, BruteForceBest(JudgeOf(shape), *found.Grid, threshold, 1e-9));
    }
  }
}

TEST(ShapeOptimum, StepOfLinesDividesTheLongerSide) {
  const Shape wide{{{Square(0, 0, 50, 2), {}}, {Square(100, 0, 120, 30), {}}}};
  // The bounds of both parts together are 120 by 30, so the step is 120 / 40 = 3, not a figure of
  // either part alone.
  EXPECT_EQ(StepOfLines(wide, 40), 3.0);
  EXPECT_THROW(StepOfLines(wide, 0), Fault);
}

/// The shape turned by minus `degrees` about the origin and moved onto the axes as the frame
/// does, by the judge's own trigonometry.
Shape InFrame(const Shape& shape, double degrees) {
  const double radians = degrees * std::numbers::pi / 180;
  const double c = std::cos(radians), s = std::sin(radians);
  Shape turned = shape;
  // Starting from 0 means the shape is moved only along an axis where it has negative coordinates.
  // Turned by 30°, the point (8, 0) goes to about (6.93, -4), so the shape moves up by at least 4.
  double leastX = 0, leastY = 0;
  auto turn = [&](Ring& ring) {
    for (Point& v : ring) {
      // Both new coordinates are computed from the old point before it is overwritten.
      v = {c * v.X + s * v.Y, -s * v.X + c * v.Y};
      leastX = std::min(leastX, v.X);
      leastY = std::min(leastY, v.Y);
    }
  };
  for (Part& part : turned.Parts) {
    turn(part.Exterior);
    for (Ring& hole : part.Holes)
      turn(hole);
  }
  // The shift is known only once every ring has been turned, and it has to be one shift for all,
  // or the parts would move against each other.
  return Moved(turned, -leastX, -leastY);
}

TEST(ShapeOrientation, EachAnglesAnswerIsTheBruteForcesInItsFrame) {
  const Shape shape{
      {{Star(3, 3, 3, 1.4), {Reversed(Square(2.5, 2.5, 3.5, 3.5))}}, {Square(7, 0, 8, 6), {}}}};
  const double step = 0.6, threshold = 0.2;
  OrientationOptions options;
  options.Angles = 6;
  options.Refined = 1;
  options.Finest = 3;
  const OrientationReport report = BestOrientation(shape, step, threshold, options);
  ASSERT_TRUE(report.Best);
  const OrientationTry& best = report.Tried[*report.Best];
  // The brute force runs once, in the frame of the winning angle.
  const Shape frame = InFrame(shape, best.Degrees);
  const Lattice lattice(BoundsOf(frame), step);
  // The margin is wider than the 1e-9 used for unturned shapes, because this frame's points come
  // from a separate, separately rounded rotation.
  ExpectBetween(best.Best, BruteForceBest(JudgeOf(frame), lattice, threshold, 1e-7));
}

TEST(ShapeRun, TheGreedyTakesOneRingAndIsMeasuredOnTheWhole) {
  const Shape shape = Archipelago();
  const rectfit::Run run = Approximate(shape, {0.25, 0.1, false});
  // The largest part is the square with its hole (84 against the star's), so its exterior runs.
  EXPECT_EQ(run.Start, (Box{0, 10, 0, 10}));
  const ExactErrors whole = ExactErrorsOf(shape, run.FinalInInput());
  ASSERT_TRUE(run.FinalExact().Type1 && whole.Type1);
  // The run's own figures have to count the hole, the island and the star, although the greedy saw
  // only the square's exterior.
  EXPECT_NEAR(*run.FinalExact().Type1, *whole.Type1, 1e-12);
  EXPECT_NEAR(*run.FinalExact().Type2, *whole.Type2, 1e-12);
  bool told = false;
  for (const RunWarning& warning : run.Warnings)
    told = told || warning.Code() == "part-of-shape";
  EXPECT_TRUE(told);
  // The optimum of the run is the whole shape's, on the shape's lattice.
  const Optimum optimum = FindOptimum(run);
  ASSERT_TRUE(optimum.Grid);
  // The shape's bounds reach to about x = 20.8, well past the run's own start box, which ends at
  // 10.
  EXPECT_EQ(optimum.Grid->Start(), BoundsOf(shape));
  // A copy made from the run's bytes keeps the whole shape.
  const rectfit::Run loaded = rectfit::Run::Load(run.Saved(false));
  EXPECT_NEAR(*loaded.FinalExact().Type1, *whole.Type1, 1e-12);
  EXPECT_EQ(loaded.LatticeStart(), BoundsOf(shape));
}

TEST(ShapeRun, PartPicksTheRingAndOneRingIsTheContoursRun) {
  const Shape shape = Archipelago();
  EXPECT_EQ(Approximate(shape, {0.25, 0.1, false}, 2).Start, (Box{4, 6, 4, 6}));
  // Parts are counted from 0, so 3 is one past the island.
  EXPECT_THROW(Approximate(shape, {0.25, 0.1, false}, 3), Fault);
  const Ring star = Star(4, 4, 3, 1.2);
  const rectfit::Run alone = Approximate(Shape{{{star, {}}}}, {0.25, 0.1, false});
  const rectfit::Run contour = Approximate(star, {0.25, 0.1, false});
  // Equal to the last bit, not merely close: a shape of one ring has to give the same run as the
  // bare contour.
  EXPECT_EQ(alone.Final, contour.Final);
  EXPECT_EQ(alone.FinalExact().Type1, contour.FinalExact().Type1);
  for (const RunWarning& warning : alone.Warnings)
    EXPECT_NE(warning.Code(), "part-of-shape");
}

}  // namespace
}  // namespace rectfit

namespace rectfit {
namespace {

TEST(Densified, NoSegmentIsLongerAndTheGivenPointsStayInOrder) {
  // The long sides are about 1e6, so a longest segment of 0.3 makes more than six million points.
  // At 1e7 no side needs splitting.
  const Ring coarse{{0, 0}, {10, 0}, {10, 3}, {1e6 + 0.5, 3}, {0, 0}};
  for (const double longest : {0.3, 1.0, 4.0, 1e7}) {
    SCOPED_TRACE(longest);
    const std::vector<Point> dense = Densified(coarse, longest);
    std::size_t next = 0;
    for (std::size_t i = 0; i < dense.size(); ++i) {
      // Walks through the given points in order and moves on only at an exact match, so reaching
      // the end proves that none was lost, shifted or swapped.
      if (next < coarse.size() && dense[i] == coarse[next]) ++next;
      if (i == 0) continue;
      // The slack is relative: for 0.3 it is 3e-13, far below the 1.2e-10 between doubles near
      // 1e6. Pieces there must stay within the limit even after their ends are rounded.
      EXPECT_LE(std::hypot(dense[i].X - dense[i - 1].X, dense[i].Y - dense[i - 1].Y),
                longest * (1 + 1e-12));
    }
    EXPECT_EQ(next, coarse.size());
  }
  // A longest length of 0 means no splitting, and the points come back as given.
  EXPECT_EQ(Densified(coarse, 0), coarse);
}

TEST(Densified, TheRunOnItIsOnTheSameShape) {
  const Ring star = Star(5, 5, 4, 1.5);
  const rectfit::Run plain = Approximate(star, {0.25, 0.1, false});
  // The fourth setting asks for the densified contour; the others match the plain run, so the two
  // differ in nothing else.
  const rectfit::Run dense = Approximate(star, {0.25, 0.1, false, true});
  EXPECT_GT(dense.Points, plain.Points);
  // The added points are rounded and may lie slightly off the sides, so the areas agree closely
  // rather than exactly.
  EXPECT_NEAR(dense.ContourArea, plain.ContourArea, 1e-9 * plain.ContourArea);
  // The densified contour is the same polygon: the exact figures of one box agree.
  const Box box{2, 8, 2, 8};
  EXPECT_NEAR(*ExactErrorsOf(dense.ContourPoints(), box).Type1,
              *ExactErrorsOf(plain.ContourPoints(), box).Type1, 1e-12);
}

}  // namespace
}  // namespace rectfit
