#pragma once

#include "engine/bandlimits.h"
#include "engine/enginestate.h"
#include "engine/kernels.h"
#include "engine/segments.h"

namespace rectfit {

/// ClipArea[IndexOf(k)] before its absolute value: the band's terms for the evaluation's
/// candidates, added in segment order, bit for bit as one addition after another. Reads and
/// updates the band sums that the cache keeps from the run's earlier evaluations.
double SumBand(const EngineState& state, const Evaluation& candidates, SegmentCache& cache, Band k);

}  // namespace rectfit
