/*
 * Turns a frontier into the plot's two point series, with type II error first in each point.
 */
#include "rectfit/frontierplot.h"

namespace rectfit {

FrontierPlotData PlotDataOf(const Frontier& f) {
  FrontierPlotData data;
  for (std::size_t b = 0; b < f.Bounds.size(); ++b) {
    if (f.Optima[b]) {
      data.Optimum.push_back(ErrorPoint{f.Bounds[b], f.Optima[b]->Type1});
    } else {
      // The gap keeps Optimum aligned with Bounds.
      data.Optimum.push_back(std::nullopt);
    }
  }
  for (const GreedyRecord& g : f.Greedy) {
    if (g.Errors.Type1 && g.Errors.Type2) data.Greedy.push_back({*g.Errors.Type2, *g.Errors.Type1});
  }
  return data;
}

}  // namespace rectfit
