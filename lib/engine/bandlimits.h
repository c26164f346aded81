#pragma once

#include <cmath>

#include "engine/band.h"
#include "engine/enginestate.h"
#include "engine/kernels.h"
#include "engine/segments.h"

namespace rectfit {

/// Band k's limits for the state's rectangle and the evaluation's candidates.
BandLimits BandLimitsOf(const EngineState& state, const Evaluation& candidates, Band k);
/// The factors of band k's edge tests, from its limits alone: QLo and QHi are the rectangle's
/// two other edges (BoxYMin and BoxYMax for a vertical band, BoxXMin and BoxXMax for a horizontal
/// one), so that a band's terms depend on nothing but the contour and its limits.
inline void SetFactors(BandInputs& in, Band k, const BandLimits& lim) {
  if (in.Vertical) {
    in.FirstFactor =
        (k == Band::RightMovedIn || k == Band::RightStrip) ? lim.QHi : std::fabs(lim.QHi);
    in.SecondFactor = std::fabs(lim.QLo);
  } else {
    in.FirstFactor = std::fabs(lim.QLo);
    in.SecondFactor = std::fabs(lim.QHi);
  }
}

/// What band k reads of the prepared segments, with the factors of its edge tests from `lim`.
BandInputs BandInputsOf(const EngineState& state, const SegmentCache& cache, Band k,
                        const BandLimits& lim);

}  // namespace rectfit
