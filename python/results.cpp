// The classes of the compiled module's results: Fit (a run), Records and Optimum.

#include "python/results.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "python/binding.h"
#include "python/realargument.h"
#include "rectfit/rectfit.h"

namespace rectfit {

// The array has memory of its own, so Python may write to it without changing the vector. A plain
// byte copy fills it, which needs a Point to be laid out as just its two doubles, x first: 3
// points give a (3, 2) array of 48 bytes. A field added to Point would make the copy run past the
// array's end.
py::array_t<double> PointsArray(const std::vector<Point>& points) {
  py::array_t<double> out({py::ssize_t(points.size()), py::ssize_t(2)});
  // An empty vector's data() may be null, which memcpy does not allow even for zero bytes; the (0,
  // 2) array is then returned as it stands.
  if (!points.empty())
    std::memcpy(out.mutable_data(), points.data(), points.size() * sizeof(Point));
  return out;
}

namespace {

/// A read-only array over memory that `owner` keeps alive and never changes.
template <typename T>
py::array View(const T* data, std::vector<py::ssize_t> shape, std::vector<py::ssize_t> strides,
               const py::handle& owner) {
  // Given a base object, pybind11 wraps the memory instead of copying it, and the array holds a
  // reference to the owner as long as it lives. Without the owner the data would be copied.
  py::array view(py::dtype::of<T>(), std::move(shape), std::move(strides), data, owner);
  // The memory belongs to the run and several arrays may look at it, so a write from Python would
  // change the run's own results.
  view.attr("setflags")(py::arg("write") = false);
  return view;
}

// The array keeps the raw address of the first element. The vector must not grow or be replaced
// while a view exists, since its elements could move and leave the array pointing at freed memory.
py::array VectorView(const std::vector<double>& values, const py::handle& owner) {
  return View(values.data(), {py::ssize_t(values.size())}, {sizeof(double)}, owner);
}

/// Rows of four doubles (a Box or a record's four entries) as an (M, 4) array.
template <typename Row>
py::array TableView(const std::vector<Row>& rows, const py::handle& owner) {
  // The cast below reads the rows as one run of doubles, which holds only while a row is four of
  // them with no padding or further field.
  static_assert(sizeof(Row) == 4 * sizeof(double));
  // Strides count bytes: 32 to the next row and 8 to the next column, so entry [2, 1] lies 2 * 32
  // + 1 * 8 = 72 bytes in.
  return View(reinterpret_cast<const double*>(rows.data()), {py::ssize_t(rows.size()), 4},
              {sizeof(Row), sizeof(double)}, owner);
}

/// The records of a run, sharing the run's memory.
struct Records {
  // Shared ownership lets the records outlive Python's Fit object. An array taken from them holds
  // the Records object, which holds the run, which holds the numbers.
  std::shared_ptr<Run> Fit;
};

Run& RunOf(const py::handle& self) {
  // The cast yields a temporary shared pointer that is gone on return. The reference stays valid
  // because the Python object holds the same run, so a caller must keep self alive while using it.
  return *self.cast<RunPtr>();
}
Run& RunOfRecords(const py::handle& self) {
  return *self.cast<Records&>().Fit;
}

/// The exact figures, worked out on first demand without holding the interpreter.
const ExactErrors& FinalExact(Run& run) {
  // Other Python threads may run during the call, even ones asking the same run, so the work
  // inside must not touch Python objects or count on the interpreter lock for its order. The lock
  // is taken again on leaving, before the caller builds its result.
  const py::gil_scoped_release release;
  return run.FinalExact();
}
const std::vector<double>& RecordExact(Run& run, int type) {
  const py::gil_scoped_release release;
  return type == 1 ? run.RecordExactType1() : run.RecordExactType2();
}

}  // namespace

py::object OptimumOf(const RunPtr& run, std::optional<RealArgument> given,
                     std::optional<int> threads) {
  const std::optional<double> step = given ? std::optional<double>(*given) : std::nullopt;
  if (step) FiniteNumber(*step, "step");
  const OptimumOptions options = InterruptibleOptions(threads);
  // The search works on C++ values alone, so it can do without the interpreter. The caller's
  // shared pointer keeps the run alive meanwhile, even if Python drops its Fit.
  const Optimum found = SearchedWithoutLock([&] { return FindOptimum(*run, step, options); });
  if (!found.Best) return py::none();
  // The grid is read without a test, so a search that finds a rectangle must also set its grid.
  // The shift is copied along, and the result can then give input coordinates without the run.
  return py::cast(OptimumResult{*found.Best, *found.Grid, run->ShiftX, run->ShiftY});
}

namespace {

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
  // The text shows the exact figures, so printing a run that has not worked them out yet starts
  // that computation and can take far longer than a repr usually does.
  const ExactErrors& exact = FinalExact(run);
  return std::string(py::str("rectfit.Fit(points={}, moves={}, type1={!r}, type2={!r}, "
                             "exact_type1={!r}, exact_type2={!r}, rectangle={!r})")
                         .format(run.Points, run.Shown.Moves, run.Shown.Type1, run.Shown.Type2,
                                 Optional(exact.Type1), Optional(exact.Type2),
                                 MakeRectangle(run.FinalInInput())));
}

}  // namespace

void DefineFit(py::module_& m) {
  // The shared pointer as holder lets Records and a running search own the run together with the
  // Python object. Getters of exact figures take a non-const Run because the first read stores its
  // result in it.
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
            // This getter takes the Python object and not the Run, since the array needs an owner
            // that Python can count references to.
            const Run& r = RunOf(self);
            // Entry k belongs to move k + 1, as the starting rectangle has no move: edges[2] == 3
            // says that the third move shifted the top edge, and row 3 of the records shows the
            // state after it.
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
            // Declared outside the inner block so that the bytes outlast the release of the lock.
            std::string bytes;
            {
              // Only the writing of the run goes without the interpreter. The block must end
              // before py::bytes is made, because creating a Python object needs the lock.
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
  // The object holds its figures by value, found already by the search, so reading the exact
  // errors here computes nothing, unlike the same properties of Fit.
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
            // Moves is looked up in the package when the property is read, not when the class is
            // defined, so this module can load before the package has finished loading. Later
            // reads find the package among the modules already imported.
            return py::module_::import("rectfit").attr("Moves")(v.I, v.J, v.K, v.L);
          },
          "moves of the step from the left, right, bottom and top edges of the start")
      .def_property_readonly(
          "lattice",
          [](const OptimumResult& o) {
            // Built anew at each read, so a caller who changes the dict does not change the
            // result.
            return py::dict(py::arg("step") = o.Grid.Step(), py::arg("left") = o.Grid.LeftCount(),
                            py::arg("right") = o.Grid.RightCount(),
                            py::arg("bottom") = o.Grid.BottomCount(),
                            py::arg("top") = o.Grid.TopCount());
          },
          "the lattice searched: its step and how many places each edge can take")
      .def("__repr__", [](const OptimumResult& o) {
        // The rectangle is shown with the shift added back: a left side at 2 in the run's frame
        // with a shift of 10 prints as 12. The shifted_rectangle property would give the 2.
        return std::string(py::str("rectfit.Optimum(exact_type1={!r}, exact_type2={!r}, "
                                   "rectangle={!r})")
                               .format(o.Best.Type1, o.Best.Type2, MakeRectangle(o.InInput())));
      });
}

void DefineRecords(py::module_& m) {
  // The array getters return read-only views of the run's memory, and pass self as the owner so
  // that an array stays valid after the caller has dropped both Records and Fit.
  py::class_<Records>(m, "Records",
                      "A run record by record: row 0 is record 1, the starting rectangle; row r "
                      "is the state after move r.")
      .def("__len__", [](const Records& r) { return r.Fit->RecordBoxes.size(); })
      .def_property_readonly(
          "rectangles",
          [](const py::object& self) {
            // The run keeps this table beside the shifted one, so both are shown as they are;
            // adding the shift here would need a copy.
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
            // The argument is evaluated first, so the figures are complete and the interpreter
            // lock is held again by the time the view is made. A first read may take long for this
            // reason.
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
        // The count includes the starting rectangle, so it is one more than the number of moves
        // recorded. The exact figures are not asked for, which keeps this repr quick.
        return "<rectfit.Records: " + std::to_string(r.Fit->RecordBoxes.size()) + " records>";
      });
}

}  // namespace rectfit
