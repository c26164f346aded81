#pragma once

#include <cstdint>
#include <span>

#include "core/dialogs.h"
#include "core/point.h"
#include "core/state.h"

namespace rectfit {

/// The bounding rectangle of a point series, found with the seeds ±1e30 and strict comparisons:
/// an empty series keeps the seeds.
struct Extremes {
  Point Max{-1e30, -1e30};
  Point Min{1e30, 1e30};
};

/// Extremes of the points xs[i], ys[i]; both spans hold the same number of points.
Extremes FindExtremes(std::span<const double> xs, std::span<const double> ys);

/// Points 1 to PointCount of the contour arrays, as spans of PointCount elements.
std::span<const double> ContourXs(const State& state);
std::span<const double> ContourYs(const State& state);

/// The viewport's start values for an image of the given size, set at every activation.
void ViewportPresets(State& state, int imageWidth, int imageHeight);

/// Fits the viewport to the bounding rectangle of the given points.
void FitPoints(State& state, std::span<const double> xs, std::span<const double> ys,
               Dialogs& dialogs);

/// Fits the viewport to the bounding rectangle of the contour's points 1 to PointCount.
void FitContour(State& state, Dialogs& dialogs);

/// Shows the world rectangle with opposite corners a and b, in either order, centred in the
/// image inside a 20-pixel margin with one scale for both axes. A rectangle without extent
/// shows "Error" and leaves the viewport as it is.
void FitRectangle(State& state, Point a, Point b, Dialogs& dialogs);

/// The pixel column of world x, truncated toward zero; saturates at the 32-bit range.
std::int32_t WorldToPixelX(const State& state, double x);
/// The pixel row of world y (rows grow downwards), truncated toward zero; saturates likewise.
std::int32_t WorldToPixelY(const State& state, double y);

}  // namespace rectfit
