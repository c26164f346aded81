#include "picture/drawpicture.h"

#include <cstdint>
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

/// The contour as a closed polyline: segments 1-2 .. (N-1)-N, then N back to 1.
void DrawContour(const State& state, DrawingSurface& surface) {
  const int n = state.PointCount;
  for (int i = 1; i <= n - 1; ++i) {
    DrawWorldSegment(state, surface, clBlack, state.PointX[i], state.PointY[i], state.PointX[i + 1],
                     state.PointY[i + 1]);
  }
  if (n >= 2) {
    DrawWorldSegment(state, surface, clBlack, state.PointX[n], state.PointY[n], state.PointX[1],
                     state.PointY[1]);
  }
}

/// The approximation once more, on the replay's own counters; each move is drawn in blue when
/// the user asked for the moves.
void ReplayApproximation(State& state, DrawingSurface& surface, int& counter) {
  RunContext run = ReplayRun(state, counter);
  run.SkipZeroStartArea = true;
  if (state.DrawSteps == 1) {
    run.AfterMove = [&state, &surface](Edge edge) { DrawEdge(state, surface, clBlue, edge); };
  }
  StartRun(state, run);
  IterateMoves(state, run);
}

}  // namespace

void DrawEdge(const State& state, DrawingSurface& surface, Color color, Edge edge) {
  const State& s = state;
  switch (edge) {
    case EdgeRight:
      DrawWorldSegment(s, surface, color, s.BoxXMax, s.BoxYMax, s.BoxXMax, s.BoxYMin);
      break;
    case EdgeLeft:
      DrawWorldSegment(s, surface, color, s.BoxXMin, s.BoxYMax, s.BoxXMin, s.BoxYMin);
      break;
    case EdgeTop:
      DrawWorldSegment(s, surface, color, s.BoxXMax, s.BoxYMax, s.BoxXMin, s.BoxYMax);
      break;
    case EdgeBottom:
      DrawWorldSegment(s, surface, color, s.BoxXMax, s.BoxYMin, s.BoxXMin, s.BoxYMin);
      break;
  }
}

void DrawBox(const State& state, DrawingSurface& surface, Color color, const Box& box) {
  DrawWorldSegment(state, surface, color, box.XMin, box.YMax, box.XMin, box.YMin);
  DrawWorldSegment(state, surface, color, box.XMax, box.YMax, box.XMax, box.YMin);
  DrawWorldSegment(state, surface, color, box.XMax, box.YMax, box.XMin, box.YMax);
  DrawWorldSegment(state, surface, color, box.XMax, box.YMin, box.XMin, box.YMin);
}

void DrawRectangle(const State& state, DrawingSurface& surface, Color color) {
  for (const Edge edge : {EdgeLeft, EdgeRight, EdgeTop, EdgeBottom})
    DrawEdge(state, surface, color, edge);
}

void DrawAxes(const State& state, DrawingSurface& surface, Color color) {
  surface.SetPenColor(color);
  surface.SetFontSize(state.LabelFontSize);
  const Extremes e = FindExtremes(ContourXs(state), ContourYs(state));
  // The axes cross at the user's origin, where the contour was before it was shifted.
  AxesFrame frame;
  frame.X0 = WorldToPixelX(state, -state.ContourShiftX);
  frame.Y0 = WorldToPixelY(state, -state.ContourShiftY);
  frame.Left = WorldToPixelX(state, e.Min.X);
  frame.Right = WorldToPixelX(state, e.Max.X);
  frame.Bottom = WorldToPixelY(state, e.Min.Y);
  frame.Top = WorldToPixelY(state, e.Max.Y);
  DrawAxisLines(surface, frame);

  const std::int64_t x1 = WorldToPixelX(state, 1 - state.ContourShiftX);
  DrawXTick(surface, x1, frame.Y0);
  surface.TextOut(x1, frame.Y0 + 10, "1");
  const std::int64_t y1 = WorldToPixelY(state, 1 - state.ContourShiftY);
  DrawYTick(surface, frame.X0, y1);
  surface.TextOut(frame.X0 - 20, y1 - 10, "1");
}

void DrawPicture(State& state, const FormInputs& form, Dialogs& dialogs, DrawingSurface& surface,
                 bool shiftToAxes) {
  state.DrawSteps = dialogs.AskYesNo(std::string(StepQuestion)) ? 1 : 0;
  surface.Reset();
  ViewportPresets(state, surface.Width(), surface.Height());
  // Read once, before the contour is rebuilt.
  state.MinError2 = form.FieldValue(ThresholdEdit);
  state.Step = form.FieldValue(StepEdit);
  state.ContourShiftX = 0;
  state.ContourShiftY = 0;
  state.ReplaySourceKind = ContourKind::Ellipse;
  int counter = 0;
  RebuildContour(state, form, counter, ReplayReadOptions(state, shiftToAxes));
  FitContour(state, dialogs);
  DrawContour(state, surface);
  DrawRectangle(state, surface, clBlack);
  ReplayApproximation(state, surface, counter);
  DrawRectangle(state, surface, clRed);
  DrawAxes(state, surface, clBlack);
}

}  // namespace rectfit
