#pragma once

// Many contours in one call: converted together, run on threads without the interpreter.

#include <pybind11/pybind11.h>

#include "python/realargument.h"

namespace rectfit {

/// Runs every contour of `contours` (arrays as fit takes them) on `threads` threads, letting go
/// of the interpreter once for all of them. Returns one (fitType(run, inputs) or the exception,
/// the texts its warnings are issued with, none without `texts`) per contour, in order; with
/// `optimum` (its search's answer or None) between the two. Ctrl-C ends it within a few
/// milliseconds beyond the runs under way, with the handler's exception.
pybind11::list FitBatch(const pybind11::sequence& contours, RealArgument step,
                        RealArgument threshold, bool shiftToAxes, bool optimum, int threads,
                        const pybind11::handle& fitType, const pybind11::handle& inputs,
                        bool texts);

}  // namespace rectfit
