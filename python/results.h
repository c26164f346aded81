#pragma once

// The classes of the compiled module's results: Fit (a run), Records and Optimum.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <optional>
#include <vector>

#include "python/binding.h"
#include "python/realargument.h"
#include "rectfit/rectfit.h"

namespace rectfit {

/// A run's optimum, with the shift that takes it back into the coordinates of the points given.
struct OptimumResult {
  LatticeRectangle Best;
  Lattice Grid;
  double ShiftX = 0;
  double ShiftY = 0;

  Box InInput() const {
    const Box& b = Best.Rectangle;
    return Box{b.XMin + ShiftX, b.XMax + ShiftX, b.YMin + ShiftY, b.YMax + ShiftY};
  }
};

/// The points as an (N, 2) float64 array of their own.
py::array_t<double> PointsArray(const std::vector<Point>& points);

/// A run's optimum of the lattice of `given` (the run's own step when none), as Python's Optimum,
/// or None.
py::object OptimumOf(const RunPtr& run, std::optional<RealArgument> given,
                     std::optional<int> threads);

/// Defines Fit, the results of one run.
void DefineFit(py::module_& m);

/// Defines Optimum, the best rectangle a run's moves could reach.
void DefineOptimum(py::module_& m);

/// Defines Records, a run record by record as arrays.
void DefineRecords(py::module_& m);

}  // namespace rectfit
