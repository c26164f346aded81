// Many contours in one call: converted together, run on threads without the interpreter.

#include "python/fitbatch.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "python/batch.h"
#include "python/binding.h"
#include "python/errors.h"
#include "python/results.h"
#include "rectfit/rectfit.h"

namespace rectfit {

namespace {

/// One contour of a batch: its points as handed in, and what its run gave: the run, or the
/// fault that ended it; with the optimum, the search's answer; where its warnings' texts stand
/// on its worker's shelf.
struct BatchItem {
  PointArray Input;
  RunPtr Run;
  std::exception_ptr Error;
  std::optional<OptimumResult> Best;
  int Worker = 0;
  std::size_t TextsAt = 0;
};

/// The texts a worker's runs issue their warnings with ("code: message"), each its length and
/// then its bytes, on one shelf for the whole batch: a run's few texts take no allocation of
/// their own, on the worker or when the calling thread lets go of them.
class TextShelf {
 public:
  /// Where the next text goes.
  std::size_t End() const { return bytes_.size(); }

  void Add(std::string_view code, std::string_view message) {
    const auto length = static_cast<std::uint32_t>(code.size() + Separator.size() + message.size());
    bytes_.append(reinterpret_cast<const char*>(&length), sizeof length);
    bytes_.append(code).append(Separator).append(message);
  }

  /// The text at `at`; `at` moves on to the next one.
  std::string_view Next(std::size_t& at) const {
    std::uint32_t length = 0;
    std::memcpy(&length, bytes_.data() + at, sizeof length);
    const std::string_view text(bytes_.data() + at + sizeof length, length);
    at += sizeof length + length;
    return text;
  }

 private:
  static constexpr std::string_view Separator = ": ";
  std::string bytes_;
};

/// The run of one contour of a batch, on a worker thread: the run, its final exact figures and,
/// onto `shelf` when there is one, its warnings' texts (which a loop over fit would make on the
/// interpreter's thread), and with `optimum` the search as OptimumOf runs it by default.
void RunBatchItem(BatchItem& item, TextShelf* shelf, const RunParams& params, bool optimum,
                  const std::atomic<bool>& stop) {
  try {
    CheckFinite(item.Input.View);
    item.Run = std::make_shared<Run>(Approximate(VerticesOf(item.Input.View), params));
    item.Run->FinalExact();
    if (shelf != nullptr) {
      item.TextsAt = shelf->End();
      for (const RunWarning& warning : item.Run->Warnings)
        shelf->Add(warning.Code(), warning.Message());
    }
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

/// The texts of `item`'s warnings as a tuple of str.
py::tuple WarningTexts(const BatchItem& item, const TextShelf& shelf) {
  const std::size_t count = item.Run->Warnings.size();
  if (count == 0) return py::tuple();
  py::tuple texts(count);
  std::size_t at = item.TextsAt;
  for (std::size_t w = 0; w < count; ++w) {
    const std::string_view text = shelf.Next(at);
    PyObject* made =
        PyUnicode_DecodeUTF8(text.data(), static_cast<py::ssize_t>(text.size()), nullptr);
    if (made == nullptr) throw py::error_already_set();
    PyTuple_SET_ITEM(texts.ptr(), static_cast<py::ssize_t>(w), made);  // takes the reference
  }
  return texts;
}

}  // namespace

/// Runs every contour of `contours` (arrays as fit takes them) on `threads` threads, letting go
/// of the interpreter once for all of them. Returns one (run or exception, optimum or None, the
/// texts its warnings are issued with) per contour, in order. Ctrl-C ends it within a few
/// milliseconds beyond the runs under way, with the handler's exception.
py::list FitBatch(const py::sequence& contours, RealArgument step, RealArgument threshold,
                  bool shiftToAxes, bool optimum, int threads, const py::handle& fitType,
                  const py::handle& inputs, bool texts) {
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
  std::vector<TextShelf> shelves;
  {
    const py::gil_scoped_release release;
    const int workers = static_cast<int>(std::min<std::size_t>(
        static_cast<std::size_t>(threads), std::max<std::size_t>(1, items.size())));
    shelves.resize(static_cast<std::size_t>(workers));
    complete = RunBatch(
        items.size(), workers,
        [&](std::size_t i, int worker) {
          if (items[i].Error) return;
          items[i].Worker = worker;
          TextShelf* shelf = texts ? &shelves[static_cast<std::size_t>(worker)] : nullptr;
          RunBatchItem(items[i], shelf, params, optimum, stop);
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
    const py::object result =
        item.Error ? ExceptionObject(item.Error) : fitType(py::cast(std::move(item.Run)), inputs);
    const py::tuple warnings =
        item.Error || !texts ? none
                             : WarningTexts(item, shelves[static_cast<std::size_t>(item.Worker)]);
    if (optimum) {
      const py::object best = item.Best ? py::cast(*item.Best) : py::none();
      results[i] = py::make_tuple(result, best, warnings);
    } else {
      results[i] = py::make_tuple(result, warnings);
    }
  }
  return results;
}

}  // namespace rectfit
