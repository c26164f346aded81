#pragma once

#include <algorithm>
#include <memory>

#include "calculate/state.h"
#include "testing.h"

namespace rectfit::testing {

/// A fresh zero state, as at program start.
inline std::unique_ptr<State> FreshState() {
  return std::make_unique<State>();
}

/// Puts a contour already on the axes into the state as a file contour: the points, their
/// extremes and the starting rectangle equal to them.
inline void LoadFileContour(State& s, const Points& points, double step, double minError2) {
  s.PointCount = static_cast<int>(points.size());
  double xmin = 1e20, xmax = -1e20, ymin = 1e20, ymax = -1e20;
  for (std::size_t i = 0; i < points.size(); ++i) {
    s.PointX[i + 1] = points[i].first;
    s.PointY[i + 1] = points[i].second;
    xmin = std::min(xmin, points[i].first);
    xmax = std::max(xmax, points[i].first);
    ymin = std::min(ymin, points[i].second);
    ymax = std::max(ymax, points[i].second);
  }
  s.DataXMin = s.BoxXMin = xmin;
  s.DataXMax = s.BoxXMax = xmax;
  s.DataYMin = s.BoxYMin = ymin;
  s.DataYMax = s.BoxYMax = ymax;
  s.SourceKind = ContourKind::Points;
  s.Step = step;
  s.MinError2 = minError2;
}

}  // namespace rectfit::testing
