#include "engine/reference/reference_engine.h"

#include <cmath>

#include "core/fault.h"

namespace rectfit::reference {

// ---- Contour area and record 1 ----

RunContext CalculateRun(State& state) {
  return RunContext{state.SourceKind, state.StepCount, state.LoopIndex, false, nullptr, {}};
}

RunContext ReplayRun(State& state, int& counter) {
  return RunContext{state.ReplaySourceKind, state.ReplayStepCount, counter, false, nullptr, {}};
}

namespace {

/// The area under the contour's segments 1-2 .. (N-1)-N, signed by direction for a file contour.
double SumContourArea(State& state, RunContext& run) {
  const int n = state.PointCount;
  const bool signedTerms = run.SourceKind == 1;
  double sum = 0;
  double term = state.SegmentTerm;
  for (int i = 1; i <= n - 1; ++i) {
    const double x1 = state.PointX[i], x2 = state.PointX[i + 1];
    term = std::fabs(x1 - x2) * std::fabs(state.PointY[i] + state.PointY[i + 1]) / 2;
    if (signedTerms && x1 > x2) term = -term;
    sum += term;
  }
  // Coordinates are finite, so a non-finite sum means a term or the sum overflowed.
  if (!std::isfinite(sum)) RaiseFault(OverflowText);
  if (n >= 2) run.LoopIndex = n - 1;
  state.SegmentTerm = term;
  return sum;
}

}  // namespace

void StartRun(State& state, RunContext& run) {
  const double s0 =
      Stored(Stored(state.BoxXMax - state.BoxXMin) * Stored(state.BoxYMax - state.BoxYMin));
  state.WorkArea = s0;
  state.ContourArea = 0;
  state.ContourArea = std::fabs(SumContourArea(state, run));

  state.CandArea[1] = state.WorkArea;
  if (run.GraphContourArea != nullptr) {
    *run.GraphContourArea = state.ContourArea;
  } else {
    state.ContourAreaCopy = state.ContourArea;
  }
  state.ClipArea[1] = state.ContourArea;

  if (!(run.SkipZeroStartArea && state.CandArea[1] == 0)) {
    state.StepError2[1][1] =
        Divide(Stored(state.CandArea[1] - state.ClipArea[1]), state.CandArea[1]);
  }
  state.ChosenEdge[1] = 1;
  run.StepCount = 1;
}

// ---- Candidate evaluation ----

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

// ---- Edge choice, iteration and results ----

void ChooseEdge(State& s, RunContext& run) {
  double best = -1e20;
  // When no score exceeds -1e20 (degenerate rectangles only), edge 1 is chosen.
  int choice = EdgeRight;
  for (int j = 1; j <= 4; ++j) {
    if (s.EdgeScore[j] > best) {
      best = s.EdgeScore[j];
      choice = j;
    }
  }
  // The new edge is the candidate edge of the evaluation: the same value, computed the same way.
  switch (choice) {
    case EdgeRight:
      s.BoxXMax = Stored(s.BoxXMax - s.Step);
      break;
    case EdgeLeft:
      s.BoxXMin = Stored(s.BoxXMin + s.Step);
      break;
    case EdgeTop:
      s.BoxYMax = Stored(s.BoxYMax - s.Step);
      break;
    default:
      s.BoxYMin = Stored(s.BoxYMin + s.Step);
      break;
  }
  if (run.AfterMove) run.AfterMove(choice);
  s.ChosenEdge[run.StepCount] = choice;
}

void IterateMoves(State& s, RunContext& run) {
  while (s.StepError2[run.StepCount][s.ChosenEdge[run.StepCount]] > s.MinError2) {
    EvaluateCandidates(s, run);
    ChooseEdge(s, run);
    if (s.BoxYMin > s.BoxYMax) return;
    if (s.BoxXMin > s.BoxXMax) return;
  }
}

Results ShowResults(State& s, RunContext& run) {
  s.WorkArea = 0;
  for (int r = 2; r <= run.StepCount; ++r) {
    run.LoopIndex = r - 1;
    s.WorkArea = Stored(s.WorkArea + s.StepCutArea[r][s.ChosenEdge[r]]);
  }
  Results results;
  results.Type1 = Divide(s.WorkArea, s.ContourAreaCopy);
  // The shown type II error is the final one itself when it is not negative, else 0.
  const double type2 = s.StepError2[run.StepCount][s.ChosenEdge[run.StepCount]];
  results.Type2 = type2 >= 0 ? type2 : 0;
  results.Moves = run.StepCount - 1;
  return results;
}

}  // namespace rectfit::reference
