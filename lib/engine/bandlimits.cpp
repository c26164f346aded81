/*
 * Gives a band its limits and the arrays its edge tests read. Horizontal bands use the same layout
 * with x and y swapped.
 */
#include "engine/bandlimits.h"

#include <cmath>

namespace rectfit {

BandLimits BandLimitsOf(const EngineState& s, const Evaluation& e, Band k) {
  switch (k) {
    // With x from 0 to 10 and CandXMax 9, this band spans 0 to 9 and its strip 9 to 10.
    case Band::RightMovedIn:
      return {s.BoxXMin, e.CandXMax, s.BoxYMin, s.BoxYMax};
    case Band::RightStrip:
      return {e.CandXMax, s.BoxXMax, s.BoxYMin, s.BoxYMax};
    case Band::LeftMovedIn:
      return {e.CandXMin, s.BoxXMax, s.BoxYMin, s.BoxYMax};
    case Band::LeftStrip:
      return {s.BoxXMin, e.CandXMin, s.BoxYMin, s.BoxYMax};
    case Band::TopMovedIn:
      return {s.BoxYMin, e.CandYMax, s.BoxXMin, s.BoxXMax};
    case Band::TopStrip:
      return {e.CandYMax, s.BoxYMax, s.BoxXMin, s.BoxXMax};
    case Band::BottomMovedIn:
      return {e.CandYMin, s.BoxYMax, s.BoxXMin, s.BoxXMax};
    case Band::BottomStrip:
    default:
      return {s.BoxYMin, e.CandYMin, s.BoxXMin, s.BoxXMax};
  }
}

BandInputs BandInputsOf(const EngineState& s, const SegmentCache& cache, Band k,
                        const BandLimits& lim) {
  BandInputs in;
  in.Vertical = IsVertical(k);
  if (in.Vertical) {
    // Element 0 is unused, so the pointers start at 1. They borrow from the state and cache, and
    // regrowing those arrays would leave them dangling.
    in.P = &s.PointX[1];
    in.Q = &s.PointY[1];
    in.Length = cache.SignedWidth.data();
  } else {
    in.P = &s.PointY[1];
    in.Q = &s.PointX[1];
    in.Length = cache.SignedHeight.data();
  }
  // Needs in.Vertical already set, since it chooses the factors by it.
  SetFactors(in, k, lim);
  return in;
}

}  // namespace rectfit
