/*
 * Draws a run made in a turned frame over the contour as it was read. DrawTurnedRun gives
 * Calculate a turned copy of the contour, then converts the boxes recorded in the state to turned
 * rectangles with the same angle and the reader's shifts. DrawTurnedPicture gathers all the points
 * first, since the viewport must be fitted before any line is drawn.
 */
#include "picture/turnedpicture.h"

#include <optional>
#include <string>

#include "calculate/calculate.h"
#include "calculate/turnedcontour.h"
#include "checks/runboxes.h"
#include "contour/contourfile.h"
#include "draw/viewport.h"
#include "draw/world.h"
#include "picture/drawpicture.h"

namespace rectfit {

void DrawTurnedPicture(const std::vector<Point>& contour,
                       const std::vector<TurnedRectangle>& rectangles, Dialogs& dialogs,
                       DrawingSurface& surface, const std::vector<Ring>& otherRings) {
  surface.Reset();
  Viewport view = ViewportPresets(surface.Width(), surface.Height());
  std::vector<double> xs, ys;
  for (const Point& v : contour) {
    xs.push_back(v.X);
    ys.push_back(v.Y);
  }
  for (const TurnedRectangle& r : rectangles) {
    for (const Point& v : r.Corners) {
      xs.push_back(v.X);
      ys.push_back(v.Y);
    }
  }
  for (const Ring& ring : otherRings) {
    for (const Point& v : ring) {
      xs.push_back(v.X);
      ys.push_back(v.Y);
    }
  }
  FitPoints(view, xs, ys, dialogs);
  // Each segment joins a point to the one before it, so a contour of fewer than two points draws
  // none, and the last point is not joined to the first.
  for (std::size_t i = 1; i < contour.size(); ++i) {
    DrawWorldSegment(view, surface, clBlack, contour[i - 1].X, contour[i - 1].Y, contour[i].X,
                     contour[i].Y);
  }
  DrawOtherRings(otherRings, 0, 0, view, surface);
  for (const TurnedRectangle& r : rectangles) {
    for (std::size_t c = 0; c < r.Corners.size(); ++c) {
      const Point& a = r.Corners[c];
      // The remainder closes the polygon: with four corners, c = 3 gives (3 + 1) % 4 = 0, the
      // first corner.
      const Point& b = r.Corners[(c + 1) % r.Corners.size()];
      DrawWorldSegment(view, surface, r.Colour, a.X, a.Y, b.X, b.Y);
    }
  }
}

void DrawTurnedRun(State& state, const FormInputs& form, Dialogs& dialogs, DrawingSurface& surface,
                   const std::optional<Box>& best) {
  const bool moves = dialogs.AskYesNo(std::string(StepQuestion));
  const double degrees = form.RunAngle();
  // The contour is read as it stands before the run, as rectfit-cli turns it.
  Shape asRead;
  const Ring contour = ContourAsItStands(form, {}, {&asRead, nullptr});
  const Ring turned = TurnedIntoFrame(contour, degrees, form.EllipseSelected());
  double shiftX = 0, shiftY = 0;
  ContourReadOptions read;
  read.ShiftX = &shiftX;
  read.ShiftY = &shiftY;
  read.ShiftToAxes = form.RunsFromAxes();
  HeldContourForm held(form);
  // Must run before the boxes below are built, as they are taken from the state it leaves; the
  // shifts come back through the pointers set in `read`.
  Calculate(state, held, read, &turned);
  DrawTurnedPicture(
      contour,
      TurnedRectangles(degrees,
                       RecordBoxes(StartBox(state), state.ChosenEdge, state.Step, state.StepCount),
                       best, shiftX, shiftY, moves),
      dialogs, surface, OtherRingsOfRead(asRead));
}

}  // namespace rectfit
