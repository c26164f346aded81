#pragma once

#include <optional>
#include <vector>

#include "draw/surface.h"

namespace rectfit {

/// A point of the plot: exact type II error across, exact type I error up.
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

/// The plot on a fresh `surface`: both axes from 0, labelled with their errors and ticks every
/// tenth, the optimal frontier as a green line (broken where a bound has no rectangle), the
/// greedy records as blue crosses, and a legend at the top right.
void DrawFrontierPlot(const FrontierPlotData& data, DrawingSurface& surface);

}  // namespace rectfit
