/*
 * Opens a run by measuring the starting rectangle and the contour and writing both areas, with the
 * relative error between them, as record 1. The segment cache must be prepared before the
 * contour's area is summed, since the sum takes its segment count and term buffer from it. An
 * overflowing sum ends the start with a fault before record 1 is written.
 */
#include <algorithm>
#include <cmath>

#include "core/fault.h"
#include "engine/engine.h"
#include "engine/kernels.h"
#include "engine/ordersum.h"
#include "engine/segments.h"

namespace rectfit {

RunContext CalculateRun(State& state) {
  return RunContext{state.SourceKind, state.StepCount, state.LoopIndex, false, nullptr, {}};
}

RunContext ReplayRun(State& state, int& counter) {
  return RunContext{state.ReplaySourceKind, state.ReplayStepCount, counter, false, nullptr, {}};
}

namespace {

/// The area under the contour's segments 1-2 .. (N-1)-N, signed by direction for a file contour.
double SumContourArea(State& state, RunContext& run, SegmentCache& cache) {
  const int n = state.PointCount;
  const bool signedTerms = run.SourceKind == FileContour;
  double* terms = cache.Terms.data();
  double sum = 0;
  for (int first = 0; first < cache.Segments; first += KernelTerms) {
    const int count = std::min(KernelTerms, cache.Segments - first);
    AreaTerms(&state.PointX[first + 1], &state.PointY[first + 1], count, signedTerms, terms);
    // Carrying the running sum from batch to batch keeps the additions in segment order, on which
    // the rounding depends.
    sum = AddInOrder(sum, terms, count);
  }
  // Coordinates are finite, so a non-finite sum means a term or the sum overflowed.
  if (!std::isfinite(sum)) RaiseFault(OverflowText);
  // With fewer than two points, LoopIndex and SegmentTerm keep their earlier values.
  if (n >= 2) {
    run.LoopIndex = n - 1;
    // The last segment's term is the last one computed.
    state.SegmentTerm = terms[(cache.Segments - 1) % KernelTerms];
  }
  return sum;
}

}  // namespace

void StartRun(State& state, RunContext& run) {
  const double s0 =
      Stored(Stored(state.BoxXMax - state.BoxXMin) * Stored(state.BoxYMax - state.BoxYMin));
  state.WorkArea = s0;
  state.ContourArea = 0;
  if (!run.Segments) run.Segments = NewSegmentCache();
  SegmentCache& cache = *run.Segments;
  PrepareSegments(state, run.SourceKind == FileContour, cache);
  state.ContourArea = std::fabs(SumContourArea(state, run, cache));

  state.CandArea[1] = state.WorkArea;
  if (run.GraphContourArea != nullptr) {
    *run.GraphContourArea = state.ContourArea;
  } else {
    state.ContourAreaCopy = state.ContourArea;
  }
  state.ClipArea[1] = state.ContourArea;

  // A rectangle of area 60 around a contour of area 45 gives (60 - 45) / 60 = 0.25; when skipped,
  // the old entry stays.
  if (!(run.SkipZeroStartArea && state.CandArea[1] == 0)) {
    state.StepError2[1][1] =
        Divide(Stored(state.CandArea[1] - state.ClipArea[1]), state.CandArea[1]);
  }
  state.ChosenEdge[1] = EdgeRight;
  run.StepCount = 1;
}

}  // namespace rectfit
