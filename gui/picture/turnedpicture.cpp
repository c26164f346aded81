#include "picture/turnedpicture.h"

#include "draw/viewport.h"
#include "draw/world.h"

namespace rectfit {

void DrawTurnedPicture(const std::vector<Point>& contour,
                       const std::vector<TurnedRectangle>& rectangles, Dialogs& dialogs,
                       DrawingSurface& surface) {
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
  FitPoints(view, xs, ys, dialogs);
  for (std::size_t i = 1; i < contour.size(); ++i) {
    DrawWorldSegment(view, surface, clBlack, contour[i - 1].X, contour[i - 1].Y, contour[i].X,
                     contour[i].Y);
  }
  for (const TurnedRectangle& r : rectangles) {
    for (std::size_t c = 0; c < r.Corners.size(); ++c) {
      const Point& a = r.Corners[c];
      const Point& b = r.Corners[(c + 1) % r.Corners.size()];
      DrawWorldSegment(view, surface, r.Colour, a.X, a.Y, b.X, b.Y);
    }
  }
}

}  // namespace rectfit
