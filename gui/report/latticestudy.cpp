#include "report/latticestudy.h"

#include "rectfit/staterun.h"

namespace rectfit {

LatticeStudy::LatticeStudy(const State& state, const std::optional<ContourPolygon>& polygon,
                           double step, const std::vector<double>& bounds,
                           const OptimumOptions& options)
    : frontier_(StudyLattice(state, polygon, step, bounds, options)) {}

}  // namespace rectfit
