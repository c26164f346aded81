#pragma once

#include "draw/surface.h"
#include "draw/viewport.h"

namespace rectfit {

/// DrawSegment between two world points, each mapped through the viewport.
void DrawWorldSegment(const Viewport& view, DrawingSurface& surface, Color color, double x1,
                      double y1, double x2, double y2);

}  // namespace rectfit
