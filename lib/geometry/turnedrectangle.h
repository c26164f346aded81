#pragma once

#include <array>
#include <optional>
#include <vector>

#include "core/color.h"
#include "geometry/box.h"

namespace rectfit {

/// A rectangle of a turned frame as its four corners in the input's coordinates, in a colour.
struct TurnedRectangle {
  Color Colour = clBlack;
  std::array<Point, 4> Corners;
};

/// The rectangles of a run in a turned frame as the pictures draw them: record 1's (the start)
/// in black, with `moves` every rectangle after a move but the last in blue, the final one in
/// red, and `best` (when given) in green. The boxes are the frame's, moved by (`shiftX`,
/// `shiftY`) back to where the contour lay before the reader shifted it.
std::vector<TurnedRectangle> TurnedRectangles(double degrees, const std::vector<Box>& records,
                                              const std::optional<Box>& best, double shiftX,
                                              double shiftY, bool moves);

}  // namespace rectfit
