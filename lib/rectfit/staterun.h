#pragma once

// The value API's bridge to the engine's state, for the layers that hold one of their own (the
// windows' memory holds it with Calculate's counters): not part of the public header.

#include <optional>
#include <vector>

#include "engine/enginestate.h"
#include "engine/runengine.h"
#include "rectfit/rectfit.h"

namespace rectfit {

/// What continues a finished run: its inputs (viewing the points held here), the memory it left
/// and its record count.
struct RunContinuation {
  explicit RunContinuation(int records) : Memory(records) {}
  RunContinuation(const RunContinuation&) = delete;
  RunContinuation& operator=(const RunContinuation&) = delete;

  std::vector<double> X, Y;
  EngineInputs In;
  EngineMemory Memory;
  int StepCount = 0;
};

/// The Run that a finished Calculate run left in `state` and `counters`, its rectangles moved back
/// by `shiftX` and `shiftY` into the input's frame; `shown` are the run's results. FindFrontier on
/// it continues the run on a fresh EngineMemory holding the run's records (not with what earlier
/// runs left in the windows' memory beyond them: LatticeStudy of report/ works on that itself).
Run RunOfState(const EngineState& state, const RunCounters& counters, const Results& shown,
               double shiftX, double shiftY);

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
Frontier StudyLattice(const EngineState& state, const RunCounters& counters,
                      const std::optional<ContourPolygon>& polygon, double step,
                      const std::vector<double>& bounds = {}, const OptimumOptions& options = {},
                      const std::optional<Box>& latticeStart = std::nullopt);

/// StudyLattice on the run of `in` that left `memory` with `stepCount` records.
Frontier StudyLattice(const EngineInputs& in, const EngineMemory& memory, int stepCount,
                      const std::optional<ContourPolygon>& polygon, double step,
                      const std::vector<double>& bounds, const OptimumOptions& options,
                      const std::optional<Box>& latticeStart);

}  // namespace rectfit
