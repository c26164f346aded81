#include "graph/drawgraph.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "calculate/calculate.h"
#include "core/fault.h"
#include "draw/axes.h"
#include "draw/viewport.h"
#include "draw/world.h"
#include "engine/engine.h"

namespace rectfit {

namespace {

std::span<const double> Points(const std::vector<double>& series, int count) {
  return std::span<const double>(series).subspan(1, static_cast<std::size_t>(count));
}

/// Type I error after each move: the contour area that moves 1 to i cut off, as a share of the
/// contour's area. Each running sum is the same double as the sum of r = 2 .. i + 1 afresh.
void FillType1Series(const std::vector<RunRecord>& records, GraphState& graph) {
  const int n = graph.PlotCount;
  double cutSoFar = 0;
  for (int i = 1; i <= n; ++i) {
    const RunRecord& record = records[static_cast<std::size_t>(i)];  // record i + 1
    cutSoFar = FiniteOrFault(cutSoFar + record.CutArea[record.Edge]);
    graph.PlotType1[i] = Divide(cutSoFar, graph.GraphContourArea);
    graph.PlotX[i] = static_cast<double>(i) / static_cast<double>(n);
  }
}

/// Type II error after each move: that of the candidate chosen for it.
void FillType2Series(const std::vector<RunRecord>& records, GraphState& graph) {
  for (int i = 1; i <= graph.PlotCount; ++i) {
    const RunRecord& record = records[static_cast<std::size_t>(i)];  // record i + 1
    graph.PlotType2[i] = record.Error2[record.Edge];
  }
}

void DrawPolyline(const Viewport& view, DrawingSurface& surface, Color color,
                  const std::vector<double>& xs, const std::vector<double>& ys, int count) {
  for (int i = 1; i <= count - 1; ++i)
    DrawWorldSegment(view, surface, color, xs[i], ys[i], xs[i + 1], ys[i + 1]);
}

/// The viewport for the series: at the design's size (and for a single move) fitted to the type I
/// series, as designed; at any other size to both series, whose type II curve the type I fit leaves
/// partly outside a bitmap of another shape.
void FitSeries(GraphState& graph, const DrawingSurface& surface, Dialogs& dialogs) {
  const int n = graph.PlotCount;
  // A single move is the design's one point: its "Error" at every size.
  if ((surface.Width() == GraphWidth && surface.Height() == GraphHeight) || n < 2) {
    FitPoints(graph.View, Points(graph.PlotX, n), Points(graph.PlotType1, n), dialogs);
    return;
  }
  // Each move's x twice, against its type I and its type II error.
  const auto x = Points(graph.PlotX, n);
  const auto type1 = Points(graph.PlotType1, n);
  const auto type2 = Points(graph.PlotType2, n);
  std::vector<double> xs(x.begin(), x.end());
  xs.insert(xs.end(), x.begin(), x.end());
  std::vector<double> ys(type1.begin(), type1.end());
  ys.insert(ys.end(), type2.begin(), type2.end());
  FitPoints(graph.View, xs, ys, dialogs);
}

/// The graph's run: the contour area goes to the graph's own copy, and ContourAreaCopy is left
/// alone.
class GraphVariant final : public RunVariant {
 public:
  explicit GraphVariant(GraphState& graph) : graph_(graph) {}
  bool TakeContourArea(double area) override {
    graph_.GraphContourArea = area;
    return false;
  }
  [[nodiscard]] bool ShowsResults() const override { return false; }

 private:
  GraphState& graph_;
};

}  // namespace

GraphState::GraphState()
    : PlotX(MaxMoves + 1, 0.0), PlotType1(MaxMoves + 1, 0.0), PlotType2(MaxMoves + 1, 0.0) {}

void DrawGraphAxes(const GraphState& graph, DrawingSurface& surface, Color color) {
  const Viewport& view = graph.View;
  surface.SetPenColor(color);
  surface.SetFontSize(view.LabelFontSize);
  const int n = graph.PlotCount;
  const Extremes e = FindExtremes(Points(graph.PlotX, n), Points(graph.PlotType1, n));
  // The x axis along error 0 over the points, the y axis at x = 0 from error 0 up to error 1.
  AxesFrame frame;
  frame.X0 = WorldToPixelX(view, 0);
  frame.Y0 = WorldToPixelY(view, 0);
  frame.Left = WorldToPixelX(view, e.Min.X);
  frame.Right = WorldToPixelX(view, e.Max.X);
  frame.Bottom = frame.Y0;
  frame.Top = WorldToPixelY(view, 1.0);
  DrawAxisLines(surface, frame);

  const std::int64_t x1 = WorldToPixelX(view, 1.0 / n);
  DrawXTick(surface, x1, frame.Y0);
  surface.TextOut(x1, frame.Y0 - 30, "1");
  const std::int64_t xn = WorldToPixelX(view, 1.0);
  DrawXTick(surface, xn, frame.Y0);
  surface.TextOut(xn - 10, frame.Y0 - 30, std::to_string(n));
  const std::int64_t ye = WorldToPixelY(view, 0.1);
  DrawYTick(surface, frame.X0, ye);
  surface.TextOut(frame.X0 + 20, ye - 10, "0.1");
}

void PlotRecords(const std::vector<RunRecord>& records, GraphState& graph, Dialogs& dialogs,
                 DrawingSurface& surface) {
  const int moves = static_cast<int>(records.size()) - 1;
  if (moves > MaxMoves) RaiseFault(TooManyMovesText);
  // A run without moves has nothing to plot: the image stays white.
  graph.PlotCount = moves > 0 ? moves : 0;
  if (graph.PlotCount == 0) return;
  const int n = graph.PlotCount;
  FillType1Series(records, graph);
  FillType2Series(records, graph);
  FitSeries(graph, surface, dialogs);
  DrawGraphAxes(graph, surface, clBlack);
  DrawPolyline(graph.View, surface, clRed, graph.PlotX, graph.PlotType1, n);
  DrawPolyline(graph.View, surface, clBlue, graph.PlotX, graph.PlotType2, n);
}

void DrawGraph(State& state, GraphState& graph, const FormInputs& form, Dialogs& dialogs,
               DrawingSurface& surface, bool shiftToAxes, const Ring* held) {
  surface.Reset();
  graph.View = ViewportPresets(surface.Width(), surface.Height());
  state.MinError2 = form.FieldValue(ThresholdEdit);
  state.Step = form.FieldValue(StepEdit);
  // The graph's replay takes a file as its source before it opens it.
  state.ReplaySourceKind = ContourSource(form);
  ContourReadOptions read;
  read.ShiftToAxes = shiftToAxes;
  RebuildContour(state, form, graph.Counter, read, held);
  GraphVariant variant(graph);
  const RunRecords out = RunOnWindowsMemory(state, state.ReplaySourceKind, state.ReplayStepCount,
                                            graph.Counter, &variant);
  PlotRecords(out.Records, graph, dialogs, surface);
}

}  // namespace rectfit
