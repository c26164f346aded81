#pragma once

#include <string>
#include <string_view>

#include "engine/enginestate.h"
#include "engine/runengine.h"

namespace rectfit {

inline constexpr std::string_view StepNotAboveZeroHint = "The step must be above 0.";
inline constexpr std::string_view FileWithoutPointsHint = "The file holds no points.";
inline constexpr std::string_view ContourTooSmallHint =
    "The contour is too small to measure: scale its coordinates up.";

/// The message of a fault that ended the run of the approximation on `in`, which continued
/// `memory` (as the run left it), with what a person
/// needs to act on it where the cause is certain: a step of 0 or below never collapses the
/// rectangle, a contour file without points has no area, and a contour whose areas fall among
/// the subnormal doubles, where the same contour scaled up runs, is too small to measure. Other
/// messages stay as they are.
std::string RunFaultMessage(std::string_view message, const EngineInputs& in,
                            const EngineMemory& memory);

}  // namespace rectfit
