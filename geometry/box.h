#pragma once

namespace rectfit {

/// A corner of the contour polygon.
struct Vertex {
  double X = 0;
  double Y = 0;
  friend bool operator==(const Vertex&, const Vertex&) = default;
};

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
