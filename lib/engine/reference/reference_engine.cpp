#include "engine/reference/reference_engine.h"

#include <cmath>

#include "engine/band.h"

namespace rectfit::reference {

namespace {

/// The area under the contour's segments 1-2 .. (N-1)-N, signed by direction for a file contour.
ContourAreaSum ContourArea(const EngineState& state, RunContext& run) {
  const bool signedTerms = run.SourceKind == ContourKind::Points;
  ContourAreaSum area;
  for (int i = 1; i <= state.PointCount - 1; ++i) {
    const double x1 = state.PointX[i], x2 = state.PointX[i + 1];
    double term = std::fabs(x1 - x2) * std::fabs(state.PointY[i] + state.PointY[i + 1]) / 2;
    if (signedTerms && x1 > x2) term = -term;
    area.Sum += term;
    area.LastTerm = term;
  }
  return area;
}

/// Term of a vertical band whose test lo <= x1 <= hi holds: the segment's width times the
/// contour's height clipped to the rectangle. The last test that holds wins.
inline double VerticalTerm(const EngineState& s, double w, double y1, double y2, bool signedTop) {
  double t = 0;
  if (s.BoxYMin <= y1 && y1 <= s.BoxYMax) t = w * (std::fabs(y1) + std::fabs(y2)) / 2;
  if (y1 >= s.BoxYMax) t = signedTop ? w * s.BoxYMax : w * std::fabs(s.BoxYMax);
  if (y1 <= s.BoxYMin) t = w * std::fabs(s.BoxYMin);
  return t;
}

/// Term of a horizontal band whose test lo <= y1 <= hi holds, with x and y exchanged.
inline double HorizontalTerm(const EngineState& s, double h, double x1, double x2) {
  double t = 0;
  if (s.BoxXMin <= x1 && x1 <= s.BoxXMax) t = h * (std::fabs(x1) + std::fabs(x2)) / 2;
  if (x1 <= s.BoxXMin) t = h * std::fabs(s.BoxXMin);
  if (x1 >= s.BoxXMax) t = h * std::fabs(s.BoxXMax);
  return t;
}

inline bool InBand(double p, double lo, double hi) {
  return lo <= p && p <= hi;
}

/// The eight band sums in one pass over the segments.
std::array<double, 9> BandSums(const EngineState& s, RunContext& run) {
  const bool signedTerms = run.SourceKind == ContourKind::Points;
  const Evaluation& e = run.Scratch;
  std::array<double, 9> clip{};
  const int n = s.PointCount;
  for (int i = 1; i <= n - 1; ++i) {
    const double x1 = s.PointX[i], x2 = s.PointX[i + 1];
    const double y1 = s.PointY[i], y2 = s.PointY[i + 1];
    const double w = std::fabs(std::fabs(x1) - std::fabs(x2));
    const double h = std::fabs(std::fabs(y1) - std::fabs(y2));
    const bool backX = signedTerms && x1 > x2;
    const bool backY = signedTerms && y1 > y2;
    auto add = [](double& sum, double t, bool back) { sum += back ? -t : t; };

    // The vertical bands: the right edge moved in and its strip, then the left edge's.
    if (InBand(x1, s.BoxXMin, e.CandXMax))
      add(clip[IndexOf(Band::RightMovedIn)], VerticalTerm(s, w, y1, y2, true), backX);
    if (InBand(x1, e.CandXMax, s.BoxXMax))
      add(clip[IndexOf(Band::RightStrip)], VerticalTerm(s, w, y1, y2, true), backX);
    if (InBand(x1, e.CandXMin, s.BoxXMax))
      add(clip[IndexOf(Band::LeftMovedIn)], VerticalTerm(s, w, y1, y2, false), backX);
    if (InBand(x1, s.BoxXMin, e.CandXMin))
      add(clip[IndexOf(Band::LeftStrip)], VerticalTerm(s, w, y1, y2, false), backX);
    // The horizontal bands: the top edge moved in and its strip, then the bottom edge's.
    if (InBand(y1, s.BoxYMin, e.CandYMax))
      add(clip[IndexOf(Band::TopMovedIn)], HorizontalTerm(s, h, x1, x2), backY);
    if (InBand(y1, e.CandYMax, s.BoxYMax))
      add(clip[IndexOf(Band::TopStrip)], HorizontalTerm(s, h, x1, x2), backY);
    if (InBand(y1, e.CandYMin, s.BoxYMax))
      add(clip[IndexOf(Band::BottomMovedIn)], HorizontalTerm(s, h, x1, x2), backY);
    if (InBand(y1, s.BoxYMin, e.CandYMin))
      add(clip[IndexOf(Band::BottomStrip)], HorizontalTerm(s, h, x1, x2), backY);
  }
  return clip;
}

}  // namespace

const RunSums StepByStepSums{ContourArea, BandSums};

RunContext StepByStep(RunContext run) {
  run.Sums = &StepByStepSums;
  return run;
}

RunContext CalculateRun(RunCounters& counters) {
  return StepByStep(rectfit::CalculateRun(counters));
}

}  // namespace rectfit::reference
