#pragma once

#include <vector>

#include "core/contourpoints.h"
#include "core/forminputs.h"
#include "core/point.h"

namespace rectfit {

/// Samples the ellipse x²/a² + y²/b² = 1 into the contour: the upper half from x = -a rightwards,
/// then the lower half from x = a leftwards, x a running sum of steps 2a/n in extended precision.
/// Reads a, b and n from Edit1 to Edit3 and sets the extremes and the starting rectangle from a
/// and b first. `k` is the point counter (LoopIndex in Calculate).
void GenerateEllipse(LoadedContour& state, const FormInputs& form, int& k);

/// GenerateEllipse on the numbers a, b and n themselves.
void SampleEllipse(LoadedContour& state, double a, double b, double n, int& k);

/// The points SampleEllipse samples, into a vector of their own with room for `expected`, with the
/// same faults: a contour's points sampled once, with no state between.
std::vector<Point> SampleEllipsePoints(double a, double b, double n, int expected);

}  // namespace rectfit
