#include "draw/world.h"

#include "draw/viewport.h"

namespace rectfit {

void DrawWorldSegment(const State& state, DrawingSurface& surface, Color color, double x1,
                      double y1, double x2, double y2) {
  surface.DrawSegment(color, WorldToPixelX(state, x1), WorldToPixelY(state, y1),
                      WorldToPixelX(state, x2), WorldToPixelY(state, y2));
}

}  // namespace rectfit
