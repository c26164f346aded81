// The compiled part of the Python package rectfit: the approximation, the exact errors and the
// records as NumPy arrays. Every call runs on a state of its own with the interpreter released
// (but for the run of a contour of a few points), so threads run at once. The package's Python
// layer (python/rectfit/) gives these their public face: the shapes taken in, the defaults, the
// values that pickle and compare.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/fault.h"
#include "core/processors.h"
#include "core/realformat.h"
#include "core/version.h"
#include "geometry/orientation.h"
#include "io/fileerror.h"
#include "python/batch.h"
#include "python/binding.h"
#include "python/points.h"
#include "python/realargument.h"
#include "python/shapes.h"
#include "rectfit/rectfit.h"

namespace py = pybind11;

namespace rectfit {

namespace {

// ---------------------------------------------------------------------------------------------
// The system's errors as Python's.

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

// ---------------------------------------------------------------------------------------------
// Inputs.

}  // namespace

double FiniteNumber(double value, const char* name) {
  if (!std::isfinite(value))
    throw py::value_error(std::string(name) + " must be a finite number, not " +
                          std::string(py::repr(py::float_(value))));
  return value;
}

namespace {

/// Whether `points` is a float64 array already, which is taken as it is: most calls hand in one,
/// and for a small contour NumPy's conversions would cost more than the run.
bool IsDoubleArray(const py::handle& points) {
  // An array of native doubles (NumPy's equivalence of types takes the byte order in).
  return py::isinstance<py::array_t<double>>(points);
}

/// `points` as a float64 array, converted by NumPy.
py::array AsDoubleArray(const py::handle& points) {
  const py::module_ numpy = py::module_::import("numpy");
  const py::array raw = numpy.attr("asarray")(points);
  const char kind = raw.dtype().kind();
  // Integers, floats and objects that NumPy turns into floats; complex numbers, booleans and
  // texts are not coordinates.
  if (kind != 'f' && kind != 'i' && kind != 'u' && kind != 'O')
    throw py::type_error("points must be real numbers, not of dtype " +
                         std::string(py::str(raw.dtype())));
  return numpy.attr("asarray")(raw, "float64");
}

}  // namespace

PointArray ToPoints(const py::handle& points) {
  PointArray out;
  out.Values =
      IsDoubleArray(points) ? py::reinterpret_borrow<py::array>(points) : AsDoubleArray(points);
  const py::array& values = out.Values;
  if (values.ndim() != 2 || values.shape(1) != 2)
    throw py::value_error("points must be an (N, 2) array of x and y, not of shape " +
                          std::string(py::str(py::tuple(values.attr("shape")))));
  if (values.shape(0) == 0) throw py::value_error("points must hold at least one point");
  if (values.shape(0) > MaxPoints) throw Fault(std::string(TooManyPointsText));
  out.View.Data = static_cast<const char*>(values.data());
  out.View.RowStride = values.strides(0);
  out.View.ColumnStride = values.strides(1);
  out.View.Count = static_cast<int>(values.shape(0));
  return out;
}

/// Refuses NaN and infinities, which no contour of the system holds.
void CheckFinite(const PointView& points) {
  const int row = FirstNonFiniteRow(points);
  if (row >= 0)
    throw py::value_error("points must be finite: row " + std::to_string(row) + " is (" +
                          ShortestText(points.X(row)) + ", " + ShortestText(points.Y(row)) + ")");
}

/// A rectangle as any sequence (xmin, xmax, ymin, ymax) of finite reals.
Box ToBox(const py::handle& rectangle) {
  if (!py::isinstance<py::sequence>(rectangle) || py::len(rectangle) != 4)
    throw py::value_error("rectangle must be a sequence (xmin, xmax, ymin, ymax)");
  const auto items = py::reinterpret_borrow<py::sequence>(rectangle);
  const auto at = [&](std::size_t i, const char* name) {
    if (IsBoolean(items[i]))
      throw py::type_error(std::string(name) + " must be a number, not " +
                           std::string(py::repr(items[i])));
    return FiniteNumber(py::float_(items[i]).cast<double>(), name);
  };
  return Box{at(0, "xmin"), at(1, "xmax"), at(2, "ymin"), at(3, "ymax")};
}

namespace {

std::string FileNameOf(const py::handle& path) {
  const py::object name = py::module_::import("os").attr("fspath")(path);
  std::string fileName;
  if (py::isinstance<py::bytes>(name)) {
    fileName = name.cast<std::string>();
  } else {
    const py::object encoded =
        py::reinterpret_steal<py::object>(PyUnicode_EncodeFSDefault(name.ptr()));
    if (!encoded) throw py::error_already_set();
    fileName = encoded.cast<std::string>();
  }
  // The system's calls would read the name only up to the NUL; Python's open() refuses it so.
  if (fileName.find('\0') != std::string::npos) throw py::value_error("embedded null byte");
  return fileName;
}

// ---------------------------------------------------------------------------------------------
// Outputs.

py::array_t<double> PointsArray(const std::vector<Point>& points) {
  py::array_t<double> out({py::ssize_t(points.size()), py::ssize_t(2)});
  if (!points.empty())
    std::memcpy(out.mutable_data(), points.data(), points.size() * sizeof(Point));
  return out;
}

/// A read-only array over memory that `owner` keeps alive and never changes.
template <typename T>
py::array View(const T* data, std::vector<py::ssize_t> shape, std::vector<py::ssize_t> strides,
               const py::handle& owner) {
  py::array view(py::dtype::of<T>(), std::move(shape), std::move(strides), data, owner);
  view.attr("setflags")(py::arg("write") = false);
  return view;
}

py::array VectorView(const std::vector<double>& values, const py::handle& owner) {
  return View(values.data(), {py::ssize_t(values.size())}, {sizeof(double)}, owner);
}

/// Rows of four doubles (a Box or a record's four entries) as an (M, 4) array.
template <typename Row>
py::array TableView(const std::vector<Row>& rows, const py::handle& owner) {
  static_assert(sizeof(Row) == 4 * sizeof(double));
  return View(reinterpret_cast<const double*>(rows.data()), {py::ssize_t(rows.size()), 4},
              {sizeof(Row), sizeof(double)}, owner);
}

}  // namespace

py::object Optional(const std::optional<double>& value) {
  return value ? py::object(py::float_(*value)) : py::object(py::none());
}

/// The package's Rectangle(xmin, xmax, ymin, ymax), a named tuple.
py::object MakeRectangle(const Box& box) {
  const py::object rectangle = py::module_::import("rectfit").attr("Rectangle");
  return rectangle(box.XMin, box.XMax, box.YMin, box.YMax);
}

namespace {

/// The records of a run, sharing the run's memory.
struct Records {
  std::shared_ptr<Run> Fit;
};

Run& RunOf(const py::handle& self) {
  return *self.cast<RunPtr>();
}
Run& RunOfRecords(const py::handle& self) {
  return *self.cast<Records&>().Fit;
}

/// The exact figures, worked out on first demand without holding the interpreter.
const ExactErrors& FinalExact(Run& run) {
  const py::gil_scoped_release release;
  return run.FinalExact();
}
const std::vector<double>& RecordExact(Run& run, int type) {
  const py::gil_scoped_release release;
  return type == 1 ? run.RecordExactType1() : run.RecordExactType2();
}

// ---------------------------------------------------------------------------------------------
// The module's functions.

/// Contours of up to this many points run holding the interpreter.
constexpr int HeldRunPoints = 32;

/// The points as vertices, turned into the frame of `degrees` (as they are at 0).
std::vector<Point> InFrame(const PointView& points, double degrees) {
  std::vector<Point> vertices = VerticesOf(points);
  if (degrees == 0) return vertices;
  return IntoFrame(vertices, RotationOf(degrees));
}

RunPtr Fit(const py::handle& points, RealArgument step, RealArgument threshold, bool shiftToAxes,
           RealArgument angle, bool densify) {
  FiniteNumber(step, "step");
  FiniteNumber(threshold, "threshold");
  FiniteNumber(angle, "angle");
  const PointArray input = ToPoints(points);
  RunPtr run;
  {
    // A small contour's run is over about as soon as the interpreter could be let go and taken
    // back; letting it go would only make the other threads wait longer for it.
    std::optional<py::gil_scoped_release> release;
    if (input.View.Count > HeldRunPoints) release.emplace();
    CheckFinite(input.View);
    run = std::make_shared<Run>(
        Approximate(InFrame(input.View, angle), {step, threshold, shiftToAxes, densify}));
  }
  return run;
}

/// The point parameter is a count: a fraction would be cut off without a word.
double WholeNumber(double value, const char* name) {
  if (value != std::trunc(value))
    throw py::value_error(std::string(name) + " must be a whole number, not " +
                          std::string(py::repr(py::float_(value))));
  return value;
}

/// The ellipse's inputs, as the main window's fields a, b and n hold them.
struct EllipseInputs {
  double A = 0;
  double B = 0;
  double N = 0;
};

EllipseInputs ToEllipse(double a, double b, double n) {
  return EllipseInputs{FiniteNumber(a, "a"), FiniteNumber(b, "b"),
                       WholeNumber(FiniteNumber(n, "n"), "n")};
}

RunPtr FitEllipseRun(RealArgument a, RealArgument b, RealArgument n, RealArgument step,
                     RealArgument threshold) {
  const EllipseInputs ellipse = ToEllipse(a, b, n);
  FiniteNumber(step, "step");
  FiniteNumber(threshold, "threshold");
  RunPtr run;
  {
    const py::gil_scoped_release release;
    run = std::make_shared<Run>(
        Approximate(Contour::Ellipse(ellipse.A, ellipse.B, ellipse.N), {step, threshold}));
  }
  return run;
}

py::array_t<double> Ellipse(RealArgument a, RealArgument b, RealArgument n) {
  const EllipseInputs ellipse = ToEllipse(a, b, n);
  std::vector<Point> points;
  {
    const py::gil_scoped_release release;
    points = Contour::Ellipse(ellipse.A, ellipse.B, ellipse.N).Points();
  }
  return PointsArray(points);
}

/// The layout read_contour's arguments ask for; an unknown format is a ValueError.
ContourLayout LayoutOf(const std::string& format, std::optional<std::size_t> feature,
                       std::optional<std::size_t> part) {
  ContourLayout layout;
  const std::optional<ContourFormat> named = FormatNamed(format);
  if (!named)
    throw py::value_error("format must be one of " + std::string(FormatNames) + ", not " +
                          std::string(py::repr(py::str(format))));
  layout.Format = *named;
  layout.Feature = feature;
  layout.Part = part;
  return layout;
}

/// A fault of a GeoJSON choice names the command line's options; here they are arguments.
FileFault WithArgumentNames(const FileFault& fault) {
  std::string text = fault.what();
  for (const auto& [option, argument] :
       {std::pair{"--part P", "part=P"}, std::pair{"--feature N", "feature=N"},
        std::pair{"--part", "part"}, std::pair{"--feature", "feature"}}) {
    for (std::size_t at = text.find(option); at != std::string::npos; at = text.find(option, at))
      text.replace(at, std::string_view(option).size(), argument);
  }
  return FileFault(text, fault.ErrorCode(), fault.Line());
}

py::array_t<double> ReadContour(const py::handle& path, const std::string& format,
                                std::optional<std::size_t> feature,
                                std::optional<std::size_t> part) {
  const std::string fileName = FileNameOf(path);
  const ContourLayout layout = LayoutOf(format, feature, part);
  std::vector<Point> points;
  std::optional<FileFault> failed;
  {
    const py::gil_scoped_release release;
    try {
      points = ContourFilePoints(fileName, layout);
    } catch (const FileFault& fault) {
      failed = WithArgumentNames(fault);
    }
  }
  if (failed) RaiseFileFault(*failed, fileName);
  return PointsArray(points);
}

py::object ExactErrorsFor(const py::handle& points, const py::handle& rectangle,
                          RealArgument angle) {
  FiniteNumber(angle, "angle");
  const PointArray input = ToPoints(points);
  const Box box = ToBox(rectangle);
  ExactErrors exact;
  {
    const py::gil_scoped_release release;
    CheckFinite(input.View);
    exact = ExactErrorsOf(InFrame(input.View, angle), box);
  }
  if (!exact.Type1) return py::none();
  return py::make_tuple(*exact.Type1, Optional(exact.Type2));
}

/// Converts like fit does and returns the point count; for timing the conversion alone.
int ConvertPoints(const py::handle& points) {
  const PointArray input = ToPoints(points);
  const py::gil_scoped_release release;
  CheckFinite(input.View);
  return static_cast<int>(VerticesOf(input.View).size());
}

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

}  // namespace

py::object BestObject(const Best& found) {
  if (!found.Fit) return py::none();
  const BestFit& fit = *found.Fit;
  return py::make_tuple(MakeRectangle(found.InputRectangle), MakeRectangle(fit.Rectangle),
                        fit.Type1, fit.Type2, fit.LowerBound, fit.Tolerance);
}

py::object TurnedBestObject(const TurnedBest& found) {
  if (!found.Fit) return py::none();
  const BestFit& fit = found.Fit->Fit;
  return py::make_tuple(MakeRectangle(fit.Rectangle), MakeRectangle(found.Fit->Searched), fit.Type1,
                        fit.Type2, fit.LowerBound, fit.Tolerance, found.Fit->Degrees);
}

/// The optimum's options for `threads` (chosen by the work when none), its search interrupted by
/// Python's signal handlers: every few milliseconds the calling thread takes the GIL to let them
/// run, so that Ctrl-C ends the search with their exception.
OptimumOptions InterruptibleOptions(std::optional<int> threads) {
  if (threads && *threads < 1)
    throw py::value_error("threads must be at least 1, not " + std::to_string(*threads));
  OptimumOptions options;
  options.Interrupted = [] {
    const py::gil_scoped_acquire acquire;
    return PyErr_CheckSignals() != 0;
  };
  options.Threads = threads ? *threads : 0;  // 0: chosen by the work
  return options;
}

namespace {

/// `search` run without the GIL; an interruption raises the signal handler's exception.
template <typename Search>
Optimum SearchedWithoutLock(Search search) {
  try {
    const py::gil_scoped_release release;
    return search();
  } catch (const OptimumInterrupted&) {
    throw py::error_already_set();  // the handler's exception, KeyboardInterrupt for Ctrl-C
  }
}

py::object OptimumOf(const RunPtr& run, std::optional<RealArgument> given,
                     std::optional<int> threads) {
  const std::optional<double> step = given ? std::optional<double>(*given) : std::nullopt;
  if (step) FiniteNumber(*step, "step");
  const OptimumOptions options = InterruptibleOptions(threads);
  const Optimum found = SearchedWithoutLock([&] { return FindOptimum(*run, step, options); });
  if (!found.Best) return py::none();
  return py::cast(OptimumResult{*found.Best, *found.Grid, run->ShiftX, run->ShiftY});
}

// ---------------------------------------------------------------------------------------------
// Batches.

/// One contour of a batch: its points as handed in, and what its run gave: the run, or the
/// fault that ended it; with the optimum, the search's answer; the texts its warnings are issued
/// with ("code: message").
struct BatchItem {
  PointArray Input;
  RunPtr Run;
  std::exception_ptr Error;
  std::optional<OptimumResult> Best;
  std::vector<std::string> Warnings;
};

/// The run of one contour of a batch, on a worker thread: the run, its final exact figures and
/// its warnings' texts (which a loop over fit would make on the interpreter's thread), and with
/// `optimum` the search as OptimumOf runs it by default.
void RunBatchItem(BatchItem& item, const RunParams& params, bool optimum,
                  const std::atomic<bool>& stop) {
  try {
    CheckFinite(item.Input.View);
    item.Run = std::make_shared<Run>(Approximate(VerticesOf(item.Input.View), params));
    item.Run->FinalExact();
    for (const RunWarning& warning : item.Run->Warnings)
      item.Warnings.push_back(std::string(warning.Code()) + ": " + warning.Message());
    if (optimum) {
      OptimumOptions options;
      options.Interrupted = [&stop] { return stop.load(std::memory_order_relaxed); };
      const Optimum found = FindOptimum(*item.Run, std::nullopt, options);
      if (found.Best)
        item.Best = OptimumResult{*found.Best, *found.Grid, item.Run->ShiftX, item.Run->ShiftY};
    }
  } catch (...) {
    item.Error = std::current_exception();
  }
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

/// Runs every contour of `contours` (arrays as fit takes them) on `threads` threads, letting go
/// of the interpreter once for all of them. Returns one (run or exception, optimum or None, the
/// texts its warnings are issued with) per contour, in order. Ctrl-C ends it within a few
/// milliseconds beyond the runs under way, with the handler's exception.
py::list FitBatch(const py::sequence& contours, RealArgument step, RealArgument threshold,
                  bool shiftToAxes, bool optimum, int threads) {
  FiniteNumber(step, "step");
  FiniteNumber(threshold, "threshold");
  if (threads < 1)
    throw py::value_error("threads must be at least 1, not " + std::to_string(threads));
  std::vector<BatchItem> items(py::len(contours));
  for (std::size_t i = 0; i < items.size(); ++i) {
    try {
      items[i].Input = ToPoints(contours[i]);
    } catch (...) {
      items[i].Error = std::current_exception();
    }
  }
  const RunParams params{step, threshold, shiftToAxes};
  std::atomic<bool> stop{false};
  bool complete = false;
  {
    const py::gil_scoped_release release;
    const int workers = static_cast<int>(std::min<std::size_t>(
        static_cast<std::size_t>(threads), std::max<std::size_t>(1, items.size())));
    complete = RunBatch(
        items.size(), workers,
        [&](std::size_t i) {
          if (!items[i].Error) RunBatchItem(items[i], params, optimum, stop);
        },
        [] {
          const py::gil_scoped_acquire acquire;
          return PyErr_CheckSignals() != 0;
        },
        stop);
  }
  if (!complete) throw py::error_already_set();  // the handler's exception, KeyboardInterrupt
  py::list results(items.size());
  const py::tuple none;
  for (std::size_t i = 0; i < items.size(); ++i) {
    BatchItem& item = items[i];
    if (item.Error) {
      results[i] = py::make_tuple(ExceptionObject(item.Error), py::none(), none);
      continue;
    }
    py::tuple warnings = none;
    if (!item.Warnings.empty()) {
      warnings = py::tuple(item.Warnings.size());
      for (std::size_t w = 0; w < item.Warnings.size(); ++w)
        warnings[w] = py::str(item.Warnings[w]);
    }
    const py::object best = item.Best ? py::cast(*item.Best) : py::none();
    results[i] = py::make_tuple(py::cast(item.Run), best, warnings);
  }
  return results;
}

/// The optimum of points that were not run (their greedy run failed): the lattice of `step`
/// from their starting rectangle in the frame of `angle`, as a run of them would search it.
py::object OptimumOfPoints(const py::handle& points, RealArgument step, RealArgument threshold,
                           std::optional<int> threads, RealArgument angle) {
  FiniteNumber(step, "step");
  FiniteNumber(threshold, "threshold");
  FiniteNumber(angle, "angle");
  const OptimumOptions options = InterruptibleOptions(threads);
  const PointArray input = ToPoints(points);
  CheckFinite(input.View);
  const Contour contour = Contour::FromPoints(InFrame(input.View, angle));
  const Optimum found =
      SearchedWithoutLock([&] { return FindOptimum(contour, threshold, step, options); });
  if (!found.Best) return py::none();
  return py::cast(OptimumResult{*found.Best, *found.Grid, contour.ShiftX(), contour.ShiftY()});
}

/// The best rectangle at all of the points at `angle`: (rectangle in the points' coordinates,
/// the same in the frame after the shift, exact type I, exact type II, lower bound, tolerance),
/// or None where no rectangle meets the threshold or the points make no simple polygon.
py::object BestRectangleOf(const py::handle& points, RealArgument threshold, RealArgument tolerance,
                           RealArgument angle, std::optional<int> threads) {
  FiniteNumber(threshold, "threshold");
  FiniteNumber(angle, "angle");
  if (!(static_cast<double>(tolerance) >= 0))
    throw py::value_error("tolerance must be a number of at least 0, not " +
                          std::string(py::repr(py::float_(static_cast<double>(tolerance)))));
  BestOptions options;
  options.Tolerance = tolerance;
  options.Limits = InterruptibleOptions(threads);
  const PointArray input = ToPoints(points);
  Best found;
  try {
    const py::gil_scoped_release release;
    CheckFinite(input.View);
    found = FindBest(Contour::FromPoints(InFrame(input.View, angle)), threshold, options);
  } catch (const OptimumInterrupted&) {
    throw py::error_already_set();
  }
  return BestObject(found);
}

/// The best rectangle at all of the points over every angle, as TurnedBestObject gives it.
py::object BestRectangleOverAngles(const py::handle& points, RealArgument threshold,
                                   RealArgument tolerance, std::optional<int> threads) {
  FiniteNumber(threshold, "threshold");
  if (!(static_cast<double>(tolerance) >= 0))
    throw py::value_error("tolerance must be a number of at least 0, not " +
                          std::string(py::repr(py::float_(static_cast<double>(tolerance)))));
  BestOptions options;
  options.Tolerance = tolerance;
  options.Limits = InterruptibleOptions(threads);
  const PointArray input = ToPoints(points);
  TurnedBest found;
  try {
    const py::gil_scoped_release release;
    CheckFinite(input.View);
    std::vector<Point> corners;
    corners.reserve(static_cast<std::size_t>(input.View.Count));
    for (int i = 0; i < input.View.Count; ++i)
      corners.push_back({input.View.X(i), input.View.Y(i)});
    found = FindBestTurned(Contour::FromPoints(corners), threshold, options);
  } catch (const OptimumInterrupted&) {
    throw py::error_already_set();
  }
  return TurnedBestObject(found);
}

/// The best orientation of the points: (index of the answer or None, one tuple per angle tried:
/// (angle, exact type I, exact type II, rectangle of the frame before its shift, the same after
/// it, moves, lattice), the figures None where no rectangle meets the threshold).
py::tuple BestOrientationOf(const py::handle& points, RealArgument step, RealArgument threshold,
                            int angles, std::optional<int> threads) {
  FiniteNumber(step, "step");
  FiniteNumber(threshold, "threshold");
  if (angles < 1) throw py::value_error("angles must be at least 1, not " + std::to_string(angles));
  if (threads && *threads < 1)
    throw py::value_error("threads must be at least 1, not " + std::to_string(*threads));
  const PointArray input = ToPoints(points);
  OrientationOptions options;
  options.Angles = angles;
  options.Optimum.Threads = threads ? *threads : static_cast<int>(UsableProcessors());
  options.Optimum.Interrupted = [] {
    const py::gil_scoped_acquire acquire;
    return PyErr_CheckSignals() != 0;
  };
  OrientationReport report;
  try {
    const py::gil_scoped_release release;
    CheckFinite(input.View);
    std::vector<Point> corners;
    corners.reserve(static_cast<std::size_t>(input.View.Count));
    for (int i = 0; i < input.View.Count; ++i)
      corners.push_back({input.View.X(i), input.View.Y(i)});
    report = BestOrientation(corners, step, threshold, options);
  } catch (const OptimumInterrupted&) {
    throw py::error_already_set();
  }
  py::list tried;
  for (const OrientationTry& t : report.Tried) {
    if (!t.Best) {
      tried.append(py::make_tuple(t.Degrees, py::none(), py::none(), py::none(), py::none(),
                                  py::none(), py::none()));
      continue;
    }
    const Box& b = t.Best->Rectangle;
    const Lattice grid(t.Start, step);
    const LatticeMoves& m = t.Best->Moves;
    tried.append(py::make_tuple(
        t.Degrees, t.Best->Type1, t.Best->Type2,
        py::make_tuple(b.XMin + t.Shift.X, b.XMax + t.Shift.X, b.YMin + t.Shift.Y,
                       b.YMax + t.Shift.Y),
        py::make_tuple(b.XMin, b.XMax, b.YMin, b.YMax), py::make_tuple(m.I, m.J, m.K, m.L),
        py::dict(py::arg("step") = grid.Step(), py::arg("left") = grid.LeftCount(),
                 py::arg("right") = grid.RightCount(), py::arg("bottom") = grid.BottomCount(),
                 py::arg("top") = grid.TopCount())));
  }
  const py::object best = report.Best ? py::object(py::int_(*report.Best)) : py::none();
  return py::make_tuple(best, py::tuple(tried));
}

/// The run's warnings as (code, message) pairs. The package makes them its RunWarning and issues
/// them, from Python, so that warnings.warn can name the line of the caller's own code.
py::tuple WarningPairs(const Run& run) {
  py::tuple pairs(run.Warnings.size());
  for (std::size_t i = 0; i < run.Warnings.size(); ++i) {
    const RunWarning& warning = run.Warnings[i];
    pairs[i] = py::make_tuple(std::string(warning.Code()), warning.Message());
  }
  return pairs;
}

std::string FitRepr(const py::handle& self) {
  Run& run = RunOf(self);
  const ExactErrors& exact = FinalExact(run);
  return std::string(py::str("rectfit.Fit(points={}, moves={}, type1={!r}, type2={!r}, "
                             "exact_type1={!r}, exact_type2={!r}, rectangle={!r})")
                         .format(run.Points, run.Shown.Moves, run.Shown.Type1, run.Shown.Type2,
                                 Optional(exact.Type1), Optional(exact.Type2),
                                 MakeRectangle(run.FinalInInput())));
}

void DefineFit(py::module_& m) {
  py::class_<Run, RunPtr>(m, "Fit",
                          "The results of one run: the figures rectfit-cli prints with --json, "
                          "and the records it writes with --records.")
      .def_property_readonly(
          "points", [](const Run& r) { return r.Points; }, "the number of contour points")
      .def_property_readonly(
          "contour_area", [](const Run& r) { return r.ContourArea; },
          "the contour's area as the run sums it")
      .def_property_readonly(
          "start_error2", [](const Run& r) { return r.StartError2; },
          "the starting rectangle's type II error")
      .def_property_readonly(
          "moves", [](const Run& r) { return r.Shown.Moves; }, "the number of moves")
      .def_property_readonly(
          "type1", [](const Run& r) { return r.Shown.Type1; }, "the estimated type I error")
      .def_property_readonly(
          "type2", [](const Run& r) { return r.Shown.Type2; },
          "the estimated type II error as shown (0 for a negative one)")
      .def_property_readonly(
          "exact_type1", [](Run& r) { return Optional(FinalExact(r).Type1); },
          "the share of the contour's area outside the final rectangle; None without a simple "
          "polygon")
      .def_property_readonly(
          "exact_type2", [](Run& r) { return Optional(FinalExact(r).Type2); },
          "the share of the final rectangle's area outside the contour; None without a simple "
          "polygon or for a rectangle without area")
      .def_property_readonly(
          "rectangle", [](const Run& r) { return MakeRectangle(r.FinalInInput()); },
          "the final rectangle in the coordinates of the points given")
      .def_property_readonly(
          "shifted_rectangle", [](const Run& r) { return MakeRectangle(r.Final); },
          "the final rectangle in the frame the run worked in, after the shift onto the axes")
      .def_property_readonly(
          "shift", [](const Run& r) { return py::make_tuple(r.ShiftX, r.ShiftY); },
          "(x, y) that the shift onto the axes subtracted; (0.0, 0.0) where nothing moved")
      .def_property_readonly(
          "edges",
          [](const py::object& self) {
            const Run& r = RunOf(self);
            return View(r.Edges.data(), {py::ssize_t(r.Edges.size())}, {sizeof(std::int64_t)},
                        self);
          },
          "the edge moved by each move: 1 right, 2 left, 3 top, 4 bottom")
      .def_property_readonly(
          "records", [](const RunPtr& r) { return Records{r}; },
          "the run record by record, as arrays")
      .def_property_readonly(
          "warnings", &WarningPairs,
          "what the check after the run found that makes its figures misleading: a tuple of "
          "(code, message) pairs, empty when the figures can be trusted")
      .def_property_readonly(
          "warned", [](const Run& r) { return !r.Warnings.empty(); },
          "whether the check after the run found anything (without writing out the messages)")
      .def("optimum", &OptimumOf, py::arg("step") = py::none(), py::arg("threads") = py::none(),
           "The best rectangle the moves could reach (see rectfit.optimum), or None.")
      .def_property_readonly(
          "start_rectangle", [](const Run& r) { return MakeRectangle(r.Start); },
          "the starting rectangle (the contour's extremes) in the frame the run worked in")
      .def_property_readonly(
          "contour", [](const Run& r) { return PointsArray(r.ContourPoints()); },
          "the contour the run worked on, in its own frame, as an (N, 2) array")
      .def(
          "saved",
          [](const Run& r, bool withExact) {
            std::string bytes;
            {
              const py::gil_scoped_release release;
              bytes = r.Saved(withExact);
            }
            return py::bytes(bytes);
          },
          py::arg("with_exact"),
          "The run as bytes, with the exact figures worked out so far when with_exact.")
      .def("__repr__", &FitRepr);
}

void DefineOptimum(py::module_& m) {
  py::class_<OptimumResult>(
      m, "Optimum",
      "The rectangle with the least exact type I error among those that moves of the step reach "
      "from the run's starting rectangle, within the threshold by its exact type II error.")
      .def_property_readonly(
          "rectangle", [](const OptimumResult& o) { return MakeRectangle(o.InInput()); },
          "the rectangle in the coordinates of the points given")
      .def_property_readonly(
          "shifted_rectangle",
          [](const OptimumResult& o) { return MakeRectangle(o.Best.Rectangle); },
          "the rectangle in the frame the run worked in, after the shift onto the axes")
      .def_property_readonly(
          "exact_type1", [](const OptimumResult& o) { return o.Best.Type1; },
          "the rectangle's exact type I error")
      .def_property_readonly(
          "exact_type2", [](const OptimumResult& o) { return o.Best.Type2; },
          "the rectangle's exact type II error")
      .def_property_readonly(
          "moves",
          [](const OptimumResult& o) {
            const LatticeMoves& v = o.Best.Moves;
            return py::module_::import("rectfit").attr("Moves")(v.I, v.J, v.K, v.L);
          },
          "moves of the step from the left, right, bottom and top edges of the start")
      .def_property_readonly(
          "lattice",
          [](const OptimumResult& o) {
            return py::dict(py::arg("step") = o.Grid.Step(), py::arg("left") = o.Grid.LeftCount(),
                            py::arg("right") = o.Grid.RightCount(),
                            py::arg("bottom") = o.Grid.BottomCount(),
                            py::arg("top") = o.Grid.TopCount());
          },
          "the lattice searched: its step and how many places each edge can take")
      .def("__repr__", [](const OptimumResult& o) {
        return std::string(py::str("rectfit.Optimum(exact_type1={!r}, exact_type2={!r}, "
                                   "rectangle={!r})")
                               .format(o.Best.Type1, o.Best.Type2, MakeRectangle(o.InInput())));
      });
}

void DefineRecords(py::module_& m) {
  py::class_<Records>(m, "Records",
                      "A run record by record: row 0 is record 1, the starting rectangle; row r "
                      "is the state after move r.")
      .def("__len__", [](const Records& r) { return r.Fit->RecordBoxes.size(); })
      .def_property_readonly(
          "rectangles",
          [](const py::object& self) {
            return TableView(RunOfRecords(self).RecordInputBoxes, self);
          },
          "(M, 4): xmin, xmax, ymin, ymax of each record's rectangle, in the coordinates of the "
          "points given")
      .def_property_readonly(
          "shifted_rectangles",
          [](const py::object& self) { return TableView(RunOfRecords(self).RecordBoxes, self); },
          "(M, 4): the same in the frame the run worked in, after the shift onto the axes")
      .def_property_readonly(
          "type1",
          [](const py::object& self) { return VectorView(RunOfRecords(self).RecordType1, self); },
          "(M,): the estimated type I error of the moves so far")
      .def_property_readonly(
          "type2",
          [](const py::object& self) { return VectorView(RunOfRecords(self).RecordType2, self); },
          "(M,): the chosen candidate's type II error")
      .def_property_readonly(
          "exact_type1",
          [](const py::object& self) {
            return VectorView(RecordExact(RunOfRecords(self), 1), self);
          },
          "(M,): the exact type I error of each rectangle, NaN where absent")
      .def_property_readonly(
          "exact_type2",
          [](const py::object& self) {
            return VectorView(RecordExact(RunOfRecords(self), 2), self);
          },
          "(M,): the exact type II error of each rectangle, NaN where absent")
      .def_property_readonly(
          "error2",
          [](const py::object& self) { return TableView(RunOfRecords(self).RecordError2, self); },
          "(M, 4): the type II error of each of the four candidate moves")
      .def_property_readonly(
          "cut_area",
          [](const py::object& self) { return TableView(RunOfRecords(self).RecordCutArea, self); },
          "(M, 4): the contour's area that each of the four candidate moves cuts off")
      .def("__repr__", [](const Records& r) {
        return "<rectfit.Records: " + std::to_string(r.Fit->RecordBoxes.size()) + " records>";
      });
}

}  // namespace

}  // namespace rectfit

PYBIND11_MODULE(_rectfit, m) {
  using namespace rectfit;
  // pybind11 looks NumPy up once, in a function-local static whose first use imports NumPy: a
  // thread waiting for that static would hold the interpreter that the importing thread needs.
  // Made here, while this module's import runs alone.
  py::module_::import("numpy");
  py::dtype::of<double>();
  m.doc() =
      "The compiled part of rectfit. Every call runs on its own state without holding the "
      "interpreter (but for contours of a few points, whose run is over as soon), so threads "
      "run side by side.";
  py::register_exception_translator(&TranslateErrors);
  // The version rectfit-cli prints, from the project's CMake project().
  m.attr("__version__") = std::string(VersionNumber);
  m.attr("MAX_POINTS") = MaxPoints;
  DefineFit(m);
  DefineRecords(m);
  DefineOptimum(m);

  m.def("ellipse", &Ellipse, py::arg("a"), py::arg("b"), py::arg("n"),
        "The system's sampled ellipse x²/a² + y²/b² = 1 with point parameter n, as an (N, 2) "
        "array: the upper half from x = -a rightwards, then the lower half back.");
  m.def("read_contour", &ReadContour, py::arg("path"), py::arg("format") = "auto",
        py::arg("feature") = py::none(), py::arg("part") = py::none(),
        "The points of a contour file as they stand in it, as an (N, 2) array. format: 'xy' "
        "(x y pairs, the contour file's own layout), 'csv', 'wkt', 'geojson', or 'auto' (by "
        "the suffix: .csv, .wkt, .geojson and .json; xy otherwise). feature picks a feature of "
        "a GeoJSON FeatureCollection and part a part of a MultiPolygon (both from 0). A ring's "
        "closing point, its first again, is left out. Raises OSError (with errno and the file "
        "name) or ValueError with the system's messages, the line or JSON path and the layout "
        "expected.");
  m.def("fit", &Fit, py::arg("points"), py::arg("step"), py::arg("threshold"),
        py::arg("shift_to_axes") = false, py::arg("angle") = 0.0, py::arg("densify") = false,
        "Approximates the closed contour through points, an (N, 2) array-like of reals, as a "
        "contour file is approximated: shifted onto the axes where a minimum is negative, or "
        "with shift_to_axes so that its lower-left corner is the origin (then the figures do not "
        "depend on where it lies); at a non-zero angle the points are first turned by minus "
        "that many degrees about the origin. Returns a Fit, with what the check after the run "
        "found in its "
        "warnings; nothing is issued here.");
  m.def("fit_ellipse", &FitEllipseRun, py::arg("a"), py::arg("b"), py::arg("n"), py::arg("step"),
        py::arg("threshold"),
        "Approximates the sampled ellipse, as ellipse mode does. Returns a Fit, with what the "
        "check after the run found in its warnings; nothing is issued here.");
  m.def("exact_errors", &ExactErrorsFor, py::arg("points"), py::arg("rectangle"),
        py::arg("angle") = 0.0,
        "(type I, type II) of rectangle (xmin, xmax, ymin, ymax) for the closed polygon through "
        "points, taken as they are; type II is None for a rectangle without area; None when the "
        "points make no simple polygon. At a non-zero angle the rectangle is one of the frame "
        "turned by that many degrees, and the points are turned into it first.");
  m.def("best_orientation", &BestOrientationOf, py::arg("points"), py::arg("step"),
        py::arg("threshold"), py::arg("angles"), py::arg("threads") = py::none(),
        "The best lattice rectangle at each of angles angles in [0, 90) degrees and, refined, "
        "around the best of them down to 0.01 degrees: (index of the answer or None, one tuple "
        "per angle tried (angle, exact type I, exact type II, rectangle, shifted rectangle, "
        "moves, lattice)).");
  m.def(
      "corners",
      [](double xmin, double xmax, double ymin, double ymax, double angle) {
        py::list out;
        for (const Point& v : CornersOf({xmin, xmax, ymin, ymax}, RotationOf(angle)))
          out.append(py::make_tuple(v.X, v.Y));
        return py::tuple(out);
      },
      py::arg("xmin"), py::arg("xmax"), py::arg("ymin"), py::arg("ymax"), py::arg("angle"),
      "The corners of the frame's rectangle in the input's coordinates, counter-clockwise from "
      "its lower-left in the frame.");
  m.def(
      "optimum",
      [](const RunPtr& run, std::optional<RealArgument> step, std::optional<int> threads) {
        return OptimumOf(run, step, threads);
      },
      py::arg("fit"), py::arg("step") = py::none(), py::arg("threads") = py::none(),
      "The best rectangle that moves of step (the fit's own step when None) could reach from the "
      "fit's starting rectangle: of those within the fit's threshold by their exact type II "
      "error, the one with the least exact type I error (ties: the least type II, then the "
      "fewest moves left, right, bottom, top). The same as rectfit-cli --optimum "
      "[--optimum-step]; threads as --threads (None: one per processor this process may run "
      "on). Returns an Optimum, or None.");
  m.def("fit_batch", &FitBatch, py::arg("contours"), py::arg("step"), py::arg("threshold"),
        py::arg("shift_to_axes"), py::arg("optimum"), py::arg("threads"),
        "Runs fit on every contour of a sequence of arrays on threads threads, letting go of the "
        "interpreter once: one (Fit or exception, optimum or None, the texts its warnings are "
        "issued with, 'code: message') per contour, in order; with optimum, each search as "
        "optimum() runs it.");
  m.def(
      "frame_angle", [](RealArgument degrees) { return FrameAngle(degrees); }, py::arg("degrees"),
      "The frame's angle as a run takes it: 0 for a whole number of turns or a turn too small to "
      "move a coordinate, the angle itself otherwise.");
  m.def("optimum_of_points", &OptimumOfPoints, py::arg("points"), py::arg("step"),
        py::arg("threshold"), py::arg("threads") = py::none(), py::arg("angle") = 0.0,
        "The best rectangle of the lattice of step from the starting rectangle of points taken "
        "as fit takes them (turned into the frame of angle), within threshold, found without a "
        "greedy run: the same as optimum of their fit, also where that run fails. Returns an "
        "Optimum, or None.");
  DefineShapes(m);
  m.def("best_rectangle", &BestRectangleOf, py::arg("points"), py::arg("threshold"),
        py::arg("tolerance"), py::arg("angle"), py::arg("threads") = py::none(),
        "The best rectangle at all within threshold, proven to within tolerance: (rectangle, "
        "shifted rectangle, exact type I, exact type II, lower bound, tolerance), or None.");
  m.def("best_rectangle_over_angles", &BestRectangleOverAngles, py::arg("points"),
        py::arg("threshold"), py::arg("tolerance"), py::arg("threads") = py::none(),
        "The best rectangle at all within threshold over every angle in [0, 90), proven to "
        "within tolerance: (rectangle of the turned frame, searched rectangle, exact type I, "
        "exact type II, lower bound, tolerance, angle), or None.");
  m.def("_convert_points", &ConvertPoints, py::arg("points"),
        "Converts points as fit does and returns their number (for timing the conversion).");
  m.def(
      "load_fit",
      [](const py::bytes& saved) {
        return std::make_shared<Run>(Run::Load(std::string_view(saved)));
      },
      py::arg("saved"), "The run that Fit.saved wrote as these bytes.");
  m.def(
      "result_text", [](double value) { return FormatGeneral(value, "."); }, py::arg("value"),
      "A figure as the result fields show it, with a decimal point.");
  m.def(
      "number_text", [](double value) -> std::string { return ShortestText(value); },
      py::arg("value"),
      "The shortest text that reads back as the same double, as the JSON writes numbers.");
}
