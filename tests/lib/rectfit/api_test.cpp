// The value API against the main window's Calculate: the same contour gives the same figures,
// records, rectangles, optimum and frontier bit for bit, and the same faults at the limits,
// though each call runs on a state sized to its own contour.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "calculate/calculate.h"
#include "checks/runboxes.h"
#include "checks/runwarnings.h"
#include "contour/contourfile.h"
#include "contour/contourformat.h"
#include "contour/contourformats.h"
#include "contour/ellipse.h"
#include "core/realformat.h"
#include "io/fileerror.h"
#include "rectfit/rectfit.h"
#include "report/latticestudy.h"
#include "report/records.h"
#include "tempfolder.h"
#include "testing.h"
#include "windowstate.h"

namespace rectfit {
namespace {

using testing::FaultText;
using testing::FreshState;
using testing::TempFolder;

bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

void ExpectSameBox(const Box& a, const Box& b) {
  EXPECT_TRUE(SameBits(a.XMin, b.XMin) && SameBits(a.XMax, b.XMax) && SameBits(a.YMin, b.YMin) &&
              SameBits(a.YMax, b.YMax))
      << a.XMin << " " << a.XMax << " " << a.YMin << " " << a.YMax << " against " << b.XMin << " "
      << b.XMax << " " << b.YMin << " " << b.YMax;
}

/// Calculate on a fresh state, as rectfit-cli runs it, with what it leaves.
struct WindowRun {
  std::unique_ptr<State> Computed = FreshState();
  Results Shown;
  double ShiftX = 0, ShiftY = 0;
};

FieldForm FormFor(const std::string& step, const std::string& threshold) {
  FieldForm form;
  form.Edit[StepEdit] = step;
  form.Edit[ThresholdEdit] = threshold;
  return form;
}

WindowRun CalculateEllipse(const std::string& a, const std::string& b, const std::string& n,
                           const std::string& step, const std::string& threshold) {
  FieldForm form = FormFor(step, threshold);
  form.Edit[SemiAxisAEdit] = a;
  form.Edit[SemiAxisBEdit] = b;
  form.Edit[PointsEdit] = n;
  WindowRun run;
  run.Shown = Calculate(*run.Computed, form);
  return run;
}

WindowRun CalculateFile(const std::string& file, const std::string& step,
                        const std::string& threshold, bool shiftToAxes = false) {
  FieldForm form = FormFor(step, threshold);
  form.RadioButton1 = false;
  form.OpenDialogFileName = file;
  WindowRun run;
  ContourReadOptions read;
  read.ShiftX = &run.ShiftX;
  read.ShiftY = &run.ShiftY;
  read.ShiftToAxes = shiftToAxes;
  run.Shown = Calculate(*run.Computed, form, read);
  return run;
}

/// Every figure of `run` is the one Calculate left in `window`.
void ExpectSameRun(const Run& run, const WindowRun& window) {
  const State& s = *window.Computed;
  EXPECT_TRUE(SameBits(run.Shown.Type1, window.Shown.Type1));
  EXPECT_TRUE(SameBits(run.Shown.Type2, window.Shown.Type2));
  EXPECT_EQ(run.Shown.Moves, window.Shown.Moves);
  EXPECT_EQ(run.Points, s.PointCount);
  EXPECT_TRUE(SameBits(run.ContourArea, s.ContourArea));
  ExpectSameBox(run.Final, CurrentBox(s));
  ExpectSameBox(run.Start, Box{s.DataXMin, s.DataXMax, s.DataYMin, s.DataYMax});
  EXPECT_TRUE(SameBits(run.ShiftX, window.ShiftX));
  EXPECT_TRUE(SameBits(run.ShiftY, window.ShiftY));
  ExpectSameBox(run.FinalInInput(), Box{s.BoxXMin + window.ShiftX, s.BoxXMax + window.ShiftX,
                                        s.BoxYMin + window.ShiftY, s.BoxYMax + window.ShiftY});
  // What --save writes.
  EXPECT_EQ(ContourFileText(run.ContourPoints()), ContourText(s));
  // The records table of the window's state, and the type I series that ends in the result.
  EXPECT_EQ(RecordsCsv(run), RecordsCsv(s, s, ContourPolygonOf(s), window.ShiftX, window.ShiftY));
  ASSERT_EQ(run.RecordType1.size(), static_cast<std::size_t>(s.StepCount));
  EXPECT_TRUE(SameBits(run.RecordType1.back(), window.Shown.Type1));
  const std::vector<RunWarning> warnings =
      CheckRun(s, s.MinError2, s.SourceKind, window.Shown, window.ShiftX, window.ShiftY);
  ASSERT_EQ(run.Warnings.size(), warnings.size());
  for (std::size_t i = 0; i < warnings.size(); ++i)
    EXPECT_EQ(run.Warnings[i].Message(), warnings[i].Message());
}

struct EllipseCase {
  const char* Name;
  double A, B, N, Step, Threshold;
  const char *AText, *BText, *NText, *StepText, *ThresholdText;
};

TEST(Approximate, EllipseGivesCalculatesFiguresBitForBit) {
  const EllipseCase cases[] = {
      {"default", 5, 3, 10000, 0.25, 0.1, "5", "3", "10000", "0.25", "0.1"},
      {"few points", 5, 3, 7, 0.25, 0.1, "5", "3", "7", "0.25", "0.1"},
      {"fine step", 2, 1, 500, 0.01, 0.02, "2", "1", "500", "0.01", "0.02"},
      {"collapses", 1, 1, 50, 0.3, -1, "1", "1", "50", "0.3", "-1"},
  };
  for (const EllipseCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const Contour contour = Contour::Ellipse(c.A, c.B, c.N);
    EXPECT_EQ(contour.Kind(), ContourKind::Ellipse);
    const WindowRun window =
        CalculateEllipse(c.AText, c.BText, c.NText, c.StepText, c.ThresholdText);
    ExpectSameRun(Approximate(contour, {c.Step, c.Threshold}), window);
    // A contour given up to the run: the run keeps its points as its own contour.
    ExpectSameRun(Approximate(Contour::Ellipse(c.A, c.B, c.N), {c.Step, c.Threshold}), window);
  }
  // The sampling's faults, and the points it leaves, are the window's.
  const struct {
    const char* Name;
    double A, B, N;
    const char *AText, *BText, *NText;
  } sampled[] = {
      {"a of 0", 0, 3, 7, "0", "3", "7"},
      {"n of 0", 3, 3, 0, "3", "3", "0"},
      {"overflow", 1e308, 1e308, 10, "1e308", "1e308", "10"},
      {"negative a: no points", -1, 3, 7, "-1", "3", "7"},
      {"the ends doubled", 5, 3, 10, "5", "3", "10"},
  };
  for (const auto& c : sampled) {
    SCOPED_TRACE(c.Name);
    std::string points = "fault";
    const std::string fault =
        FaultText([&] { points = ContourFileText(Contour::Ellipse(c.A, c.B, c.N).Points()); });
    std::string windowPoints = "fault";
    FieldForm form = FormFor("0.25", "0.1");
    form.Edit[SemiAxisAEdit] = c.AText;
    form.Edit[SemiAxisBEdit] = c.BText;
    form.Edit[PointsEdit] = c.NText;
    const std::unique_ptr<State> state = FreshState();
    int k = 0;
    const std::string windowFault = FaultText([&] {
      GenerateEllipse(*state, form, k);
      windowPoints = ContourText(*state);
    });
    EXPECT_EQ(fault, windowFault);
    EXPECT_EQ(points, windowPoints);
  }
  // The defaults of RunParams are the main window's.
  const rectfit::Run byDefault = Approximate(Contour::Ellipse(5, 3, 10000));
  EXPECT_EQ(byDefault.Shown.Moves, 8);
  EXPECT_TRUE(byDefault.Warnings.empty());
}

TEST(Approximate, FileContourInEveryFormatRunsAsCalculateReadsIt) {
  const TempFolder folder;
  // Below the axes, so the reader shifts it. Calculate reads the contour file's own layout; the
  // other formats hold the same points, a ring its closing point too.
  const std::string closed = "-3 -2\n1.5 -2\n1.5 0.25\n-0.5 1\n-3 -2\n";
  const std::string open = "-3 -2\n1.5 -2\n1.5 0.25\n-0.5 1\n";
  struct Case {
    const char* Name;
    std::string Text;
    std::string Xy;
  };
  const Case cases[] = {
      {"shape.txt", closed, closed},
      {"shape.csv", "x,y\n-3,-2\n1.5,-2\n1.5,0.25\n-0.5,1\n", open},
      {"shape.wkt", "POLYGON ((-3 -2, 1.5 -2, 1.5 0.25, -0.5 1, -3 -2))", closed},
      {"shape.geojson",
       R"({"type": "Polygon", "coordinates": [[[-3, -2], [1.5, -2], [1.5, 0.25], [-0.5, 1],
          [-3, -2]]]})",
       closed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = folder.Write(c.Name, c.Text);
    const std::string xy = folder.Write(std::string(c.Name) + ".xy.txt", c.Xy);
    for (const bool toAxes : {false, true}) {
      const Contour contour = Contour::FromFile(file, {}, toAxes);
      EXPECT_EQ(contour.ShiftX(), -3);
      EXPECT_EQ(contour.ShiftY(), -2);
      ExpectSameRun(Approximate(contour, {0.05, 0.05}), CalculateFile(xy, "0.05", "0.05", toAxes));
    }
  }
}

TEST(Approximate, PointsFarFromTheOriginRunAsAFileOfThemWould) {
  const TempFolder folder;
  // Off the axes by a million: the file's rule leaves them where they are, the shift to the
  // axes moves them, whether the contour or the run asks for it.
  const std::vector<Point> points = {
      {1e6, 2e6}, {1e6 + 4, 2e6}, {1e6 + 4, 2e6 + 3}, {1e6 + 1, 2e6 + 2.5}, {1e6, 2e6}};
  std::string text;
  for (const Point& p : points)
    text += ShortestText(p.X) + " " + ShortestText(p.Y) + "\n";
  const std::string file = folder.Write("far.txt", text);

  ExpectSameRun(Approximate(Contour::FromPoints(points), {0.1, 0.05}),
                CalculateFile(file, "0.1", "0.05"));
  const WindowRun moved = CalculateFile(file, "0.1", "0.05", true);
  const rectfit::Run byContour = Approximate(Contour::FromPoints(points, true), {0.1, 0.05});
  const rectfit::Run byRun = Approximate(Contour::FromPoints(points), {0.1, 0.05, true});
  ExpectSameRun(byContour, moved);
  ExpectSameRun(byRun, moved);
  // The points straight into the run, without the contour value between.
  ExpectSameRun(Approximate(points, {0.1, 0.05, true}), moved);
  ExpectSameRun(Approximate(points, {0.1, 0.05}), CalculateFile(file, "0.1", "0.05"));
  EXPECT_EQ(byRun.ShiftX, 1e6);
  EXPECT_EQ(byRun.ShiftY, 2e6);
  // The input frame's rectangle lies where the points do.
  EXPECT_GE(byRun.FinalInInput().XMin, 1e6);
  EXPECT_EQ(ExactErrorsOf(points, byRun.FinalInInput()).Type1,
            ExactErrorsOf(byRun.ContourPoints(), byRun.Final).Type1);
}

struct GivenUpCase {
  const char* Name;
  std::vector<Point> Points;
  RunParams Params;
};

TEST(Approximate, PointsGivenUpRunAsPointsLent) {
  const GivenUpCase cases[] = {
      {"kept as they are", {{0, 0}, {4, 0}, {4, 3}, {1, 2.5}, {0, 0}}, {0.1, 0.05}},
      {"moved onto the axes by the file's rule",
       {{-2, -1}, {2, -1}, {2, 2}, {-1, 1.5}, {-2, -1}},
       {0.1, 0.05}},
      {"moved onto the axes when asked",
       {{1e6, 2e6}, {1e6 + 4, 2e6}, {1e6 + 4, 2e6 + 3}, {1e6 + 1, 2e6 + 2.5}, {1e6, 2e6}},
       {0.1, 0.05, true}},
      {"densified", {{0, 0}, {4, 0}, {4, 3}, {1, 2.5}, {0, 0}}, {0.4, 0.05, false, true}},
      {"a shift that moves one point alone",
       {{-1e-300, 0}, {4, 0}, {4, 3}, {1, 2.5}, {-1e-300, 0}},
       {0.1, 0.05}},
  };
  for (const auto& c : cases) {
    const rectfit::Run lent = Approximate(c.Points, c.Params);
    std::vector<Point> copy = c.Points;
    const rectfit::Run givenUp = Approximate(std::move(copy), c.Params);
    // Every figure, record and point, and the exact figures.
    EXPECT_TRUE(givenUp.Saved(true) == lent.Saved(true)) << c.Name;
    const std::vector<Point>& kept = givenUp.ContourPoints();
    const std::vector<Point>& run = lent.ContourPoints();
    EXPECT_EQ(kept.size(), run.size()) << c.Name;
    for (std::size_t i = 0; i < std::min(kept.size(), run.size()); ++i) {
      EXPECT_TRUE(SameBits(kept[i].X, run[i].X)) << c.Name << ", point " << i;
      EXPECT_TRUE(SameBits(kept[i].Y, run[i].Y)) << c.Name << ", point " << i;
    }
  }
}

TEST(Approximate, OptimumAndFrontierAreTheWindowsOnes) {
  const rectfit::Run run = Approximate(Contour::Ellipse(5, 3, 200), {0.25, 0.1});
  const WindowRun window = CalculateEllipse("5", "3", "200", "0.25", "0.1");
  const State& s = *window.Computed;
  const Optimum optimum = FindOptimum(run);
  const LatticeStudy study(s, s, ContourPolygonOf(s), s.Step);
  ASSERT_TRUE(optimum.Best && study.Best());
  EXPECT_EQ(optimum.Best->Moves, study.Best()->Moves);
  ExpectSameBox(optimum.Best->Rectangle, study.Best()->Rectangle);
  EXPECT_TRUE(SameBits(optimum.Best->Type1, study.Best()->Type1));

  const Frontier frontier = FindFrontier(run);
  const LatticeStudy windows(s, s, ContourPolygonOf(s), s.Step, DefaultBounds());
  EXPECT_EQ(frontier.Csv(), windows.FrontierCsv());
  EXPECT_EQ(frontier.GreedyFault, windows.GreedyFault());
}

/// The greedy series continues the run from what it left, edge scores included: a needle out of
/// the square has no area, so the strip at the right edge cuts none and its score stays as the
/// run's last evaluation left it.
TEST(FindBest, InTheRunsFrameAndTheInputsNeverWorseThanTheLattice) {
  // The L moved below and left of the axes: the contour is shifted onto them, and the input
  // rectangle is the answer shifted back.
  const std::vector<Point> points{{-10, -20}, {-6, -20},  {-6, -19}, {-9, -19},
                                  {-9, -17},  {-10, -17}, {-10, -20}};
  const Contour contour = Contour::FromPoints(points);
  const Best alone = FindBest(contour, 0.1);
  ASSERT_TRUE(alone.Fit);
  const Box& r = alone.Fit->Rectangle;
  EXPECT_EQ(alone.InputRectangle, (Box{r.XMin + contour.ShiftX(), r.XMax + contour.ShiftX(),
                                       r.YMin + contour.ShiftY(), r.YMax + contour.ShiftY()}));
  EXPECT_NEAR(alone.InputRectangle.XMin, -10, 1e-6);
  EXPECT_NEAR(alone.InputRectangle.YMax, -19 + 2.0 / 13, 1e-6);
  const rectfit::Run run = Approximate(contour, {0.25, 0.1});
  const Best after = FindBest(run);
  ASSERT_TRUE(after.Fit);
  const Optimum lattice = FindOptimum(run);
  ASSERT_TRUE(lattice.Best);
  EXPECT_LE(after.Fit->Type1, lattice.Best->Type1);
  EXPECT_LE(after.Fit->Type1 - alone.Fit->LowerBound, 1e-9);
  EXPECT_LE(alone.Fit->Type1 - after.Fit->LowerBound, 1e-9);
  // Without a simple polygon, none.
  const std::vector<Point> bowtie{{0, 0}, {2, 2}, {2, 0}, {0, 2}, {0, 0}};
  EXPECT_FALSE(FindBest(Contour::FromPoints(bowtie), 0.1).Fit);
}

TEST(FindBest, TakesAShapeWholeWithItsHolesAndParts) {
  // A 8 x 5 square with a 2 x 2 hole and a 2 x 2 island at x 10..12. Within 0.3 the best reaches
  // into the island: right edge r past 10 leaves out 4 + 10 + 3(r - 10) of 5r, 0.3 at r = 32/3,
  // and type I is the island's uncovered (12 - r)·2 of 40.
  const Shape shape{{Part{{{0, 0}, {8, 0}, {8, 5}, {0, 5}}, {{{1, 1}, {1, 3}, {3, 3}, {3, 1}}}},
                     Part{{{10, 0}, {12, 0}, {12, 2}, {10, 2}}, {}}}};
  for (const double shift : {0.0, 4e5}) {
    SCOPED_TRACE(shift);
    Shape moved = shape;
    for (Part& part : moved.Parts) {
      for (Point& p : part.Exterior)
        p = Point{p.X + shift, p.Y - shift};
      for (Ring& hole : part.Holes)
        for (Point& p : hole)
          p = Point{p.X + shift, p.Y - shift};
    }
    const Best best = FindBest(moved, 0.3);
    ASSERT_TRUE(best.Fit);
    EXPECT_NEAR(best.Fit->Type1, (12 - 32.0 / 3) * 2 / 40, 1e-8);
    EXPECT_LE(best.Fit->Type1 - best.Fit->LowerBound, 1e-9);
    EXPECT_NEAR(best.InputRectangle.XMax, 32.0 / 3 + shift, 1e-6);
    EXPECT_NEAR(best.InputRectangle.XMin, shift, 1e-6);
    EXPECT_NEAR(best.InputRectangle.YMax, 5 - shift, 1e-6);
  }
  // Within 0.1 the square alone, hole and all, is within the threshold only at it exactly (any
  // edge moved in or out leaves out more): its own bounding box is found, not a worse one.
  const Best square = FindBest(shape, 0.1);
  ASSERT_TRUE(square.Fit);
  EXPECT_EQ(square.InputRectangle, (Box{0, 8, 0, 5}));
  EXPECT_NEAR(square.Fit->Type1, 0.1, 1e-12);
  EXPECT_LE(square.Fit->Type1 - square.Fit->LowerBound, 1e-9);
  // A hole's ring that crosses the shell is refused with the system's message.
  const Shape crossing{
      {Part{{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{{3, 1}, {6, 1}, {6, 2}, {3, 2}}}}}};
  EXPECT_THROW(FindBest(crossing, 0.1), Fault);
}

TEST(FindBestTurned, GivesARectangleAtAnyAngleItselfInTheInputsCoordinates) {
  // Turned by 30° about the origin and moved below the x axis, where a contour's shift applies.
  const double turn = 30 * std::acos(-1.0) / 180;
  std::vector<Point> corners;
  for (const auto& [x, y] : {std::pair{0.0, 0.0}, {3.0, 0.0}, {3.0, 1.0}, {0.0, 1.0}})
    corners.push_back(
        {x * std::cos(turn) - y * std::sin(turn) + 2, x * std::sin(turn) + y * std::cos(turn) - 5});
  for (const double threshold : {0.0, 0.1}) {
    SCOPED_TRACE(threshold);
    const TurnedBest best = FindBestTurned(Contour::FromPoints(corners), threshold);
    ASSERT_TRUE(best.Fit);
    EXPECT_NEAR(best.Fit->Degrees, 30, 1e-6);
    EXPECT_NEAR(best.Fit->Fit.Type1, 0, 1e-12);
    for (const Point& corner : corners) {
      double nearest = INFINITY;
      for (const Point& found : best.Fit->Corners)
        nearest = std::min(nearest, std::hypot(found.X - corner.X, found.Y - corner.Y));
      EXPECT_LT(nearest, 1e-9);
    }
  }
  const std::vector<Point> bowtie = {{0, 0}, {2, 2}, {2, 0}, {0, 2}};
  EXPECT_FALSE(FindBestTurned(Contour::FromPoints(bowtie), 0.1).Fit);
}

TEST(FindBestTurned, TakesAShapeWholeNeverWorseThanItsOwnFrame) {
  // The square with a hole beside an island, turned by 20°: over every angle the best is found
  // at the angle that undoes the turn, as good as the unturned shape's best in its own frame.
  const Shape shape{{Part{{{0, 0}, {8, 0}, {8, 5}, {0, 5}}, {{{1, 1}, {1, 3}, {3, 3}, {3, 1}}}},
                     Part{{{10, 0}, {12, 0}, {12, 2}, {10, 2}}, {}}}};
  const double turn = 20 * std::acos(-1.0) / 180;
  Shape turned = shape;
  auto turnPoint = [&](Point& p) {
    p = Point{p.X * std::cos(turn) - p.Y * std::sin(turn),
              p.X * std::sin(turn) + p.Y * std::cos(turn)};
  };
  for (Part& part : turned.Parts) {
    for (Point& p : part.Exterior)
      turnPoint(p);
    for (Ring& hole : part.Holes)
      for (Point& p : hole)
        turnPoint(p);
  }
  const Best unturned = FindBest(shape, 0.3);
  ASSERT_TRUE(unturned.Fit);
  const TurnedBest best = FindBestTurned(turned, 0.3);
  ASSERT_TRUE(best.Fit);
  EXPECT_LE(best.Fit->Fit.Type1, unturned.Fit->Type1 + 1e-9);
  EXPECT_LE(best.Fit->Fit.LowerBound, unturned.Fit->Type1 + 1e-9);
  EXPECT_LE(best.Fit->Fit.Type1 - best.Fit->Fit.LowerBound, TurnedTolerance);
  EXPECT_NEAR(best.Fit->Degrees, 20, 1e-3);
}

TEST(FindFrontier, ContinuesFromTheRunsLastScores) {
  const TempFolder folder;
  const std::vector<Point> needle = {{0, 0}, {2, 0}, {2, 1}, {4, 1},
                                     {2, 1}, {2, 2}, {0, 2}, {0, 0}};
  std::string text;
  for (const Point& p : needle)
    text += ShortestText(p.X) + " " + ShortestText(p.Y) + "\n";
  const std::string file = folder.Write("needle.txt", text);
  for (const char* threshold : {"0.5", "0.3", "0.2", "0.1"}) {
    SCOPED_TRACE(threshold);
    const WindowRun window = CalculateFile(file, "0.25", threshold);
    const State& s = *window.Computed;
    const rectfit::Run run = Approximate(needle, {0.25, std::stod(threshold)});
    const LatticeStudy study(s, s, ContourPolygonOf(s), s.Step, DefaultBounds());
    EXPECT_EQ(FindFrontier(run).Csv(), study.FrontierCsv());
  }
}

/// A contour whose run needs more moves than a run may make: a narrow strip with a tiny step.
std::vector<Point> Strip() {
  return {{0, 0}, {100, 0}, {100, 1}, {0, 1}, {0, 0}};
}

TEST(Approximate, LimitsRaiseTheSameFaultsOnAStateSizedSmall) {
  const TempFolder folder;
  std::string strip;
  for (const Point& p : Strip())
    strip += ShortestText(p.X) + " " + ShortestText(p.Y) + "\n";
  const std::string file = folder.Write("strip.txt", strip);
  struct Case {
    const char* Name;
    double Step;
    const char* StepText;
  };
  for (const Case& c : {Case{"too many moves", 1e-5, "0.00001"}, Case{"step of 0", 0, "0"},
                        Case{"negative step", -1, "-1"}}) {
    SCOPED_TRACE(c.Name);
    const std::string expected = FaultText([&] { CalculateFile(file, c.StepText, "-1"); });
    EXPECT_EQ(expected.rfind(TooManyMovesText, 0), 0u) << expected;
    EXPECT_EQ(FaultText([&] {
                Approximate(Contour::FromPoints(Strip()), {c.Step, -1});
              }),
              expected);
  }

  // One point beyond the limit: the same message from points, from the sampling and from a
  // file, which tells the line; the limit itself is room enough.
  std::vector<Point> many(MaxPoints + 1, Point{1, 1});
  EXPECT_EQ(FaultText([&] { Contour::FromPoints(many); }), TooManyPointsText);
  many.pop_back();
  EXPECT_EQ(Contour::FromPoints(many).Points().size(), static_cast<std::size_t>(MaxPoints));
  EXPECT_EQ(FaultText([] { Contour::Ellipse(5, 3, MaxPoints); }),
            FaultText([] { CalculateEllipse("5", "3", "100000", "0.25", "0.1"); }));
  EXPECT_EQ(FaultText([] { Contour::Ellipse(5, 3, MaxPoints); }), TooManyPointsText);
  std::string full;
  for (int i = 0; i <= MaxPoints; ++i)
    full += "1 1\n";
  const std::string fullFile = folder.Write("full.txt", full);
  try {
    Contour::FromFile(fullFile);
    ADD_FAILURE() << "no fault";
  } catch (const FileFault& fault) {
    EXPECT_EQ(fault.what(), std::string(TooManyPointsText));
    EXPECT_EQ(fault.Line(), MaxPoints + 1);
  }

  // GeoJSON nested deep enough to run the stack out of a reader that recursed through it is a
  // fault of the file on its line.
  constexpr int Depth = 70000;
  const std::string deep = folder.Write(
      "deep.geojson", "{\"type\": \"Polygon\",\n\"coordinates\": " + std::string(Depth, '[') +
                          std::string(Depth, ']') + "}");
  try {
    Contour::FromFile(deep);
    ADD_FAILURE() << "no fault";
  } catch (const LayoutFault& fault) {
    EXPECT_EQ(fault.Line(), 2);
  }

  // A file without points: the run's fault with the hint Calculate gives.
  const std::string empty = folder.Write("empty.txt", "\n");
  EXPECT_EQ(FaultText([&] { Approximate(Contour::FromFile(empty)); }),
            FaultText([&] { CalculateFile(empty, "0.25", "0.1"); }));
}

TEST(ValueApi, RefusesWhatNoContourHoldsNamingIt) {
  constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double Infinity = std::numeric_limits<double>::infinity();
  const std::vector<Point> square = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}};
  const auto with = [&square](std::size_t i, Point point) {
    std::vector<Point> points = square;
    points[i] = point;
    return points;
  };
  const rectfit::Run run = Approximate(square, {0.5, 0.1});
  struct Case {
    const char* Name;
    std::function<void()> Call;
    std::string Message;
  };
  const std::vector<Case> cases = {
      {"a NaN point made a contour",
       [&] {
         Contour::FromPoints(with(1, {NaN, 1}));
       },
       "The points must be finite: points[1] is (nan, 1)"},
      {"an infinite point made a contour",
       [&] {
         Contour::FromPoints(with(2, {4, -Infinity}));
       },
       "The points must be finite: points[2] is (4, -inf)"},
      {"an infinite point run",
       [&] {
         Approximate(with(3, {Infinity, 4}));
       },
       "The points must be finite: points[3] is (inf, 4)"},
      {"a NaN box",
       [&] {
         ExactErrorsOf(square, Box{NaN, 1, 0, 1});
       },
       "The rectangle must be finite: xmin nan, xmax 1, ymin 0, ymax 1"},
      {"an infinite box of a contour",
       [&] {
         ExactErrorsOf(Contour::FromPoints(square), Box{0, 1, 0, Infinity});
       },
       "The rectangle must be finite: xmin 0, xmax 1, ymin 0, ymax inf"},
      {"a NaN point measured",
       [&] {
         ExactErrorsOf(with(0, {NaN, NaN}), Box{0, 1, 0, 1});
       },
       "The points must be finite: points[0] is (nan, nan)"},
      {"a bound above 1",
       [&] {
         FindFrontier(run, {0.1, 1.5});
       },
       "The frontier's bounds must lie in [0, 1]: bounds[1] is 1.5"},
      {"a bound below 0", [&] { FindFrontier(run, {-0.01}); },
       "The frontier's bounds must lie in [0, 1]: bounds[0] is -0.01"},
      {"a NaN bound",
       [&] {
         FindFrontier(run, {0.1, 0.2, NaN});
       },
       "The frontier's bounds must lie in [0, 1]: bounds[2] is nan"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FaultText(c.Call), c.Message) << c.Name;
  // The bounds' own ends are shares all the same.
  EXPECT_EQ(FindFrontier(run, {0, 1}).Optima.size(), 2u);
}

}  // namespace
}  // namespace rectfit
