#pragma once

// Many contours in one call: converted together, run on threads without the interpreter.

#include <pybind11/pybind11.h>

#include "python/realargument.h"

namespace rectfit {

/// Runs every contour of `contours` (arrays as fit takes them) on `threads` threads, letting go
/// of the interpreter once for all of them. Returns one (run or exception, optimum or None, the
/// texts its warnings are issued with) per contour, in order. Ctrl-C ends it within a few
/// milliseconds beyond the runs under way, with the handler's exception.
pybind11::list FitBatch(const pybind11::sequence& contours, RealArgument step,
                        RealArgument threshold, bool shiftToAxes, bool optimum, int threads);

}  // namespace rectfit
