// The system's faults as Python's exceptions.

#include "python/errors.h"

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include "core/fault.h"
#include "io/fileerror.h"
#include "python/binding.h"

namespace rectfit {

namespace {

bool IsOneOf(std::string_view message, std::initializer_list<std::string_view> texts) {
  for (const std::string_view text : texts) {
    if (message == text) return true;
  }
  return false;
}

/// The operating system's error code of a fault in reaching a file, or 0 for a fault in its
/// text (a bad number, too many points). The system's messages of the first kind stand for the
/// codes they are made from.
int OsErrorCode(const FileFault& fault) {
  if (fault.ErrorCode() != 0) return fault.ErrorCode();
  const std::string_view message = fault.what();
  if (IsOneOf(message, {FileNotFoundText, InvalidFilenameText})) return ENOENT;
  if (message == FileAccessDeniedText) return EACCES;
  if (message == TooManyOpenFilesText) return EMFILE;
  return 0;
}

/// Python's exception type for one of the system's faults, by its message (which may go on with
/// a hint after the system's text).
PyObject* ExceptionType(std::string_view message) {
  const auto is = [message](std::string_view text) { return message.starts_with(text); };
  if (is(DivisionByZeroText)) return PyExc_ZeroDivisionError;
  if (is(InvalidOperationText) || is(OverflowText)) return PyExc_FloatingPointError;
  return PyExc_ValueError;  // the numbers and the capacities
}

/// OSError(errno, message[, filename]); Python picks the subclass from errno (FileNotFoundError
/// and so on).
void SetOSError(const FileFault& fault, int code, const std::optional<std::string>& path) {
  py::tuple arguments = py::make_tuple(code, DisplayText(fault.what()));
  if (path) {
    const py::object filename = py::reinterpret_steal<py::object>(
        PyUnicode_DecodeFSDefaultAndSize(path->data(), py::ssize_t(path->size())));
    arguments = py::make_tuple(code, DisplayText(fault.what()), filename);
  }
  PyErr_SetObject(PyExc_OSError, arguments.ptr());
}

}  // namespace

void TranslateErrors(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const FileFault& fault) {
    if (const int code = OsErrorCode(fault); code != 0) {
      SetOSError(fault, code, std::nullopt);
    } else {
      PyErr_SetString(ExceptionType(fault.what()), DisplayText(fault.what()).c_str());
    }
  } catch (const LatticeStepFault& fault) {
    // The lattice's step is Python's step= argument.
    std::string text = fault.Problem() + "; pass a coarser step=";
    if (!fault.Suggested().empty()) text += " (such as step=" + fault.Suggested() + ")";
    PyErr_SetString(PyExc_ValueError, DisplayText(text).c_str());
  } catch (const Fault& fault) {
    PyErr_SetString(ExceptionType(fault.what()), DisplayText(fault.what()).c_str());
  } catch (const std::bad_alloc&) {
    PyErr_SetString(PyExc_MemoryError, DisplayText(OutOfMemoryText).c_str());
  }
}

/// A fault of the contour file `path` as Python's exception: an OSError with the file name for
/// a file that could not be read, else the fault's own type with `filename` and, where the
/// fault has one, `lineno` (as a SyntaxError has them).
[[noreturn]] void RaiseFileFault(const FileFault& fault, const std::string& path) {
  if (const int code = OsErrorCode(fault); code != 0) {
    SetOSError(fault, code, path);
    throw py::error_already_set();
  }
  const py::object type = py::reinterpret_borrow<py::object>(ExceptionType(fault.what()));
  py::object raised = type(DisplayText(fault.what()));
  raised.attr("filename") = py::reinterpret_steal<py::object>(
      PyUnicode_DecodeFSDefaultAndSize(path.data(), py::ssize_t(path.size())));
  raised.attr("lineno") = fault.Line() > 0 ? py::object(py::int_(fault.Line())) : py::none();
  PyErr_SetObject(type.ptr(), raised.ptr());
  throw py::error_already_set();
}

/// The Python exception a C++ one of a run stands for, as a call of fit would raise it.
py::object ExceptionObject(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (py::error_already_set& raised) {
    return raised.value();
  } catch (const py::builtin_exception& raised) {
    raised.set_error();
  } catch (...) {
    try {
      TranslateErrors(std::current_exception());
    } catch (const std::exception& other) {
      PyErr_SetString(PyExc_RuntimeError, other.what());
    }
  }
  const py::error_already_set raised;
  return raised.value();
}

}  // namespace rectfit
