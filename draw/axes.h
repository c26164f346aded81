#pragma once

#include <cstdint>

#include "draw/surface.h"

namespace rectfit {

/// Where a pair of axes runs, in pixels: the x axis along row Y0 from column Left to Right, the
/// y axis along column X0 from row Bottom up to row Top (rows grow downwards).
struct AxesFrame {
  std::int64_t X0 = 0, Y0 = 0;
  std::int64_t Left = 0, Right = 0;
  std::int64_t Bottom = 0, Top = 0;
};

/// Both axes in the pen's colour, each 20 pixels longer than its span at either end, with an
/// arrowhead at its far end: the x axis's right, the y axis's top.
void DrawAxisLines(DrawingSurface& surface, const AxesFrame& frame);

/// A tick across the x axis at column x, 10 pixels to either side of row y0, in black.
void DrawXTick(DrawingSurface& surface, std::int64_t x, std::int64_t y0);
/// A tick across the y axis at row y, 10 pixels to either side of column x0, in black.
void DrawYTick(DrawingSurface& surface, std::int64_t x0, std::int64_t y);

}  // namespace rectfit
