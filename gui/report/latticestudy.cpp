#include "report/latticestudy.h"

#include "rectfit/staterun.h"

namespace rectfit {

LatticeStudy::LatticeStudy(const EngineState& state, const RunCounters& counters,
                           const std::optional<ContourPolygon>& polygon, double step,
                           const std::vector<double>& bounds, const OptimumOptions& options)
    : frontier_(StudyLattice(state, counters, polygon, step, bounds, options)) {}

}  // namespace rectfit
