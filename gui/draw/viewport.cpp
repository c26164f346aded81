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

Viewport ViewportPresets(int imageWidth, int imageHeight) {
  Viewport view;
  view.ImageWidth = imageWidth;
  view.ImageHeight = imageHeight;
  view.PlotLeft = Margin;
  view.PlotBottom = view.ImageHeight - Margin;
  view.OriginX = 300.0;
  view.OriginY = 300.0;
  view.UnitsPerPixel = 1.0;
  view.LabelFontSize = 15;
  return view;
}

void FitPoints(Viewport& view, std::span<const double> xs, std::span<const double> ys,
               Dialogs& dialogs) {
  const Extremes e = FindExtremes(xs, ys);
  FitRectangle(view, e.Max, e.Min, dialogs);
}

void FitRectangle(Viewport& view, Point a, Point b, Dialogs& dialogs) {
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
  const int availableWidth = view.ImageWidth - 2 * view.PlotLeft;
  const int availableHeight = view.ImageHeight - 2 * (view.ImageHeight - view.PlotBottom);
  const double scaleX = Divide(width, availableWidth);
  const double scaleY = Divide(height, availableHeight);
  view.UnitsPerPixel = scaleX > scaleY ? scaleX : scaleY;
  // The slack of each axis is split equally between its two sides.
  const Extended unitsPerPixel = view.UnitsPerPixel;
  view.OriginX = FiniteOrFault(lowX - (availableWidth * unitsPerPixel - width) / 2);
  view.OriginY = FiniteOrFault(lowY - (availableHeight * unitsPerPixel - height) / 2);
}

std::int32_t WorldToPixelX(const Viewport& view, double x) {
  const Extended difference = Extended{x} - view.OriginX;
  return TruncatePixel(DivideByScale(difference, view.UnitsPerPixel) + view.PlotLeft);
}

std::int32_t WorldToPixelY(const Viewport& view, double y) {
  const Extended difference = Extended{view.OriginY} - y;
  return TruncatePixel(DivideByScale(difference, view.UnitsPerPixel) + view.PlotBottom);
}

}  // namespace rectfit
