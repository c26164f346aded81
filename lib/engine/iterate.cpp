#include "core/fault.h"
#include "engine/engine.h"

namespace rectfit {

void MoveEdge(Edge edge, double step, double& xmin, double& xmax, double& ymin, double& ymax) {
  // The new edge is the candidate edge of the evaluation: the same value, computed the same way.
  switch (edge) {
    case EdgeRight:
      xmax = FiniteOrFault(xmax - step);
      break;
    case EdgeLeft:
      xmin = FiniteOrFault(xmin + step);
      break;
    case EdgeTop:
      ymax = FiniteOrFault(ymax - step);
      break;
    case EdgeBottom:
      ymin = FiniteOrFault(ymin + step);
      break;
  }
}

void ChooseEdge(EngineState& s, RunContext& run) {
  double best = -1e20;
  // When no score exceeds -1e20 (degenerate rectangles only), edge 1 is chosen.
  Edge choice = EdgeRight;
  for (const Edge edge : {EdgeRight, EdgeLeft, EdgeTop, EdgeBottom}) {
    if (s.EdgeScore[edge] > best) {
      best = s.EdgeScore[edge];
      choice = edge;
    }
  }
  MoveEdge(choice, s.Step, s.BoxXMin, s.BoxXMax, s.BoxYMin, s.BoxYMax);
  if (run.Variant != nullptr) run.Variant->EdgeMoved(choice);
  s.ChosenEdge[run.StepCount] = choice;
}

void IterateMoves(EngineState& s, RunContext& run) {
  while (s.StepError2[run.StepCount][s.ChosenEdge[run.StepCount]] > s.MinError2) {
    EvaluateCandidates(s, run);
    ChooseEdge(s, run);
    if (s.BoxYMin > s.BoxYMax) return;
    if (s.BoxXMin > s.BoxXMax) return;
  }
}

Results ShowResults(EngineState& s, RunContext& run) {
  s.WorkArea = 0;
  for (int r = 2; r <= run.StepCount; ++r) {
    run.LoopIndex = r - 1;
    s.WorkArea = FiniteOrFault(s.WorkArea + s.StepCutArea[r][s.ChosenEdge[r]]);
  }
  Results results;
  results.Type1 = Divide(s.WorkArea, s.ContourAreaCopy);
  // The shown type II error is the final one itself when it is not negative, else 0.
  const double type2 = s.StepError2[run.StepCount][s.ChosenEdge[run.StepCount]];
  results.Type2 = type2 >= 0 ? type2 : 0;
  results.Moves = run.StepCount - 1;
  return results;
}

}  // namespace rectfit
