#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/fault.h"

namespace rectfit::testing {

/// The fault's text, or "" when `action` succeeds.
inline std::string FaultText(const std::function<void()>& action) {
  try {
    action();
  } catch (const Fault& fault) {
    return fault.what();
  }
  return "";
}

using Points = std::vector<std::pair<double, double>>;

/// The 17-point diamond around (1, 1) with corners on [0, 2] × [0, 2], closed.
inline Points Diamond() {
  return {{0, 1},     {0.25, 1.25}, {0.5, 1.5}, {0.75, 1.75}, {1, 2},     {1.25, 1.75},
          {1.5, 1.5}, {1.75, 1.25}, {2, 1},     {1.75, 0.75}, {1.5, 0.5}, {1.25, 0.25},
          {1, 0},     {0.75, 0.25}, {0.5, 0.5}, {0.25, 0.75}, {0, 1}};
}

}  // namespace rectfit::testing
