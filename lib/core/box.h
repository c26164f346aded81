#pragma once

#include "core/point.h"

namespace rectfit {

/// An axis-parallel rectangle [XMin, XMax] × [YMin, YMax]. It has no area when its width or its
/// height is 0 or negative.
struct Box {
  double XMin = 0;
  double XMax = 0;
  double YMin = 0;
  double YMax = 0;
  friend bool operator==(const Box&, const Box&) = default;
};

}  // namespace rectfit
