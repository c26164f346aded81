#include "app/resultdetails.h"

namespace rectfit {

namespace {

/// Whether `a` and `b` hold the same contour and run parameters.
bool SameRun(const State& a, const State& b) {
  if (a.PointCount != b.PointCount || a.Step != b.Step || a.MinError2 != b.MinError2) return false;
  for (int i = 1; i <= a.PointCount; ++i)
    if (a.PointX[i] != b.PointX[i] || a.PointY[i] != b.PointY[i]) return false;
  return true;
}

}  // namespace

StudiedShape StudiedShapeOf(const State& state, const ResultDetails& details) {
  if (details.Run && details.Studied && SameRun(state, *details.Run)) return *details.Studied;
  return StudiedContourOf(state);
}

}  // namespace rectfit
