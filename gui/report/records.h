#pragma once

#include <optional>
#include <string>

#include "engine/enginestate.h"
#include "geometry/exact.h"
#include "rectfit/rectfit.h"

namespace rectfit {

/// RecordsCsv of the run a Calculate left in `state` and `counters`, its rectangles in the file's
/// own coordinates plus `shiftX` and `shiftY`, the amounts the reader subtracted. `polygon` is the
/// state's contour polygon, as ContourPolygonOf gives it.
std::string RecordsCsv(const EngineState& state, const RunCounters& counters,
                       const std::optional<ContourPolygon>& polygon, double shiftX = 0,
                       double shiftY = 0);

}  // namespace rectfit
