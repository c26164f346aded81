#pragma once

#include "core/state.h"
#include "engine/kernels.h"
#include "engine/segments.h"

namespace rectfit {

/// Band k's limits for the state's rectangle and candidates.
BandLimits BandLimitsOf(const State& state, int k);
/// Sets the factors of band k's edge tests in `in` from its limits alone (in.Vertical set).
void SetFactors(BandInputs& in, int k, const BandLimits& lim);
/// What band k reads of the prepared segments, with the factors of its edge tests from `lim`.
BandInputs BandInputsOf(const State& state, const SegmentCache& cache, int k,
                        const BandLimits& lim);

}  // namespace rectfit
