#include "geometry/optimumthreads.h"

#include <algorithm>
#include <cmath>

#include "core/processors.h"

namespace rectfit {

namespace {

/// Table entries per thread of the default count: on fewer, starting and feeding threads and
/// placing the table on huge pages cost more than they save (BM_OptimumScaling: a lattice of
/// 1250 × 750 lines ran 3 times slower on every processor than on one, of 10000 × 6000 lines
/// 1.4 times faster on a busy machine).
constexpr double EntriesPerDefaultThread = 1 << 22;

}  // namespace

int ThreadCount(const OptimumOptions& options) {
  return UsableThreads(options.Threads);
}

int ThreadCount(const OptimumOptions& options, double entries) {
  if (options.Threads > 0) return UsableThreads(options.Threads);
  const double byWork = std::floor(entries / EntriesPerDefaultThread);
  return static_cast<int>(std::clamp(byWork, 1.0, static_cast<double>(UsableThreads(0))));
}

}  // namespace rectfit
