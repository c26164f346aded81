#include "geometry/exact.h"

#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "calculate/calculate.h"
#include "checks/runboxes.h"
#include "contour/ellipse.h"
#include "engine/engine.h"
#include "judgedshapes.h"
#include "testing.h"
#include "windowstate.h"

namespace rectfit {
namespace {

namespace bg = boost::geometry;
using testing::EllipseShape;
using testing::FromPoints;
using testing::JudgeOf;
using testing::JudgePoint;
using testing::JudgePolygon;
using testing::JudgeShapes;
using testing::Reversed;
using testing::Shape;
using testing::Star;
using JudgeSegment = bg::model::segment<JudgePoint>;

// ---- The judge: Boost.Geometry on the same polygon ----

JudgePolygon JudgeOf(const Box& box) {
  // The corners run counter-clockwise from the lower left as long as XMin < XMax and YMin < YMax;
  // an inverted side would turn the order round.
  return JudgeOf(Shape{
      {box.XMin, box.YMin}, {box.XMax, box.YMin}, {box.XMax, box.YMax}, {box.XMin, box.YMax}});
}

struct JudgedErrors {
  double Type1;
  double Type2;
};

JudgedErrors Judge(const Shape& shape, const Box& box) {
  const JudgePolygon polygon = JudgeOf(shape);
  const JudgePolygon rectangle = JudgeOf(box);
  JudgeShapes inside, outside;
  bg::intersection(polygon, rectangle, inside);
  // The part cut off is clipped as a shape of its own. Taking it as the contour's area less the
  // part inside would lose digits when little is cut off, and ExpectAgrees asks for relative
  // accuracy.
  bg::difference(polygon, rectangle, outside);
  const double boxArea = (box.XMax - box.XMin) * (box.YMax - box.YMin);
  // For a rectangle of area 1.875 holding 1.5625 of the contour, type II is 0.3125 / 1.875, about
  // 0.1667.
  return {bg::area(outside) / bg::area(polygon), (boxArea - bg::area(inside)) / boxArea};
}

// The judge's type II comes from a subtraction and may round to just below 0; the absolute value
// keeps the tolerance positive even then. For a judged 0.25 the two figures may differ by about
// 2.5e-10.
void ExpectAgrees(double ours, double judged, const std::string& what) {
  // Relative agreement; a judged 0 allows only the rounding of a sum near 0.
  EXPECT_NEAR(ours, judged, 1e-9 * std::fabs(judged) + 1e-15) << what;
}

/// A rectangle given as fractions of the shape's bounds.
Box Within(const Shape& shape, double fx0, double fx1, double fy0, double fy1) {
  // The bounds grow from the first corner, so the shape must have at least one.
  double xmin = shape[0].X, xmax = xmin, ymin = shape[0].Y, ymax = ymin;
  for (const Point& v : shape) {
    xmin = std::min(xmin, v.X);
    xmax = std::max(xmax, v.X);
    ymin = std::min(ymin, v.Y);
    ymax = std::max(ymax, v.Y);
  }
  const double w = xmax - xmin, h = ymax - ymin;
  // Fractions are not clamped: over bounds from 0 to 4, -0.1 gives -0.4, beyond the shape. A first
  // fraction above the second gives an inverted rectangle, which ShrinkingBoxes makes use of.
  return {xmin + fx0 * w, xmin + fx1 * w, ymin + fy0 * h, ymin + fy1 * h};
}

// The fractions stand in the order of Within's parameters: two of the width, then two of the
// height. This lets one list serve shapes of any size and place.
struct FractionBox {
  const char* name;
  double fx0, fx1, fy0, fy1;
};

// Rectangles for every shape: the bounds, around them, inside, across one side and beyond.
const FractionBox CommonBoxes[] = {
    {"the bounds", 0, 1, 0, 1},
    {"around the bounds", -0.1, 1.1, -0.2, 1.3},
    {"middle", 0.25, 0.75, 0.25, 0.75},
    {"off-centre", 0.1, 0.9, 0.3, 0.6},
    {"left half, edge on corners", 0, 0.5, 0, 1},
    {"thin strip", 0.3, 0.3125, -1, 2},
    {"across the right side", 0.5, 1.5, -0.5, 0.5},
    {"across a corner", 0.8, 1.4, 0.7, 1.6},
    {"wholly outside", 1.2, 1.5, 0, 1},
    {"touching the right side", 1, 1.5, 0, 1},
};

// The extra boxes are in the shape's own coordinates, not in fractions, so that their sides can be
// put exactly on its corners and edges.
struct ShapeCase {
  const char* name;
  Shape shape;
  std::vector<Box> extraBoxes;
};

// Several outlines come in both directions, since the figures must not depend on the winding. Some
// boxes only touch the contour: [1, 4] × [1, 3] meets the L along two edges and holds none of it,
// so both errors are 1. Of the U, whose area is 7, [1, 2] × [0, 3] holds just the 1 below the
// notch: type I 6/7, type II 2/3.
std::vector<ShapeCase> ShapeCases() {
  const Shape lShape{{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}};
  const Shape uShape{{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
  const Shape diamond = FromPoints(testing::Diamond());
  return {
      {"default ellipse",
       EllipseShape("5", "3", "10000"),
       {{-4.25, 4.25, -2.75, 2.75}, {-5, 5, -3, 3}, {-3.105, 3.104, -2.721, 2.721}}},
      {"small ellipse, repeated points", EllipseShape("5", "3", "10"), {{-4.5, 4.5, -2, 2}}},
      {"diamond", diamond, {{0.25, 1.5, 0.25, 1.75}, {0.5, 1.5, 0.5, 1.5}}},
      {"diamond reversed", Reversed(diamond), {{0.25, 1.5, 0.25, 1.75}}},
      {"L counter-clockwise", lShape, {{1, 4, 1, 3}, {0.5, 2, 0.5, 2}, {1, 2, 0, 3}}},
      {"L clockwise", Reversed(lShape), {{1, 4, 1, 3}, {0.5, 2, 0.5, 2}}},
      {"U counter-clockwise", uShape, {{1, 2, 0, 3}, {0.5, 2.5, 0.5, 2.5}, {0, 3, 1, 3}}},
      {"U clockwise", Reversed(uShape), {{1, 2, 0, 3}}},
      {"star far from the origin", Star(1000.5, -2000.25), {{999, 1002, -2001, -1999}}},
      {"star clockwise", Reversed(Star(0, 0)), {{-1, 1, -1, 1}, {-0.3, 0.3, 0, 3}}},
  };
}

TEST(ExactErrors, AgreeWithTheJudge) {
  for (const ShapeCase& c : ShapeCases()) {
    const std::optional<ContourPolygon> polygon = MakeContourPolygon(c.shape);
    ASSERT_TRUE(polygon.has_value()) << c.name;
    // The tolerance scales with Area itself, so a negative area for a clockwise contour would fail
    // here too.
    EXPECT_NEAR(polygon->Area, bg::area(JudgeOf(c.shape)), 1e-9 * polygon->Area) << c.name;
    std::vector<std::pair<std::string, Box>> boxes;
    for (const FractionBox& f : CommonBoxes)
      boxes.emplace_back(f.name, Within(c.shape, f.fx0, f.fx1, f.fy0, f.fy1));
    for (const Box& box : c.extraBoxes)
      boxes.emplace_back("extra", box);
    for (const auto& [name, box] : boxes) {
      const std::string what = std::string(c.name) + ", " + name;
      const ExactErrors ours = ExactErrorsOf(polygon, box);
      const JudgedErrors judged = Judge(c.shape, box);
      // Every rectangle of this test has width and height, so both figures must be present;
      // stopping here also keeps the lines below from reading an empty optional.
      ASSERT_TRUE(ours.Type1 && ours.Type2) << what;
      ExpectAgrees(*ours.Type1, judged.Type1, what + ", type I");
      ExpectAgrees(*ours.Type2, judged.Type2, what + ", type II");
    }
  }
}

TEST(ExactFigures, AreTheExactErrorsAndTheAreaInsideBitForBit) {
  for (const ShapeCase& c : ShapeCases()) {
    // The optional is read unchecked, which holds because every outline of ShapeCases is simple; a
    // shape added there must be simple too.
    const ContourPolygon polygon = *MakeContourPolygon(c.shape);
    // Two rectangles without area come before the common ones. They have no type II figure, and
    // two empty optionals compare equal, so this also checks that both functions leave it out in
    // the same cases.
    std::vector<std::pair<std::string, Box>> boxes{{"no width", {1, 1, 0, 2}},
                                                   {"inverted", {1.5, 0.5, 0, 2}}};
    for (const FractionBox& f : CommonBoxes)
      boxes.emplace_back(f.name, Within(c.shape, f.fx0, f.fx1, f.fy0, f.fy1));
    for (const auto& [name, box] : boxes) {
      const std::string what = std::string(c.name) + ", " + name;
      const ExactFigures figures = ExactFiguresOf(polygon, box);
      const ExactErrors errors = ExactErrorsOf(polygon, box);
      EXPECT_EQ(figures.Inside, ContourAreaIn(polygon, box)) << what;
      EXPECT_EQ(figures.Errors.Type1, errors.Type1) << what;
      EXPECT_EQ(figures.Errors.Type2, errors.Type2) << what;
    }
  }
}

TEST(ExactErrors, RandomStarShapedPolygonsAgreeWithTheJudge) {
  std::mt19937 random(20240611);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int trial = 0; trial < 40; ++trial) {
    Shape shape;
    const int corners = 5 + trial * 3;
    for (int i = 0; i < corners; ++i) {
      // Each corner stays in the first 0.8 of its own sector, so the angles strictly increase.
      // With the fewest corners, 5, a sector is 72° and the widest gap stays below 1.8 × 72° =
      // 129.6°, short of a half turn, so the outline goes once round (3, 7) without crossing
      // itself.
      const double angle = 2 * std::numbers::pi * (i + 0.8 * unit(random)) / corners;
      const double radius = 0.5 + 2 * unit(random);
      shape.push_back({3 + radius * std::cos(angle), 7 + radius * std::sin(angle)});
    }
    if (trial % 2 == 1) shape = Reversed(shape);
    const std::optional<ContourPolygon> polygon = MakeContourPolygon(shape);
    ASSERT_TRUE(polygon.has_value()) << trial;
    for (int k = 0; k < 5; ++k) {
      // The radii stay below 3, and the lower-left corner is drawn from [0.5, 5.5] × [4.5, 9.5],
      // around the centre (3, 7). The sides are at least 0.2 long, so the judge never divides by
      // 0.
      const double x0 = 0.5 + 5 * unit(random), y0 = 4.5 + 5 * unit(random);
      const Box box{x0, x0 + 0.2 + 3 * unit(random), y0, y0 + 0.2 + 3 * unit(random)};
      const ExactErrors ours = ExactErrorsOf(polygon, box);
      const JudgedErrors judged = Judge(shape, box);
      const std::string what = "trial " + std::to_string(trial) + ", box " + std::to_string(k);
      ExpectAgrees(*ours.Type1, judged.Type1, what + ", type I");
      ExpectAgrees(*ours.Type2, judged.Type2, what + ", type II");
    }
  }
}

TEST(ExactErrors, DiamondsFinalRectangleCutsLessThanTheEstimate) {
  const auto polygon = MakeContourPolygon(FromPoints(testing::Diamond()));
  const ExactErrors exact = ExactErrorsOf(polygon, {0.25, 1.5, 0.25, 1.75});
  // Four corners of the diamond are cut off: 0.0625 + 0.25 + 0.0625 + 0.0625 of its area 2,
  // against the estimated 0.6875.
  EXPECT_DOUBLE_EQ(*exact.Type1, 0.4375 / 2);
  // The exact 0.21875 is less than the estimate's 0.6875 / 3, about 0.229.
  EXPECT_LT(*exact.Type1, 0.6875 / 3);
  // The rectangle is 1.25 × 1.5 = 1.875 and holds 2 - 0.4375 = 1.5625 of the diamond.
  EXPECT_DOUBLE_EQ(*exact.Type2, (1.875 - 1.5625) / 1.875);
}

TEST(ExactErrors, RectangleWithoutArea) {
  const auto polygon = MakeContourPolygon(FromPoints(testing::Diamond()));
  const struct {
    const char* name;
    Box box;
  } cases[] = {
      {"zero width", {1, 1, 0, 2}},
      {"zero height", {0, 2, 1, 1}},
      {"inverted", {1.5, 0.5, 0, 2}},
      {"both inverted", {1e20, -1e20, 1e20, -1e20}},
  };
  for (const auto& c : cases) {
    // With both sides inverted, width × height is positive (-2e20 × -2e20 = 4e40), so a test of
    // the product alone would take that rectangle for a real one.
    const ExactErrors exact = ExactErrorsOf(polygon, c.box);
    ASSERT_TRUE(exact.Type1.has_value()) << c.name;
    EXPECT_EQ(*exact.Type1, 1.0) << c.name;
    EXPECT_FALSE(exact.Type2.has_value()) << c.name;
  }
}

TEST(ExactErrors, RectangleHoldingTheContourLeavesExactlyNothingOutside) {
  const auto polygon = MakeContourPolygon(EllipseShape("5", "3", "10000"));
  for (const Box& box : {Box{-5, 5, -3, 3}, Box{-6, 7, -3.5, 3}}) {
    const ExactErrors exact = ExactErrorsOf(polygon, box);
    EXPECT_EQ(*exact.Type1, 0.0);
    // The comparison above accepts -0.0 as equal to 0.0; the sign bit tells them apart.
    EXPECT_EQ(std::signbit(*exact.Type1), false);
  }
}

// ---- A run of rectangles, each found from the one before ----

/// Rectangles that mostly shrink one side at a time, on every side in turn at random, from
/// beyond the shape's bounds down to no area; now and then one that jumps or grows.
std::vector<Box> ShrinkingBoxes(const Shape& shape, unsigned seed, int count) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  const Box whole = Within(shape, -0.1, 1.1, -0.1, 1.1);
  const double size = std::max(whole.XMax - whole.XMin, whole.YMax - whole.YMin);
  std::vector<Box> boxes{whole};
  Box box = whole;
  for (int i = 1; i < count; ++i) {
    // A step is at most 0.4% of the longer side of the starting rectangle, so most neighbours in
    // the list differ by a thin strip.
    const double move = size * 0.004 * unit(random);
    const double pick = unit(random);
    // One draw picks the change: below 0.02 a jump, up to 0.03 a fresh start from the whole, then
    // about a quarter each for left, right, bottom and top. A draw of 0.025 starts again, 0.27
    // moves the left side. A jump may give an inverted rectangle; it is kept in the list, and the
    // next step starts again from the whole unless it is another jump.
    if (pick < 0.02) {
      box = Within(shape, unit(random), 0.5 + unit(random), unit(random), 0.5 + unit(random));
    } else if (!(box.XMin < box.XMax && box.YMin < box.YMax) || pick < 0.03) {
      box = whole;
    } else if (pick < 0.28) {
      box.XMin += move;
    } else if (pick < 0.52) {
      box.XMax -= move;
    } else if (pick < 0.76) {
      box.YMin += move;
    } else {
      box.YMax -= move;
    }
    boxes.push_back(box);
  }
  return boxes;
}

/// The sum afresh rounds terms of up to the contour's whole size, so near 0 it is only good to
/// some roundings of 1; there the strip sums are the ones closer to the judge.
void ExpectSameFigure(double ours, double fresh, const std::string& what) {
  // Far tighter than the agreement asked of the judge: a fresh figure of 0.02 allows a difference
  // of 3e-14.
  EXPECT_NEAR(ours, fresh, 1e-12 * fresh + 1e-14) << what;
}

/// A star-shaped polygon of `corners` corners at random radii, so edges of very different lengths.
Shape RandomStar(int corners, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  Shape shape;
  for (int i = 0; i < corners; ++i) {
    const double angle = 2 * std::numbers::pi * (i + 0.8 * unit(random)) / corners;
    // The product of two draws favours short radii: they run from 0.2 up to 3.2 but average 0.95.
    const double radius = 0.2 + 3 * unit(random) * unit(random);
    shape.push_back({-40 + radius * std::cos(angle), 25 + radius * std::sin(angle)});
  }
  return shape;
}

TEST(ExactErrorsOfRecords, AgreeWithEachRectangleSummedAfresh) {
  FieldForm form;
  form.Edit[PointsEdit] = "1000";
  form.Edit[StepEdit] = "0.001";
  form.Edit[ThresholdEdit] = "0.02";
  auto run = testing::FreshState();
  Calculate(*run, form);
  Shape runShape;
  // The state counts its points from 1, so PointCount itself is the last index read.
  for (int i = 1; i <= run->PointCount; ++i)
    runShape.push_back({run->PointX[i], run->PointY[i]});

  const Shape star = RandomStar(600, 7);
  const Shape lShape{{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}};
  const struct {
    const char* name;
    Shape shape;
    std::vector<Box> boxes;
  } cases[] = {
      {"the records of an ellipse's long run", runShape,
       RecordBoxes(StartBox(*run), run->ChosenEdge, run->Step, run->StepCount)},
      {"random star, every side", star, ShrinkingBoxes(star, 11, 6000)},
      {"random star clockwise, every side", Reversed(star), ShrinkingBoxes(star, 12, 3000)},
      {"L, every side", lShape, ShrinkingBoxes(lShape, 13, 3000)},
  };
  for (const auto& c : cases) {
    const std::optional<ContourPolygon> polygon = MakeContourPolygon(c.shape);
    ASSERT_TRUE(polygon.has_value()) << c.name;
    const std::vector<ExactErrors> records = ExactErrorsOfRecords(polygon, c.boxes);
    ASSERT_EQ(records.size(), c.boxes.size()) << c.name;
    for (std::size_t r = 0; r < c.boxes.size(); ++r) {
      const ExactErrors fresh = ExactErrorsOf(polygon, c.boxes[r]);
      const std::string what = std::string(c.name) + ", rectangle " + std::to_string(r);
      // A rectangle that has shrunk to no area must lose its type II in both ways of summing, so
      // presence is compared before the values are read.
      ASSERT_EQ(records[r].Type1.has_value(), fresh.Type1.has_value()) << what;
      ASSERT_EQ(records[r].Type2.has_value(), fresh.Type2.has_value()) << what;
      ExpectSameFigure(*records[r].Type1, *fresh.Type1, what + ", type I");
      if (fresh.Type2) ExpectSameFigure(*records[r].Type2, *fresh.Type2, what + ", type II");
    }
  }
  EXPECT_TRUE(ExactErrorsOfRecords(std::nullopt, {{0, 1, 0, 1}}).front().Type1 == std::nullopt);
}

// ---- Which contours have exact figures ----

/// A band wound in a spiral of `turns` turns, 24 corners per turn on each side: many runs of
/// consecutive edges lie across each other, the hard case for the test of simplicity.
Shape Spiral(int turns) {
  Shape outer, inner;
  for (int k = 0; k <= 24 * turns; ++k) {
    const double angle = k * std::numbers::pi / 12;
    // The radius grows by 1 in each turn and the band is 0.4 wide, which leaves 0.6 between
    // windings: at angle 0 the band covers 1 to 1.4, one turn later 2 to 2.4.
    const double radius = 1 + angle / (2 * std::numbers::pi);
    outer.push_back({(radius + 0.4) * std::cos(angle), (radius + 0.4) * std::sin(angle)});
    inner.push_back({radius * std::cos(angle), radius * std::sin(angle)});
  }
  // The inner side is added backwards, so the outline runs out along one side and back along the
  // other. Added forwards, it would cut across the band.
  outer.insert(outer.end(), inner.rbegin(), inner.rend());
  return outer;
}

/// The corners of the regular heptagon taken `skip` at a time: {7/skip}, which goes round `skip`
/// times turning one way at every corner.
Shape Heptagram(int skip) {
  Shape corners;
  for (int k = 0; k < 7; ++k) {
    // For a skip of 3 the corners come in the order 0, 3, 6, 2, 5, 1, 4. A multiple of 7 would
    // give the same corner seven times.
    const double angle = 2 * std::numbers::pi * (k * skip % 7) / 7;
    corners.push_back({std::cos(angle), std::sin(angle)});
  }
  return corners;
}

bool SameDoubles(const std::vector<double>& a, const std::vector<double>& b) {
  // The sizes are compared first because memcmp reads a.size() doubles from both. Comparing bytes
  // tells -0.0 from 0.0, which == would not.
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

void ExpectSamePolygon(const ContourPolygon& a, const ContourPolygon& b) {
  EXPECT_TRUE(SameDoubles(a.X, b.X));
  EXPECT_TRUE(SameDoubles(a.Y, b.Y));
  EXPECT_TRUE(SameDoubles(a.FullTerm, b.FullTerm));
  // The single figures are packed into lists so that they too are compared by their bits. A field
  // added to ContourPolygon is compared only once it is added here.
  EXPECT_TRUE(SameDoubles(
      {a.Bounds.XMin, a.Bounds.XMax, a.Bounds.YMin, a.Bounds.YMax, a.Area, a.Orientation},
      {b.Bounds.XMin, b.Bounds.XMax, b.Bounds.YMin, b.Bounds.YMax, b.Area, b.Orientation}));
}

TEST(ContourPolygon, OnlySimplePolygonsHaveExactFigures) {
  Shape crossedSpiral = Spiral(60);
  // Swapping neighbours on a curved side makes the path go A, C, B, D instead of A, B, C, D, so
  // the edges AC and BD cross: one small crossing among thousands of edges.
  std::swap(crossedSpiral[1000], crossedSpiral[1001]);
  Shape crossedEllipse = EllipseShape("5", "3", "10000");
  std::swap(crossedEllipse[14000], crossedEllipse[14001]);
  Shape touchingEllipse = EllipseShape("5", "3", "10000");
  // The copied point makes the outline reach across to a corner it already has, so it visits that
  // corner twice.
  touchingEllipse[15000] = touchingEllipse[5000];
  const struct {
    const char* name;
    Shape shape;
    bool simple;
  } cases[] = {
      {"triangle", {{0, 0}, {1, 0}, {0, 1}}, true},
      {"closing point repeated, points doubled",
       {{0, 0}, {0, 0}, {2, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}, {0, 0}},
       true},
      {"collinear corners on an edge", {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}, true},
      {"vertical edges", {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}}, true},
      {"default ellipse", EllipseShape("5", "3", "10000"), true},
      {"long-run ellipse", EllipseShape("5", "3", "9999"), true},
      {"ellipse with doubled ends", EllipseShape("5", "3", "10"), true},
      {"bow-tie", {{0, 0}, {4, 4}, {4, 0}, {0, 2}, {0, 0}}, false},
      {"pentagram", {{0, 3}, {1.8, -2.4}, {-2.9, 0.9}, {2.9, 0.9}, {-1.8, -2.4}}, false},
      // Polygons that turn one way at every corner but go round more than once.
      {"square gone round twice",
       {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}, {2, 0}, {2, 2}, {0, 2}},
       false},
      {"heptagram going round three times", Heptagram(3), false},
      {"heptagon going round once", Heptagram(1), true},
      {"two points", {{0, 0}, {1, 1}, {0, 0}}, false},
      {"one point", {{1, 1}, {1, 1}, {1, 1}}, false},
      {"no point", {}, false},
      {"collinear, no area", {{0, 0}, {1, 1}, {2, 2}}, false},
      {"corner visited twice", {{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}, {1, 1}}, false},
      {"corner on another edge", {{0, 0}, {4, 0}, {4, 4}, {2, 0}, {0, 4}}, false},
      {"spike running back", {{0, 0}, {2, 0}, {2, 2}, {2, 3}, {2, 1}, {0, 2}}, false},
      {"edges overlapping along a line", {{0, 0}, {3, 0}, {3, 1}, {2, 0}, {1, 0}, {0, 1}}, false},
      {"ellipse with two points swapped", crossedEllipse, false},
      {"ellipse touching itself", touchingEllipse, false},
      {"spiral band", Spiral(60), true},
      {"spiral band with two corners swapped", crossedSpiral, false},
  };
  for (const auto& c : cases) {
    const auto polygon = MakeContourPolygon(c.shape);
    EXPECT_EQ(polygon.has_value(), c.simple) << c.name;
    // The polygon made from the points is the one of their distinct corners, bit for bit.
    if (polygon) ExpectSamePolygon(*polygon, *PolygonOfSimpleCorners(DistinctCorners(c.shape)));
    // The unit square has area, so a missing figure here can only come from the missing polygon.
    const ExactErrors exact = ExactErrorsOf(polygon, {0, 1, 0, 1});
    EXPECT_EQ(exact.Type1.has_value(), c.simple) << c.name;
    EXPECT_EQ(exact.Type2.has_value(), c.simple) << c.name;
  }
  // Each thread keeps its own working arrays between tests: threads at once, each going through
  // the cases from another place, half of them backwards (so that every case follows a larger
  // and a smaller one), find the same.
  constexpr int Threads = 4;
  const int count = static_cast<int>(std::size(cases));
  std::vector<std::vector<char>> found(Threads, std::vector<char>(std::size(cases)));
  {
    // Each thread writes only to its own row of the results, so no lock is needed. The jthreads
    // join at the end of this block, before the rows are read.
    std::vector<std::jthread> threads;
    for (int t = 0; t < Threads; ++t) {
      threads.emplace_back([&, t] {
        for (int k = 0; k < 3 * count; ++k) {
          // Thread 1 starts at place 5 and, counting from the end of the 24 cases, takes case 18
          // first; thread 2 starts at case 10 and goes forwards. Each goes round three times, and
          // its row keeps the results of the last round.
          const int at = (k + 5 * t) % count;
          const int i = t % 2 == 0 ? at : count - 1 - at;
          found[t][i] = MakeContourPolygon(cases[i].shape).has_value();
        }
      });
    }
  }
  for (int t = 0; t < Threads; ++t) {
    for (int i = 0; i < count; ++i)
      EXPECT_EQ(found[t][i] != 0, cases[i].simple) << cases[i].name << ", thread " << t;
  }
}

/// Whether the closed polygon is simple, by testing every pair of edges with the judge.
bool JudgedSimple(const Shape& corners) {
  const std::size_t m = corners.size();
  if (m < 3) return false;
  auto segment = [&](std::size_t i) {
    const Point& a = corners[i];
    const Point& b = corners[(i + 1) % m];
    return JudgeSegment(JudgePoint(a.X, a.Y), JudgePoint(b.X, b.Y));
  };
  for (std::size_t i = 0; i < m; ++i) {
    for (std::size_t j = i + 1; j < m; ++j) {
      // A repeated corner is refused for any pair, neighbours included.
      if (corners[i] == corners[j]) return false;
      // The last edge ends where the first begins, so that pair counts as neighbours as well.
      const bool neighbours = j == i + 1 || (i == 0 && j == m - 1);
      if (!neighbours) {
        if (bg::intersects(segment(i), segment(j))) return false;
        continue;
      }
      // Neighbours meet at their shared corner; anything more means they run over each other.
      std::vector<JudgePoint> common;
      bg::intersection(segment(i), segment(j), common);
      // Two collinear edges that overlap give the two ends of the common stretch: (0, 0) to (2, 0)
      // and back to (1, 0) share the points (2, 0) and (1, 0).
      if (common.size() > 1) return false;
    }
  }
  return true;
}

TEST(ContourPolygon, SweepAgreesWithTestingEveryPairOnRandomPolygons) {
  std::mt19937 random(7);
  int simple = 0, notSimple = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    // Corners on a small grid, so that touching, collinear and repeated corners are common.
    const int grid = 3 + trial % 5;
    // Multiples of 0.5 and 0.25 this small are exact in binary, so corners meant to touch or to
    // lie on one line do so exactly, with no rounding to blur the expected answer.
    std::uniform_int_distribution<int> coordinate(0, grid);
    const int count = 3 + trial % 9;
    Shape corners;
    while (static_cast<int>(corners.size()) < count) {
      const Point v{0.5 * coordinate(random), 0.25 * coordinate(random)};
      // A point equal to the one before is drawn again, and a polygon whose last corner equals its
      // first is passed over, so no edge has zero length. Corners that repeat further apart are
      // kept.
      if (corners.empty() || !(v == corners.back())) corners.push_back(v);
    }
    if (corners.back() == corners.front()) continue;
    const bool expected = JudgedSimple(corners);
    (expected ? simple : notSimple)++;
    ASSERT_EQ(IsSimplePolygon(corners), expected) << "trial " << trial;
  }
  // Both outcomes must be well represented for the comparison to mean something.
  EXPECT_GT(simple, 200);
  EXPECT_GT(notSimple, 200);
}

// ---- The rectangles of a run's records ----

TEST(RecordBoxes, ReplayTheDiamondRun) {
  // The order matters: the contour is loaded first, CalculateRun's result is handed to StartRun,
  // and IterateMoves makes the moves whose records are replayed below.
  auto s = testing::FreshState();
  testing::LoadFileContour(*s, testing::Diamond(), 0.25, 0.12);
  RunContext run = CalculateRun(*s);
  StartRun(*s, run);
  IterateMoves(*s, run);
  // The starting rectangle and then one for each of five moves, each bringing one side in by the
  // step of 0.25: right, bottom, left, right, top.
  const std::vector<Box> expected{{0, 2, 0, 2},         {0, 1.75, 0, 2},
                                  {0, 1.75, 0.25, 2},   {0.25, 1.75, 0.25, 2},
                                  {0.25, 1.5, 0.25, 2}, {0.25, 1.5, 0.25, 1.75}};
  EXPECT_EQ(RecordBoxes(StartBox(*s), s->ChosenEdge, s->Step, s->StepCount), expected);
}

TEST(RecordBoxes, LastIsTheFinalRectangleBitForBit) {
  FieldForm form;
  form.Edit[PointsEdit] = "1000";
  form.Edit[StepEdit] = "0.001";
  form.Edit[ThresholdEdit] = "0.02";
  auto s = testing::FreshState();
  Calculate(*s, form);
  const std::vector<Box> boxes = RecordBoxes(StartBox(*s), s->ChosenEdge, s->Step, s->StepCount);
  // An exact count, the starting rectangle included; any change to how the run chooses its moves
  // or when it stops shows up here.
  ASSERT_EQ(boxes.size(), 3329u);
  const Box last = boxes.back();
  const Box final = CurrentBox(*s);
  // The replay has to round just as the run does. The step 0.001 has no exact binary form, so
  // adding it n times and adding n × 0.001 once can differ in the last bits.
  EXPECT_EQ(std::memcmp(&last, &final, sizeof(Box)), 0);
}

}  // namespace
}  // namespace rectfit
