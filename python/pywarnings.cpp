#include "python/pywarnings.h"

#include <string>

namespace py = pybind11;

namespace rectfit {

namespace {

// Made once with the module, which holds them for the interpreter's life.
PyObject* FitWarningType = nullptr;
PyObject* RunWarningType = nullptr;

}  // namespace

void DefineWarnings(py::module_& m) {
  const std::string name = "rectfit.FitWarning";
  FitWarningType = PyErr_NewExceptionWithDoc(
      name.c_str(),
      "What a run's check found that makes its figures misleading (see Fit.warnings).",
      PyExc_UserWarning, nullptr);
  if (FitWarningType == nullptr) throw py::error_already_set();
  m.attr("FitWarning") = py::handle(FitWarningType);
  py::object pair =
      py::module_::import("collections")
          .attr("namedtuple")("RunWarning", "code message", py::arg("module") = "rectfit");
  RunWarningType = pair.release().ptr();
  m.attr("RunWarning") = py::handle(RunWarningType);
}

py::tuple WarningsOf(const FitRun& run) {
  py::tuple warnings(run.Warnings.size());
  for (std::size_t i = 0; i < run.Warnings.size(); ++i) {
    const RunWarning& warning = run.Warnings[i];
    warnings[i] = py::handle(RunWarningType)(std::string(warning.Code()), warning.Message());
  }
  return warnings;
}

void IssueWarnings(const FitRun& run) {
  for (const RunWarning& warning : run.Warnings) {
    const std::string text = std::string(warning.Code()) + ": " + warning.Message();
    // Level 1 is the caller of the module's function, as for a function written in Python.
    if (PyErr_WarnEx(FitWarningType, text.c_str(), 1) != 0) throw py::error_already_set();
  }
}

}  // namespace rectfit
