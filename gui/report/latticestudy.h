#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/frontierdata.h"
#include "engine/enginestate.h"
#include "geometry/exact.h"
#include "geometry/optimum.h"
#include "rectfit/frontierplot.h"
#include "rectfit/rectfit.h"

namespace rectfit {

/// The best rectangle that moves of a step can reach after a Calculate, and optionally the
/// frontier (rectfit::Frontier, worked out by StudyLattice). Computed once; rectfit-cli and the
/// windows show the same, and the windows draw it.
class LatticeStudy {
 public:
  /// The lattice of `step` from the starting rectangle of the run that `state` and `counters`
  /// hold, searched within the
  /// run's threshold and, when `bounds` is not empty, within each bound. Raises the system's
  /// errors (a lattice too large for the memory limit, for one). `options` sets the search's
  /// threads.
  LatticeStudy(const EngineState& state, const RunCounters& counters,
               const std::optional<ContourPolygon>& polygon, double step,
               const std::vector<double>& bounds = {}, const OptimumOptions& options = {});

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
