#pragma once

#include "geometry/optimum.h"
#include "ui/background.h"

namespace rectfit {

/// The search's limits as the windows set them, ended as soon as the background work that runs
/// it is cancelled or abandoned: its result would never be shown. Made on the thread that
/// searches.
inline OptimumOptions CancellableSearch() {
  OptimumOptions options;
  options.Interrupted = CancellationOfThisWork();
  return options;
}

}  // namespace rectfit
