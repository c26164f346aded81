#pragma once

#include "core/state.h"
#include "engine/kernels.h"
#include "engine/segments.h"

namespace rectfit {

/// ClipArea[k] (k = 1..8) before its absolute value: the band's terms for the state's
/// candidates, added in segment order, bit for bit as one addition after another. Reads and
/// updates the band sums that the cache keeps from the run's earlier evaluations.
double SumBand(const State& state, SegmentCache& cache, int k);

/// Band k's limits for the state's rectangle and candidates.
BandLimits BandLimitsOf(const State& state, int k);
/// What band k reads of the prepared segments, with the factors of its edge tests from `lim`.
BandInputs BandInputsOf(const State& state, const SegmentCache& cache, int k,
                        const BandLimits& lim);

}  // namespace rectfit
