#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/frontierdata.h"
#include "core/point.h"
#include "engine/enginestate.h"
#include "geometry/box.h"
#include "geometry/exact.h"
#include "geometry/optimum.h"
#include "rectfit/frontierplot.h"
#include "rectfit/rectfit.h"

namespace rectfit {

/// What a run's best rectangles are searched on, in the run's frame: the polygon of the exact
/// figures and the rectangle the lattice starts from. A run on one ring of a shape takes the
/// whole shape and its bounding box, as the value API's Run does.
struct StudiedShape {
  std::optional<ContourPolygon> Polygon;
  /// Absent: the run's own starting rectangle.
  std::optional<Box> LatticeStart;
};

/// The contour of a run alone (ContourPolygonOf), from the run's starting rectangle.
StudiedShape StudiedContourOf(const ContourPoints& contour);

/// The whole of `shape` moved into the run's frame as the reader moved its ring (x − shiftX,
/// y − shiftY): the polygon of its chain and the chain's bounding box.
StudiedShape StudiedWholeShapeOf(const Shape& shape, double shiftX, double shiftY);

/// The best rectangle that moves of a step can reach after a Calculate, and optionally the
/// frontier (rectfit::Frontier, worked out by StudyLattice). Computed once; rectfit-cli and the
/// windows show the same, and the windows draw it.
class LatticeStudy {
 public:
  /// The lattice of `step` from the starting rectangle of the run that `state` and `counters`
  /// hold, searched within the run's threshold and, when `bounds` is not empty, within each
  /// bound. Raises the system's errors (a lattice too large for the memory limit, for one).
  /// `options` sets the search's threads.
  LatticeStudy(const EngineState& state, const RunCounters& counters,
               const std::optional<ContourPolygon>& polygon, double step,
               const std::vector<double>& bounds = {}, const OptimumOptions& options = {});

  /// The same on `shape`: its polygon, the lattice from its start.
  LatticeStudy(const EngineState& state, const RunCounters& counters, const StudiedShape& shape,
               double step, const std::vector<double>& bounds = {},
               const OptimumOptions& options = {});

  const std::optional<Lattice>& Grid() const { return frontier_.Grid; }
  /// The best rectangle within the run's threshold, if any rectangle meets it.
  const std::optional<LatticeRectangle>& Best() const { return frontier_.Best; }

  /// The frontier's table (the header and the rows).
  std::string FrontierCsv() const { return frontier_.Csv(); }
  /// What the frontier plot shows: the frontier's points and the greedy records' errors.
  FrontierPlotData PlotData() const { return PlotDataOf(frontier_); }
  /// The fault that ended the frontier's greedy series before its rectangle collapsed, if any:
  /// its records up to the fault are there all the same.
  const std::optional<std::string>& GreedyFault() const { return frontier_.GreedyFault; }

 private:
  Frontier frontier_;
};

}  // namespace rectfit
