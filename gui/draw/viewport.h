#pragma once

#include <cstdint>
#include <span>

#include "core/dialogs.h"
#include "core/point.h"

namespace rectfit {

/// The bounding rectangle of a point series, found with the seeds ±1e30 and strict comparisons:
/// an empty series keeps the seeds.
struct Extremes {
  Point Max{-1e30, -1e30};
  Point Min{1e30, 1e30};
};

/// Extremes of the points xs[i], ys[i]; both spans hold the same number of points.
Extremes FindExtremes(std::span<const double> xs, std::span<const double> ys);

/// How world points map onto an image: its size, the plot's left column and bottom row, the
/// world point drawn there and the world units one pixel spans, with the labels' font size. A
/// picture or graph sets it afresh on every activation, then fits it to what it draws.
struct Viewport {
  int ImageWidth = 0, ImageHeight = 0;
  int PlotLeft = 0, PlotBottom = 0;
  double OriginX = 0, OriginY = 0, UnitsPerPixel = 0;
  int LabelFontSize = 0;
};

/// The viewport's start values for an image of the given size, set at every activation.
Viewport ViewportPresets(int imageWidth, int imageHeight);

/// Fits the viewport to the bounding rectangle of the given points.
void FitPoints(Viewport& view, std::span<const double> xs, std::span<const double> ys,
               Dialogs& dialogs);

/// Shows the world rectangle with opposite corners a and b, in either order, centred in the
/// image inside a 20-pixel margin with one scale for both axes. A rectangle without extent
/// shows "Error" and leaves the viewport as it is.
void FitRectangle(Viewport& view, Point a, Point b, Dialogs& dialogs);

/// The pixel column of world x, truncated toward zero; saturates at the 32-bit range.
std::int32_t WorldToPixelX(const Viewport& view, double x);
/// The pixel row of world y (rows grow downwards), truncated toward zero; saturates likewise.
std::int32_t WorldToPixelY(const Viewport& view, double y);

}  // namespace rectfit
