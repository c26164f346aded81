#include "cli/replay.h"

#include <optional>

#include "checks/runboxes.h"
#include "checks/runwarnings.h"
#include "rectfit/staterun.h"

namespace rectfit {

ReplayedRun::ReplayedRun(const NumberLocale& locale, const RunInputs& inputs)
    // The windows' state has room for every point and record from the start.
    : state_(std::make_unique<State>()), form_(locale), shiftToAxes_(inputs.ShiftToAxes) {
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
  const Results figures = rectfit::Calculate(*state_, form_, read, points);
  const std::optional<ContourPolygon> polygon = ContourPolygonOf(*state_);
  Run run = RunOfState(*state_, *state_, figures, shiftX, shiftY);
  GivePolygon(run, polygon);
  run.Warnings = CheckRun({*state_, state_->MinError2, state_->SourceKind, figures,
                           run.FinalExact(), polygon.has_value(), shiftX, shiftY});
  return run;
}

}  // namespace rectfit
