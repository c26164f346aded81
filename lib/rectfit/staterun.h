#pragma once

// The value API's bridge to the engine's state, for the layers that hold a state of their own
// (the windows): not part of the public header.

#include <optional>
#include <vector>

#include "core/state.h"
#include "rectfit/rectfit.h"

namespace rectfit {

/// The Run that a finished Calculate run left in `state`, its rectangles moved back by `shiftX`
/// and `shiftY` into the input's frame; `shown` are the run's results. FindFrontier on it
/// continues the run as on a fresh state (not with what earlier runs left in the windows' one
/// beyond its records: LatticeStudy of report/ works on that state itself).
Run RunOfState(const State& state, const Results& shown, double shiftX, double shiftY);

/// Gives `run`, made by RunOfState on one ring of a shape, the whole shape's chain (ChainOf) in
/// the run's frame, before anything was measured: its exact figures and optima are then the
/// shape's, the lattice from the shape's bounding box, as Approximate on the shape gives them.
void GiveWholeShape(Run& run, std::vector<Point> chain);

/// Gives `run` the polygon of its contour, made already (as MakeContourPolygon of its points),
/// so that it is not made again; no effect once the run has one.
void GivePolygon(const Run& run, const std::optional<ContourPolygon>& polygon);

/// The lattice of `step` from the starting rectangle of `state`'s run, searched within the run's
/// threshold and, when `bounds` is not empty, within each bound, beside the greedy series that
/// continues the run in a copy of `state` without a threshold to the collapse; `latticeStart`,
/// when given, is where the lattice starts instead (a shape's bounding box).
Frontier StudyLattice(const State& state, const std::optional<ContourPolygon>& polygon, double step,
                      const std::vector<double>& bounds = {}, const OptimumOptions& options = {},
                      const std::optional<Box>& latticeStart = std::nullopt);

}  // namespace rectfit
