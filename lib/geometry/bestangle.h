#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/point.h"
#include "geometry/best.h"
#include "geometry/box.h"

namespace rectfit {

/// The tolerance of the search over every angle unless one is given: how far its answer's type
/// I error may lie above the bound proven over every angle (absolute). Finer tolerances cost
/// many more angles (docs/design/best.md gives figures).
constexpr double TurnedTolerance = 1e-2;

/// Intervals of angles narrower than this (in degrees) are not halved further: the answer's
/// angle is found to within it.
constexpr double AngleResolution = 1e-6;

/// The best rectangle at all over every angle in [0°, 90°).
struct BestTurnedFit {
  /// The frame's angle in degrees, in [0, 90).
  double Degrees = 0;
  /// The rectangle in the frame turned by Degrees (the points turned by −Degrees about the
  /// origin, as IntoFrame turns them), its exact errors, and the bound that holds over every
  /// angle and every rectangle within the threshold.
  BestFit Fit;
  /// The same rectangle in the frame the search measured it in: turned about Centre.
  Box Searched;
  Point Centre;
  /// Its corners in the points' coordinates, counter-clockwise from the frame's lower-left.
  std::array<Point, 4> Corners;
  /// How many intervals of angles the search bounded.
  std::uint64_t Intervals = 0;
};

/// Of every rectangle at every angle in [0°, 90°) whose exact type II error is at most
/// `threshold`, one whose exact type I error is within options.Tolerance of the least, proven
/// by a branch and bound over intervals of angles, each bounded by one best rectangle at all
/// (FindBestFit) of its middle angle. `corners`: a simple polygon's distinct corners or a
/// shape's chain (ChainOf). Nothing for a threshold below 0, or when the searches of the first
/// angles (0° and the longest edges') find no rectangle within it.
/// Raises the system's error past the options' work limit (counted over every angle),
/// OptimumInterrupted when asked to stop.
std::optional<BestTurnedFit> FindBestTurnedFit(const std::vector<Point>& corners, double threshold,
                                               const BestOptions& options);

}  // namespace rectfit
