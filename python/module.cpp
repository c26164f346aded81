// The compiled part of the Python package rectfit: the approximation, the exact errors and the
// records as NumPy arrays. Every call runs on a state of its own with the interpreter released
// (but for the run of a contour of a few points), so threads run at once. The package's Python
// layer (python/rectfit/) gives these their public face: the shapes taken in, the defaults, the
// values that pickle and compare. The results' classes are in results.cpp, the batches in
// fitbatch.cpp, the faults' translation in errors.cpp.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/fault.h"
#include "core/processors.h"
#include "core/realformat.h"
#include "core/version.h"
#include "geometry/orientation.h"
#include "io/fileerror.h"
#include "python/arrayfit.h"
#include "python/binding.h"
#include "python/errors.h"
#include "python/fitbatch.h"
#include "python/points.h"
#include "python/realargument.h"
#include "python/results.h"
#include "python/shapes.h"
#include "rectfit/rectfit.h"

namespace py = pybind11;

namespace rectfit {

// ---------------------------------------------------------------------------------------------
// Inputs.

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

// ---------------------------------------------------------------------------------------------
// The module's functions.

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

py::dict LatticeDict(const Lattice& grid) {
  return py::dict(py::arg("step") = grid.Step(), py::arg("left") = grid.LeftCount(),
                  py::arg("right") = grid.RightCount(), py::arg("bottom") = grid.BottomCount(),
                  py::arg("top") = grid.TopCount());
}

py::tuple OrientationTryObject(const OrientationTry& tried, double step) {
  const Box& b = tried.Best->Rectangle;
  const LatticeMoves& m = tried.Best->Moves;
  return py::make_tuple(tried.Degrees, tried.Best->Type1, tried.Best->Type2,
                        py::make_tuple(b.XMin + tried.Shift.X, b.XMax + tried.Shift.X,
                                       b.YMin + tried.Shift.Y, b.YMax + tried.Shift.Y),
                        py::make_tuple(b.XMin, b.XMax, b.YMin, b.YMax),
                        py::make_tuple(m.I, m.J, m.K, m.L),
                        LatticeDict(Lattice(tried.Start, step)));
}

py::tuple OrientationObject(const OrientationReport& report, double step) {
  py::list tried;
  for (const OrientationTry& t : report.Tried) {
    if (t.Best) {
      tried.append(OrientationTryObject(t, step));
    } else {
      tried.append(py::make_tuple(t.Degrees, py::none(), py::none(), py::none(), py::none(),
                                  py::none(), py::none()));
    }
  }
  const py::object best = report.Best ? py::object(py::int_(*report.Best)) : py::none();
  return py::make_tuple(best, py::tuple(tried));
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

BestOptions BestSearchOptions(double tolerance, std::optional<int> threads) {
  if (!(tolerance >= 0))
    throw py::value_error("tolerance must be a number of at least 0, not " +
                          std::string(py::repr(py::float_(tolerance))));
  BestOptions options;
  options.Tolerance = tolerance;
  options.Limits = InterruptibleOptions(threads);
  return options;
}

namespace {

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
  const BestOptions options = BestSearchOptions(tolerance, threads);
  const PointArray input = ToPoints(points);
  const Best found = SearchedWithoutLock([&] {
    CheckFinite(input.View);
    return FindBest(Contour::FromPoints(InFrame(input.View, angle)), threshold, options);
  });
  return BestObject(found);
}

/// The best rectangle at all of the points over every angle, as TurnedBestObject gives it.
py::object BestRectangleOverAngles(const py::handle& points, RealArgument threshold,
                                   RealArgument tolerance, std::optional<int> threads) {
  FiniteNumber(threshold, "threshold");
  const BestOptions options = BestSearchOptions(tolerance, threads);
  const PointArray input = ToPoints(points);
  const TurnedBest found = SearchedWithoutLock([&] {
    CheckFinite(input.View);
    return FindBestTurned(Contour::FromPoints(VerticesOf(input.View)), threshold, options);
  });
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
  const OrientationReport report = SearchedWithoutLock([&] {
    CheckFinite(input.View);
    return BestOrientation(VerticesOf(input.View), step, threshold, options);
  });
  return OrientationObject(report, step);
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
  DefineArrayFit(m);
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
        py::arg("shift_to_axes"), py::arg("optimum"), py::arg("threads"), py::arg("fit_type"),
        py::arg("inputs"), py::arg("texts"),
        "Runs fit on every contour of a sequence of arrays on threads threads, letting go of the "
        "interpreter once: one (fit_type(run, inputs) or exception, the texts its warnings are "
        "issued with, 'code: message', none without texts) per contour, in order; with optimum, "
        "each search as optimum() runs it, its answer (an Optimum or None) between the two.");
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
