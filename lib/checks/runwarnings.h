#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checks/warning.h"
#include "core/state.h"
#include "engine/engine.h"
#include "geometry/exact.h"

namespace rectfit {

/// What a finished run gives the check: the contour and rectangles in `state` (the frame the
/// run worked in), the results as shown, and the exact figures of the final rectangle (both
/// absent when `simple` is false).
struct RunCheckInputs {
  const State& Run;
  Results Shown;
  ExactErrors Exact;
  bool Simple = false;
  /// What the shift onto the axes subtracted from the points given: the warnings name the
  /// user's own coordinates.
  double ShiftX = 0, ShiftY = 0;
};

/// The warnings of a finished run, in the order of WarningKind; none for the default ellipse.
std::vector<RunWarning> CheckRun(const RunCheckInputs& inputs);

/// CheckRun on a Calculate run in `state`, with its polygon and exact figures made here;
/// `shiftX` and `shiftY` are what the shift onto the axes subtracted.
std::vector<RunWarning> CheckRun(const State& state, const Results& shown, double shiftX = 0,
                                 double shiftY = 0);

}  // namespace rectfit
