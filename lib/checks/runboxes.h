#pragma once

#include <optional>
#include <vector>

#include "core/contourpoints.h"
#include "geometry/box.h"
#include "geometry/exact.h"

namespace rectfit {

/// The current rectangle of a run on the contour.
Box CurrentBox(const LoadedContour& contour);

/// The rectangle a run on the contour starts from: its extremes.
Box StartBox(const LoadedContour& contour);

/// The rectangle after each record of a run: element 0 is record 1, the starting rectangle
/// `start`, and element r − 1 the rectangle after the move of record r, replayed from
/// `chosenEdge` (indexed by record) and `step` with the arithmetic of the move itself, so the
/// last one is the run's final rectangle bit for bit.
std::vector<Box> RecordBoxes(const Box& start, const std::vector<int>& chosenEdge, double step,
                             int stepCount);

/// The contour, points 1 to PointCount closed back to point 1, as MakeContourPolygon.
std::optional<ContourPolygon> ContourPolygonOf(const ContourPoints& contour);

}  // namespace rectfit
