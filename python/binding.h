#pragma once

// What the compiled module's files share: the conversions of Python's inputs and results.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <memory>
#include <optional>

#include "geometry/orientation.h"
#include "python/points.h"
#include "rectfit/rectfit.h"

namespace rectfit {

namespace py = pybind11;

/// Contours of up to this many points run holding the interpreter: their run is over about as
/// soon as it could be let go and taken back.
inline constexpr int HeldRunPoints = 32;

/// A run shared between its Python objects.
using RunPtr = std::shared_ptr<Run>;

/// An (N, 2) array-like of reals as a float64 array, converted by NumPy when it is not one
/// already; strided views are used as they are.
struct PointArray {
  py::array Values;
  PointView View;
};

/// `value`, refused with a ValueError naming `name` unless it is finite.
double FiniteNumber(double value, const char* name);

/// `points` as an (N, 2) float64 array and its view; raises ValueError and TypeError for what is
/// no such array-like.
PointArray ToPoints(const py::handle& points);

/// Refuses NaN and infinities, which no contour of the system holds.
void CheckFinite(const PointView& points);

/// A rectangle as any sequence (xmin, xmax, ymin, ymax) of finite reals.
Box ToBox(const py::handle& rectangle);

/// `value` as a float, or None.
py::object Optional(const std::optional<double>& value);

/// The package's Rectangle(xmin, xmax, ymin, ymax), a named tuple.
py::object MakeRectangle(const Box& box);

/// The best rectangle at all as the package takes it: (rectangle in the points' coordinates, the
/// same in the frame after the shift, exact type I, exact type II, lower bound, tolerance), or
/// None where there is none.
py::object BestObject(const Best& found);

/// The best rectangle over every angle as a tuple: (rectangle of the frame turned about the
/// origin, the same in the frame the search worked in, exact type I, exact type II, lower bound,
/// tolerance, angle in degrees), or None.
py::object TurnedBestObject(const TurnedBest& found);

/// A lattice as the package takes it: {step, left, right, bottom, top}.
py::dict LatticeDict(const Lattice& grid);

/// An angle tried that found a rectangle: (angle, exact type I, exact type II, rectangle of the
/// frame before its shift, the same after it, moves, lattice of `step`).
py::tuple OrientationTryObject(const OrientationTry& tried, double step);

/// The best orientation as the package takes it: (index of the answer or None, one tuple per
/// angle tried, of seven Nones where none met the threshold).
py::tuple OrientationObject(const OrientationReport& report, double step);

/// The optimum's options for `threads` (chosen by the work when none), its search interrupted by
/// Python's signal handlers.
OptimumOptions InterruptibleOptions(std::optional<int> threads);

/// The best rectangle's options: `tolerance` (refused with a ValueError below 0 or NaN) and the
/// interruptible limits for `threads`.
BestOptions BestSearchOptions(double tolerance, std::optional<int> threads);

/// `search` run without the GIL; an interruption raises the signal handler's exception.
template <typename Search>
auto SearchedWithoutLock(Search search) -> decltype(search()) {
  try {
    const py::gil_scoped_release release;
    return search();
  } catch (const OptimumInterrupted&) {
    throw py::error_already_set();  // the handler's exception, KeyboardInterrupt for Ctrl-C
  }
}

}  // namespace rectfit
