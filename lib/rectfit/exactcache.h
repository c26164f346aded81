#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

#include "geometry/exact.h"

namespace rectfit {

/// Runs a call once, the first time it is asked for; a call that raises counts as not made.
/// std::call_once would do the same, but libstdc++'s makes a system call (a futex wake) each time
/// it completes, which for a small contour costs as much as the run itself.
class Once {
 public:
  template <typename Call>
  void operator()(Call&& call) {
    if (done_.load(std::memory_order_acquire)) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (done_.load(std::memory_order_relaxed)) return;
    call();
    done_.store(true, std::memory_order_release);
  }

 private:
  std::atomic<bool> done_ = false;
  std::mutex mutex_;
};

/// A run's exact figures, each worked out once on first demand; copies of the run share them.
struct ExactCache {
  Once PolygonDone, FinalDone, RecordsDone;
  // Whether a figure is there to be saved; set once it is worked out.
  std::atomic<bool> FinalKnown = false, RecordsKnown = false;
  std::optional<ContourPolygon> Polygon;
  ExactErrors Final;
  std::vector<ExactErrors> Records;
  /// Records' figures as two series, NaN where a figure is absent.
  std::vector<double> Type1, Type2;
};

}  // namespace rectfit
