// Many contours in one call: converted together, run on threads without the interpreter.

#include "python/fitbatch.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "python/batch.h"
#include "python/binding.h"
#include "python/errors.h"
#include "python/results.h"
#include "rectfit/rectfit.h"

namespace rectfit {

namespace {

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

}  // namespace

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

}  // namespace rectfit
