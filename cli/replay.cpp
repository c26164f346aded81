#include "cli/replay.h"

#include <optional>

#include "checks/runboxes.h"
#include "checks/runwarnings.h"
#include "rectfit/staterun.h"

namespace rectfit {

ReplayedRun::ReplayedRun(const NumberLocale& locale, const RunInputs& inputs)
    // The windows' memory has room for every point and record from the start.
    : form_(locale), shiftToAxes_(inputs.ShiftToAxes) {
  form_.Edit[SemiAxisAEdit] = inputs.Ellipse[0];
  form_.Edit[SemiAxisBEdit] = inputs.Ellipse[1];
  form_.Edit[PointsEdit] = inputs.Ellipse[2];
  form_.Edit[StepEdit] = inputs.Step;
  form_.Edit[ThresholdEdit] = inputs.Threshold;
  if (inputs.File) {
    form_.RadioButton1 = false;
    form_.OpenDialogFileName = *inputs.File;
  }
}

Run ReplayedRun::Calculate(const std::vector<Point>* points) {
  if (points != nullptr) form_.RadioButton1 = false;
  double shiftX = 0, shiftY = 0;
  ContourReadOptions read;
  read.ShiftX = &shiftX;
  read.ShiftY = &shiftY;
  read.ShiftToAxes = shiftToAxes_;
  const Results figures = rectfit::Calculate(state_.Memory(), form_, read, points);
  const EngineState& engine = state_.Engine();
  const RunCounters& counters = state_.Counters();
  const std::optional<ContourPolygon> polygon = ContourPolygonOf(engine);
  Run run = RunOfState(engine, counters, figures, shiftX, shiftY);
  GivePolygon(run, polygon);
  run.Warnings = CheckRun({engine, engine.MinError2, counters.SourceKind, figures, run.FinalExact(),
                           polygon.has_value(), shiftX, shiftY});
  return run;
}

}  // namespace rectfit
