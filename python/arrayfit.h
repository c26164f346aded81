#pragma once

// The compiled module's way for the call most callers make: rectfit.fit on a float64 (N, 2)
// array with the defaults but step, threshold and shift_to_axes, taken without pybind11's
// dispatch and with the package's Fit made here, since for a small contour each of those steps
// costs a good part of the run.

#include <pybind11/pybind11.h>

namespace rectfit {

namespace py = pybind11;

/// Adds fit_array(points, step, threshold, close, shift_to_axes, angle, part, lines, densify)
/// and set_fit_class(Fit) to `m`.
void DefineArrayFit(py::module_& m);

}  // namespace rectfit
