#pragma once

// The runs whose windows the drawing part replays (the picture window in the input's own frame,
// the graph window): the windows replay Calculate's run on the memory it left, so these runs are
// Calculate's on the windows' memory, as the main window runs them, held here as a handle whose
// engine values alone the runs read. Every other run is the value API's.

#include <string>
#include <vector>

#include "calculate/calculate.h"
#include "calculate/heldstate.h"
#include "cli/results.h"
#include "rectfit/rectfit.h"

namespace rectfit {

/// Calculate on a state of its own, which stays for the windows' replays.
class ReplayedRun {
 public:
  /// The form's fields filled from `inputs`, read in `locale`.
  ReplayedRun(const NumberLocale& locale, const RunInputs& inputs);

  /// Calculate on `points` when given, the input's as they stand (shifted onto the axes as
  /// `inputs` ask), else on the inputs' ellipse; the run as a value, with its exact figures and
  /// warnings. Raises what Calculate raises.
  Run Calculate(const std::vector<Point>* points);

  /// The state and the form the windows replay.
  State& Computed() { return state_.Memory(); }
  const OptionForm& Form() const { return form_; }

 private:
  HeldState state_;
  OptionForm form_;
  bool shiftToAxes_ = false;
};

}  // namespace rectfit
