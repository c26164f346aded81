#include "picture/drawpicture.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "calculate/calculate.h"
#include "checks/runboxes.h"
#include "contour/contourfile.h"
#include "draw/axes.h"
#include "draw/viewport.h"
#include "draw/world.h"
#include "engine/engine.h"
#include "geometry/shape.h"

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

/// Fits the viewport to the contour and, when there are any, the shape's other rings as moved.
void FitContourAndRings(Viewport& view, const State& state, const std::vector<Ring>& otherRings,
                        Dialogs& dialogs) {
  if (otherRings.empty()) {
    FitContour(view, state, dialogs);
    return;
  }
  std::vector<double> xs(ContourXs(state).begin(), ContourXs(state).end());
  std::vector<double> ys(ContourYs(state).begin(), ContourYs(state).end());
  for (const Ring& ring : otherRings) {
    for (const Point& corner : ring) {
      xs.push_back(corner.X - state.ContourShiftX);
      ys.push_back(corner.Y - state.ContourShiftY);
    }
  }
  FitPoints(view, xs, ys, dialogs);
}

/// The picture's run: record 1's type II error is left as it was when the starting rectangle's
/// area is 0, instead of dividing by it, and no results are computed.
class PictureVariant final : public RunVariant {
 public:
  [[nodiscard]] bool ComputesStartError(double startArea) const override { return startArea != 0; }
  [[nodiscard]] bool ShowsResults() const override { return false; }
};

/// Each move that `out` made, in blue: the edge it moved, at the rectangle the move left.
void DrawMoves(const RunRecords& out, const Box& start, double step, const Viewport& view,
               DrawingSurface& surface) {
  std::vector<int> chosenEdge(out.Records.size() + 1, EdgeRight);
  for (std::size_t r = 1; r <= out.Records.size(); ++r)
    chosenEdge[r] = out.Records[r - 1].Edge;
  const std::vector<Box> boxes = RecordBoxes(start, chosenEdge, step, out.MovedRecords);
  for (int r = 2; r <= out.MovedRecords; ++r) {
    const auto i = static_cast<std::size_t>(r);
    DrawEdge(boxes[i - 1], view, surface, clBlue, static_cast<Edge>(chosenEdge[i]));
  }
}

/// The approximation once more, on the replay's own counters, with the picture's variant, then
/// its moves when the user asked for them (also those of a run that a fault ended). Returns the
/// rectangle it ends with.
Box ReplayApproximation(State& state, const Viewport& view, DrawingSurface& surface, int& counter) {
  PictureVariant variant;
  const Box start = CurrentBox(state);
  const bool drawMoves = state.DrawSteps == 1;
  try {
    const RunRecords out =
        RunOnWindowsMemory(state, state.ReplaySourceKind, state.ReplayStepCount, counter, &variant);
    if (drawMoves) DrawMoves(out, start, state.Step, view, surface);
    return out.Final;
  } catch (const EngineFault& fault) {
    if (drawMoves) DrawMoves(fault.Partial(), start, state.Step, view, surface);
    throw;
  }
}

}  // namespace

void FitContour(Viewport& view, const State& state, Dialogs& dialogs) {
  FitPoints(view, ContourXs(state), ContourYs(state), dialogs);
}

std::vector<Ring> OtherRingsOfRead(const Shape& read) {
  if (RingCountOf(read) < 2 || ShapeFaultOf(read)) return {};
  return OtherRingsOf(read, LargestPartOf(read));
}

void DrawOtherRings(const std::vector<Ring>& rings, double shiftX, double shiftY,
                    const Viewport& view, DrawingSurface& surface) {
  const auto segment = [&](const Point& a, const Point& b) {
    DrawWorldSegment(view, surface, clBlack, a.X - shiftX, a.Y - shiftY, b.X - shiftX,
                     b.Y - shiftY);
  };
  for (const Ring& ring : rings) {
    for (std::size_t i = 1; i < ring.size(); ++i)
      segment(ring[i - 1], ring[i]);
    // A ring read from a file keeps its closing point; one without it is closed here.
    if (ring.size() >= 2 && ring.back() != ring.front()) segment(ring.back(), ring.front());
  }
}

void DrawEdge(const Box& box, const Viewport& view, DrawingSurface& surface, Color color,
              Edge edge) {
  const struct {
    double BoxXMin, BoxXMax, BoxYMin, BoxYMax;
  } s{box.XMin, box.XMax, box.YMin, box.YMax};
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

void DrawRectangle(const Box& box, const Viewport& view, DrawingSurface& surface, Color color) {
  for (const Edge edge : {EdgeLeft, EdgeRight, EdgeTop, EdgeBottom})
    DrawEdge(box, view, surface, color, edge);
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
                 DrawingSurface& surface, bool shiftToAxes, const Ring* held,
                 const std::vector<Ring>& otherRings) {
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
  Shape read;
  ContourReadOptions options = ReplayReadOptions(state, shiftToAxes);
  if (held == nullptr) options.WholeShape = &read;
  RebuildContour(state, form, counter, options, held);
  const std::vector<Ring> rings = held == nullptr ? OtherRingsOfRead(read) : otherRings;
  FitContourAndRings(view, state, rings, dialogs);
  DrawContour(state, view, surface);
  DrawOtherRings(rings, state.ContourShiftX, state.ContourShiftY, view, surface);
  DrawRectangle(CurrentBox(state), view, surface, clBlack);
  const Box final = ReplayApproximation(state, view, surface, counter);
  DrawRectangle(final, view, surface, clRed);
  DrawAxes(state, view, surface, clBlack);
}

}  // namespace rectfit
