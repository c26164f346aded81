#pragma once

#include <pybind11/pybind11.h>

#include "python/fit.h"

namespace rectfit {

/// Adds rectfit.FitWarning (a UserWarning) and rectfit.RunWarning, the named pair (code,
/// message), to the module.
void DefineWarnings(pybind11::module_& m);

/// The run's warnings as a tuple of RunWarning pairs.
pybind11::tuple WarningsOf(const FitRun& run);

/// Issues each of the run's warnings once through warnings.warn with the category FitWarning,
/// pointing at the caller's line. Raises what warnings.warn raises (a filter set to "error").
void IssueWarnings(const FitRun& run);

}  // namespace rectfit
