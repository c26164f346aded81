#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

#include "geometry/exact.h"

namespace rectfit {

/// A run's exact figures, each worked out once on first demand; copies of the run share them.
struct ExactCache {
  std::once_flag PolygonDone, FinalDone, RecordsDone;
  // Whether a figure is there to be saved; set once it is worked out.
  std::atomic<bool> FinalKnown = false, RecordsKnown = false;
  std::optional<ContourPolygon> Polygon;
  ExactErrors Final;
  std::vector<ExactErrors> Records;
  /// Records' figures as two series, NaN where a figure is absent.
  std::vector<double> Type1, Type2;
};

}  // namespace rectfit
