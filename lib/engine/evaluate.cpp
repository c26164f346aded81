#include <array>
#include <cmath>

#include "core/fault.h"
#include "engine/engine.h"

namespace rectfit {

void EvaluateCandidates(State& s, RunContext& run) {
  const int r = run.StepCount + 1;
  if (r > MaxRecords) RaiseFault(TooManyMovesText);
  s.MakeRoomForRecord(r);

  s.CandXMax = FiniteOrFault(s.BoxXMax - s.Step);
  s.CandXMin = FiniteOrFault(s.BoxXMin + s.Step);
  s.CandYMax = FiniteOrFault(s.BoxYMax - s.Step);
  s.CandYMin = FiniteOrFault(s.BoxYMin + s.Step);

  const double width = FiniteOrFault(s.BoxXMax - s.BoxXMin);
  const double height = FiniteOrFault(s.BoxYMax - s.BoxYMin);
  s.CandArea[1] = FiniteOrFault(FiniteOrFault(s.CandXMax - s.BoxXMin) * height);
  s.CandArea[2] = FiniteOrFault(FiniteOrFault(s.BoxXMax - s.CandXMin) * height);
  s.CandArea[3] = FiniteOrFault(width * FiniteOrFault(s.CandYMax - s.BoxYMin));
  s.CandArea[4] = FiniteOrFault(width * FiniteOrFault(s.BoxYMax - s.CandYMin));

  for (int k = 1; k <= 8; ++k)
    s.ClipArea[k] = 0;
  const bool signedTerms = run.SourceKind == ContourKind::Points;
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
      s.StepError2[r][j] =
          FiniteOrFault(FiniteOrFault(s.CandArea[j] - s.ClipArea[j]) / s.CandArea[j]);
    }
    s.StepCutArea[r][j] = s.ClipArea[4 + j];
  }
  run.StepCount = r;

  for (int j = 1; j <= 4; ++j) {
    if (s.ClipArea[4 + j] != 0)
      s.EdgeScore[j] = FiniteOrFault(s.StepError2[r][j] / s.ClipArea[4 + j]);
  }
}

}  // namespace rectfit
