#pragma once

// The runs whose windows the drawing part replays (the picture window in the input's own frame,
// the graph window): the windows replay Calculate's run on the memory it left, so these runs are
// Calculate's on the windows' memory, as the main window runs them, held here as a handle whose
// engine values alone the runs read. Every other run is the value API's.

#include <cstddef>
#include <string>
#include <vector>

#include "calculate/calculate.h"
#include "calculate/heldstate.h"
#include "cli/results.h"
#include "core/point.h"
#include "rectfit/rectfit.h"

namespace rectfit {

/// Calculate on a state of its own, which stays for the windows' replays.
class ReplayedRun {
 public:
  /// The form's fields filled from `inputs`, read in `locale`.
  ReplayedRun(const NumberLocale& locale, const RunInputs& inputs);

  /// Calculate on `points` when given, the input's as they stand (shifted onto the axes as
  /// `inputs` ask), else on the inputs' ellipse; the run as a value, with its exact figures and
  /// warnings. With `whole`, the shape whose ring `part` the points are, the exact figures and
  /// optima are the whole shape's, as Approximate on the shape gives them. Raises what
  /// Calculate raises.
  Run Calculate(const std::vector<Point>* points, const Shape* whole = nullptr,
                std::size_t part = 0);

  /// The engine's memory that the run left, which the windows' replays continue, and the form
  /// they replay.
  EngineMemory& Left();
  const OptionForm& Form() const { return form_; }

 private:
  HeldState state_;
  OptionForm form_;
  bool shiftToAxes_ = false;
};

}  // namespace rectfit
