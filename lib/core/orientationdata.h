#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace rectfit {

/// What the orientation plot shows: each angle tried (ascending, in degrees) with the least
/// exact type I error of its lattice (absent where no rectangle meets the threshold), and which
/// of them is the answer.
struct OrientationPlotData {
  std::vector<double> Angles;
  std::vector<std::optional<double>> Type1;
  std::optional<std::size_t> Answer;
};

}  // namespace rectfit
