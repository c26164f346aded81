#pragma once

// A real number as the module's functions take it: what Python converts to a float, but not
// True or False (Python's or NumPy's), which would silently count as 1 and 0, as boolean arrays
// are refused as points.

#include <pybind11/pybind11.h>

#include <cstring>

namespace rectfit {

struct RealArgument {
  double Value = 0;
  operator double() const { return Value; }
};

/// Whether `value` is Python's or NumPy's True or False (NumPy 2 renamed its type).
inline bool IsBoolean(pybind11::handle value) {
  const char* type = Py_TYPE(value.ptr())->tp_name;
  return PyBool_Check(value.ptr()) || std::strcmp(type, "numpy.bool_") == 0 ||
         std::strcmp(type, "numpy.bool") == 0;
}

}  // namespace rectfit

namespace pybind11::detail {

template <>
struct type_caster<rectfit::RealArgument> {
  PYBIND11_TYPE_CASTER(rectfit::RealArgument, const_name("float"));

  /// A boolean matches no function, so the call fails with pybind11's TypeError, which shows
  /// the arguments given.
  bool load(handle source, bool convert) {
    // Most calls hand in floats, which are no booleans: taken without the type name's tests.
    if (source && PyFloat_CheckExact(source.ptr())) {
      value.Value = PyFloat_AS_DOUBLE(source.ptr());
      return true;
    }
    if (!source || rectfit::IsBoolean(source)) return false;
    make_caster<double> real;
    if (!real.load(source, convert)) return false;
    value.Value = cast_op<double>(real);
    return true;
  }

  static handle cast(rectfit::RealArgument real, return_value_policy, handle) {
    return PyFloat_FromDouble(real.Value);
  }
};

}  // namespace pybind11::detail
