#include "geometry/optimumthreads.h"

#include <algorithm>

#include "core/processors.h"

namespace rectfit {

int ThreadCount(const OptimumOptions& options) {
  if (options.Threads > 0) return options.Threads;
  return static_cast<int>(std::max(1u, UsableProcessors()));
}

}  // namespace rectfit
