/*
 * Builds the contour that a run at an angle works on: the form's contour is read into a scratch
 * State, copied into a zero-based Ring, and each point is then turned about the origin.
 */
#include "calculate/turnedcontour.h"

#include "calculate/calculate.h"
#include "calculate/state.h"
#include "contour/contourfile.h"
#include "geometry/orientation.h"

namespace rectfit {

Ring ContourAsItStands(const FormInputs& form, const std::function<void()>& onOpened,
                       const ReadExtras& extras) {
  // A State of its own keeps this read from changing the windows' memory.
  State read;
  int counter = 1;
  ContourReadOptions asRead;
  asRead.AsRead = true;
  asRead.OnOpened = onOpened;
  asRead.WholeShape = extras.WholeShape;
  asRead.InDegrees = extras.InDegrees;
  RebuildContour(read, form, counter, asRead);
  Ring contour;
  contour.reserve(static_cast<std::size_t>(read.PointCount));
  // State holds its points from index 1, so element 0 is skipped.
  for (int i = 1; i <= read.PointCount; ++i)
    contour.push_back({read.PointX[i], read.PointY[i]});
  return contour;
}

Ring TurnedIntoFrame(const Ring& contour, double degrees, bool closed) {
  const Rotation rotation = RotationOf(degrees);
  Ring turned;
  turned.reserve(contour.size() + 1);
  for (const Point& point : contour)
    turned.push_back(IntoFrame(point, rotation));
  // The sampled ellipse's last point is one rounding from its first; turned, it lands on
  // another rounding of it, so the turned contour takes its first point again.
  const bool open = !turned.empty() &&
                    (turned.front().X != turned.back().X || turned.front().Y != turned.back().Y);
  // The comparison is exact: ends (1, 0) and (1, 1e-16) count as open and gain one point, equal
  // ends gain none. A file's contour gets no closing point.
  if (closed && open) turned.push_back(turned.front());
  return turned;
}

Ring TurnedContour(const FormInputs& form, double degrees, const std::function<void()>& onOpened,
                   const ReadExtras& extras) {
  return TurnedIntoFrame(ContourAsItStands(form, onOpened, extras), degrees,
                         form.EllipseSelected());
}

}  // namespace rectfit
