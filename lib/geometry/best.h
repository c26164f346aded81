#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "geometry/box.h"
#include "geometry/exact.h"
#include "geometry/optimum.h"

namespace rectfit {

/// What the search for the best rectangle at all may spend, and how close it must come.
struct BestOptions {
  /// How far the answer's type I error may lie above the proven lower bound (absolute).
  double Tolerance = 1e-9;
  /// Memory, the most sets of rectangles looked at, threads and the caller's wish to stop, as
  /// for the lattice search.
  OptimumOptions Limits;
};

/// The best rectangle at all: its exact errors, and a bound that no rectangle within the
/// threshold goes below in its type I error.
struct BestFit {
  Box Rectangle;
  double Type1 = 0;
  double Type2 = 0;
  /// No rectangle whose exact type II error is within the threshold has a type I error below
  /// this; Type1 − LowerBound ≤ Tolerance.
  double LowerBound = 0;
  double Tolerance = 0;
  /// How many sets of rectangles the search looked at.
  std::uint64_t Cells = 0;
};

/// Of every rectangle (any real position of each edge) whose exact type II error is at most
/// `threshold`, one whose exact type I error is within options.Tolerance of the least, found by a
/// branch and bound over sets of rectangles (an interval for each edge) that proves the lower
/// bound; figures tied within their accuracy go to the least type II error. Nothing for a
/// threshold below 0 or when no rectangle meets it. `hints` are rectangles to start from. Raises
/// the system's error past the options' work limit, OptimumInterrupted when asked to stop.
std::optional<BestFit> FindBestFit(const ContourPolygon& polygon, double threshold,
                                   const std::vector<Box>& hints, const BestOptions& options);

}  // namespace rectfit
