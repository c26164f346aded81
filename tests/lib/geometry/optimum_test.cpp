#include "geometry/optimum.h"

#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <cmath>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <thread>

#include "calculate/calculate.h"
#include "checks/runboxes.h"
#include "contour/ellipse.h"
#include "core/fault.h"
#include "geometry/orientation.h"
#include "judgedshapes.h"
#include "testing.h"
#include "windowstate.h"

namespace rectfit {
namespace {

namespace bg = boost::geometry;
using testing::BruteForce;
using testing::BruteForceBest;
using testing::EllipseShape;
using testing::JudgeArea;
using testing::JudgeOf;
using testing::JudgePoint;
using testing::JudgePolygon;
using testing::JudgeShapes;
using testing::Reversed;
using testing::Shape;
using testing::Star;

Shape Diamond() {
  Shape shape;
  for (const auto& [x, y] : testing::Diamond())
    shape.push_back({x, y});
  return shape;
}

const Shape LShape{{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}};
const Shape UShape{{0, 0}, {5, 0}, {5, 4}, {4, 4}, {4, 1}, {1, 1}, {1, 4}, {0, 4}};

Box LatticeBox(const Lattice& lattice, const LatticeMoves& m) {
  return {lattice.Left(m.I), lattice.Right(m.J), lattice.Bottom(m.K), lattice.Top(m.L)};
}

OptimumOptions Threads(int threads) {
  OptimumOptions options;
  options.Threads = threads;
  return options;
}

struct ShapeCase {
  const char* Name;
  Shape Points;
  double Step;
};

std::vector<ShapeCase> AreaCases() {
  const Shape ellipse = EllipseShape("5", "3", "10000");
  return {{"default ellipse", ellipse, 0.25},
          {"default ellipse, clockwise", Reversed(ellipse), 0.0137},
          {"coarse ellipse", EllipseShape("5", "3", "10"), 0.3},
          {"star", Star(3, 3), 0.137},
          {"star, clockwise", Reversed(Star(3, 3)), 0.21},
          {"L", LShape, 0.25},
          {"U, clockwise", Reversed(UShape), 0.17},
          {"diamond", Diamond(), 0.25}};
}

TEST(LatticeAreas, AgreeWithTheJudgeOnRandomRectangles) {
  std::mt19937_64 random(18);
  for (const ShapeCase& c : AreaCases()) {
    const auto polygon = MakeContourPolygon(c.Points);
    ASSERT_TRUE(polygon) << c.Name;
    const Lattice lattice(polygon->Bounds, c.Step);
    const LatticeAreas areas(*polygon, lattice, 0, Threads(3));
    const JudgePolygon judge = JudgeOf(c.Points);
    const LatticeMoves& limits = areas.Limits();
    int checked = 0;
    while (checked < 60) {
      auto pick = [&](std::int64_t limit) {
        return std::uniform_int_distribution<std::int64_t>(0, limit)(random);
      };
      LatticeMoves m{pick(limits.I), pick(limits.J), pick(limits.K), pick(limits.L)};
      // Every other rectangle one step wide or high: a single column or row of cells.
      if (checked % 2 == 1) m.J = std::max<std::int64_t>(0, lattice.RightCount() - 2 - m.I);
      const Box box = LatticeBox(lattice, m);
      if (!(box.XMin < box.XMax && box.YMin < box.YMax) || m.J > limits.J) continue;
      ++checked;
      const double expected = JudgeArea(judge, box);
      EXPECT_NEAR(areas.AreaInside(m), expected, 1e-9 * expected + 1e-14 * polygon->Area)
          << c.Name << " [" << box.XMin << ", " << box.XMax << "] x [" << box.YMin << ", "
          << box.YMax << "]";
    }
  }
}

/// The shape's area inside `box`, clipped in long double with every coordinate taken from the
/// box's lower-left corner. Far from the origin that subtraction is exact, and near it off by a
/// long double rounding of the shape's size, so the area is the true one within a few long double
/// roundings wherever the shape lies: a reference for errors of a few double roundings.
double LongDoubleArea(const Shape& shape, const Box& box) {
  using Real = long double;
  struct LongPoint {
    Real X, Y;
  };
  const Real x0 = box.XMin, y0 = box.YMin;
  std::vector<LongPoint> points;
  for (const Point& v : shape)
    points.push_back({v.X - x0, v.Y - y0});
  // One side of the box at a time: keep the part with sign·(coordinate − at) >= 0.
  auto clip = [&](bool alongX, Real at, Real sign) {
    std::vector<LongPoint> kept;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const LongPoint& a = points[i];
      const LongPoint& b = points[(i + 1) % points.size()];
      const Real da = sign * ((alongX ? a.X : a.Y) - at);
      const Real db = sign * ((alongX ? b.X : b.Y) - at);
      if (da >= 0) kept.push_back(a);
      if ((da >= 0) != (db >= 0)) {
        const Real t = da / (da - db);
        LongPoint cut{a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t};
        (alongX ? cut.X : cut.Y) = at;
        kept.push_back(cut);
      }
    }
    points = std::move(kept);
  };
  clip(true, 0, 1);
  clip(true, Real{box.XMax} - x0, -1);
  clip(false, 0, 1);
  clip(false, Real{box.YMax} - y0, -1);
  Real twice = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const LongPoint& a = points[i];
    const LongPoint& b = points[(i + 1) % points.size()];
    twice += a.X * b.Y - b.X * a.Y;
  }
  return static_cast<double>(std::fabs(twice) / 2);
}

Shape Moved(Shape shape, double dx, double dy) {
  for (Point& v : shape) {
    v.X += dx;
    v.Y += dy;
  }
  return shape;
}

TEST(LatticeAreas, StayWithinTheirErrorBoundWhereverTheContourLies) {
  // Coarse polygons on fine lattices: many edges cut at the lines, so many interpolated heights.
  // Far from the x axis such a height, rounded at its distance from the axis, was off by up to a
  // hundred times the bound (the table now takes the heights from the contour's least y).
  struct Case {
    const char* Name;
    Shape Points;
    double Step;
    double Beyond;  // how far the lattice's start reaches past the contour on each side
  };
  const Shape coarse = EllipseShape("5", "3", "10");
  const Shape finer = EllipseShape("5", "3", "100");
  const std::vector<Case> cases{
      {"coarse ellipse", coarse, 0.05, 0},
      {"coarse ellipse, y + 3e6", Moved(coarse, 0, 3e6), 0.05, 0},
      {"coarse ellipse, y − 3e6", Moved(coarse, 0, -3e6), 0.01, 0},
      {"coarse ellipse, x + 3e6", Moved(coarse, 3e6, 0), 0.05, 0},
      {"coarse ellipse, x and y + 3e6, lattice beyond it", Moved(coarse, 3e6, 3e6), 0.05, 1.3},
      {"ellipse of 100, y + 1e5", Moved(finer, 0, 1e5), 0.01, 0},
      {"star, x − 2e7, y + 7e6, clockwise", Moved(Reversed(Star(3, 3)), -2e7, 7e6), 0.02, 0},
      {"U, y + 5e5, lattice beyond it", Moved(UShape, 0, 5e5), 0.01, 0.7},
  };
  std::mt19937_64 random(27);
  for (const Case& c : cases) {
    const auto polygon = MakeContourPolygon(c.Points);
    ASSERT_TRUE(polygon) << c.Name;
    const Box& b = polygon->Bounds;
    const Lattice lattice(
        {b.XMin - c.Beyond, b.XMax + c.Beyond, b.YMin - c.Beyond, b.YMax + c.Beyond}, c.Step);
    const LatticeAreas areas(*polygon, lattice, 0, Threads(2));
    const LatticeMoves& limits = areas.Limits();
    double worst = 0;
    for (int checked = 0; checked < 400;) {
      auto pick = [&](std::int64_t limit) {
        return std::uniform_int_distribution<std::int64_t>(0, limit)(random);
      };
      const LatticeMoves m{pick(limits.I), pick(limits.J), pick(limits.K), pick(limits.L)};
      const Box box = LatticeBox(lattice, m);
      if (!(box.XMin < box.XMax && box.YMin < box.YMax)) continue;
      ++checked;
      worst = std::max(worst, std::fabs(areas.AreaInside(m) - LongDoubleArea(c.Points, box)));
    }
    EXPECT_LE(worst, areas.AreaError())
        << c.Name << ": off by " << worst / areas.AreaError() << " times the bound";
  }
}

/// The shape with every coordinate rounded to a multiple of 2^-20: moved by a whole number, it
/// moves without rounding.
Shape Dyadic(Shape shape) {
  for (Point& v : shape) {
    v.X = std::ldexp(std::round(std::ldexp(v.X, 20)), -20);
    v.Y = std::ldexp(std::round(std::ldexp(v.Y, 20)), -20);
  }
  return shape;
}

TEST(BestRectangle, FarFromTheOriginTheSameAsNearIt) {
  // Dyadic contours moved by whole numbers on lattices of steps 2^-6 and 2^-7: the contour and
  // every line move exactly, so both are one problem, and each figure found is within the area
  // error of the exact one. With the whole table and with one bound by a hint (whose one-row
  // tables have x and y exchanged).
  struct Case {
    const char* Name;
    Shape Points;
  };
  const std::vector<Case> cases{
      {"star", Dyadic(Star(3, 3))},
      {"ellipse of 100", Dyadic(EllipseShape("5", "3", "100"))},
  };
  const double dx = -3 * 1048576.0, dy = 6 * 1048576.0;
  const std::vector<double> thresholds{0.02, 0.1, 0.3};
  for (const Case& c : cases) {
    const auto near = MakeContourPolygon(c.Points);
    const auto far = MakeContourPolygon(Moved(c.Points, dx, dy));
    ASSERT_TRUE(near && far) << c.Name;
    for (const double step : {0x1p-6, 0x1p-7}) {
      const double areaError =
          LatticeAreas(*near, Lattice(near->Bounds, step), 0, Threads(2)).AreaError();
      // Each figure's area within areaError of the exact one, so two figures within twice that
      // over the area they are a share of.
      const double apart = 2 * areaError / near->Area;
      for (const std::size_t wholeTableBytes : {std::size_t{1} << 40, std::size_t{0}}) {
        OptimumOptions options = Threads(2);
        options.WholeTableBytes = wholeTableBytes;
        const Box& b = near->Bounds;
        const Box hint{b.XMin + 1, b.XMax - 1, b.YMin + 1, b.YMax - 1};
        const Box farHint{hint.XMin + dx, hint.XMax + dx, hint.YMin + dy, hint.YMax + dy};
        const OptimumReport atNear =
            FindOptima(near, near->Bounds, step, thresholds, {hint}, options);
        const OptimumReport atFar =
            FindOptima(far, far->Bounds, step, thresholds, {farHint}, options);
        for (std::size_t t = 0; t < thresholds.size(); ++t) {
          const std::string where = std::string(c.Name) + ", step " + std::to_string(step) +
                                    ", threshold " + std::to_string(thresholds[t]) +
                                    (wholeTableBytes == 0 ? ", bound by the hint" : "");
          ASSERT_TRUE(atNear.Best[t] && atFar.Best[t]) << where;
          EXPECT_EQ(atNear.Best[t]->Moves, atFar.Best[t]->Moves) << where;
          EXPECT_NEAR(atNear.Best[t]->Type1, atFar.Best[t]->Type1, apart) << where;
          const Box& r = atNear.Best[t]->Rectangle;
          const double boxArea = (r.XMax - r.XMin) * (r.YMax - r.YMin);
          EXPECT_NEAR(atNear.Best[t]->Type2, atFar.Best[t]->Type2, 2 * areaError / boxArea)
              << where;
        }
      }
    }
  }
}

TEST(BestRectangle, FindsWhatClippingEveryRectangleFinds) {
  struct Case {
    const char* Name;
    Shape Points;
    double Step;
  };
  const std::vector<Case> cases{
      {"coarse ellipse", EllipseShape("5", "3", "10"), 0.5},
      {"hexagon", EllipseShape("5", "3", "3"), 0.4},
      {"star", Star(3, 3), 0.4},
      {"L", LShape, 0.25},
      {"U, clockwise", Reversed(UShape), 0.3},
      {"diamond", Diamond(), 0.25},
  };
  constexpr double Margin = 1e-9;
  for (const Case& c : cases) {
    const auto polygon = MakeContourPolygon(c.Points);
    ASSERT_TRUE(polygon) << c.Name;
    for (const double threshold : {0.0, 0.02, 0.1, 0.12, 0.3}) {
      const Lattice lattice(polygon->Bounds, c.Step);
      const BruteForce expected = BruteForceBest(c.Points, lattice, threshold, Margin);
      const OptimumReport report =
          FindOptima(polygon, polygon->Bounds, c.Step, {threshold}, {}, Threads(2));
      const auto& found = report.Best[0];
      const std::string where = std::string(c.Name) + ", threshold " + std::to_string(threshold);
      if (!expected.Loose) {
        EXPECT_FALSE(found) << where;
        continue;
      }
      if (expected.Strict) {
        ASSERT_TRUE(found) << where;
      }
      if (!found) continue;
      EXPECT_GE(found->Type1, *expected.Loose - Margin) << where;
      if (expected.Strict) {
        EXPECT_LE(found->Type1, *expected.Strict + Margin) << where;
      }
      // The rectangle itself, judged on its own.
      const Box& box = found->Rectangle;
      const double inside = JudgeArea(JudgeOf(c.Points), box);
      const double boxArea = (box.XMax - box.XMin) * (box.YMax - box.YMin);
      EXPECT_NEAR(found->Type1, 1 - inside / polygon->Area, Margin) << where;
      EXPECT_NEAR(found->Type2, 1 - inside / boxArea, Margin) << where;
      EXPECT_LE(found->Type2, threshold) << where;
      EXPECT_EQ(box, LatticeBox(lattice, found->Moves)) << where;
      // With the answer itself as the hint the table keeps only the lines it can have, at the
      // least area possible: the same answer.
      OptimumOptions bounded = Threads(2);
      bounded.WholeTableBytes = 0;
      const OptimumReport tight =
          FindOptima(polygon, polygon->Bounds, c.Step, {threshold}, {box}, bounded);
      ASSERT_TRUE(tight.Best[0]) << where;
      EXPECT_EQ(tight.Best[0]->Moves, found->Moves) << where;
    }
  }
}

TEST(BestRectangle, TheDefaultEllipseAsWorkedByHand) {
  // The greedy ends at [−4.25, 4.25] × [−2.75, 2.75] with exact type I 0.0967; a rectangle its
  // moves could reach cuts off five per cent less. Its mirror image across the x axis ties with
  // it, and the one with fewer moves of the bottom edge wins.
  const auto polygon = MakeContourPolygon(EllipseShape("5", "3", "10000"));
  const OptimumReport report =
      FindOptima(polygon, polygon->Bounds, 0.25, {0.1}, {}, OptimumOptions{});
  ASSERT_TRUE(report.Best[0]);
  const LatticeRectangle& best = *report.Best[0];
  EXPECT_EQ(best.Rectangle, (Box{-4.5, 4.5, -2.75, 2.5}));
  EXPECT_EQ(best.Moves, (LatticeMoves{2, 2, 1, 2}));
  EXPECT_NEAR(best.Type1, 0.0914, 5e-5);
  EXPECT_NEAR(best.Type2, 0.0939, 5e-5);
  EXPECT_EQ(report.Grid->LeftCount(), 40);
  EXPECT_EQ(report.Grid->BottomCount(), 24);
}

/// A Calculate run of the given inputs.
std::unique_ptr<State> RunOf(FieldForm& form) {
  auto state = testing::FreshState();
  Calculate(*state, form);
  return state;
}

TEST(BestRectangle, TheGreedyRectangleIsNeverBetter) {
  struct Inputs {
    const char* A;
    const char* B;
    const char* N;
  };
  const std::vector<Inputs> ellipses{{"5", "3", "10000"}, {"5", "3", "1000"}, {"2", "2", "1000"},
                                     {"5", "3", "10"},    {"5", "3", "3"},    {"5", "3", "2"},
                                     {"7", "1", "500"},   {"1", "4", "300"}};
  int compared = 0;
  for (const Inputs& e : ellipses) {
    for (const char* step : {"0.25", "0.1", "0.5"}) {
      for (const char* threshold : {"0.02", "0.05", "0.1", "0.2"}) {
        FieldForm form;
        form.Edit[1] = e.A;
        form.Edit[2] = e.B;
        form.Edit[3] = e.N;
        form.Edit[4] = step;
        form.Edit[5] = threshold;
        const auto state = RunOf(form);
        const auto polygon = ContourPolygonOf(*state);
        const ExactErrors greedy = ExactErrorsOf(polygon, CurrentBox(*state));
        const Box start{state->DataXMin, state->DataXMax, state->DataYMin, state->DataYMax};
        // The table bound by the greedy's own records, however small the lattice.
        OptimumOptions bounded = Threads(2);
        bounded.WholeTableBytes = 0;
        const OptimumReport report = FindOptima(
            polygon, start, state->Step, {state->MinError2},
            RecordBoxes(StartBox(*state), state->ChosenEdge, state->Step, state->StepCount),
            bounded);
        const std::string where = std::string(e.A) + " " + e.B + " " + e.N + ", step " + step +
                                  ", threshold " + threshold;
        if (!greedy.Type2 || *greedy.Type2 > state->MinError2 - 1e-9) continue;
        ++compared;
        ASSERT_TRUE(report.Best[0]) << where;
        EXPECT_LE(report.Best[0]->Type1, *greedy.Type1 + 1e-12) << where;
      }
    }
  }
  EXPECT_GT(compared, 40);
}

TEST(BestRectangle, TheSameWhateverTheThreadsAndTheHints) {
  FieldForm form;
  form.Edit[3] = "2000";
  form.Edit[4] = "0.05";
  form.Edit[5] = "0.03";
  const auto state = RunOf(form);
  const auto polygon = ContourPolygonOf(*state);
  const Box start{state->DataXMin, state->DataXMax, state->DataYMin, state->DataYMax};
  const std::vector<double> thresholds{0.01, 0.03, 0.2};
  const OptimumReport alone = FindOptima(polygon, start, state->Step, thresholds, {}, Threads(1));
  const OptimumReport hinted = FindOptima(
      polygon, start, state->Step, thresholds,
      RecordBoxes(StartBox(*state), state->ChosenEdge, state->Step, state->StepCount), Threads(7));
  for (std::size_t t = 0; t < thresholds.size(); ++t) {
    ASSERT_TRUE(alone.Best[t]);
    ASSERT_TRUE(hinted.Best[t]);
    EXPECT_EQ(alone.Best[t]->Moves, hinted.Best[t]->Moves) << thresholds[t];
    EXPECT_NEAR(alone.Best[t]->Type1, hinted.Best[t]->Type1, 1e-14) << thresholds[t];
  }
}

TEST(BestRectangle, TheTableBoundByTheHintsKeepsTheBest) {
  // The hints bound the table to the lines where the optimum can be; the answer is the one the
  // whole table gives, for every threshold, and the table is smaller.
  struct Case {
    const char* A;
    const char* N;
    const char* Step;
    const char* Threshold;
  };
  for (const Case& c : {Case{"5", "2000", "0.02", "0.02"}, Case{"5", "40", "0.1", "0.05"},
                        Case{"2", "500", "0.01", "0.2"}}) {
    FieldForm form;
    form.Edit[1] = c.A;
    form.Edit[3] = c.N;
    form.Edit[4] = c.Step;
    form.Edit[5] = c.Threshold;
    const auto state = RunOf(form);
    const auto polygon = ContourPolygonOf(*state);
    const Box start{state->DataXMin, state->DataXMax, state->DataYMin, state->DataYMax};
    const std::vector<Box> hints =
        RecordBoxes(StartBox(*state), state->ChosenEdge, state->Step, state->StepCount);
    const std::vector<double> thresholds{state->MinError2, 0.3};
    OptimumOptions bounded = Threads(4);
    bounded.WholeTableBytes = 0;
    const OptimumReport whole = FindOptima(polygon, start, state->Step, thresholds, hints, {});
    const OptimumReport part = FindOptima(polygon, start, state->Step, thresholds, hints, bounded);
    for (std::size_t t = 0; t < thresholds.size(); ++t) {
      ASSERT_TRUE(whole.Best[t]) << c.N;
      ASSERT_TRUE(part.Best[t]) << c.N;
      EXPECT_EQ(whole.Best[t]->Moves, part.Best[t]->Moves) << c.N << " " << thresholds[t];
      EXPECT_NEAR(whole.Best[t]->Type1, part.Best[t]->Type1, 1e-13) << c.N;
    }
    EXPECT_LT(part.TableColumns * part.TableRows, whole.TableColumns * whole.TableRows) << c.N;
  }
}

TEST(BestRectangle, WithoutAHintWithinTheThresholdACoarserLatticeBoundsTheTable) {
  // No hint meets the threshold: the best rectangles of a coarser lattice, snapped onto this
  // one, bound the table instead, and the answer stays the whole table's.
  for (const Shape& shape : {Diamond(), Star(3, 3), EllipseShape("5", "3", "10")}) {
    const auto polygon = MakeContourPolygon(shape);
    const double step = (polygon->Bounds.XMax - polygon->Bounds.XMin) / 300;
    const std::vector<double> thresholds{0.05, 0.12};
    OptimumOptions whole = Threads(3), bounded = Threads(3);
    whole.WholeTableBytes = std::size_t{1} << 40;
    bounded.WholeTableBytes = 0;
    const OptimumReport all = FindOptima(polygon, polygon->Bounds, step, thresholds, {}, whole);
    const OptimumReport part = FindOptima(polygon, polygon->Bounds, step, thresholds, {}, bounded);
    for (std::size_t t = 0; t < thresholds.size(); ++t) {
      ASSERT_TRUE(all.Best[t]);
      ASSERT_TRUE(part.Best[t]);
      EXPECT_EQ(all.Best[t]->Moves, part.Best[t]->Moves) << thresholds[t];
    }
    EXPECT_LT(part.TableColumns * part.TableRows, all.TableColumns * all.TableRows);
  }
}

TEST(BestRectangle, TiesGoToTheLeastTypeTwoThenTheFewestMoves) {
  // In the L the rectangles [0, 1] × [0, 3] and [0, 4] × [0, 1] both lie inside and cut off
  // the same area; the one with fewer moves of the left, then the right edge wins.
  const auto polygon = MakeContourPolygon(LShape);
  const OptimumReport report = FindOptima(polygon, polygon->Bounds, 1, {0.0}, {}, Threads(2));
  ASSERT_TRUE(report.Best[0]);
  EXPECT_EQ(report.Best[0]->Moves, (LatticeMoves{0, 0, 0, 2}));
  EXPECT_EQ(report.Best[0]->Type2, 0);
}

TEST(BestRectangle, NoneWithoutPolygonOrWithinNoThreshold) {
  const Shape bowtie{{0, 0}, {4, 4}, {4, 0}, {0, 2}};
  const Box start{0, 4, 0, 4};
  EXPECT_FALSE(FindOptima(MakeContourPolygon(bowtie), start, 0.5, {0.1}, {}, {}).Best[0]);
  const auto diamond = MakeContourPolygon(Diamond());
  const OptimumReport report =
      FindOptima(diamond, diamond->Bounds, 0.25, {-0.01, 1.0}, {}, Threads(2));
  EXPECT_FALSE(report.Best[0]);
  ASSERT_TRUE(report.Best[1]);
  EXPECT_EQ(report.Best[1]->Moves, (LatticeMoves{0, 0, 0, 0}));
  EXPECT_EQ(report.Best[1]->Type1, 0);
}

TEST(BestRectangle, AThresholdBelowZeroIsMetByNoneWithoutASearch) {
  // No rectangle has a type II error below 0. A limit of one set looked at and of one byte held
  // shows that nothing is searched or tabled for such a threshold, while a threshold of 0 or
  // more still meets the limits.
  const auto polygon = MakeContourPolygon(EllipseShape("5", "3", "1000"));
  OptimumOptions bare = Threads(2);
  bare.MaxCells = 1;
  bare.MaxBytes = 1;
  struct Case {
    const char* Name;
    std::vector<double> Thresholds;
    bool Searched;
  };
  for (const Case& c : {Case{"below 0", {-1}, false}, Case{"just below 0", {-1e-300}, false},
                        Case{"several below 0", {-0.5, -2}, false},
                        Case{"one of them 0 or more", {-1, 0.1}, true}}) {
    if (c.Searched) {
      EXPECT_THROW(FindOptima(polygon, polygon->Bounds, 0.01, c.Thresholds, {}, bare), Fault)
          << c.Name;
      continue;
    }
    const OptimumReport report = FindOptima(polygon, polygon->Bounds, 0.01, c.Thresholds, {}, bare);
    ASSERT_TRUE(report.Grid) << c.Name;
    ASSERT_EQ(report.Best.size(), c.Thresholds.size()) << c.Name;
    for (const auto& best : report.Best)
      EXPECT_FALSE(best) << c.Name;
  }
  // Beside a threshold that is met, one below 0 keeps its own place, empty.
  const OptimumReport mixed = FindOptima(polygon, polygon->Bounds, 0.25, {-1, 0.1, -3}, {}, {});
  EXPECT_FALSE(mixed.Best[0]);
  EXPECT_TRUE(mixed.Best[1]);
  EXPECT_FALSE(mixed.Best[2]);
}

TEST(BestRectangle, FiguresTooCoarseToRankTheRectanglesAreRefusedBeforeTheTable) {
  // A needle of area 6e-150 and length 123456: upright its figures are sharp; turned by a few
  // degrees its corners' roundings (1e-11) dwarf its area, every rectangle ties with every
  // other and the search once looked at a billion sets before it gave up.
  const Shape needle{{-0.0, 123456.789}, {1.5e-323, 1e-09}, {1.5e-323, 5e-324}, {1e-154, 0.1}};
  OptimumOptions bare = Threads(1);
  bare.MaxCells = 1 << 16;
  const auto upright = MakeContourPolygon(needle);
  ASSERT_TRUE(upright);
  const OptimumReport report = FindOptima(upright, upright->Bounds, 7, {1.0}, {}, bare);
  ASSERT_TRUE(report.Best[0]);
  EXPECT_EQ(report.Best[0]->Type1, 0);
  const Rotation turn = RotationOf(5);
  Shape turned;
  for (const auto& [x, y] : needle)
    turned.push_back({x * turn.Cos + y * turn.Sin, y * turn.Cos - x * turn.Sin});
  const auto polygon = MakeContourPolygon(turned);
  ASSERT_TRUE(polygon);
  bare.MaxBytes = 1 << 10;  // refused before anything of its size is made
  try {
    FindOptima(polygon, polygon->Bounds, 7, {1.0}, {}, bare);
    FAIL() << "no error";
  } catch (const Fault& fault) {
    EXPECT_EQ(std::string(fault.what()), UntellableFiguresText);
  }
}

TEST(LatticeAreas, ALatticeTooLargeNamesTheLimitAndACoarserStep) {
  const auto polygon = MakeContourPolygon(Star(3, 3));
  OptimumOptions options;
  options.MaxBytes = std::size_t{1} << 20;
  try {
    FindOptima(polygon, polygon->Bounds, 0.001, {0.1}, {}, options);
    FAIL() << "no error";
  } catch (const Fault& fault) {
    const std::string message = fault.what();
    EXPECT_NE(message.find("the limit is 1 MiB"), std::string::npos) << message;
    EXPECT_NE(message.find("coarser lattice step"), std::string::npos) << message;
  }
}

TEST(BestRectangle, ARectangleThinnerThanTheTablesAccuracyIsJudgedOnThePolygon) {
  // A sliver of a triangle: the rectangle between Bottom(10) and Top(2), which differ in their
  // roundings alone, once came out at type II 0.30 from the table (the fuzzer's find); clipped,
  // it is 0.99997, and no rectangle of the lattice is within 0.31.
  const Shape sliver{{0, 0}, {0, 0.00390625}, {41, -124.984375}};
  const auto polygon = MakeContourPolygon(sliver);
  ASSERT_TRUE(polygon);
  const double step = (0.00390625 + 124.984375) / 12;
  for (const int threads : {1, 3}) {
    const OptimumReport report =
        FindOptima(polygon, polygon->Bounds, step, {0.30960784313725487}, {}, Threads(threads));
    EXPECT_FALSE(report.Best[0]) << report.Best[0]->Type2;
  }
}

TEST(BestRectangle, TheSearchEndsAtItsLimitsNamingACoarserStepOrWhenAsked) {
  const auto polygon = MakeContourPolygon(EllipseShape("5", "3", "2000"));
  for (const int threads : {1, 4}) {
    // The work limit: the sets of rectangles looked at.
    OptimumOptions limited = Threads(threads);
    limited.MaxCells = 1000;
    try {
      FindOptima(polygon, polygon->Bounds, 0.01, {0.05}, {}, limited);
      FAIL() << "no error";
    } catch (const Fault& fault) {
      EXPECT_NE(std::string(fault.what()).find("choose a coarser lattice step, such as 0.02"),
                std::string::npos)
          << fault.what();
    }
    // Asked to stop: on the calling thread, and every thread stops.
    OptimumOptions asked = Threads(threads);
    int asks = 0;
    const std::thread::id caller = std::this_thread::get_id();
    asked.Interrupted = [&] {
      EXPECT_EQ(std::this_thread::get_id(), caller);
      return ++asks == 1;
    };
    EXPECT_THROW(FindOptima(polygon, polygon->Bounds, 0.002, {0.05}, {}, asked),
                 OptimumInterrupted);
    // Never asked to stop: the same answer as without the question.
    OptimumOptions never = Threads(threads);
    never.Interrupted = [] { return false; };
    const OptimumReport with = FindOptima(polygon, polygon->Bounds, 0.01, {0.05}, {}, never);
    const OptimumReport without =
        FindOptima(polygon, polygon->Bounds, 0.01, {0.05}, {}, Threads(threads));
    ASSERT_TRUE(with.Best[0] && without.Best[0]);
    EXPECT_EQ(with.Best[0]->Moves, without.Best[0]->Moves);
  }
}

TEST(LatticeAreas, EveryAllocationCountsAgainstTheLimitBeforeItIsMade) {
  struct Case {
    const char* Name;
    Shape Points;
    double Step;
    std::size_t Limit;
    std::string Named;
  };
  // A comb of teeth closer than the step, each edge across every column: its pieces outweigh
  // the whole table.
  Shape comb{{0, 0}, {0, 20}};
  for (int tooth = 0; tooth < 1000; ++tooth) {
    const double y = 20 - 0.02 * tooth;
    comb.push_back({100, y});
    comb.push_back({100, y - 0.01});
    comb.push_back({1, y - 0.01});
    comb.push_back({1, y - 0.02});
  }
  const std::vector<Case> cases{
      {"lines", EllipseShape("5", "3", "10000"), 1e-6, std::size_t{64} << 20, "lines would take"},
      {"pieces", comb, 0.05, std::size_t{20} << 20, "the edges' pieces"},
  };
  for (const Case& c : cases) {
    const auto polygon = MakeContourPolygon(c.Points);
    ASSERT_TRUE(polygon) << c.Name;
    OptimumOptions options;
    options.MaxBytes = c.Limit;
    options.WholeTableBytes = std::size_t{1} << 40;  // the whole table, not bound by hints
    try {
      FindOptima(polygon, polygon->Bounds, c.Step, {1.0}, {}, options);
      FAIL() << c.Name << ": no error";
    } catch (const Fault& fault) {
      const std::string message = fault.what();
      EXPECT_NE(message.find(c.Named), std::string::npos) << message;
      EXPECT_NE(message.find("coarser lattice step"), std::string::npos) << message;
    }
  }
}

TEST(Lattice, CountsThePlacesOfEachEdgeWithTheCoordinatesOwnArithmetic) {
  struct Case {
    Box Start;
    double Step;
    std::int64_t Left, Right, Bottom, Top;
  };
  const std::vector<Case> cases{
      {{-5, 5, -3, 3}, 0.25, 40, 40, 24, 24},
      {{0, 1, 0, 0.3}, 0.1, 10, 10, 3, 3},  // 0.1 × 3 rounds above 0.3, 0.3 − 3 × 0.1 below 0
      {{0, 1, 0, 1}, 2, 1, 1, 1, 1},
      {{0, 0, 0, 1}, 0.5, 0, 0, 2, 2},
  };
  for (const Case& c : cases) {
    const Lattice lattice(c.Start, c.Step);
    EXPECT_EQ(lattice.LeftCount(), c.Left) << c.Step;
    EXPECT_EQ(lattice.RightCount(), c.Right) << c.Step;
    EXPECT_EQ(lattice.BottomCount(), c.Bottom) << c.Step;
    EXPECT_EQ(lattice.TopCount(), c.Top) << c.Step;
    if (c.Left > 0) {
      EXPECT_LT(lattice.Left(c.Left - 1), c.Start.XMax);
    }
  }
  EXPECT_THROW(Lattice({0, 1, 0, 1}, 0), Fault);
  EXPECT_THROW(Lattice({0, 1, 0, 1}, -0.5), Fault);
}

}  // namespace
}  // namespace rectfit
