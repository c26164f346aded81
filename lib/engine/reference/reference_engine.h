#pragma once

#include "engine/engine.h"
#include "engine/enginestate.h"

/// The engine's sums written out step by step: every term computed from the points as it comes
/// and added in segment order, without any caching, rounding to units or reordering. A run with
/// these sums is the judge that the engine's own must match bit for bit; everything else in the
/// run is the engine's own code.
namespace rectfit::reference {

extern const RunSums StepByStepSums;

/// `run` with the sums step by step.
RunContext StepByStep(RunContext run);
/// Calculate's run (as rectfit::CalculateRun) with the sums step by step.
RunContext CalculateRun(RunCounters& counters);

}  // namespace rectfit::reference
