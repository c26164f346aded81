#pragma once

#include <memory>
#include <string>
#include <vector>

#include "calculate/state.h"
#include "core/point.h"
#include "geometry/exact.h"
#include "report/latticestudy.h"

namespace rectfit {

/// What a Calculate that ended with results leaves beyond its three fields: the run itself (for
/// the records table, the best rectangle and the frontier), what its exact figures and best
/// rectangles are of, the final rectangle's exact errors, the amounts the file's reader shifted
/// the contour by, and the warnings about the figures.
struct ResultDetails {
  std::shared_ptr<const State> Run;  // empty until a Calculate has ended with results
  /// The run's contour, or a file's whole shape (holes, other parts) when the run took one ring
  /// of it; set with Run.
  std::shared_ptr<const StudiedShape> Studied;
  /// That whole shape in the file's own coordinates, which the best orientation turns; empty for
  /// a run on its contour alone.
  std::shared_ptr<const Shape> WholeShape;
  ExactErrors Exact;
  double ShiftX = 0;  // a coordinate of the file is the run's coordinate plus the shift
  double ShiftY = 0;
  /// Lines that the details box shows after the figures, one a line; the checks of how far the
  /// figures can be trusted put theirs here.
  std::vector<std::string> Warnings;
  /// The run's frame, turned by this many degrees counter-clockwise (0: the input's own).
  double Angle = 0;
};

/// What the best rectangles of `state`'s run are searched on: the details' shape when the details
/// are of the run that `state` holds (the same contour, step and threshold), else its contour
/// alone (a drawing that ran another file since).
StudiedShape StudiedShapeOf(const State& state, const ResultDetails& details);

}  // namespace rectfit
