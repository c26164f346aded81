#pragma once

#include <optional>
#include <vector>

namespace rectfit {

/// A point of the frontier plot: exact type II error across, exact type I error up.
struct ErrorPoint {
  double Type2 = 0;
  double Type1 = 0;
};

/// What the frontier plot shows: the least type I error reachable for each bound on the type II
/// error (absent where no rectangle meets the bound), and the greedy run's records.
struct FrontierPlotData {
  std::vector<std::optional<ErrorPoint>> Optimum;  // (bound, least type I), bounds ascending
  std::vector<ErrorPoint> Greedy;
};

}  // namespace rectfit
