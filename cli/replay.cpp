/*
 * Runs the calculation on engine memory that the object keeps, so that a window can continue from
 * where it ended. The typed inputs become form fields first; the calculation reads that form. Its
 * state, figures and shifts are then gathered into a run value with its warnings.
 */
#include "cli/replay.h"

#include <optional>

#include "checks/runboxes.h"
#include "checks/runwarnings.h"
#include "geometry/shape.h"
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

EngineMemory& ReplayedRun::Left() {
  return state_.LeftMemory();
}

Run ReplayedRun::Calculate(const std::vector<Point>* points, const Shape* whole, std::size_t part) {
  // The form is a member, so this choice outlasts the call and Form() hands it on too.
  if (points != nullptr) form_.RadioButton1 = false;
  double shiftX = 0, shiftY = 0;
  ContourReadOptions read;
  read.ShiftX = &shiftX;
  read.ShiftY = &shiftY;
  read.ShiftToAxes = shiftToAxes_;
  const Results figures = rectfit::Calculate(state_.Memory(), form_, read, points);
  const EngineState& engine = state_.Engine();
  const RunCounters& counters = state_.Counters();
  Run run = RunOfState(engine, counters, figures, shiftX, shiftY);
  // The shifts come back from Calculate through the read options' pointers, so the whole shape can
  // be moved only after it.
  if (whole != nullptr) {
    GiveWholeShape(run, ShiftedChainOf(*whole, shiftX, shiftY));
  } else {
    GivePolygon(run, ContourPolygonOf(engine));
  }
  // The check takes the run's exact figures and polygon, so it follows the branch that supplies
  // them.
  run.Warnings = CheckRun({engine, engine.MinError2, counters.SourceKind, figures, run.FinalExact(),
                           run.Polygon().has_value(), shiftX, shiftY});
  if (whole != nullptr)
    run.Warnings.push_back({WarningKind::PartOfShape,
                            Estimate::None,
                            {static_cast<double>(part), static_cast<double>(whole->Parts.size()),
                             static_cast<double>(RingCountOf(*whole))}});
  return run;
}

}  // namespace rectfit
