/*
 * Checks the picture from the bottom up: the mapping from world units to pixels, the painting of
 * single lines and text, the whole drawing, and the window that shows it. The DrawPicture tests
 * fill a FieldForm, script the answer to the step question, and read back the State, the Viewport,
 * the recorded segments or the bitmap. Later tests lean on the rules fixed by earlier ones: a line
 * leaves out its end pixel and coordinates truncate toward zero. A failed drawing surfaces as a
 * Fault from DrawPicture, but as a dialog error from TForm2.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <limits>
#include <random>

#include "calculate/calculate.h"
#include "core/fault.h"
#include "draw/surface.h"
#include "draw/viewport.h"
#include "drawing.h"
#include "picture/drawpicture.h"
#include "picture/picturewindow.h"
#include "picture/turnedpicture.h"
#include "tempfolder.h"
#include "testing.h"
#include "windowstate.h"

namespace rectfit {
namespace {

using testing::At;
using testing::Black;
using testing::Blue;
using testing::ColumnMarks;
using testing::CountColour;
using testing::FreshState;
using testing::LabelAt;
using testing::Mark;
using testing::Red;
using testing::ScriptedDialogs;
using testing::White;

// ---- Viewport ----

TEST(FitRectangle, ScaleAndOriginCases) {
  // Extents chosen so that every value is exact: 810 pixels of drawing area on each axis.
  struct Case {
    const char* name;
    // Two opposite corners in whichever order the case gives them; the last three cases repeat the
    // first wide one with its corners rearranged and expect the same view.
    Point a, b;
    double unitsPerPixel, originX, originY;
  };
  // The longer side sets the scale and the shorter one is centred. For the wide case 1620 / 810
  // gives 2 units per pixel, and OriginY = 202.5 - 405 · 2 = -607.5. With zero width the height
  // alone decides: 810 / 810 = 1, and OriginX lies half the drawing area to the left of x = 7.
  const Case cases[] = {
      {"zero width only", {7, 0}, {7, 810}, 1.0, 7 - 405.0, 0},
      {"wide: touches left and right, centred vertically", {0, 0}, {1620, 405}, 2.0, 0, -607.5},
      {"tall: touches top and bottom, centred horizontally", {0, 0}, {405, 1620}, 2.0, -607.5, 0},
      {"wide, corners (min, max)", {1620, 405}, {0, 0}, 2.0, 0, -607.5},
      {"wide, corners top-left and bottom-right", {0, 405}, {1620, 0}, 2.0, 0, -607.5},
      {"wide, corners bottom-right and top-left", {1620, 0}, {0, 405}, 2.0, 0, -607.5},
  };
  for (const auto& c : cases) {
    ScriptedDialogs dialogs;
    Viewport view = ViewportPresets(PictureSize, PictureSize);
    FitRectangle(view, c.a, c.b, dialogs);
    EXPECT_TRUE(dialogs.Messages().empty()) << c.name;
    EXPECT_EQ(view.UnitsPerPixel, c.unitsPerPixel) << c.name;
    EXPECT_EQ(view.OriginX, c.originX) << c.name;
    EXPECT_EQ(view.OriginY, c.originY) << c.name;
    // The rectangle's centre lands on the image's centre.
    const double cx = (c.a.X + c.b.X) / 2, cy = (c.a.Y + c.b.Y) / 2;
    // 425 is the 20-pixel margin plus half of the 810 pixels. Rows count downwards from the bottom
    // margin at 830, so there it is 830 - 405.
    EXPECT_EQ(WorldToPixelX(view, cx), 425) << c.name;
    EXPECT_EQ(WorldToPixelY(view, cy), 425) << c.name;
  }
}

TEST(FitRectangle, WideAndTallTouchTheMargins) {
  ScriptedDialogs dialogs;
  Viewport view = ViewportPresets(PictureSize, PictureSize);
  FitRectangle(view, {0, 0}, {1620, 405}, dialogs);
  EXPECT_EQ(WorldToPixelX(view, 0), 20);
  EXPECT_EQ(WorldToPixelX(view, 1620), 830);
  EXPECT_EQ(WorldToPixelY(view, 405), 323);  // 323.75: 202.5 pixels of slack above and below
  EXPECT_EQ(WorldToPixelY(view, 0), 526);    // 526.25
  // The same view is fitted again without going back to the presets, so a fit must replace the
  // scale and both origins: y = 0 moves from row 526 to row 830.
  FitRectangle(view, {0, 0}, {405, 1620}, dialogs);
  EXPECT_EQ(WorldToPixelY(view, 1620), 20);
  EXPECT_EQ(WorldToPixelY(view, 0), 830);
  EXPECT_EQ(WorldToPixelX(view, 0), 323);
}

// Three equal points have neither width nor height, so no scale can be derived from them; a single
// zero side is accepted, as the zero-width rectangle shows. The view must stay usable after the
// message: UnitsPerPixel keeps its preset 1 and does not become a 0 that the mapping would divide
// by.
TEST(FitContour, WithoutExtentShowsErrorAndKeepsThePresets) {
  auto s = FreshState();
  for (int i = 1; i <= 3; ++i) {
    s->PointX[i] = 2.5;
    s->PointY[i] = -1;
  }
  s->PointCount = 3;
  ScriptedDialogs dialogs;
  Viewport view = ViewportPresets(PictureSize, PictureSize);
  FitContour(view, *s, dialogs);
  EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{"Error"});
  EXPECT_EQ(view.UnitsPerPixel, 1.0);
  EXPECT_EQ(view.OriginX, 300.0);
  EXPECT_EQ(view.OriginY, 300.0);
  // The presets put world (x, y) at column x - 280 and row 1130 - y.
  EXPECT_EQ(WorldToPixelX(view, 2.5), -277);
  // The mapping does not clamp to the bitmap: 2.5 - 280 = -277.5 truncates to a negative column,
  // and 1130 + 1 gives a row beyond the picture's 850.
  EXPECT_EQ(WorldToPixelY(view, -1), 1131);
}

// With no points to narrow them, the starting bounds of the extent remain, and their span of 2e30
// is spread over the 810 pixels. That counts as an extent, so no error is shown, unlike for a
// contour of equal points.
TEST(FitContour, EmptyContourSpansTheSeeds) {
  auto s = FreshState();
  ScriptedDialogs dialogs;
  Viewport view = ViewportPresets(PictureSize, PictureSize);
  FitContour(view, *s, dialogs);
  EXPECT_TRUE(dialogs.Messages().empty());
  EXPECT_EQ(view.UnitsPerPixel, 2e30 / 810);
}

TEST(WorldToPixel, TruncatesTowardZeroAndSaturates) {
  Viewport view = ViewportPresets(PictureSize, PictureSize);  // column x - 280, row 1130 - y
  struct Case {
    const char* name;
    double x;
    std::int32_t column;
  };
  constexpr auto low = std::numeric_limits<std::int32_t>::min();
  constexpr auto high = std::numeric_limits<std::int32_t>::max();
  // Truncation makes pixel 0 collect values from both sides: 279.3 - 280 = -0.7 and 280.7 - 280 =
  // 0.7 both land there, where rounding down would give -1 for the first. Results outside the
  // 32-bit range must be clamped before the conversion, because converting such a floating value
  // to an integer is undefined in C++.
  const Case columns[] = {
      {"-0.7 lands on 0", 279.3, 0},
      {"0.7 lands on 0", 280.7, 0},
      {"-1.2 lands on -1", 278.8, -1},
      {"whole pixel", 281, 1},
      {"just above the 32-bit range", 2147483648.0 + 280, high},
      {"far above", 1e300, high},
      {"just below the 32-bit range", -2147483649.0 + 280, low},
      {"far below", -1e300, low},
  };
  for (const auto& c : columns)
    EXPECT_EQ(WorldToPixelX(view, c.x), c.column) << c.name;
  // Rows subtract y, so the signs turn round: 1130 - 1130.7 = -0.7 truncates to 0, and a far
  // negative y saturates at the high end.
  EXPECT_EQ(WorldToPixelY(view, 1130.7), 0);
  EXPECT_EQ(WorldToPixelY(view, 1129.3), 0);
  EXPECT_EQ(WorldToPixelY(view, -1e300), high);

  // The sum is kept in extended precision: 20 + (1 - 2^-53) would round up to 21 in doubles.
  view.OriginX = 0;
  // Doubles between 16 and 32 lie 2^-48 apart, so a sum 2^-53 below 21 has no double of its own.
  // Column 20 therefore needs a long double wider than double and truncation before any narrowing.
  EXPECT_EQ(WorldToPixelX(view, 1 - std::ldexp(1.0, -53)), 20);
}

// ---- Drawing surface ----

TEST(DrawingSurface, StartsWhiteWithTheColoursOfThePlatform) {
  const DrawingSurface surface(30, 20);
  EXPECT_EQ(surface.Image().format(), QImage::Format_RGB32);
  EXPECT_TRUE(testing::AllWhite(surface.Image()));
  EXPECT_EQ(ToRgb(clBlack), qRgb(0, 0, 0));
  EXPECT_EQ(ToRgb(clBlue), qRgb(0, 0, 255));
  EXPECT_EQ(ToRgb(clRed), qRgb(255, 0, 0));
}

// The pixel count is the larger of the two coordinate distances, since the end is left out: (0, 0)
// to (9, 3) paints 9 pixels, not 10. In the last case the ends truncate to (0, 2) and (3, 2),
// which leaves columns 0 to 2.
TEST(DrawingSurface, LinePaintsItsStartAndLeavesOutItsEnd) {
  struct Case {
    const char* name;
    double x1, y1, x2, y2;
    int pixels;
  };
  const Case cases[] = {
      {"rightwards", 2, 3, 7, 3, 5},
      {"leftwards", 7, 3, 2, 3, 5},
      {"downwards", 4, 1, 4, 9, 8},
      {"upwards", 4, 9, 4, 1, 8},
      {"diagonal", 1, 1, 6, 6, 5},
      {"shallow", 0, 0, 9, 3, 9},
      {"steep back", 8, 9, 6, 0, 9},
      {"to its own start", 4, 4, 4, 4, 0},
      {"truncated toward zero", -0.7, 2.9, 3.9, 2.2, 3},
  };
  for (const auto& c : cases) {
    DrawingSurface surface(12, 12);
    surface.DrawSegment(clRed, c.x1, c.y1, c.x2, c.y2);
    const QImage& image = surface.Image();
    const int x1 = static_cast<int>(c.x1), y1 = static_cast<int>(c.y1);
    const int x2 = static_cast<int>(c.x2), y2 = static_cast<int>(c.y2);
    EXPECT_EQ(CountColour(image, Red), c.pixels) << c.name;
    // A line to its own start has one and the same pixel as start and end. It stays white, so the
    // start is checked only when something is painted.
    if (c.pixels > 0) {
      EXPECT_EQ(At(image, x1, y1), Red) << c.name;
    }
    EXPECT_EQ(At(image, x2, y2), White) << c.name;
  }
}

TEST(DrawingSurface, ClippedLinesKeepTheirPixels) {
  // A line drawn on a small bitmap has exactly the pixels that it has in the same window of a
  // bitmap large enough to hold it whole.
  constexpr int width = 37, height = 23, offset = 300;
  // The fixed seed repeats the same lines on each run with a given standard library, so a failure
  // can be reproduced.
  std::mt19937 random(5);
  // With the offset of 300 the ends fall between 50 and 580, inside the 900 × 900 bitmap, so the
  // reference line itself needs no clipping. On the small bitmap most of that range lies outside.
  std::uniform_int_distribution<int> coordinate(-250, 280);
  for (int n = 0; n < 3000; ++n) {
    const int x1 = coordinate(random), y1 = coordinate(random);
    const int x2 = coordinate(random), y2 = coordinate(random);
    DrawingSurface small(width, height), whole(900, 900);
    small.DrawSegment(clBlue, x1, y1, x2, y2);
    whole.DrawSegment(clBlue, x1 + offset, y1 + offset, x2 + offset, y2 + offset);
    const QImage window = whole.Image().copy(offset, offset, width, height);
    // Clipping by moving an end to the border and drawing from there could change the slope's
    // rounding and shift single pixels. Comparing whole images catches this, and the assertion
    // stops at the first line that differs.
    ASSERT_EQ(small.Image(), window) << x1 << "," << y1 << " to " << x2 << "," << y2;
  }
}

TEST(DrawingSurface, FarCoordinatesWriteOnlyWhatFallsInside) {
  constexpr double big = 2147483647.0, huge = 1e300;
  struct Case {
    const char* name;
    double x1, y1, x2, y2;
    int blue;         // pixels painted inside a 40 × 30 bitmap
    // The row comes before the column here, while At takes the column first.
    int row, column;  // a pixel that must be among them, or -1
  };
  // The first case runs from the lowest to the highest 32-bit column, a distance that itself
  // overflows 32 bits, and must still paint the 40 pixels of row 10. The diagonal passes through
  // (0, 0) to (29, 29), hence 30 pixels. Its length of two thousand million steps also means that
  // a walk over each pixel would be far too slow.
  const Case cases[] = {
      {"row through the bitmap", -big - 1, 10, big, 10, 40, 10, 7},
      {"row above the bitmap", -huge, -5, huge, -5, 0, -1, -1},
      {"column below the bitmap", 7, 31, 7, huge, 0, -1, -1},
      {"diagonal from far away", -1e9, -1e9, 1e9, 1e9, 30, 29, 29},
      {"wholly outside, steep", 1e12, -1e15, 1e12 + 3, 1e15, 0, -1, -1},
  };
  for (const auto& c : cases) {
    DrawingSurface surface(40, 30);
    surface.DrawSegment(clBlue, c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(CountColour(surface.Image(), Blue), c.blue) << c.name;
    if (c.row >= 0) {
      EXPECT_EQ(At(surface.Image(), c.column, c.row), Blue) << c.name;
    }
  }
}

TEST(DrawingSurface, TextHasAnOpaqueWhiteBox) {
  DrawingSurface surface(80, 60);
  // A red ground makes the text's own white visible; on a fresh white bitmap an opaque box and a
  // transparent one would look alike. The lines run to x = 80 because the end is left out, so
  // column 79 is still painted.
  for (int y = 0; y < 60; ++y)
    surface.DrawSegment(clRed, 0, y, 80, y);
  surface.SetFontSize(15);
  surface.TextOut(10, 12, "1");
  const QRect box = surface.TextBox(10, 12, "1");
  EXPECT_GT(CountColour(surface.Image(), Black, box), 0);
  EXPECT_EQ(CountColour(surface.Image(), Red, box), 0);
  // Black and white together fill the box, so the glyphs have no blended grey edges. The exact
  // colour counts of the picture tests depend on this.
  EXPECT_EQ(CountColour(surface.Image(), White, box) + CountColour(surface.Image(), Black, box),
            box.width() * box.height());
  // Exactly the box's area loses its red: the text neither spills out of TextBox nor falls short
  // of it. The count holds as long as the box lies wholly inside the 80 × 60 bitmap.
  EXPECT_EQ(CountColour(surface.Image(), Red), 80 * 60 - box.width() * box.height());
  // 15 points at 96 dots per inch: glyphs about 20 pixels high.
  EXPECT_GE(box.height(), 18);
  EXPECT_LE(box.height(), 28);
}

// ---- The default picture ----

/// The default inputs in the C locale.
FieldForm DefaultForm() {
  return FieldForm();
}

// Keeps the results of one drawing together for inspection. The observer set by DrawWith refers to
// this object, so it must stay at one address; it is held by a unique_ptr and must not be copied
// or moved out of it.
struct Drawn {
  std::unique_ptr<State> state = FreshState();
  Viewport view;
  ScriptedDialogs dialogs;
  DrawingSurface surface{PictureSize, PictureSize};
  std::vector<Segment> blue;
};

// Runs one drawing on a fresh state, with `moves` as the scripted answer to the step question.
// Blue segments are recorded in drawing order as they are issued, so lines that are later covered,
// or that share pixels, can still be counted one by one.
std::unique_ptr<Drawn> DrawWith(const FieldForm& form, bool moves) {
  auto d = std::make_unique<Drawn>();
  d->dialogs.YesNoAnswers = {moves};
  d->surface.SetSegmentObserver([&d = *d](const Segment& s) {
    if (s.Colour == clBlue) d.blue.push_back(s);
  });
  DrawPicture(*d->state, d->view, form, d->dialogs, d->surface);
  return d;
}

// The default ellipse (x in [-5, 5], y in [-3, 3]) gives UnitsPerPixel = 10/810, OriginX = -5,
// OriginY = -5: 81 pixels per unit. The stored 10/810 lies just below 1/81, so a quotient by it
// lies just above the exact value: x = 5 reaches column 830, while the rows 425 - 81·y of
// whole y (181.99.., 424.99.., 667.99..) truncate one lower.
TEST(DrawPicture, DefaultPixelsFollowTheScale) {
  // The expected rows rest on this inequality. Were the stored scale above 1/81, y = 0 would
  // truncate to row 425 instead of 424, and x = 5 to column 829 instead of 830.
  ASSERT_LT(static_cast<long double>(10.0 / 810), 1.0L / 81);
  const auto d = DrawWith(DefaultForm(), false);
  const QImage& image = d->surface.Image();
  EXPECT_EQ(d->dialogs.Questions(), std::vector<std::string>{std::string(StepQuestion)});
  EXPECT_TRUE(d->dialogs.Messages().empty());
  EXPECT_EQ(d->view.UnitsPerPixel, 10.0 / 810);
  EXPECT_EQ(d->state->DrawSteps, 0);

  struct Case {
    const char* name;
    int x, y;
    QRgb colour;
  };
  // The cases also pin the painting order: red covers the black starting rectangle, and the axes
  // cover red. A rectangle corner stays white where both of its edges end, as at the bottom left,
  // but is painted where an edge starts, as at the top left. The x tick runs from row 414 up to
  // but not including 434, ten pixels to either side of the axis at 424.
  const Case cases[] = {
      {"start rectangle, left edge x = -5", 20, 300, Black},
      {"start rectangle, right edge x = 5", 830, 300, Black},
      {"start rectangle, top edge y = 3", 300, 181, Black},
      {"start rectangle, bottom edge y = -3", 300, 667, Black},
      {"start rectangle, bottom-left corner left out", 20, 667, White},
      {"final rectangle, left edge x = -4.25 (80.75)", 80, 300, Red},
      {"final rectangle, right edge x = 4.25 (769.25)", 769, 300, Red},
      {"final rectangle, top edge y = 2.75 (202.25)", 300, 202, Red},
      {"final rectangle, bottom edge y = -2.75 (647.75)", 300, 647, Red},
      {"final rectangle, top-left corner", 80, 202, Red},
      {"final rectangle, bottom-left corner left out", 80, 647, White},
      {"axes cross at the ellipse's centre", 425, 424, Black},
      {"x axis covers the red edge", 80, 424, Black},
      {"y axis covers the red edge", 425, 202, Black},
      {"x axis starts 20 left of x = -5", 0, 424, Black},
      {"x axis ends 20 right of x = 5, end left out", 849, 424, Black},
      {"y axis ends 20 above y = 3, end left out", 425, 162, Black},
      {"beyond the y axis's top end", 425, 161, White},
      {"y axis starts 20 below y = -3", 425, 687, Black},
      {"below the y axis's start", 425, 688, White},
      {"x axis arrowhead, upper barb", 820, 414, Black},
      {"x axis arrowhead, lower barb", 820, 434, Black},
      {"y axis arrowhead, left barb", 415, 191, Black},
      {"y axis arrowhead, right barb", 435, 191, Black},
      {"x tick at x = 1, 81 right of the centre, top", 506, 414, Black},
      {"x tick, bottom end left out", 506, 434 - 1, Black},
      {"above the x tick", 506, 413, White},
      {"y tick at y = 1, 81 above the axis, right end left out", 434, 343, Black},
      {"right of the y tick", 435, 343, White},
  };
  for (const auto& c : cases)
    EXPECT_EQ(At(image, c.x, c.y), c.colour) << c.name;

  // The x label is anchored at the tick's lower end, row 434. The y label is anchored 20 pixels
  // left of the axis and 10 above its tick, which puts it at (405, 333).
  EXPECT_TRUE(LabelAt(image, "1", 506, 434)) << "x tick label";
  EXPECT_TRUE(LabelAt(image, "1", 425 - 20, 343 - 10)) << "y tick label";
  // Column 300 (x ≈ -1.54, where the ellipse is nearly flat): the start rectangle's top, the
  // contour at y ≈ 2.853 (row 193.9), the final top edge, the x axis, the final bottom edge, the
  // contour at y ≈ -2.853 (row 656.1) and the start rectangle's bottom.
  const std::vector<Mark> column300 = {{181, Black}, {193, Black}, {202, Red},  {424, Black},
                                       {647, Red},   {656, Black}, {667, Black}};
  EXPECT_EQ(ColumnMarks(image, 300), column300);
  EXPECT_EQ(CountColour(image, Black, QRect(0, 424, PictureSize, 1)), PictureSize)
      << "the whole x axis";
  EXPECT_EQ(CountColour(image, Blue), 0);
  // The three colours account for each of the 850 × 850 pixels, so lines and labels leave no
  // blended shades.
  EXPECT_EQ(CountColour(image, White) + CountColour(image, Black) + CountColour(image, Red),
            PictureSize * PictureSize);
}

TEST(DrawPicture, YesDrawsOneBlueLinePerMove) {
  struct Case {
    const char* name;
    const char *a, *b, *n, *step;
  };
  const Case cases[] = {
      {"default ellipse", "5", "3", "10000", "0.25"},
      {"finer steps", "5", "3", "1000", "0.1"},
  };
  for (const auto& c : cases) {
    FieldForm form = DefaultForm();
    form.Edit[SemiAxisAEdit] = c.a;
    form.Edit[SemiAxisBEdit] = c.b;
    form.Edit[PointsEdit] = c.n;
    form.Edit[StepEdit] = c.step;
    const auto yes = DrawWith(form, true);
    const auto no = DrawWith(form, false);
    const State& s = *yes->state;
    const Viewport& view = yes->view;
    // Record 1 is the starting rectangle, so there is one move fewer than records. The default run
    // has 9 records and 8 moves: three on the left and three on the right (5 to 4.25), one at the
    // top and one at the bottom (3 to 2.75).
    const int moves = s.ReplayStepCount - 1;
    ASSERT_GT(moves, 1) << c.name;
    ASSERT_EQ(static_cast<int>(yes->blue.size()), moves) << c.name;
    EXPECT_TRUE(no->blue.empty()) << c.name;
    EXPECT_GT(CountColour(yes->surface.Image(), Blue), 0) << c.name;
    EXPECT_EQ(CountColour(no->surface.Image(), Blue), 0) << c.name;

    // Move i draws the moved edge at its new place, between the other edges as they stand.
    double xMax = 5, xMin = -5, yMax = 3, yMin = -3;
    // The edges below are moved one step at a time rather than computed as start - k · step. With
    // a step of 0.1 the two can differ in the last bits, and truncation can turn that into a whole
    // pixel.
    const double step = s.Step;
    for (int i = 1; i <= moves; ++i) {
      // Move i leads to record i + 1, so its edge is stored there; its blue line has index i - 1.
      const int edge = s.ChosenEdge[i + 1];
      // A value outside the four edges would match no case of the switch and leave the expected
      // line at zeros, so it stops the test here with a clear message.
      ASSERT_TRUE(edge >= EdgeRight && edge <= EdgeBottom) << c.name << " move " << i;
      double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      switch (static_cast<Edge>(edge)) {
        case EdgeRight:
          xMax -= step, x1 = x2 = xMax, y1 = yMax, y2 = yMin;
          break;
        case EdgeLeft:
          xMin += step, x1 = x2 = xMin, y1 = yMax, y2 = yMin;
          break;
        case EdgeTop:
          yMax -= step, x1 = xMax, x2 = xMin, y1 = y2 = yMax;
          break;
        case EdgeBottom:
          yMin += step, x1 = xMax, x2 = xMin, y1 = y2 = yMin;
          break;
      }
      const Segment& line = yes->blue[static_cast<std::size_t>(i - 1)];
      EXPECT_EQ(line.X1, WorldToPixelX(view, x1)) << c.name << " move " << i;
      EXPECT_EQ(line.Y1, WorldToPixelY(view, y1)) << c.name << " move " << i;
      EXPECT_EQ(line.X2, WorldToPixelX(view, x2)) << c.name << " move " << i;
      EXPECT_EQ(line.Y2, WorldToPixelY(view, y2)) << c.name << " move " << i;
    }
    // The replay is the same with or without the lines.
    EXPECT_EQ(yes->state->ChosenEdge, no->state->ChosenEdge) << c.name;
  }
}

TEST(DrawPicture, AReplayAFaultEndsKeepsTheMovesItMadeInBlue) {
  // A step this fine runs out of records before the rectangle collapses.
  FieldForm form = DefaultForm();
  form.Edit[PointsEdit] = "50";
  form.Edit[StepEdit] = "0.0001";
  form.Edit[ThresholdEdit] = "0";
  // Built here instead of by DrawWith: a fault thrown inside that function would destroy the
  // surface and the recorded lines while unwinding, before they could be counted.
  auto d = std::make_unique<Drawn>();
  d->dialogs.YesNoAnswers = {true};
  d->surface.SetSegmentObserver([&d = *d](const Segment& s) {
    if (s.Colour == clBlue) d.blue.push_back(s);
  });
  try {
    DrawPicture(*d->state, d->view, form, d->dialogs, d->surface);
    ADD_FAILURE() << "no fault";
  } catch (const Fault& fault) {
    EXPECT_EQ(std::string(fault.what()), TooManyMovesText);
  }
  // Each move that got a record has its line, and the move that found no room has none.
  EXPECT_EQ(static_cast<int>(d->blue.size()), MaxMoves);
  EXPECT_GT(CountColour(d->surface.Image(), Blue), 0);
}

TEST(DrawPicture, NoMoveLeavesTheRedOverTheBlack) {
  FieldForm form = DefaultForm();
  // The ellipse's area is 15π ≈ 47.12 and the rectangle's 10 · 6 = 60, so the error is (60 -
  // 47.12) / 60 ≈ 0.215. It is already below the threshold, and the replay ends with record 1.
  form.Edit[ThresholdEdit] = "0.25";  // the starting rectangle's type II error is about 0.21
  const auto d = DrawWith(form, true);
  EXPECT_EQ(d->state->ReplayStepCount, 1);
  EXPECT_TRUE(d->blue.empty());
  // Without a move the final rectangle coincides with the starting one, so these pixels show which
  // was painted last.
  EXPECT_EQ(At(d->surface.Image(), 20, 300), Red);
  EXPECT_EQ(At(d->surface.Image(), 300, 181), Red);
  EXPECT_EQ(CountColour(d->surface.Image(), Blue), 0);
}

TEST(DrawPicture, ReplayLeavesCalculatesCountersAlone) {
  FieldForm form = DefaultForm();
  auto s = FreshState();
  Calculate(*s, form);
  const int steps = s->StepCount;
  // A different step makes the replay's record count differ from Calculate's; with equal counts,
  // an overwritten StepCount would go unnoticed.
  form.Edit[StepEdit] = "0.5";
  ScriptedDialogs dialogs;
  dialogs.YesNoAnswers = {false};  // no moves
  DrawingSurface surface(PictureSize, PictureSize);
  Viewport view;
  DrawPicture(*s, view, form, dialogs, surface);
  EXPECT_EQ(s->StepCount, steps);
  EXPECT_EQ(s->SourceKind, ContourKind::Ellipse);
  EXPECT_EQ(s->ReplaySourceKind, ContourKind::Ellipse);
  EXPECT_NE(s->ReplayStepCount, steps);
  // Step is shared, not kept apart like the counters and source kinds: after drawing it holds the
  // replay's value, while the moves field still shows Calculate's result.
  EXPECT_EQ(s->Step, 0.5);
  EXPECT_EQ(form.Edit[MovesEdit], std::to_string(steps - 1));
}

TEST(DrawPicture, FlatStartingRectangleKeepsRecordOnesError) {
  // An ellipse of semi-axis 0 starts from a rectangle of area 0: the picture's replay leaves
  // record 1's type II error as it was instead of dividing by that area.
  FieldForm form = DefaultForm();
  form.Edit[SemiAxisBEdit] = "0";
  auto s = FreshState();
  s->StepError2[1][1] = -1;  // left by an earlier run
  ScriptedDialogs dialogs;
  dialogs.YesNoAnswers = {false};  // no moves
  DrawingSurface surface(PictureSize, PictureSize);
  Viewport view;
  EXPECT_NO_THROW(DrawPicture(*s, view, form, dialogs, surface));
  // The area is 10 · 0 = 0. The marker -1 comes back unchanged, which shows that nothing was
  // written to this record, neither a quotient nor a replacement value.
  EXPECT_EQ(s->StepError2[1][1], -1);
  EXPECT_EQ(s->ReplayStepCount, 1);
}

TEST(DrawPicture, ErrorsEndTheActivationOnTheWhiteBitmap) {
  struct Case {
    const char* name;
    int edit;  // 0: file mode
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"threshold", ThresholdEdit, "abc", "'abc' is not a valid floating point value"},
      {"step", StepEdit, "0,25", "'0,25' is not a valid floating point value"},
      {"a", SemiAxisAEdit, "x", "'x' is not a valid floating point value"},
      {"file mode without a file", 0, "", "Invalid filename"},
  };
  for (const auto& c : cases) {
    FieldForm form = DefaultForm();
    if (c.edit == 0) {
      form.RadioButton1 = false;
    } else {
      form.Edit[static_cast<std::size_t>(c.edit)] = c.text;
    }
    auto s = FreshState();
    ScriptedDialogs dialogs;
    dialogs.YesNoAnswers = {false};  // no moves
    DrawingSurface surface(PictureSize, PictureSize);
    Viewport view;
    // Old content makes the blanking observable: the diagonal must be gone although the drawing
    // fails, so the bitmap is cleared before the inputs can raise their error.
    surface.DrawSegment(clRed, 0, 0, 850, 850);  // from an earlier showing
    try {
      DrawPicture(*s, view, form, dialogs, surface);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const Fault& fault) {
      EXPECT_EQ(std::string(fault.what()), c.error) << c.name;
    }
    EXPECT_TRUE(testing::AllWhite(surface.Image())) << c.name;
  }
}

TEST(DrawPicture, FileModeMarksTheSourceOnceTheFileIsOpen) {
  // The reader raises its error before it opens anything: the source stays the ellipse's.
  FieldForm form = DefaultForm();
  form.RadioButton1 = false;
  form.OpenDialogFileName = RECTFIT_TEST_DATA "/no-such-contour.txt";
  auto s = FreshState();
  // Values that a successful file run could have left. They differ from the expected ones, so the
  // checks below prove that the drawing resets the shifts and the source before the file is
  // opened, and that the failure does not bring the old ones back.
  s->ContourShiftX = s->ContourShiftY = 7;
  s->ReplaySourceKind = ContourKind::Points;
  ScriptedDialogs dialogs;
  dialogs.YesNoAnswers = {false};  // no moves
  DrawingSurface surface(PictureSize, PictureSize);
  Viewport view;
  EXPECT_THROW(DrawPicture(*s, view, form, dialogs, surface), Fault);
  EXPECT_EQ(s->ReplaySourceKind, ContourKind::Ellipse);
  EXPECT_EQ(s->ContourShiftX, 0);
  EXPECT_EQ(s->ContourShiftY, 0);
  EXPECT_TRUE(testing::AllWhite(surface.Image()));
}

/// A closed ring through `corners`, its closing point kept as a file's reader keeps it.
Ring Closed(std::vector<Point> corners) {
  // Needs at least one corner, since front() of an empty vector is undefined. Appending an element
  // of the same vector is allowed even when push_back reallocates.
  corners.push_back(corners.front());
  return corners;
}

TEST(DrawPicture, TheShapesOtherRingsStandBesideTheRunsRing) {
  // The run takes one ring; the picture shows the holes and other parts that its figures are of,
  // fitted into the picture with it and moved as the reader moved the ring.
  const struct {
    const char* name;
    Ring ring;
    std::vector<Ring> others;
    bool fromAxes;
  } cases[] = {
      {"a hole in a square",
       Closed({{0, 0}, {10, 0}, {10, 8}, {0, 8}}),
       {Closed({{2, 2}, {5, 2}, {5, 5}, {2, 5}})},
       false},
      {"another part beside the run's, outside its box",
       Closed({{-8, -10}, {-2, -10}, {-2, -1}, {-8, -1}}),
       {Closed({{-20, -10}, {-12, -10}, {-12, -4}, {-20, -4}})},
       true},
      {"a ring without its closing point is closed",
       Closed({{0, 0}, {10, 0}, {10, 8}, {0, 8}}),
       {{{2, 2}, {5, 2}, {5, 5}, {2, 5}}},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FieldForm form = DefaultForm();
    form.RadioButton1 = false;
    // The test creates no file of this name: the ring is handed over directly, and the absence of
    // errors shows that it is used in place of reading one.
    form.OpenDialogFileName = "held.txt";
    form.Edit[ThresholdEdit] = "0.1";
    form.Edit[StepEdit] = "0.25";
    auto state = FreshState();
    ScriptedDialogs dialogs;
    dialogs.YesNoAnswers = {false};
    DrawingSurface surface(PictureSize, PictureSize);
    Viewport view;
    // The ring and the other rings are passed in the contour's original coordinates; the shift
    // that was applied to them is read from the state afterwards.
    DrawPicture(*state, view, form, dialogs, surface, c.fromAxes, &c.ring, c.others);
    EXPECT_TRUE(dialogs.Errors().empty());
    const QImage& image = surface.Image();
    for (const Ring& ring : c.others) {
      for (std::size_t i = 0; i < ring.size(); ++i) {
        const Point& a = ring[i];
        // The wrap-around serves both forms of ring. Without a closing point it yields the edge
        // from the last corner to the first, which must be drawn too. With one, the last and first
        // points are equal, and the midpoint is simply that corner.
        const Point& b = ring[(i + 1) % ring.size()];
        // The view works in shifted coordinates, so the shift is taken off before mapping, as it
        // was taken off the contour.
        const double x = (a.X + b.X) / 2 - state->ContourShiftX;
        const double y = (a.Y + b.Y) / 2 - state->ContourShiftY;
        const int px = WorldToPixelX(view, x);
        const int py = WorldToPixelY(view, y);
        // Shows that the other rings take part in the fit: the second case reaches x = -20, far
        // outside the run's own box from -8 to -2. It also keeps At from reading outside the
        // bitmap.
        ASSERT_TRUE(image.rect().contains(px, py)) << px << ", " << py;
        EXPECT_EQ(At(image, px, py), Black) << "edge " << i << " at " << px << ", " << py;
      }
    }
  }
}

TEST(DrawPicture, ReadsTheFilesOtherRingsItself) {
  // The window's replay reads the file afresh: its rings are the file's as it is now, whatever
  // the last Calculate ran on.
  const testing::TempFolder folder;
  FieldForm form = DefaultForm();
  form.RadioButton1 = false;
  form.FormatOfName = true;
  form.OpenDialogFileName =
      folder.Write("hole.wkt", "POLYGON ((0 0, 10 0, 10 8, 0 8, 0 0), (2 2, 5 2, 5 5, 2 5, 2 2))");
  auto state = FreshState();
  ScriptedDialogs dialogs;
  dialogs.YesNoAnswers = {false};
  DrawingSurface surface(PictureSize, PictureSize);
  Viewport view;
  // No rings are passed here, so both the contour and the hole must come from the file.
  DrawPicture(*state, view, form, dialogs, surface);
  EXPECT_TRUE(dialogs.Errors().empty());
  // The midpoints of the hole's four edges. They avoid the corners, where a missing edge could be
  // hidden by its neighbour.
  for (const Point& mid : {Point{3.5, 2}, Point{5, 3.5}, Point{3.5, 5}, Point{2, 3.5}}) {
    EXPECT_EQ(At(surface.Image(), WorldToPixelX(view, mid.X - state->ContourShiftX),
                 WorldToPixelY(view, mid.Y - state->ContourShiftY)),
              Black)
        << mid.X << ", " << mid.Y;
  }
}

TEST(DrawTurnedPicture, AnOtherRingIsDrawnAsTheContourIs) {
  // Which ring is the contour makes no difference to the pixels: both are black closed rings in
  // one fitted frame.
  const Ring outer = Closed({{0, 0}, {10, 0}, {10, 8}, {0, 8}});
  const Ring hole = Closed({{2, 2}, {5, 2}, {5, 5}, {2, 5}});
  const std::vector<TurnedRectangle> none;
  ScriptedDialogs dialogs;
  DrawingSurface outerFirst(PictureSize, PictureSize);
  // Both calls must fit the frame to the two rings together. Fitted to the contour alone, the 3 ×
  // 3 hole would be drawn much larger in the second picture than in the first.
  DrawTurnedPicture(outer, none, dialogs, outerFirst, {hole});
  DrawingSurface holeFirst(PictureSize, PictureSize);
  DrawTurnedPicture(hole, none, dialogs, holeFirst, {outer});
  DrawingSurface alone(PictureSize, PictureSize);
  DrawTurnedPicture(outer, none, dialogs, alone);
  EXPECT_EQ(outerFirst.Image(), holeFirst.Image());
  // Guards the comparison above against a picture that leaves the other ring out: the hole has to
  // add pixels.
  EXPECT_NE(outerFirst.Image(), alone.Image());
}

// ---- The window ----

QImage ShownImage(const TForm2& form) {
  // The conversion gives the pixels one known format whatever the screen's is, so colours can be
  // compared directly. A label without a pixmap yields a null image, which the first showing below
  // relies on.
  return form.findChild<QLabel*>("Image1")->pixmap().toImage().convertToFormat(
      QImage::Format_RGB32);
}

TEST(TForm2, DesignedControls) {
  auto s = FreshState();
  FieldForm inputs = DefaultForm();
  ScriptedDialogs dialogs;
  TForm2 form(*s, inputs, dialogs);
  EXPECT_EQ(form.windowTitle(), "Image");
  const auto* image = form.findChild<QLabel*>("Image1");
  ASSERT_NE(image, nullptr);
  // The image lies in the view inside Panel1's bevel, Close over it in Panel1.
  EXPECT_EQ(form.View().geometry(), QRect(1, 1, 851, 857));
  EXPECT_EQ(image->geometry(), QRect(0, 0, 850, 850));
  const auto* close = form.findChild<QPushButton*>("BitBtn1");
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->text(), "Close");
  // The button covers the picture's lower right corner, from image row 832 down, because the view
  // starts at (1, 1) in the same panel. As a child of the panel it is placed independently of the
  // view's contents.
  EXPECT_EQ(close->geometry(), QRect(776, 833, 75, 25));
  EXPECT_EQ(close->parentWidget(), form.findChild<QFrame*>("Panel1"));
}

TEST(TForm2, EachShowingAsksAndDrawsAfresh) {
  auto s = FreshState();
  FieldForm inputs = DefaultForm();
  ScriptedDialogs dialogs;
  TForm2 form(*s, inputs, dialogs);
  std::vector<QImage> whileAsking;
  // Runs while the question is being asked, so it captures what the label shows before the new
  // drawing is made.
  dialogs.WhileAsking = [&] { whileAsking.push_back(ShownImage(form)); };

  dialogs.YesNoAnswers = {true};
  form.show();
  // The drawing starts from the event loop, not inside show(), so the test has to wait for it. The
  // scripted answer returns at once and the drawing follows in the same turn of the loop, so the
  // picture is complete when the wait ends.
  QTRY_COMPARE(dialogs.Questions().size(), std::size_t{1});
  EXPECT_EQ(dialogs.Questions()[0], StepQuestion);
  EXPECT_TRUE(whileAsking[0].isNull()) << "nothing shows while the first question is up";
  const QImage withMoves = ShownImage(form);
  EXPECT_EQ(withMoves.size(), QSize(850, 850));
  EXPECT_GT(CountColour(withMoves, Blue), 0);
  EXPECT_GT(CountColour(withMoves, Red), 0);

  QTest::mouseClick(form.findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(testing::AllWhite(ShownImage(form))) << "closing blanks the picture";

  dialogs.YesNoAnswers = {false};
  form.show();
  QTRY_COMPARE(dialogs.Questions().size(), std::size_t{2});
  // The window keeps its label between showings, so this time there is a bitmap to see: the one
  // blanked by closing, without traces of the first drawing.
  EXPECT_TRUE(testing::AllWhite(whileAsking[1])) << "the blank bitmap shows while asking";
  const QImage withoutMoves = ShownImage(form);
  EXPECT_EQ(CountColour(withoutMoves, Blue), 0);
  EXPECT_GT(CountColour(withoutMoves, Red), 0);
  EXPECT_TRUE(dialogs.Errors().empty());
  form.close();
  EXPECT_TRUE(testing::AllWhite(ShownImage(form)));
}

// A window whose drawing failed closes, leaving nothing blank to look at or to save.
TEST(TForm2, InputErrorClosesTheWindowAfterItsError) {
  auto s = FreshState();
  FieldForm inputs = DefaultForm();
  inputs.Edit[ThresholdEdit] = "abc";
  ScriptedDialogs dialogs;
  dialogs.YesNoAnswers = {true};
  TForm2 form(*s, inputs, dialogs);
  form.show();
  QTRY_COMPARE(dialogs.Errors().size(), std::size_t{1});
  // The dialog text ends in a full stop that the Fault's own text, checked in the DrawPicture
  // tests, does not have.
  EXPECT_EQ(dialogs.Errors()[0], "'abc' is not a valid floating point value.");
  EXPECT_FALSE(form.isVisible());
  // The question comes before the threshold is read, so it is asked once even though the drawing
  // then fails.
  EXPECT_EQ(dialogs.Questions().size(), std::size_t{1});
}

}  // namespace
}  // namespace rectfit
