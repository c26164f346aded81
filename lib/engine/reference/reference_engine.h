#pragma once

#include "core/state.h"
#include "engine/engine.h"

/// The engine's sums written out step by step: every term computed from the points as it comes
/// and added in segment order, without any caching, rounding to units or reordering. A run with
/// these sums is the judge that the engine's own must match bit for bit; everything else in the
/// run is the engine's own code.
namespace rectfit::reference {

extern const RunSums StepByStepSums;

/// Calculate's run and a replay's (as rectfit::CalculateRun and ReplayRun), with the sums step
/// by step.
RunContext CalculateRun(State& state);
RunContext ReplayRun(State& state, int& counter);

}  // namespace rectfit::reference
