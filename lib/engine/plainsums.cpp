// The plain sums: every term computed from the points as it comes and added in segment order.
// For a short contour they cost less than the blocks' bookkeeping saves.

#include <algorithm>
#include <cmath>

#include "engine/engine.h"

namespace rectfit {

namespace {

/// The area under the contour's segments 1-2 .. (N-1)-N, signed by direction for a file contour.
ContourAreaSum PlainContourArea(const EngineState& state, RunContext& run) {
  const bool signedTerms = run.SourceKind == ContourKind::Points;
  const double* x = state.PointX.data();
  const double* y = state.PointY.data();
  ContourAreaSum area;
  for (int i = 1; i <= state.PointCount - 1; ++i) {
    const double x1 = x[i], x2 = x[i + 1];
    double term = std::fabs(x1 - x2) * std::fabs(y[i] + y[i + 1]) / 2;
    if (signedTerms && x1 > x2) term = -term;
    area.Sum += term;
    area.LastTerm = term;
  }
  return area;
}

inline bool InBand(double p, double lo, double hi) {
  return lo <= p && p <= hi;
}

/// Adds a band's term when the segment's first point lies in the band (a branch: most bands of
/// most segments add nothing, and their sums' chains of additions stay short).
inline void AddIf(double& sum, bool inBand, double term) {
  if (inBand) sum += term;
}

/// The vertical terms of a segment whose first point lies in a vertical band: the term depends
/// on the band only through the sign of the top edge's factor, so it is computed once for the
/// bands that take the top edge as it is (1, 5) and for those that take its magnitude (2, 6).
/// The last test that holds wins, as in a term computed for each band.
struct VerticalTerms {
  double Top = 0, Bottom = 0;
};

inline VerticalTerms VerticalTermsOf(double w, double y1, double y2, double yMin, double yMax) {
  VerticalTerms t;
  if (yMin <= y1 && y1 <= yMax) t.Top = t.Bottom = w * (std::fabs(y1) + std::fabs(y2)) / 2;
  if (y1 >= yMax) {
    t.Top = w * yMax;
    t.Bottom = w * std::fabs(yMax);
  }
  if (y1 <= yMin) t.Top = t.Bottom = w * std::fabs(yMin);
  return t;
}

/// The term of a segment whose first point lies in a horizontal band, with x and y exchanged.
inline double HorizontalTermOf(double h, double x1, double x2, double xMin, double xMax) {
  double t = 0;
  if (xMin <= x1 && x1 <= xMax) t = h * (std::fabs(x1) + std::fabs(x2)) / 2;
  if (x1 <= xMin) t = h * std::fabs(xMin);
  if (x1 >= xMax) t = h * std::fabs(xMax);
  return t;
}

/// The least lower and the greatest upper limit of four bands: a point outside them lies in
/// none of the bands.
struct Hull {
  double Lo, Hi;
  bool Holds(double p) const { return Lo <= p && p <= Hi; }
};

Hull HullOf(double boxMin, double boxMax, double candMin, double candMax) {
  return {std::min({boxMin, candMax, candMin}), std::max({candMax, boxMax, candMin})};
}

/// The eight band sums in one pass over the segments; the terms of a segment only for the bands
/// its first point may lie in.
std::array<double, 9> PlainBandSums(const EngineState& s, RunContext& run) {
  const bool signedTerms = run.SourceKind == ContourKind::Points;
  const double* x = s.PointX.data();
  const double* y = s.PointY.data();
  const double xMin = s.BoxXMin, xMax = s.BoxXMax, yMin = s.BoxYMin, yMax = s.BoxYMax;
  const Evaluation& e = run.Scratch;
  const double candXMin = e.CandXMin, candXMax = e.CandXMax;
  const double candYMin = e.CandYMin, candYMax = e.CandYMax;
  const Hull vertical = HullOf(xMin, xMax, candXMin, candXMax);
  const Hull horizontal = HullOf(yMin, yMax, candYMin, candYMax);
  std::array<double, 9> clip{};
  for (int i = 1; i <= s.PointCount - 1; ++i) {
    const double x1 = x[i], x2 = x[i + 1];
    const double y1 = y[i], y2 = y[i + 1];
    // Negating a product is exact, so the sign rule may negate a factor instead of the term.
    if (vertical.Holds(x1)) {
      double w = std::fabs(std::fabs(x1) - std::fabs(x2));
      if (signedTerms && x1 > x2) w = -w;
      const VerticalTerms t = VerticalTermsOf(w, y1, y2, yMin, yMax);
      // In the order k = 1, 5, 2, 6.
      AddIf(clip[1], InBand(x1, xMin, candXMax), t.Top);
      AddIf(clip[5], InBand(x1, candXMax, xMax), t.Top);
      AddIf(clip[2], InBand(x1, candXMin, xMax), t.Bottom);
      AddIf(clip[6], InBand(x1, xMin, candXMin), t.Bottom);
    }
    if (horizontal.Holds(y1)) {
      double h = std::fabs(std::fabs(y1) - std::fabs(y2));
      if (signedTerms && y1 > y2) h = -h;
      const double t = HorizontalTermOf(h, x1, x2, xMin, xMax);
      // In the order k = 3, 7, 4, 8.
      AddIf(clip[3], InBand(y1, yMin, candYMax), t);
      AddIf(clip[7], InBand(y1, candYMax, yMax), t);
      AddIf(clip[4], InBand(y1, candYMin, yMax), t);
      AddIf(clip[8], InBand(y1, yMin, candYMin), t);
    }
  }
  return clip;
}

}  // namespace

const RunSums PlainSums{PlainContourArea, PlainBandSums};

}  // namespace rectfit
