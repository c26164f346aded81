#include "draw/viewport.h"

#include <cmath>
#include <limits>

#include "core/fault.h"

namespace rectfit {

namespace {

// The mappings follow the x87 extended format (64-bit significand) of the intermediate results:
// a position just below a whole pixel must truncate the same way every time.
using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64, "the viewport needs x87 extended");

constexpr int Margin = 20;

/// A pixel position truncated toward zero; beyond the 32-bit range it takes the nearest end.
std::int32_t TruncatePixel(Extended position) {
  constexpr Extended low = std::numeric_limits<std::int32_t>::min();
  constexpr Extended high = std::numeric_limits<std::int32_t>::max();
  if (std::isnan(position)) RaiseFault(InvalidOperationText);
  if (position <= low) return std::numeric_limits<std::int32_t>::min();
  if (position >= high) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(position);
}

/// numerator / UnitsPerPixel with the faults of division (a scale that underflowed to 0).
Extended DivideByScale(Extended numerator, double unitsPerPixel) {
  if (unitsPerPixel == 0) RaiseFault(numerator == 0 ? InvalidOperationText : DivisionByZeroText);
  return numerator / unitsPerPixel;
}

}  // namespace

Extremes FindExtremes(std::span<const double> xs, std::span<const double> ys) {
  Extremes e;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (e.Min.X > xs[i]) e.Min.X = xs[i];
    if (e.Min.Y > ys[i]) e.Min.Y = ys[i];
    if (e.Max.X < xs[i]) e.Max.X = xs[i];
    if (e.Max.Y < ys[i]) e.Max.Y = ys[i];
  }
  return e;
}

std::span<const double> ContourXs(const State& state) {
  return std::span<const double>(state.PointX).subspan(1, state.PointCount);
}

std::span<const double> ContourYs(const State& state) {
  return std::span<const double>(state.PointY).subspan(1, state.PointCount);
}

void ViewportPresets(State& state, int imageWidth, int imageHeight) {
  state.ImageWidth = imageWidth;
  state.ImageHeight = imageHeight;
  state.PlotLeft = Margin;
  state.PlotBottom = state.ImageHeight - Margin;
  state.OriginX = 300.0;
  state.OriginY = 300.0;
  state.UnitsPerPixel = 1.0;
  state.LabelFontSize = 15;
}

void FitPoints(State& state, std::span<const double> xs, std::span<const double> ys,
               Dialogs& dialogs) {
  const Extremes e = FindExtremes(xs, ys);
  FitRectangle(state, e.Max, e.Min, dialogs);
}

void FitContour(State& state, Dialogs& dialogs) {
  FitPoints(state, ContourXs(state), ContourYs(state), dialogs);
}

void FitRectangle(State& state, Point a, Point b, Dialogs& dialogs) {
  const double highX = a.X > b.X ? a.X : b.X;
  const double lowX = a.X > b.X ? b.X : a.X;
  const double highY = a.Y > b.Y ? a.Y : b.Y;
  const double lowY = a.Y > b.Y ? b.Y : a.Y;
  const double width = FiniteOrFault(highX - lowX);
  const double height = FiniteOrFault(highY - lowY);
  if (width == 0 && height == 0) {
    dialogs.Message("Error");
    return;
  }
  const int availableWidth = state.ImageWidth - 2 * state.PlotLeft;
  const int availableHeight = state.ImageHeight - 2 * (state.ImageHeight - state.PlotBottom);
  const double scaleX = Divide(width, availableWidth);
  const double scaleY = Divide(height, availableHeight);
  state.UnitsPerPixel = scaleX > scaleY ? scaleX : scaleY;
  // The slack of each axis is split equally between its two sides.
  const Extended unitsPerPixel = state.UnitsPerPixel;
  state.OriginX = FiniteOrFault(lowX - (availableWidth * unitsPerPixel - width) / 2);
  state.OriginY = FiniteOrFault(lowY - (availableHeight * unitsPerPixel - height) / 2);
}

std::int32_t WorldToPixelX(const State& state, double x) {
  const Extended difference = Extended{x} - state.OriginX;
  return TruncatePixel(DivideByScale(difference, state.UnitsPerPixel) + state.PlotLeft);
}

std::int32_t WorldToPixelY(const State& state, double y) {
  const Extended difference = Extended{state.OriginY} - y;
  return TruncatePixel(DivideByScale(difference, state.UnitsPerPixel) + state.PlotBottom);
}

}  // namespace rectfit
