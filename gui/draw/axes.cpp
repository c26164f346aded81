/*
 * Draws plot axes and their ticks at pixel positions the caller has already computed. Axis lines
 * and arrowheads use the surface's current pen, while ticks pass their own colour, so the pen must
 * be set before the axes are drawn.
 */
#include "draw/axes.h"

namespace rectfit {

namespace {

// Pixel sums are 64-bit: a position saturated at the 32-bit range still moves by 20.
constexpr std::int64_t Overhang = 20;
constexpr std::int64_t ArrowLength = 30;
constexpr std::int64_t ArrowWidth = 10;
constexpr std::int64_t TickHalf = 10;

void Line(DrawingSurface& surface, std::int64_t x1, std::int64_t y1, std::int64_t x2,
          std::int64_t y2) {
  surface.MoveTo(x1, y1);
  surface.LineTo(x2, y2);
}

void Tick(DrawingSurface& surface, std::int64_t x1, std::int64_t y1, std::int64_t x2,
          std::int64_t y2) {
  surface.DrawSegment(clBlack, static_cast<double>(x1), static_cast<double>(y1),
                      static_cast<double>(x2), static_cast<double>(y2));
}

}  // namespace

void DrawAxisLines(DrawingSurface& surface, const AxesFrame& f) {
  // The arrow's tip is the overhung end: Right 100 and Y0 50 put it at (120, 50), with strokes
  // starting from (90, 40) and (90, 60).
  const std::int64_t right = f.Right + Overhang;
  // Rows grow downwards, so the overhang is subtracted: Top 60 puts the tip at row 40.
  const std::int64_t top = f.Top - Overhang;
  Line(surface, f.Left - Overhang, f.Y0, right, f.Y0);
  Line(surface, right - ArrowLength, f.Y0 - ArrowWidth, right, f.Y0);
  Line(surface, right - ArrowLength, f.Y0 + ArrowWidth, right, f.Y0);
  Line(surface, f.X0, f.Bottom + Overhang, f.X0, top);
  Line(surface, f.X0 - ArrowWidth, top + ArrowLength, f.X0, top);
  Line(surface, f.X0 + ArrowWidth, top + ArrowLength, f.X0, top);
}

void DrawXTick(DrawingSurface& surface, std::int64_t x, std::int64_t y0) {
  Tick(surface, x, y0 - TickHalf, x, y0 + TickHalf);
}

void DrawYTick(DrawingSurface& surface, std::int64_t x0, std::int64_t y) {
  Tick(surface, x0 - TickHalf, y, x0 + TickHalf, y);
}

}  // namespace rectfit
