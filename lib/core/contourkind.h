#pragma once

namespace rectfit {

/// Where a contour came from, the values of SourceKind and ReplaySourceKind: the sampled
/// ellipse, or points handed in (a contour file's or a caller's), whose segments' terms take the
/// sign rule of a file contour.
enum class ContourKind : int {
  Ellipse = 0,
  Points = 1,
};

}  // namespace rectfit
