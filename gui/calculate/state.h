#pragma once

#include "core/contourkind.h"
#include "engine/engine.h"
#include "engine/enginestate.h"

namespace rectfit {

/// The windows' memory: what one of their runs leaves for the next. The engine's state (the
/// contour, the rectangle, one step's values, the records and what a run reads before it writes
/// it), Calculate's counters, and the replays' own: their source, step count and drawn steps,
/// and the shifts of the picture window's contour. Zero at start and never cleared as a whole:
/// every run writes what its steps write and leaves the rest as earlier runs left it.
///
/// Made as `State()`, it has room for MaxPoints points and MaxRecords records from the start
/// (about 2.4 MB): the windows' runs read what earlier runs left anywhere in it.
struct State : EngineState, RunCounters {
  State() : State(StateCapacity{}) {}
  explicit State(StateCapacity capacity) : EngineState(capacity) {}

  // The windows' replay state.
  int DrawSteps = 0;
  ContourKind ReplaySourceKind = ContourKind::Ellipse;
  int ReplayStepCount = 0;
  double ContourShiftX = 0, ContourShiftY = 0;
};

/// A replay of the picture or graph window: ReplaySourceKind, ReplayStepCount and the counter.
inline RunContext ReplayRun(State& state, int& counter) {
  return RunContext{state.ReplaySourceKind, state.ReplayStepCount, counter, nullptr, {}};
}

}  // namespace rectfit
