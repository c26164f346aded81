#include "calculate/turnedcontour.h"

#include "calculate/calculate.h"
#include "contour/contourfile.h"
#include "core/state.h"
#include "geometry/orientation.h"

namespace rectfit {

Ring TurnedContour(const FormInputs& form, double degrees, const std::function<void()>& onOpened) {
  State read;
  int counter = 1;
  ContourReadOptions asRead;
  asRead.AsRead = true;
  asRead.OnOpened = onOpened;
  RebuildContour(read, form, counter, asRead);
  const Rotation rotation = RotationOf(degrees);
  Ring turned;
  turned.reserve(static_cast<std::size_t>(read.PointCount) + 1);
  for (int i = 1; i <= read.PointCount; ++i)
    turned.push_back(IntoFrame({read.PointX[i], read.PointY[i]}, rotation));
  // The sampled ellipse's last point is one rounding from its first; turned, it lands on
  // another rounding of it, so the turned contour takes its first point again.
  const bool open = !turned.empty() &&
                    (turned.front().X != turned.back().X || turned.front().Y != turned.back().Y);
  if (form.EllipseSelected() && open) turned.push_back(turned.front());
  return turned;
}

}  // namespace rectfit
