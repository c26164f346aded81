#pragma once

#include <cmath>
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

/// The frame of a plot on the whole of a surface: [0, xMax] × [0, yMax] onto the pixels inside
/// margins for the ticks' labels left of and below the axes and for the y axis's label above.
class PlotFrame {
 public:
  static constexpr std::int64_t Margin = 70;     // left of and below the axes
  static constexpr std::int64_t TopMargin = 40;  // above the y axis (and right of the x axis)
  static constexpr std::int64_t LabelRoom = 20;  // the y axis's label between it and the top

  PlotFrame(const DrawingSurface& surface, double xMax, double yMax)
      : left_(Margin),
        right_(surface.Width() - TopMargin),
        bottom_(surface.Height() - Margin),
        top_(TopMargin + LabelRoom),
        xMax_(xMax),
        yMax_(yMax) {}

  std::int64_t X(double x) const {
    return left_ + std::llround(x / xMax_ * static_cast<double>(right_ - left_));
  }
  std::int64_t Y(double y) const {
    return bottom_ - std::llround(y / yMax_ * static_cast<double>(bottom_ - top_));
  }
  AxesFrame Axes() const { return {left_, bottom_, left_, right_, bottom_, top_}; }
  double XMax() const { return xMax_; }
  double YMax() const { return yMax_; }

 private:
  std::int64_t left_, right_, bottom_, top_;
  double xMax_, yMax_;
};

}  // namespace rectfit
