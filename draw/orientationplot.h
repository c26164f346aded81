#pragma once

#include <optional>
#include <vector>

#include "draw/surface.h"

namespace rectfit {

/// What the orientation plot shows: each angle tried (ascending, in degrees) with the least
/// exact type I error of its lattice (absent where no rectangle meets the threshold), and which
/// of them is the answer.
struct OrientationPlotData {
  std::vector<double> Angles;
  std::vector<std::optional<double>> Type1;
  std::optional<std::size_t> Answer;
};

/// The plot on a fresh `surface`: the angle from 0° to 90° across with ticks every 10°, the
/// least type I error up from 0 with ticks every tenth, the angles as a green line (broken
/// where an angle has no rectangle), the answer as a red cross with its angle written beside.
void DrawOrientationPlot(const OrientationPlotData& data, DrawingSurface& surface);

}  // namespace rectfit
