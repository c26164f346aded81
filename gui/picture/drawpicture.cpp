#include "picture/drawpicture.h"

#include <cstdint>
#include <span>
#include <string>

#include "calculate/calculate.h"
#include "contour/contourfile.h"
#include "draw/axes.h"
#include "draw/viewport.h"
#include "draw/world.h"
#include "engine/engine.h"

namespace rectfit {

namespace {

/// A file is the replay's source once it is open, and its shifts are recorded for the axes.
ContourReadOptions ReplayReadOptions(State& state, bool shiftToAxes) {
  ContourReadOptions options;
  options.ShiftToAxes = shiftToAxes;
  options.OnOpened = [&state] { state.ReplaySourceKind = ContourKind::Points; };
  options.ShiftX = &state.ContourShiftX;
  options.ShiftY = &state.ContourShiftY;
  return options;
}

/// Points 1 to PointCount of the contour arrays, as spans of PointCount elements.
std::span<const double> ContourXs(const State& state) {
  return std::span<const double>(state.PointX).subspan(1, state.PointCount);
}

std::span<const double> ContourYs(const State& state) {
  return std::span<const double>(state.PointY).subspan(1, state.PointCount);
}

/// The contour as a closed polyline: segments 1-2 .. (N-1)-N, then N back to 1.
void DrawContour(const State& state, const Viewport& view, DrawingSurface& surface) {
  const int n = state.PointCount;
  for (int i = 1; i <= n - 1; ++i) {
    DrawWorldSegment(view, surface, clBlack, state.PointX[i], state.PointY[i], state.PointX[i + 1],
                     state.PointY[i + 1]);
  }
  if (n >= 2) {
    DrawWorldSegment(view, surface, clBlack, state.PointX[n], state.PointY[n], state.PointX[1],
                     state.PointY[1]);
  }
}

/// The picture's run: record 1's type II error is left as it was when the starting rectangle's
/// area is 0, instead of dividing by it, and each move is drawn in blue when the user asked for
/// the moves.
class PictureVariant final : public RunVariant {
 public:
  PictureVariant(const State& state, const Viewport& view, DrawingSurface& surface)
      : state_(state), view_(view), surface_(surface), drawMoves_(state.DrawSteps == 1) {}
  [[nodiscard]] bool ComputesStartError(double startArea) const override { return startArea != 0; }
  void EdgeMoved(Edge edge) override {
    if (drawMoves_) DrawEdge(state_, view_, surface_, clBlue, edge);
  }

 private:
  const State& state_;
  const Viewport& view_;
  DrawingSurface& surface_;
  bool drawMoves_;
};

/// The approximation once more, on the replay's own counters, with the picture's variant.
void ReplayApproximation(State& state, const Viewport& view, DrawingSurface& surface,
                         int& counter) {
  PictureVariant variant(state, view, surface);
  RunContext run = ReplayRun(state, counter);
  run.Variant = &variant;
  StartRun(state, run);
  IterateMoves(state, run);
}

}  // namespace

void FitContour(Viewport& view, const State& state, Dialogs& dialogs) {
  FitPoints(view, ContourXs(state), ContourYs(state), dialogs);
}

void DrawEdge(const State& state, const Viewport& view, DrawingSurface& surface, Color color,
              Edge edge) {
  const State& s = state;
  switch (edge) {
    case EdgeRight:
      DrawWorldSegment(view, surface, color, s.BoxXMax, s.BoxYMax, s.BoxXMax, s.BoxYMin);
      break;
    case EdgeLeft:
      DrawWorldSegment(view, surface, color, s.BoxXMin, s.BoxYMax, s.BoxXMin, s.BoxYMin);
      break;
    case EdgeTop:
      DrawWorldSegment(view, surface, color, s.BoxXMax, s.BoxYMax, s.BoxXMin, s.BoxYMax);
      break;
    case EdgeBottom:
      DrawWorldSegment(view, surface, color, s.BoxXMax, s.BoxYMin, s.BoxXMin, s.BoxYMin);
      break;
  }
}

void DrawBox(const Viewport& view, DrawingSurface& surface, Color color, const Box& box) {
  DrawWorldSegment(view, surface, color, box.XMin, box.YMax, box.XMin, box.YMin);
  DrawWorldSegment(view, surface, color, box.XMax, box.YMax, box.XMax, box.YMin);
  DrawWorldSegment(view, surface, color, box.XMax, box.YMax, box.XMin, box.YMax);
  DrawWorldSegment(view, surface, color, box.XMax, box.YMin, box.XMin, box.YMin);
}

void DrawRectangle(const State& state, const Viewport& view, DrawingSurface& surface, Color color) {
  for (const Edge edge : {EdgeLeft, EdgeRight, EdgeTop, EdgeBottom})
    DrawEdge(state, view, surface, color, edge);
}

void DrawAxes(const State& state, const Viewport& view, DrawingSurface& surface, Color color) {
  surface.SetPenColor(color);
  surface.SetFontSize(view.LabelFontSize);
  const Extremes e = FindExtremes(ContourXs(state), ContourYs(state));
  // The axes cross at the user's origin, where the contour was before it was shifted.
  AxesFrame frame;
  frame.X0 = WorldToPixelX(view, -state.ContourShiftX);
  frame.Y0 = WorldToPixelY(view, -state.ContourShiftY);
  frame.Left = WorldToPixelX(view, e.Min.X);
  frame.Right = WorldToPixelX(view, e.Max.X);
  frame.Bottom = WorldToPixelY(view, e.Min.Y);
  frame.Top = WorldToPixelY(view, e.Max.Y);
  DrawAxisLines(surface, frame);

  const std::int64_t x1 = WorldToPixelX(view, 1 - state.ContourShiftX);
  DrawXTick(surface, x1, frame.Y0);
  surface.TextOut(x1, frame.Y0 + 10, "1");
  const std::int64_t y1 = WorldToPixelY(view, 1 - state.ContourShiftY);
  DrawYTick(surface, frame.X0, y1);
  surface.TextOut(frame.X0 - 20, y1 - 10, "1");
}

void DrawPicture(State& state, Viewport& view, const FormInputs& form, Dialogs& dialogs,
                 DrawingSurface& surface, bool shiftToAxes, const Ring* held) {
  state.DrawSteps = dialogs.AskYesNo(std::string(StepQuestion)) ? 1 : 0;
  surface.Reset();
  view = ViewportPresets(surface.Width(), surface.Height());
  // Read once, before the contour is rebuilt.
  state.MinError2 = form.FieldValue(ThresholdEdit);
  state.Step = form.FieldValue(StepEdit);
  state.ContourShiftX = 0;
  state.ContourShiftY = 0;
  state.ReplaySourceKind = ContourKind::Ellipse;
  int counter = 0;
  RebuildContour(state, form, counter, ReplayReadOptions(state, shiftToAxes), held);
  FitContour(view, state, dialogs);
  DrawContour(state, view, surface);
  DrawRectangle(state, view, surface, clBlack);
  ReplayApproximation(state, view, surface, counter);
  DrawRectangle(state, view, surface, clRed);
  DrawAxes(state, view, surface, clBlack);
}

}  // namespace rectfit
