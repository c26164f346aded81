#pragma once

#include "core/state.h"
#include "draw/surface.h"

namespace rectfit {

/// DrawSegment between two world points, each mapped through the viewport.
void DrawWorldSegment(const State& state, DrawingSurface& surface, Color color, double x1,
                      double y1, double x2, double y2);

}  // namespace rectfit
