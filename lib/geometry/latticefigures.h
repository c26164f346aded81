#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace rectfit {

/// The lines of one family: from + i·step towards the other side, i = 0 .. count − 1.
inline std::vector<double> Lines(std::int64_t count,
                                 const std::function<double(std::int64_t)>& at) {
  std::vector<double> lines(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i)
    lines[static_cast<std::size_t>(i)] = at(i);
  return lines;
}

/// `value` within [lo, hi]; lo for a value that is not a number.
inline double Limited(double value, double lo, double hi) {
  if (!(value > lo)) return lo;
  return value < hi ? value : hi;
}

/// The type I error of a rectangle holding `area` of the contour; never larger for more area.
inline double Type1For(double area, double contourArea) {
  const double inside = Limited(area, 0.0, contourArea);
  return Limited((contourArea - inside) / contourArea, 0.0, 1.0);
}

inline double Type2For(double area, double contourArea, double boxArea) {
  const double inside = Limited(area, 0.0, contourArea);
  return Limited((boxArea - inside) / boxArea, 0.0, 1.0);
}

}  // namespace rectfit
