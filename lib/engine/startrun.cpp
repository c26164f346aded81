#include <cmath>

#include "core/fault.h"
#include "engine/engine.h"

namespace rectfit {

RunContext CalculateRun(RunCounters& counters) {
  return RunContext{counters.SourceKind, counters.StepCount, counters.LoopIndex, nullptr, {}};
}

namespace {

/// The area under the contour's segments 1-2 .. (N-1)-N, signed by direction for a file contour.
double SumContourArea(EngineState& state, RunContext& run) {
  const ContourAreaSum area = run.Sums->ContourArea(state, run);
  // Coordinates are finite, so a non-finite sum means a term or the sum overflowed.
  if (!std::isfinite(area.Sum)) RaiseFault(OverflowText);
  if (state.PointCount >= 2) {
    run.LoopIndex = state.PointCount - 1;
    state.SegmentTerm = area.LastTerm;
  }
  return area.Sum;
}

}  // namespace

void StartRun(EngineState& state, RunContext& run) {
  const double s0 = FiniteOrFault(FiniteOrFault(state.BoxXMax - state.BoxXMin) *
                                  FiniteOrFault(state.BoxYMax - state.BoxYMin));
  state.WorkArea = s0;
  state.ContourArea = 0;
  state.ContourArea = std::fabs(SumContourArea(state, run));

  Evaluation& e = run.Scratch;
  e.CandArea[1] = state.WorkArea;
  if (run.Variant == nullptr || run.Variant->TakeContourArea(state.ContourArea)) {
    state.ContourAreaCopy = state.ContourArea;
  }
  e.ClipArea[1] = state.ContourArea;

  if (run.Variant == nullptr || run.Variant->ComputesStartError(e.CandArea[1])) {
    state.StepError2[1][1] = Divide(FiniteOrFault(e.CandArea[1] - e.ClipArea[1]), e.CandArea[1]);
  }
  state.ChosenEdge[1] = EdgeRight;
  run.StepCount = 1;
}

bool RunVariant::ComputesStartError(double /*startArea*/) const {
  return true;
}

bool RunVariant::TakeContourArea(double /*area*/) {
  return true;
}

void RunVariant::EdgeMoved(Edge /*edge*/) {}

bool RunVariant::ShowsResults() const {
  return true;
}

}  // namespace rectfit
