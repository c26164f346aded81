#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <cmath>

#include "calculate/calculate.h"
#include "core/fault.h"
#include "draw/viewport.h"
#include "drawing.h"
#include "graph/drawgraph.h"
#include "graph/graphwindow.h"
#include "rectfit/rectfit.h"
#include "testing.h"
#include "windowstate.h"

namespace rectfit {
namespace {

using testing::AllWhite;
using testing::At;
using testing::Black;
using testing::Blue;
using testing::CountColour;
using testing::FreshState;
using testing::LabelAt;
using testing::Red;
using testing::ScriptedDialogs;
using testing::White;

struct Plotted {
  std::unique_ptr<State> state = FreshState();
  GraphState graph;
  ScriptedDialogs dialogs;
  DrawingSurface surface{GraphWidth, GraphHeight};
};

/// The records of a replay of n moves: move i cuts 0.1/n of a unit contour area, so the type I
/// error after move i is 0.1·i/n, and leaves the type II error 0.2 - 0.1·i/n. The edges take
/// turns; the other edges' cells hold values that must not be plotted.
std::unique_ptr<Plotted> PlotMoves(int n) {
  auto p = std::make_unique<Plotted>();
  std::vector<RunRecord> records(static_cast<std::size_t>(n + 1));
  for (int r = 2; r <= n + 1; ++r) {
    RunRecord& record = records[static_cast<std::size_t>(r - 1)];
    const int edge = 1 + r % 4;
    record.CutArea.fill(7);
    record.Error2.fill(7);
    record.Edge = edge;
    record.CutArea[edge] = 0.1 / n;
    record.Error2[edge] = 0.2 - 0.1 * (r - 1) / n;
  }
  p->graph.GraphContourArea = 1;
  p->graph.View = ViewportPresets(GraphWidth, GraphHeight);
  PlotRecords(records, p->graph, p->dialogs, p->surface);
  return p;
}

// ---- Series, fit and axes ----

TEST(PlotRecords, SeriesComeFromTheChosenEdges) {
  const auto p = PlotMoves(5);
  ASSERT_EQ(p->graph.PlotCount, 5);
  double sum = 0;
  for (int i = 1; i <= 5; ++i) {
    sum += 0.1 / 5;
    EXPECT_EQ(p->graph.PlotX[i], i / 5.0) << i;
    EXPECT_EQ(p->graph.PlotType1[i], sum) << i;
    EXPECT_EQ(p->graph.PlotType2[i], 0.2 - 0.1 * i / 5) << i;
  }
  // The running sum is the series' own: the windows' memory keeps the run's figures.
  EXPECT_EQ(p->state->WorkArea, 0.0);
}

TEST(PlotRecords, FewMovesLeaveTheImageWhite) {
  struct Case {
    const char* name;
    int moves;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"no move: nothing to plot, no error", 0, {}},
      {"one move: a single point has no extent", 1, {"Error"}},
  };
  for (const auto& c : cases) {
    const auto p = PlotMoves(c.moves);
    EXPECT_EQ(p->dialogs.Messages(), c.messages) << c.name;
    EXPECT_TRUE(AllWhite(p->surface.Image())) << c.name;
  }
  // With one move the presets stay: x at column x - 280, y at row 857 + 280 - y.
  const auto one = PlotMoves(1);
  EXPECT_EQ(one->graph.View.UnitsPerPixel, 1.0);
  EXPECT_EQ(WorldToPixelY(one->graph.View, 0), 1137);
}

TEST(PlotRecords, TwoMovesTickBothEnds) {
  const auto p = PlotMoves(2);
  const Viewport& view = p->graph.View;
  const QImage& image = p->surface.Image();
  const int y0 = WorldToPixelY(view, 0);
  const int xl = WorldToPixelX(view, 0.5), xr = WorldToPixelX(view, 1.0);
  // The x extent decides the scale: 811 columns of drawing area from column 20 on.
  EXPECT_EQ(view.UnitsPerPixel, 0.5 / 811);
  EXPECT_NEAR(xl, 20, 1);
  EXPECT_NEAR(xr, 831, 1);
  // The x axis reaches 20 beyond both points, its end pixel left out.
  EXPECT_EQ(CountColour(image, Black, QRect(xl - 20, y0, xr - xl + 40, 1)), xr - xl + 40);
  EXPECT_EQ(At(image, xl - 21, y0), White);
  EXPECT_EQ(At(image, xr + 20, y0), White);
  for (const int tick : {xl, xr}) {
    EXPECT_EQ(CountColour(image, Black, QRect(tick, y0, 1, 10)), 10) << tick;
    EXPECT_EQ(At(image, tick, y0 + 10), White) << tick;
  }
  EXPECT_TRUE(LabelAt(image, "1", xl, y0 - 30));
  EXPECT_TRUE(LabelAt(image, "2", xr - 10, y0 - 30));
}

TEST(PlotRecords, YAxisStandsAtZero) {
  // With the x extent deciding the scale, X0 = trunc(20 - 811 / (N - 1)). Column 0 then shows
  // the whole y axis up from 20 below the x axis (N = 40), or only the x axis and the left part
  // of the 0.1 tick (N = 39), or only the x axis (N = 8, axis and tick lie further left).
  struct Case {
    const char* name;
    int moves;
    int x0;
  };
  const Case cases[] = {
      {"39 moves: -1.34, just left of the image", 39, -1},
      {"40 moves: -0.79 truncates to the first column", 40, 0},
      {"8 moves: the y axis, arrowhead and 0.1 tick wholly left", 8, -95},
  };
  for (const auto& c : cases) {
    const auto p = PlotMoves(c.moves);
    const Viewport& view = p->graph.View;
    const QImage& image = p->surface.Image();
    ASSERT_EQ(WorldToPixelX(view, 0), c.x0) << c.name;
    const int y0 = WorldToPixelY(view, 0), ye = WorldToPixelY(view, 0.1);
    const int xl = WorldToPixelX(view, 1.0 / c.moves);
    ASSERT_LT(WorldToPixelY(view, 1.0) + 10, 0) << c.name << ": the arrowhead lies above the image";

    std::vector<testing::Mark> column0;
    if (c.x0 == 0) {
      for (int y = 0; y <= y0 + 20; ++y)
        column0.push_back({y, Black});
    } else {
      if (c.x0 + 10 > 0) column0.push_back({ye, Black});
      column0.push_back({y0, Black});
    }
    EXPECT_EQ(testing::ColumnMarks(image, 0), column0) << c.name;

    const int tickEnd = c.x0 + 10;  // the tick's end pixel is left out
    if (tickEnd > 0) {
      EXPECT_EQ(CountColour(image, Black, QRect(0, ye, tickEnd, 1)), tickEnd) << c.name;
      EXPECT_EQ(At(image, tickEnd, ye), White) << c.name;
      EXPECT_TRUE(LabelAt(image, "0.1", c.x0 + 20, ye - 10)) << c.name;
    } else {
      // Left of the first point only the x axis reaches into the image.
      const QRect left(0, 0, xl, image.height());
      EXPECT_EQ(CountColour(image, Black, left), xl) << c.name;
      EXPECT_EQ(CountColour(image, White, left), xl * image.height() - xl) << c.name;
    }
  }
}

// ---- The default graph ----

FieldForm DefaultForm() {
  return FieldForm();
}

/// The columns in which `colour` appears.
std::pair<int, int> ColumnSpan(const QImage& image, QRgb colour) {
  int first = image.width(), last = -1;
  for (int x = 0; x < image.width(); ++x) {
    if (CountColour(image, colour, QRect(x, 0, 1, image.height())) > 0) {
      first = std::min(first, x);
      last = x;
    }
  }
  return {first, last};
}

TEST(DrawGraph, DefaultRunPlotsBothErrorsOverItsMoves) {
  FieldForm form = DefaultForm();
  auto s = FreshState();
  const Results results = Calculate(*s, form);
  s->ContourAreaCopy = -1;  // not the graph's: its replay keeps the contour area to itself
  const State before = *s;
  GraphState graph;
  ScriptedDialogs dialogs;
  DrawingSurface surface(GraphWidth, GraphHeight);
  DrawGraph(*s, graph, form, dialogs, surface);
  EXPECT_TRUE(dialogs.Messages().empty());
  EXPECT_TRUE(dialogs.Questions().empty());

  const int n = graph.PlotCount;
  ASSERT_EQ(n, results.Moves);
  ASSERT_EQ(n, 8);
  EXPECT_EQ(graph.PlotType1[n], results.Type1);
  EXPECT_EQ(graph.PlotType2[n], results.Type2);
  EXPECT_NEAR(graph.PlotType1[1], 0.007, 0.001);
  EXPECT_NEAR(graph.PlotType2[1], 0.2, 0.001);
  EXPECT_LT(graph.PlotType2[1], 0.2);
  EXPECT_EQ(graph.GraphContourArea, s->ContourArea);

  // The main window's run and the contour stay: a later Save writes the contour.
  EXPECT_EQ(s->StepCount, before.StepCount);
  EXPECT_EQ(s->SourceKind, before.SourceKind);
  EXPECT_EQ(s->ContourAreaCopy, before.ContourAreaCopy);
  EXPECT_EQ(s->PointCount, 20000);
  EXPECT_EQ(s->PointX, before.PointX);
  EXPECT_EQ(s->PointY, before.PointY);

  // Both polylines run from the first point's column to just before the last point's.
  const QImage& image = surface.Image();
  const int xl = WorldToPixelX(graph.View, 1.0 / n), xn = WorldToPixelX(graph.View, 1.0);
  const int y0 = WorldToPixelY(graph.View, 0);
  EXPECT_NEAR(xl, 20, 1);
  EXPECT_NEAR(xn, 831, 1);
  EXPECT_EQ(ColumnSpan(image, Blue), std::make_pair(xl, xn - 1));
  EXPECT_EQ(ColumnSpan(image, Red).first, xl);
  EXPECT_EQ(At(image, xl, WorldToPixelY(graph.View, graph.PlotType1[1])), Red);
  EXPECT_EQ(At(image, xl, WorldToPixelY(graph.View, graph.PlotType2[1])), Blue);
  for (int x = xl; x < xn; ++x) {
    const QRect column(x, 0, 1, image.height());
    EXPECT_GT(CountColour(image, Red, column) + CountColour(image, Blue, column), 0) << x;
  }
  // The polylines are drawn after the labels and may cross them.
  EXPECT_TRUE(LabelAt(image, "1", xl, y0 - 30, {Red, Blue}));
  EXPECT_TRUE(LabelAt(image, "8", xn - 10, y0 - 30, {Red, Blue}));
  EXPECT_EQ(WorldToPixelX(graph.View, 0), -95);
}

/// The graph's series are the window's own, from the records its replay leaves; the value API's
/// run of the same inputs gives the same series, record for record.
TEST(DrawGraph, SeriesAreTheValueRunsRecords) {
  struct Case {
    const char* Name;
    const char* A;
    const char* N;
    const char* Step;
    double AValue, NValue, StepValue;
  };
  for (const Case& c : {Case{"default", "5", "10000", "0.25", 5, 10000, 0.25},
                        Case{"many moves", "2", "300", "0.01", 2, 300, 0.01}}) {
    SCOPED_TRACE(c.Name);
    FieldForm form = DefaultForm();
    form.Edit[SemiAxisAEdit] = c.A;
    form.Edit[PointsEdit] = c.N;
    form.Edit[StepEdit] = c.Step;
    auto s = FreshState();
    Calculate(*s, form);
    GraphState graph;
    ScriptedDialogs dialogs;
    DrawingSurface surface(GraphWidth, GraphHeight);
    DrawGraph(*s, graph, form, dialogs, surface);
    const rectfit::Run run =
        Approximate(Contour::Ellipse(c.AValue, 3, c.NValue), {c.StepValue, 0.1});
    ASSERT_EQ(static_cast<std::size_t>(graph.PlotCount) + 1, run.RecordType1.size());
    for (int i = 1; i <= graph.PlotCount; ++i) {
      const auto r = static_cast<std::size_t>(i);
      EXPECT_EQ(graph.PlotType1[r], run.RecordType1[r]) << i;
      EXPECT_EQ(graph.PlotType2[r], run.RecordType2[r]) << i;
    }
  }
}

// At any size but the design's both series lie inside the bitmap: the type I fit alone leaves
// the start of the type II curve above a wide bitmap.
TEST(PlotRecords, BothSeriesFitABitmapOfAnyOtherShape) {
  constexpr int Moves = 50;
  for (const QSize size : {QSize(1198, 300), QSize(1198, 998), QSize(400, 900), QSize(630, 478)}) {
    SCOPED_TRACE(std::to_string(size.width()) + " × " + std::to_string(size.height()));
    auto p = std::make_unique<Plotted>();
    std::vector<RunRecord> records(Moves + 1);
    for (int r = 2; r <= Moves + 1; ++r) {
      RunRecord& record = records[static_cast<std::size_t>(r - 1)];
      record.Edge = 1;
      record.CutArea[1] = 0.1 / Moves;
      record.Error2[1] = 0.9 - 0.8 * (r - 1) / Moves;
    }
    p->graph.GraphContourArea = 1;
    p->surface = DrawingSurface(size.width(), size.height());
    p->graph.View = ViewportPresets(size.width(), size.height());
    PlotRecords(records, p->graph, p->dialogs, p->surface);
    for (int i = 1; i <= Moves; ++i) {
      for (const double y : {p->graph.PlotType1[i], p->graph.PlotType2[i]}) {
        const int row = WorldToPixelY(p->graph.View, y);
        const int column = WorldToPixelX(p->graph.View, p->graph.PlotX[i]);
        EXPECT_TRUE(row >= 0 && row < size.height() && column >= 0 && column < size.width())
            << "move " << i << " at " << column << ", " << row;
      }
    }
    EXPECT_GT(CountColour(p->surface.Image(), Blue), 0);
  }
}

// A single move is one point of the type I series: the design's "Error" at every size.
TEST(PlotRecords, ASingleMoveSaysErrorAtEverySize) {
  for (const QSize size : {QSize(GraphWidth, GraphHeight), QSize(1198, 300)}) {
    auto p = std::make_unique<Plotted>();
    std::vector<RunRecord> records(2);
    records[1].Edge = 1;
    records[1].CutArea[1] = 0.1;
    records[1].Error2[1] = 0.5;
    p->graph.GraphContourArea = 1;
    p->surface = DrawingSurface(size.width(), size.height());
    p->graph.View = ViewportPresets(size.width(), size.height());
    PlotRecords(records, p->graph, p->dialogs, p->surface);
    EXPECT_EQ(p->dialogs.Messages(), std::vector<std::string>{"Error"}) << size.width();
  }
}

TEST(DrawGraph, ErrorsEndTheActivationOnTheWhiteImage) {
  struct Case {
    const char* name;
    int edit;
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"threshold", ThresholdEdit, "abc", "'abc' is not a valid floating point value"},
      {"n", PointsEdit, "", "'' is not a valid floating point value"},
      {"flat ellipse: the starting rectangle has no area", SemiAxisBEdit, "0",
       "Invalid floating point operation"},
  };
  for (const auto& c : cases) {
    FieldForm form = DefaultForm();
    form.Edit[static_cast<std::size_t>(c.edit)] = c.text;
    auto s = FreshState();
    GraphState graph;
    ScriptedDialogs dialogs;
    DrawingSurface surface(GraphWidth, GraphHeight);
    surface.DrawSegment(clRed, 0, 0, 851, 857);  // from an earlier showing
    try {
      DrawGraph(*s, graph, form, dialogs, surface);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const Fault& fault) {
      EXPECT_EQ(std::string(fault.what()), c.error) << c.name;
    }
    EXPECT_TRUE(AllWhite(surface.Image())) << c.name;
  }
}

TEST(DrawGraph, FileModeMarksTheSourceBeforeOpening) {
  // Unlike the picture's replay, the graph's takes the file as its source before reading it.
  FieldForm form = DefaultForm();
  form.RadioButton1 = false;
  auto s = FreshState();
  GraphState graph;
  ScriptedDialogs dialogs;
  DrawingSurface surface(GraphWidth, GraphHeight);
  try {
    DrawGraph(*s, graph, form, dialogs, surface);
    ADD_FAILURE() << "no error";
  } catch (const Fault& fault) {
    EXPECT_EQ(std::string(fault.what()), "Invalid filename");
  }
  EXPECT_EQ(s->ReplaySourceKind, ContourKind::Points);
  EXPECT_EQ(s->PointCount, 0);
  EXPECT_TRUE(AllWhite(surface.Image()));
}

// ---- The window ----

QImage ShownImage(const TForm3& form) {
  return form.findChild<QLabel*>("Image1")->pixmap().toImage().convertToFormat(
      QImage::Format_RGB32);
}

TEST(TForm3, DesignedControlsAndTheImageFollowingTheSize) {
  auto s = FreshState();
  FieldForm inputs = DefaultForm();
  ScriptedDialogs dialogs;
  TForm3 form(*s, inputs, dialogs);
  EXPECT_EQ(form.windowTitle(), "Form3");
  auto* image = form.findChild<QLabel*>("Image1");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(form.View().geometry(), QRect(1, 1, 851, 857));
  EXPECT_EQ(image->geometry(), QRect(0, 0, 851, 857));
  const auto* close = form.findChild<QPushButton*>("BitBtn1");
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->text(), "&Close");
  EXPECT_EQ(close->geometry(), QRect(768, 8, 75, 25));

  form.show();
  QTRY_COMPARE(ShownImage(form).size(), QSize(851, 857));
  form.resize(600, 500);
  // The view follows the window and scrolls the graph, which is not redrawn.
  EXPECT_EQ(form.View().geometry(), QRect(1, 1, 598, 498));
  EXPECT_EQ(image->size(), QSize(851, 857));
  EXPECT_EQ(ShownImage(form).size(), QSize(851, 857)) << "resizing does not redraw";
  form.close();
  EXPECT_EQ(ShownImage(form).size(), QSize(851, 857)) << "closing keeps the graph";
  form.show();
  QTRY_COMPARE(ShownImage(form).size(), QSize(598, 498));
  EXPECT_EQ(image->size(), QSize(598, 498)) << "the next showing draws for the view";
  EXPECT_GT(CountColour(ShownImage(form), Red), 0);
  form.close();
}

TEST(TForm3, ShowingTwiceDrawsTheSamePicture) {
  auto s = FreshState();
  FieldForm inputs = DefaultForm();
  ScriptedDialogs dialogs;
  TForm3 form(*s, inputs, dialogs);
  auto showing = [&] {
    form.show();
    QTest::qWait(0);
    QCoreApplication::processEvents();
    const QImage shown = ShownImage(form);
    form.close();
    return shown;
  };
  const QImage first = showing();
  ASSERT_GT(CountColour(first, Blue), 0);
  inputs.Edit[StepEdit] = "0.05";
  const QImage other = showing();
  EXPECT_NE(other, first);
  inputs.Edit[StepEdit] = "0.25";
  EXPECT_EQ(showing(), first);
  EXPECT_TRUE(dialogs.Messages().empty());
  EXPECT_TRUE(dialogs.Errors().empty());
}

TEST(TForm3, OneMoveShowsErrorOnAWhiteImage) {
  auto s = FreshState();
  FieldForm inputs = DefaultForm();
  inputs.Edit[ThresholdEdit] = "0.2";
  ScriptedDialogs dialogs;
  TForm3 form(*s, inputs, dialogs);
  form.show();
  QTRY_COMPARE(dialogs.Messages().size(), std::size_t{1});
  EXPECT_EQ(dialogs.Messages()[0], "Error");
  EXPECT_TRUE(dialogs.Errors().empty());
  EXPECT_TRUE(AllWhite(ShownImage(form)));
  EXPECT_EQ(form.Graph().PlotCount, 1);
  form.close();
}

}  // namespace
}  // namespace rectfit
