#include "python/shapes.h"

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
#include "rectfit/rectfit.h"

namespace rectfit {

namespace {

Ring RingOf(const py::handle& ring) {
  const PointArray input = ToPoints(ring);
  CheckFinite(input.View);
  return VerticesOf(input.View);
}

Shape ShapeOf(const py::handle& parts) {
  Shape shape;
  for (const py::handle part : parts) {
    Part made;
    bool exterior = true;
    for (const py::handle ring : part) {
      if (exterior) {
        made.Exterior = RingOf(ring);
        exterior = false;
      } else {
        made.Holes.push_back(RingOf(ring));
      }
    }
    shape.Parts.push_back(std::move(made));
  }
  return shape;
}

Shape TurnedShape(Shape shape, double degrees) {
  if (degrees == 0) return shape;
  const Rotation rotation = RotationOf(degrees);
  for (Part& part : shape.Parts) {
    part.Exterior = IntoFrame(part.Exterior, rotation);
    for (Ring& hole : part.Holes)
      hole = IntoFrame(hole, rotation);
  }
  return shape;
}

OptimumOptions SearchOptions(std::optional<int> threads) {
  if (threads && *threads < 1)
    throw py::value_error("threads must be at least 1, not " + std::to_string(*threads));
  OptimumOptions options;
  options.Threads = threads ? *threads : static_cast<int>(UsableProcessors());
  options.Interrupted = [] {
    const py::gil_scoped_acquire acquire;
    return PyErr_CheckSignals() != 0;
  };
  return options;
}

RunPtr FitShape(const py::handle& parts, RealArgument step, RealArgument threshold,
                bool shiftToAxes, RealArgument angle, std::optional<std::size_t> part,
                bool densify) {
  FiniteNumber(step, "step");
  FiniteNumber(threshold, "threshold");
  FiniteNumber(angle, "angle");
  const Shape shape = TurnedShape(ShapeOf(parts), angle);
  const py::gil_scoped_release release;
  return std::make_shared<Run>(Approximate(shape, {step, threshold, shiftToAxes, densify}, part));
}

py::object ShapeExactErrors(const py::handle& parts, const py::handle& rectangle,
                            RealArgument angle) {
  FiniteNumber(angle, "angle");
  const Shape shape = TurnedShape(ShapeOf(parts), angle);
  const Box box = ToBox(rectangle);
  ExactErrors exact;
  {
    const py::gil_scoped_release release;
    exact = ExactErrorsOf(shape, box);
  }
  if (!exact.Type1) return py::none();
  return py::make_tuple(*exact.Type1, Optional(exact.Type2));
}

/// The best rectangle of the lattice of `step` on the shape's bounding box, with no greedy run:
/// (type I, type II, rectangle, moves, lattice), or None.
py::object ShapeOptimum(const py::handle& parts, RealArgument threshold, RealArgument step,
                        std::optional<int> threads) {
  FiniteNumber(threshold, "threshold");
  FiniteNumber(step, "step");
  const Shape shape = ShapeOf(parts);
  const OptimumOptions options = SearchOptions(threads);
  Optimum found;
  try {
    const py::gil_scoped_release release;
    found = FindOptimum(shape, threshold, step, options);
  } catch (const OptimumInterrupted&) {
    throw py::error_already_set();
  }
  if (!found.Best) return py::none();
  const Box& b = found.Best->Rectangle;
  const LatticeMoves& m = found.Best->Moves;
  return py::make_tuple(found.Best->Type1, found.Best->Type2,
                        py::make_tuple(b.XMin, b.XMax, b.YMin, b.YMax),
                        py::make_tuple(m.I, m.J, m.K, m.L), LatticeDict(*found.Grid));
}

/// The best rectangle at all of a shape with holes or parts at `angle`, as BestRectangleOf gives
/// a contour's (the shifted rectangle in the frame of the turned shape's bounding box's corner).
py::object ShapeBestRectangle(const py::handle& parts, RealArgument threshold,
                              RealArgument tolerance, RealArgument angle,
                              std::optional<int> threads) {
  FiniteNumber(threshold, "threshold");
  FiniteNumber(angle, "angle");
  const BestOptions options = BestSearchOptions(tolerance, threads);
  const Shape shape = TurnedShape(ShapeOf(parts), angle);
  const Best found = SearchedWithoutLock([&] { return FindBest(shape, threshold, options); });
  return BestObject(found);
}

/// The best rectangle at all of a shape with holes or parts over every angle, as
/// TurnedBestObject gives it.
py::object ShapeBestRectangleOverAngles(const py::handle& parts, RealArgument threshold,
                                        RealArgument tolerance, std::optional<int> threads) {
  FiniteNumber(threshold, "threshold");
  const BestOptions options = BestSearchOptions(tolerance, threads);
  const Shape shape = ShapeOf(parts);
  const TurnedBest found =
      SearchedWithoutLock([&] { return FindBestTurned(shape, threshold, options); });
  return TurnedBestObject(found);
}

/// The best orientation of the shape, as BestOrientationOf gives a contour's.
py::tuple ShapeOrientation(const py::handle& parts, RealArgument step, RealArgument threshold,
                           int angles, std::optional<int> threads) {
  FiniteNumber(step, "step");
  FiniteNumber(threshold, "threshold");
  if (angles < 1) throw py::value_error("angles must be at least 1, not " + std::to_string(angles));
  const Shape shape = ShapeOf(parts);
  OrientationOptions options;
  options.Angles = angles;
  options.Optimum = SearchOptions(threads);
  const OrientationReport report =
      SearchedWithoutLock([&] { return BestOrientation(shape, step, threshold, options); });
  return OrientationObject(report, step);
}

// ---------------------------------------------------------------------------------------------
// A layer's shapes at once: the best rectangle of each on the lattice of its own step, the
// shapes shared out over threads that never take the interpreter, so that the calls' own cost
// is paid once for the whole layer.

/// One shape's answer: its best rectangle at its angle, none, or the fault that refused it.
struct LayerAnswer {
  std::optional<OrientationTry> Found;
  double Step = 0;
  /// The best rectangle at all, when the layer asks for it in place of a lattice's.
  std::optional<Best> AtAll;
  /// The same over every angle.
  std::optional<TurnedBest> Turned;
  std::string Fault;
};

/// A shape's best rectangle at all, or the fault that refused it.
LayerAnswer BestAtAllOfShape(const Shape& shape, double threshold, double tolerance,
                             const OptimumOptions& options) {
  LayerAnswer answer;
  BestOptions best;
  best.Tolerance = tolerance;
  best.Limits = options;
  try {
    answer.AtAll = FindBest(shape, threshold, best);
  } catch (const Fault& fault) {
    answer.Fault = fault.what();
  }
  return answer;
}

/// A shape's best rectangle at all over every angle, or the fault that refused it.
LayerAnswer BestTurnedOfShape(const Shape& shape, double threshold, double tolerance,
                              const OptimumOptions& options) {
  LayerAnswer answer;
  BestOptions best;
  best.Tolerance = tolerance;
  best.Limits = options;
  try {
    answer.Turned = FindBestTurned(shape, threshold, best);
  } catch (const Fault& fault) {
    answer.Fault = fault.what();
  }
  return answer;
}

LayerAnswer BestOfShape(const Shape& shape, double threshold, double lines, int angles,
                        const OptimumOptions& options) {
  LayerAnswer answer;
  try {
    answer.Step = StepOfLines(shape, lines);
    if (angles == 0) {
      const Optimum found = FindOptimum(shape, threshold, answer.Step, options);
      OrientationTry at;
      at.Start = found.Grid ? found.Grid->Start() : Box{};
      at.Best = found.Best;
      answer.Found = at;
    } else {
      OrientationOptions turned;
      turned.Angles = angles;
      turned.Optimum = options;
      const OrientationReport report = BestOrientation(shape, answer.Step, threshold, turned);
      if (report.Best) answer.Found = report.Tried[*report.Best];
    }
  } catch (const Fault& fault) {
    answer.Fault = fault.what();
  }
  return answer;
}

/// How often the calling thread lets Python's signal handlers run while a layer's shapes run.
constexpr std::chrono::milliseconds AskSignalsEvery{10};

/// Runs work(i) for i = 0 .. count − 1 on `threads` threads without the interpreter; the calling
/// thread asks Python's signal handlers every few milliseconds and stops the others when one
/// raised.
template <typename Work>
void ShareOut(std::size_t count, int threads, Work work) {
  std::atomic<std::size_t> next = 0;
  std::atomic<bool> stop = false;
  std::mutex mutex;
  std::condition_variable finished;
  std::size_t running = 0;
  std::vector<std::thread> pool;
  const std::size_t workers = std::min<std::size_t>(static_cast<std::size_t>(threads), count);
  {
    const py::gil_scoped_release release;
    for (std::size_t t = 0; t < workers; ++t) {
      {
        const std::lock_guard lock(mutex);
        ++running;
      }
      pool.emplace_back([&] {
        for (std::size_t i = next++; i < count && !stop; i = next++)
          work(i, stop);
        const std::lock_guard lock(mutex);
        --running;
        finished.notify_all();
      });
    }
    bool interrupted = false;
    std::unique_lock lock(mutex);
    while (running > 0) {
      if (finished.wait_for(lock, AskSignalsEvery, [&] { return running == 0; }) || interrupted)
        continue;
      lock.unlock();
      {
        const py::gil_scoped_acquire acquire;
        if (PyErr_CheckSignals() != 0) {
          interrupted = true;
          stop = true;
        }
      }
      lock.lock();
    }
    lock.unlock();
    for (std::thread& thread : pool)
      thread.join();
  }
  if (PyErr_Occurred() != nullptr) throw py::error_already_set();
}

py::object AnswerObject(const LayerAnswer& answer) {
  if (!answer.Fault.empty()) return py::str(answer.Fault);
  if (answer.Turned) return TurnedBestObject(*answer.Turned);
  if (answer.AtAll) {
    if (!answer.AtAll->Fit) return py::none();
    const BestFit& fit = *answer.AtAll->Fit;
    return py::make_tuple(MakeRectangle(answer.AtAll->InputRectangle), MakeRectangle(fit.Rectangle),
                          fit.Type1, fit.Type2, fit.LowerBound, fit.Tolerance);
  }
  if (!answer.Found || !answer.Found->Best) return py::none();
  return OrientationTryObject(*answer.Found, answer.Step);
}

/// The best rectangle of each shape (None for a missing one): per shape a tuple (angle, type I,
/// type II, rectangle, shifted rectangle, moves, lattice), None, or the text of the fault that
/// refused it. Without lines, the best rectangle at all of each within tolerance: (rectangle,
/// shifted rectangle, type I, type II, lower bound, tolerance) as best_rectangle gives it.
py::list LayerBest(const py::list& shapes, RealArgument threshold, std::optional<double> lines,
                   int angles, std::optional<int> threads, double tolerance) {
  FiniteNumber(threshold, "threshold");
  if (lines) FiniteNumber(*lines, "lines");
  if (threads && *threads < 1)
    throw py::value_error("threads must be at least 1, not " + std::to_string(*threads));
  std::vector<std::optional<Shape>> given;
  std::vector<std::string> refused(shapes.size());
  given.reserve(shapes.size());
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    if (shapes[i].is_none()) {
      given.emplace_back();
      continue;
    }
    try {
      given.emplace_back(ShapeOf(shapes[i]));
    } catch (const std::exception& fault) {
      // A shape that cannot be taken (a coordinate that is not finite) is refused alone.
      PyErr_Clear();
      given.emplace_back();
      refused[i] = fault.what();
    }
  }
  const int usable = threads ? *threads : static_cast<int>(UsableProcessors());
  // Every shape on one thread when there are enough of them; otherwise each takes them all.
  OptimumOptions options;
  options.Threads = given.size() >= static_cast<std::size_t>(usable) ? 1 : usable;
  std::vector<LayerAnswer> answers(given.size());
  // The largest shapes first, so that no thread is left with a large one at the end.
  std::vector<std::size_t> order(given.size());
  std::vector<std::size_t> corners(given.size(), 0);
  for (std::size_t i = 0; i < given.size(); ++i) {
    order[i] = i;
    if (given[i]) {
      for (const Part& part : given[i]->Parts) {
        corners[i] += part.Exterior.size();
        for (const Ring& hole : part.Holes)
          corners[i] += hole.size();
      }
    }
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return corners[a] > corners[b]; });
  ShareOut(given.size(), usable, [&](std::size_t k, const std::atomic<bool>& stop) {
    const std::size_t i = order[k];
    if (!given[i]) return;
    OptimumOptions own = options;
    own.Interrupted = [&stop] { return stop.load(); };
    try {
      if (lines) {
        answers[i] = BestOfShape(*given[i], threshold, *lines, angles, own);
      } else if (angles > 0) {
        answers[i] = BestTurnedOfShape(*given[i], threshold, tolerance, own);
      } else {
        answers[i] = BestAtAllOfShape(*given[i], threshold, tolerance, own);
      }
    } catch (const OptimumInterrupted&) {
    } catch (const std::exception& fault) {
      answers[i].Fault = fault.what();
    }
  });
  py::list out;
  for (std::size_t i = 0; i < answers.size(); ++i)
    out.append(refused[i].empty() ? AnswerObject(answers[i]) : py::str(refused[i]));
  return out;
}

}  // namespace

void DefineShapes(py::module_& m) {
  m.def("fit_shape", &FitShape, py::arg("parts"), py::arg("step"), py::arg("threshold"),
        py::arg("shift_to_axes") = false, py::arg("angle") = 0.0, py::arg("part") = py::none(),
        py::arg("densify") = false,
        "Approximates one ring of a shape (parts, each a list of rings, the exterior first): the "
        "exterior of part, by default of the largest part; the exact figures are the whole "
        "shape's. Returns a Fit.");
  m.def("shape_exact_errors", &ShapeExactErrors, py::arg("parts"), py::arg("rectangle"),
        py::arg("angle") = 0.0,
        "(type I, type II) of rectangle for the whole shape, as exact_errors for points.");
  m.def("shape_optimum", &ShapeOptimum, py::arg("parts"), py::arg("threshold"), py::arg("step"),
        py::arg("threads") = py::none(),
        "The best rectangle of the lattice of step on the shape's bounding box within threshold, "
        "with no greedy run: (type I, type II, rectangle, moves, lattice), or None.");
  m.def("shape_best_rectangle_over_angles", &ShapeBestRectangleOverAngles, py::arg("parts"),
        py::arg("threshold"), py::arg("tolerance"), py::arg("threads") = py::none(),
        "The best rectangle at all of a shape over every angle, as best_rectangle_over_angles "
        "gives a contour's.");
  m.def("shape_orientation", &ShapeOrientation, py::arg("parts"), py::arg("step"),
        py::arg("threshold"), py::arg("angles"), py::arg("threads") = py::none(),
        "The best orientation of the whole shape, as best_orientation gives a contour's.");
  m.def(
      "step_of_lines",
      [](const py::handle& parts, RealArgument lines) {
        return StepOfLines(ShapeOf(parts), lines);
      },
      py::arg("parts"), py::arg("lines"),
      "The longer side of the shape's bounding box divided by lines.");
  m.def("layer_best", &LayerBest, py::arg("shapes"), py::arg("threshold"), py::arg("lines"),
        py::arg("angles") = 0, py::arg("threads") = py::none(), py::arg("tolerance") = 1e-9,
        "The best rectangle of each shape (parts as fit_shape takes them, or None) on the lattice "
        "of its own step, the longer side of its bounding box / lines, at the best of angles "
        "angles when angles > 0: per shape (angle, type I, type II, rectangle, shifted "
        "rectangle, moves, lattice), None, or the text of the fault that refused it. With "
        "lines None, the best rectangle at all of each as best_rectangle gives it (over every "
        "angle when angles > 0, as best_rectangle_over_angles gives it).");
  m.def("shape_best_rectangle", &ShapeBestRectangle, py::arg("parts"), py::arg("threshold"),
        py::arg("tolerance"), py::arg("angle"), py::arg("threads") = py::none(),
        "The best rectangle at all of a shape (parts as fit_shape takes them) within threshold, "
        "as best_rectangle gives a contour's.");
}

}  // namespace rectfit
