#pragma once

namespace rectfit {

/// The most points a contour may have.
inline constexpr int MaxPoints = 100000;
/// The most moves a run may make; its records are record 1, the starting rectangle, then one per
/// move.
inline constexpr int MaxMoves = 10000;
inline constexpr int MaxRecords = MaxMoves + 1;

}  // namespace rectfit
