#include "python/arrayfit.h"

#include <pybind11/numpy.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/limits.h"
#include "python/binding.h"

namespace rectfit {

namespace {

/// The package's Fit class and its slots' descriptors, kept for the life of the process: the
/// interpreter may be gone by the time static objects are destroyed.
struct FitClass {
  PyTypeObject* Type = nullptr;
  PyObject* Native = nullptr;
  PyObject* Inputs = nullptr;
};

/// The Fit class named by set_fit_class (its Type none before).
FitClass& TheFitClass() {
  static FitClass fitClass;
  return fitClass;
}

/// The descriptor of the slot `name` of `type`, kept.
PyObject* DescriptorOf(PyTypeObject* type, const char* name) {
  PyObject* descriptor = PyDict_GetItemString(type->tp_dict, name);
  if (descriptor == nullptr || Py_TYPE(descriptor)->tp_descr_set == nullptr)
    throw py::type_error(std::string("the Fit class has no slot ") + name);
  Py_INCREF(descriptor);
  return descriptor;
}

/// Keeps the package's Fit class for fit_array, which makes its instances.
void SetFitClass(const py::type& type) {
  auto* fitType = reinterpret_cast<PyTypeObject*>(type.ptr());
  FitClass& fitClass = TheFitClass();
  fitClass.Native = DescriptorOf(fitType, "_native");
  fitClass.Inputs = DescriptorOf(fitType, "_inputs");
  Py_INCREF(type.ptr());
  fitClass.Type = fitType;
}

/// A real the compiled fit takes as it is: a float or an int (not True or False).
bool IsPlainReal(PyObject* value) {
  return PyFloat_CheckExact(value) || PyLong_CheckExact(value);
}

/// The view of `points` where it is an ndarray (not a subclass) of native float64 of shape
/// (N, 2) with 1 to MaxPoints rows; none for anything else, which the general way takes.
std::optional<PointView> DoubleArrayView(PyObject* points) {
  const auto& api = py::detail::npy_api::get();
  if (Py_TYPE(points) != api.PyArray_Type_) return std::nullopt;
  static PyObject* const float64 = py::dtype::of<double>().release().ptr();
  const auto* array = py::detail::array_proxy(points);
  if (array->descr != float64 || array->nd != 2 || array->dimensions[1] != 2 ||
      array->dimensions[0] < 1 || array->dimensions[0] > MaxPoints)
    return std::nullopt;
  PointView view;
  view.Data = array->data;
  view.RowStride = array->strides[0];
  view.ColumnStride = array->strides[1];
  view.Count = static_cast<int>(array->dimensions[0]);
  return view;
}

/// The run on `view`, as the compiled fit runs it at angle 0 without densifying.
RunPtr RunOn(const PointView& view, double step, double threshold, bool shiftToAxes) {
  FiniteNumber(step, "step");
  FiniteNumber(threshold, "threshold");
  std::optional<py::gil_scoped_release> release;
  if (view.Count > HeldRunPoints) release.emplace();
  auto [vertices, finite] = CheckedVerticesOf(view);
  // Raises the fault naming the first row that is not finite.
  if (!finite) CheckFinite(view);
  return std::make_shared<Run>(Approximate(std::move(vertices), {step, threshold, shiftToAxes}));
}

/// The compiled Fit of `run`, its class looked up once: pybind11's cast looks it up by the
/// type's name on every call.
py::object NativeOf(const RunPtr& run) {
  static const py::detail::type_info* const type = py::detail::get_type_info(typeid(Run));
  return py::reinterpret_steal<py::object>(py::detail::type_caster_generic::cast(
      run.get(), py::return_value_policy::take_ownership, {}, type, nullptr, nullptr, &run));
}

/// (the package's Fit of `run`, its inputs the pair (step, threshold) as given; whether the run
/// warned), so that the caller need not ask the compiled Fit.
py::object FitOf(const RunPtr& run, PyObject* step, PyObject* threshold) {
  const FitClass& fitClass = TheFitClass();
  const py::object native = NativeOf(run);
  if (!native) throw py::error_already_set();
  const py::tuple none;
  auto fit =
      py::reinterpret_steal<py::object>(fitClass.Type->tp_new(fitClass.Type, none.ptr(), nullptr));
  if (!fit) throw py::error_already_set();
  const py::tuple inputs = py::make_tuple(py::handle(step), py::handle(threshold));
  if (Py_TYPE(fitClass.Native)->tp_descr_set(fitClass.Native, fit.ptr(), native.ptr()) != 0 ||
      Py_TYPE(fitClass.Inputs)->tp_descr_set(fitClass.Inputs, fit.ptr(), inputs.ptr()) != 0)
    throw py::error_already_set();
  return py::make_tuple(std::move(fit), py::bool_(!run->Warnings.empty()));
}

/// The faults of the run as pybind11's dispatch raises them: by the module's translators.
void RaiseCurrent() {
  auto& local = py::detail::get_local_internals().registered_exception_translators;
  if (py::detail::apply_exception_translators(local)) return;
  auto& global = py::detail::get_internals().registered_exception_translators;
  if (py::detail::apply_exception_translators(global)) return;
  PyErr_SetString(PyExc_SystemError, "a fault escaped the translators of rectfit's fit");
}

constexpr Py_ssize_t ArrayFitArguments = 9;

/// fit_array(points, step, threshold, close, shift_to_axes, angle, part, lines, densify): (the
/// Fit, whether it warned), or None where the call is not the plain one (the general way takes
/// it then).
PyObject* FitArray(PyObject* /*module*/, PyObject* const* args, Py_ssize_t count) {
  if (count != ArrayFitArguments) {
    PyErr_SetString(PyExc_TypeError, "fit_array takes 9 arguments");
    return nullptr;
  }
  PyObject* const step = args[1];
  PyObject* const threshold = args[2];
  PyObject* const angle = args[5];
  const bool plain = args[3] == Py_False && (args[4] == Py_False || args[4] == Py_True) &&
                     PyFloat_CheckExact(angle) && PyFloat_AS_DOUBLE(angle) == 0 &&
                     args[6] == Py_None && args[7] == Py_None && args[8] == Py_False &&
                     IsPlainReal(step) && IsPlainReal(threshold) && TheFitClass().Type != nullptr;
  const std::optional<PointView> view = plain ? DoubleArrayView(args[0]) : std::nullopt;
  if (!view) Py_RETURN_NONE;
  try {
    const double stepValue = PyFloat_AsDouble(step);
    const double thresholdValue = PyFloat_AsDouble(threshold);
    // An int too large for a float: the general way raises its fault.
    if (PyErr_Occurred()) {
      PyErr_Clear();
      Py_RETURN_NONE;
    }
    return FitOf(RunOn(*view, stepValue, thresholdValue, args[4] == Py_True), step, threshold)
        .release()
        .ptr();
  } catch (...) {
    RaiseCurrent();
    return nullptr;
  }
}

PyMethodDef FitArrayMethod = {
    "fit_array", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&FitArray)),
    METH_FASTCALL,
    "fit_array(points, step, threshold, close, shift_to_axes, angle, part, lines, densify): the "
    "Fit of fit's plain call (a float64 (N, 2) ndarray, the defaults but step, threshold and "
    "shift_to_axes), its inputs (step, threshold) as given, and whether the run warned: "
    "(Fit, warned); None for any other call."};

}  // namespace

void DefineArrayFit(py::module_& m) {
  m.def("set_fit_class", &SetFitClass, py::arg("fit_class"),
        "Names the package's Fit class (slots _native and _inputs), which fit_array makes.");
  PyObject* function = PyCFunction_NewEx(&FitArrayMethod, nullptr, m.attr("__name__").ptr());
  if (function == nullptr) throw py::error_already_set();
  m.add_object("fit_array", py::reinterpret_steal<py::object>(function));
}

}  // namespace rectfit
