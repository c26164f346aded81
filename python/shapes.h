#pragma once

#include <pybind11/pybind11.h>

namespace rectfit {

/// Defines the calls on shapes with holes and parts in the compiled module: a shape is a list of
/// parts, each a list of rings (the exterior first), each an (N, 2) array-like of reals, as the
/// package's layer hands them in.
void DefineShapes(pybind11::module_& m);

}  // namespace rectfit
