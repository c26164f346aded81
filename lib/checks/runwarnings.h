#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checks/warning.h"
#include "core/contourkind.h"
#include "core/contourpoints.h"
#include "engine/engine.h"
#include "geometry/exact.h"

namespace rectfit {

/// What a finished run gives the check: the contour and rectangles in `Run` (the frame the run
/// worked in), its threshold and source, the results as shown, and the exact figures of the final
/// rectangle (both absent when `simple` is false).
struct RunCheckInputs {
  const LoadedContour& Run;
  double Threshold = 0;
  ContourKind Kind = ContourKind::Ellipse;
  Results Shown;
  ExactErrors Exact;
  bool Simple = false;
  /// What the shift onto the axes subtracted from the points given: the warnings name the
  /// user's own coordinates.
  double ShiftX = 0, ShiftY = 0;
};

/// The warnings of a finished run, in the order of WarningKind; none for the default ellipse.
std::vector<RunWarning> CheckRun(const RunCheckInputs& inputs);

/// CheckRun on a finished run on `contour` of `threshold` and `kind`, with its polygon and exact
/// figures made here; `shiftX` and `shiftY` are what the shift onto the axes subtracted.
std::vector<RunWarning> CheckRun(const LoadedContour& contour, double threshold, ContourKind kind,
                                 const Results& shown, double shiftX = 0, double shiftY = 0);

}  // namespace rectfit
