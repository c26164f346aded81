#pragma once

#include <string>
#include <string_view>

#include "core/contourkind.h"
#include "engine/enginestate.h"

namespace rectfit {

inline constexpr std::string_view StepNotAboveZeroHint = "The step must be above 0.";
inline constexpr std::string_view FileWithoutPointsHint = "The file holds no points.";
inline constexpr std::string_view ContourTooSmallHint =
    "The contour is too small to measure: scale its coordinates up.";

/// The message of a fault that ended a run of the approximation on `state` (of a contour from
/// `kind`), with what a person
/// needs to act on it where the cause is certain: a step of 0 or below never collapses the
/// rectangle, a contour file without points has no area, and a contour whose areas fall among
/// the subnormal doubles, where the same contour scaled up runs, is too small to measure. Other
/// messages stay as they are.
std::string RunFaultMessage(std::string_view message, const EngineState& state, ContourKind kind);

}  // namespace rectfit
