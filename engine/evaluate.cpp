#include <cmath>

#include "app/state/fault.h"
#include "engine/engine.h"

namespace rectfit {

namespace {

/// The eight band sums of one evaluation, ClipArea[1..8] before the absolute values.
struct BandSums {
  double clip[9] = {};
};

/// Term of a vertical band whose test lo <= x1 <= hi holds: the segment's width times the
/// contour's height clipped to the rectangle. The last test that holds wins.
inline double VerticalTerm(const State& s, double w, double y1, double y2, bool signedTop) {
  double t = 0;
  if (s.BoxYMin <= y1 && y1 <= s.BoxYMax) t = w * (std::fabs(y1) + std::fabs(y2)) / 2;
  if (y1 >= s.BoxYMax) t = signedTop ? w * s.BoxYMax : w * std::fabs(s.BoxYMax);
  if (y1 <= s.BoxYMin) t = w * std::fabs(s.BoxYMin);
  return t;
}

/// Term of a horizontal band whose test lo <= y1 <= hi holds, with x and y exchanged.
inline double HorizontalTerm(const State& s, double h, double x1, double x2) {
  double t = 0;
  if (s.BoxXMin <= x1 && x1 <= s.BoxXMax) t = h * (std::fabs(x1) + std::fabs(x2)) / 2;
  if (x1 <= s.BoxXMin) t = h * std::fabs(s.BoxXMin);
  if (x1 >= s.BoxXMax) t = h * std::fabs(s.BoxXMax);
  return t;
}

inline bool InBand(double p, double lo, double hi) {
  return lo <= p && p <= hi;
}

BandSums SumBands(const State& s, bool signedTerms) {
  BandSums sums;
  double* clip = sums.clip;
  const int n = s.PointCount;
  for (int i = 1; i <= n - 1; ++i) {
    const double x1 = s.PointX[i], x2 = s.PointX[i + 1];
    const double y1 = s.PointY[i], y2 = s.PointY[i + 1];
    const double w = std::fabs(std::fabs(x1) - std::fabs(x2));
    const double h = std::fabs(std::fabs(y1) - std::fabs(y2));
    const bool backX = signedTerms && x1 > x2;
    const bool backY = signedTerms && y1 > y2;
    auto add = [](double& sum, double t, bool back) { sum += back ? -t : t; };

    // Vertical bands, in the order k = 1, 5, 2, 6.
    if (InBand(x1, s.BoxXMin, s.CandXMax)) add(clip[1], VerticalTerm(s, w, y1, y2, true), backX);
    if (InBand(x1, s.CandXMax, s.BoxXMax)) add(clip[5], VerticalTerm(s, w, y1, y2, true), backX);
    if (InBand(x1, s.CandXMin, s.BoxXMax)) add(clip[2], VerticalTerm(s, w, y1, y2, false), backX);
    if (InBand(x1, s.BoxXMin, s.CandXMin)) add(clip[6], VerticalTerm(s, w, y1, y2, false), backX);
    // Horizontal bands, in the order k = 3, 7, 4, 8.
    if (InBand(y1, s.BoxYMin, s.CandYMax)) add(clip[3], HorizontalTerm(s, h, x1, x2), backY);
    if (InBand(y1, s.CandYMax, s.BoxYMax)) add(clip[7], HorizontalTerm(s, h, x1, x2), backY);
    if (InBand(y1, s.CandYMin, s.BoxYMax)) add(clip[4], HorizontalTerm(s, h, x1, x2), backY);
    if (InBand(y1, s.BoxYMin, s.CandYMin)) add(clip[8], HorizontalTerm(s, h, x1, x2), backY);
  }
  // Coordinates are finite, so a non-finite sum means a term or the sum overflowed.
  for (int k = 1; k <= 8; ++k) {
    if (!std::isfinite(clip[k])) RaiseFault(OverflowText);
  }
  return sums;
}

}  // namespace

void EvaluateCandidates(State& s, RunContext& run) {
  const int r = run.StepCount + 1;
  if (r > MaxRecords) RaiseFault(TooManyMovesText);

  s.CandXMax = Stored(s.BoxXMax - s.Step);
  s.CandXMin = Stored(s.BoxXMin + s.Step);
  s.CandYMax = Stored(s.BoxYMax - s.Step);
  s.CandYMin = Stored(s.BoxYMin + s.Step);

  const double width = Stored(s.BoxXMax - s.BoxXMin);
  const double height = Stored(s.BoxYMax - s.BoxYMin);
  s.CandArea[1] = Stored(Stored(s.CandXMax - s.BoxXMin) * height);
  s.CandArea[2] = Stored(Stored(s.BoxXMax - s.CandXMin) * height);
  s.CandArea[3] = Stored(width * Stored(s.CandYMax - s.BoxYMin));
  s.CandArea[4] = Stored(width * Stored(s.BoxYMax - s.CandYMin));

  for (int k = 1; k <= 8; ++k)
    s.ClipArea[k] = 0;
  const bool signedTerms = run.SourceKind == 1;
  const BandSums sums = SumBands(s, signedTerms);
  for (int k = 1; k <= 8; ++k) {
    s.ClipArea[k] = signedTerms ? std::fabs(sums.clip[k]) : sums.clip[k];
  }

  for (int j = 1; j <= 4; ++j) {
    if (s.CandArea[j] != 0) {
      s.StepError2[r][j] = Stored(Stored(s.CandArea[j] - s.ClipArea[j]) / s.CandArea[j]);
    }
    s.StepCutArea[r][j] = s.ClipArea[4 + j];
  }
  run.StepCount = r;

  for (int j = 1; j <= 4; ++j) {
    if (s.ClipArea[4 + j] != 0) s.EdgeScore[j] = Stored(s.StepError2[r][j] / s.ClipArea[4 + j]);
  }
}

}  // namespace rectfit
