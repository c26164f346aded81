/*
 * Tries moving each rectangle edge inwards by one step and writes the trials' errors and cut-off
 * areas as one new record. Candidate edges and areas go into the run's scratch first, because the
 * band sums are taken over them. The sums then give errors, cut areas and finally the edge scores
 * that ChooseEdge reads; the rectangle itself stays where it is.
 */
#include <array>
#include <cmath>

#include "core/fault.h"
#include "engine/band.h"
#include "engine/engine.h"

namespace rectfit {

void EvaluateCandidates(EngineState& s, RunContext& run) {
  const int r = run.StepCount + 1;
  if (r > MaxRecords) RaiseFault(TooManyMovesText);
  s.MakeRoomForRecord(r);
  Evaluation& e = run.Scratch;

  e.CandXMax = FiniteOrFault(s.BoxXMax - s.Step);
  e.CandXMin = FiniteOrFault(s.BoxXMin + s.Step);
  e.CandYMax = FiniteOrFault(s.BoxYMax - s.Step);
  e.CandYMin = FiniteOrFault(s.BoxYMin + s.Step);

  const double width = FiniteOrFault(s.BoxXMax - s.BoxXMin);
  const double height = FiniteOrFault(s.BoxYMax - s.BoxYMin);
  e.CandArea[1] = FiniteOrFault(FiniteOrFault(e.CandXMax - s.BoxXMin) * height);
  e.CandArea[2] = FiniteOrFault(FiniteOrFault(s.BoxXMax - e.CandXMin) * height);
  e.CandArea[3] = FiniteOrFault(width * FiniteOrFault(e.CandYMax - s.BoxYMin));
  e.CandArea[4] = FiniteOrFault(width * FiniteOrFault(s.BoxYMax - e.CandYMin));

  constexpr int FirstBand = IndexOf(Band::RightMovedIn), LastBand = IndexOf(Band::BottomStrip);
  for (int k = FirstBand; k <= LastBand; ++k)
    e.ClipArea[k] = 0;
  const bool signedTerms = run.SourceKind == ContourKind::Points;
  const std::array<double, 9> sums = run.Sums->BandSums(s, run);
  // Coordinates are finite, so a non-finite sum means a term or the sum overflowed.
  for (int k = FirstBand; k <= LastBand; ++k) {
    if (!std::isfinite(sums[k])) RaiseFault(OverflowText);
  }
  for (int k = FirstBand; k <= LastBand; ++k) {
    e.ClipArea[k] = signedTerms ? std::fabs(sums[k]) : sums[k];
  }

  for (int j = EdgeRight; j <= EdgeBottom; ++j) {
    const Edge edge = static_cast<Edge>(j);
    // With a candidate area of 50 of which 45 is covered, the error is (50 - 45) / 50 = 0.1; if
    // the strip cut off has area 10, the score below becomes 0.1 / 10 = 0.01.
    if (e.CandArea[j] != 0) {
      s.StepError2[r][j] = FiniteOrFault(
          FiniteOrFault(e.CandArea[j] - e.ClipArea[IndexOf(MovedIn(edge))]) / e.CandArea[j]);
    }
    s.StepCutArea[r][j] = e.ClipArea[IndexOf(StripCutBy(edge))];
  }
  // Counted only once the record's errors and cut areas are complete.
  run.StepCount = r;

  for (int j = EdgeRight; j <= EdgeBottom; ++j) {
    const double cut = e.ClipArea[IndexOf(StripCutBy(static_cast<Edge>(j)))];
    if (cut != 0) s.EdgeScore[j] = FiniteOrFault(s.StepError2[r][j] / cut);
  }
}

}  // namespace rectfit
