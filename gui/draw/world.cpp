/*
 * Maps both ends of a world segment to whole pixels before drawing, so a segment observer receives
 * pixel coordinates.
 */
#include "draw/world.h"

namespace rectfit {

void DrawWorldSegment(const Viewport& view, DrawingSurface& surface, Color color, double x1,
                      double y1, double x2, double y2) {
  surface.DrawSegment(color, WorldToPixelX(view, x1), WorldToPixelY(view, y1),
                      WorldToPixelX(view, x2), WorldToPixelY(view, y2));
}

}  // namespace rectfit
