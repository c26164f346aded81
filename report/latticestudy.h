#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/frontierdata.h"
#include "core/state.h"
#include "geometry/exact.h"
#include "geometry/optimum.h"

namespace rectfit {

/// The type II bounds of the frontier when none are given: 0.01 to 0.50 by 0.01.
std::vector<double> DefaultBounds();

/// The best rectangle that moves of a step can reach after a Calculate, and optionally the
/// frontier: the least exact type I error for each bound on the type II error beside the greedy
/// run's records to the collapse. Computed once; rectfit-cli and the windows show the same.
class LatticeStudy {
 public:
  /// The lattice of `step` from the starting rectangle of `state`'s run, searched within the
  /// run's threshold and, when `bounds` is not empty, within each bound. Raises the system's
  /// errors (a lattice too large for the memory limit, for one). `options` sets the search's
  /// threads.
  LatticeStudy(const State& state, const std::optional<ContourPolygon>& polygon, double step,
               const std::vector<double>& bounds = {}, const OptimumOptions& options = {});

  const std::optional<Lattice>& Grid() const { return lattice_; }
  /// The best rectangle within the run's threshold, if any rectangle meets it.
  const std::optional<LatticeRectangle>& Best() const { return best_; }

  /// The frontier's table (the header and the rows).
  std::string FrontierCsv() const;
  /// What the frontier plot shows: the frontier's points and the greedy records' errors.
  FrontierPlotData PlotData() const;
  /// The fault that ended the frontier's greedy series before its rectangle collapsed, if any:
  /// its records up to the fault are there all the same.
  const std::optional<std::string>& GreedyFault() const { return greedyFault_; }

 private:
  struct GreedyRecord {
    Box Rectangle;
    ExactErrors Errors;
  };

  std::optional<Lattice> lattice_;
  std::optional<LatticeRectangle> best_;
  std::vector<double> bounds_;
  std::vector<std::optional<LatticeRectangle>> frontier_;
  std::vector<GreedyRecord> greedy_;
  std::optional<std::string> greedyFault_;  // the fault that ended the greedy series
};

}  // namespace rectfit
