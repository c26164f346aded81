#pragma once

#include <memory>
#include <string>
#include <vector>

#include "calculate/state.h"
#include "geometry/exact.h"

namespace rectfit {

/// What a Calculate that ended with results leaves beyond its three fields: the run itself (for
/// the records table, the best rectangle and the frontier), the final rectangle's exact errors,
/// the amounts the file's reader shifted the contour by, and the warnings about the figures.
struct ResultDetails {
  std::shared_ptr<const State> Run;  // empty until a Calculate has ended with results
  ExactErrors Exact;
  double ShiftX = 0;  // a coordinate of the file is the run's coordinate plus the shift
  double ShiftY = 0;
  /// Lines that the details box shows after the figures, one a line; the checks of how far the
  /// figures can be trusted put theirs here.
  std::vector<std::string> Warnings;
  /// The run's frame, turned by this many degrees counter-clockwise (0: the input's own).
  double Angle = 0;
};

}  // namespace rectfit
