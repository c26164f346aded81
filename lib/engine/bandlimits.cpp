#include "engine/bandlimits.h"

#include <cmath>

namespace rectfit {

namespace {

bool IsVertical(int k) {
  return k == 1 || k == 5 || k == 2 || k == 6;
}

}  // namespace

BandLimits BandLimitsOf(const State& s, int k) {
  switch (k) {
    case 1:
      return {s.BoxXMin, s.CandXMax, s.BoxYMin, s.BoxYMax};
    case 5:
      return {s.CandXMax, s.BoxXMax, s.BoxYMin, s.BoxYMax};
    case 2:
      return {s.CandXMin, s.BoxXMax, s.BoxYMin, s.BoxYMax};
    case 6:
      return {s.BoxXMin, s.CandXMin, s.BoxYMin, s.BoxYMax};
    case 3:
      return {s.BoxYMin, s.CandYMax, s.BoxXMin, s.BoxXMax};
    case 7:
      return {s.CandYMax, s.BoxYMax, s.BoxXMin, s.BoxXMax};
    case 4:
      return {s.CandYMin, s.BoxYMax, s.BoxXMin, s.BoxXMax};
    default:
      return {s.BoxYMin, s.CandYMin, s.BoxXMin, s.BoxXMax};
  }
}

/// The factors of band k's edge tests, from its limits alone: QLo and QHi are the rectangle's
/// two other edges (BoxYMin and BoxYMax for a vertical band, BoxXMin and BoxXMax for a horizontal
/// one), so that a band's terms depend on nothing but the contour and its limits.
void SetFactors(BandInputs& in, int k, const BandLimits& lim) {
  if (in.Vertical) {
    in.FirstFactor = (k == 1 || k == 5) ? lim.QHi : std::fabs(lim.QHi);
    in.SecondFactor = std::fabs(lim.QLo);
  } else {
    in.FirstFactor = std::fabs(lim.QLo);
    in.SecondFactor = std::fabs(lim.QHi);
  }
}

BandInputs BandInputsOf(const State& s, const SegmentCache& cache, int k, const BandLimits& lim) {
  BandInputs in;
  in.Vertical = IsVertical(k);
  if (in.Vertical) {
    in.P = &s.PointX[1];
    in.Q = &s.PointY[1];
    in.Length = cache.SignedWidth.data();
  } else {
    in.P = &s.PointY[1];
    in.Q = &s.PointX[1];
    in.Length = cache.SignedHeight.data();
  }
  SetFactors(in, k, lim);
  return in;
}

}  // namespace rectfit
