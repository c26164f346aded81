#pragma once

#include <optional>
#include <vector>

#include "core/state.h"
#include "geometry/box.h"
#include "geometry/exact.h"

namespace rectfit {

/// The current rectangle of the state.
Box CurrentBox(const State& state);

/// The rectangle after each record of a run: element 0 is record 1, the starting rectangle (the
/// extremes), and element r − 1 the rectangle after the move of record r, replayed from
/// ChosenEdge with the arithmetic of the move itself, so the last one is the run's final
/// rectangle bit for bit.
std::vector<Box> RecordBoxes(const State& state, int stepCount);

/// The state's contour, points 1 to PointCount closed back to point 1, as MakeContourPolygon.
std::optional<ContourPolygon> ContourPolygonOf(const State& state);

}  // namespace rectfit
