#include "geometry/optimumthreads.h"

#include <algorithm>

#include "core/processors.h"

namespace rectfit {

int ThreadCount(const OptimumOptions& options) {
  return UsableThreads(options.Threads);
}

}  // namespace rectfit
