/*
 * Tries one step inwards on each edge: it computes the trial edges and areas, has the run's
 * BandSums fill the eight clip areas, and turns them into a type II error and a score per edge.
 * StepCount moves on once the record's rows are written, so a fault raised before that leaves the
 * count as it was.
 */
#include <array>
#include <cmath>

#include "core/fault.h"
#include "engine/engine.h"

namespace rectfit {

void EvaluateCandidates(State& s, RunContext& run) {
  const int r = run.StepCount + 1;
  if (r > MaxRecords) RaiseFault(TooManyMovesText);
  s.MakeRoomForRecord(r);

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
  const bool signedTerms = run.SourceKind == FileContour;
  const std::array<double, 9> sums = run.Sums->BandSums(s, run);
  // Coordinates are finite, so a non-finite sum means a term or the sum overflowed.
  for (int k = 1; k <= 8; ++k) {
    if (!std::isfinite(sums[k])) RaiseFault(OverflowText);
  }
  for (int k = 1; k <= 8; ++k) {
    s.ClipArea[k] = signedTerms ? std::fabs(sums[k]) : sums[k];
  }

  for (int j = 1; j <= 4; ++j) {
    if (s.CandArea[j] != 0) {
      // A trial area of 50 with a clip area of 40 gives (50 − 40) / 50 = 0.2.
      s.StepError2[r][j] = Stored(Stored(s.CandArea[j] - s.ClipArea[j]) / s.CandArea[j]);
    }
    s.StepCutArea[r][j] = s.ClipArea[4 + j];
  }
  run.StepCount = r;

  for (int j = 1; j <= 4; ++j) {
    // Where the move cuts off nothing, the edge keeps its score from before.
    if (s.ClipArea[4 + j] != 0) s.EdgeScore[j] = Stored(s.StepError2[r][j] / s.ClipArea[4 + j]);
  }
}

}  // namespace rectfit
