#pragma once

// The system's faults as Python's exceptions.

#include <pybind11/pybind11.h>

#include <exception>
#include <string>

#include "io/fileerror.h"

namespace rectfit {

/// Sets Python's error for a C++ exception of the system (pybind11's translator of the module).
void TranslateErrors(std::exception_ptr error);

/// Raises a fault of the contour file `path` as Python's exception: an OSError with the file name
/// for a file that could not be read, else the fault's own type with `filename` and, where the
/// fault has one, `lineno` (as a SyntaxError has them).
[[noreturn]] void RaiseFileFault(const FileFault& fault, const std::string& path);

/// The Python exception a C++ one of a run stands for, as a call of fit would raise it.
pybind11::object ExceptionObject(const std::exception_ptr& error);

}  // namespace rectfit
