#pragma once

#include <array>

#include "core/color.h"
#include "geometry/box.h"

namespace rectfit {

/// A rectangle of a turned frame as its four corners in the input's coordinates, in a colour.
struct TurnedRectangle {
  Color Colour = clBlack;
  std::array<Point, 4> Corners;
};

}  // namespace rectfit
