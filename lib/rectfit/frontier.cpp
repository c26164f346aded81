#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>

#include "checks/runboxes.h"
#include "core/realformat.h"
#include "engine/engine.h"
#include "rectfit/rectfit.h"
#include "rectfit/staterun.h"

namespace rectfit {

namespace {

constexpr int DefaultBoundCount = 50;
constexpr double DefaultBoundUnit = 100;

inline constexpr std::string_view FrontierHeader =
    "series,bound,record,exact_type1,exact_type2,xmin,xmax,ymin,ymax,left,right,bottom,top";

Box StartOf(const LoadedContour& state) {
  return {state.DataXMin, state.DataXMax, state.DataYMin, state.DataYMax};
}

/// A fresh run of the same contour and step from the starting rectangle, with no threshold,
/// until the rectangle collapses, the records are full or a fault ends it.
struct GreedySeries {
  std::unique_ptr<EngineRun> Run;
  int Records = 0;  // the records whose moves were made
  std::optional<std::string> FaultText;
};

GreedySeries RunToCollapse(const EngineState& state, const RunCounters& counters) {
  GreedySeries series{std::make_unique<EngineRun>(state, counters), 0, std::nullopt};
  EngineRun& run = *series.Run;
  run.MinError2 = -std::numeric_limits<double>::infinity();
  run.BoxXMin = run.DataXMin;
  run.BoxXMax = run.DataXMax;
  run.BoxYMin = run.DataYMin;
  run.BoxYMax = run.DataYMax;
  RunContext context = CalculateRun(run);
  try {
    StartRun(run, context);
    series.Records = run.StepCount;
    while (run.StepCount < MaxRecords) {
      EvaluateCandidates(run, context);
      ChooseEdge(run, context);
      series.Records = run.StepCount;
      if (run.BoxYMin > run.BoxYMax || run.BoxXMin > run.BoxXMax) break;
    }
  } catch (const Fault& fault) {
    series.FaultText = fault.what();
  }
  return series;
}

/// One row of the frontier's table.
std::string Row(std::string_view series, const std::string& bound, const std::string& record,
                const std::optional<double>& type1, const std::optional<double>& type2,
                const std::optional<Box>& box, const std::optional<LatticeMoves>& moves) {
  auto number = [](const std::optional<double>& v) { return v ? ShortestText(*v) : std::string(); };
  std::string row =
      std::string(series) + ',' + bound + ',' + record + ',' + number(type1) + ',' + number(type2);
  for (const double v :
       {box ? box->XMin : 0, box ? box->XMax : 0, box ? box->YMin : 0, box ? box->YMax : 0}) {
    row += ',' + (box ? ShortestText(v) : std::string());
  }
  for (const std::int64_t v :
       {moves ? moves->I : 0, moves ? moves->J : 0, moves ? moves->K : 0, moves ? moves->L : 0}) {
    row += ',' + (moves ? std::to_string(v) : std::string());
  }
  return row + '\n';
}

}  // namespace

std::vector<double> DefaultBounds() {
  std::vector<double> bounds;
  for (int m = 1; m <= DefaultBoundCount; ++m)
    bounds.push_back(m / DefaultBoundUnit);
  return bounds;
}

Frontier StudyLattice(const EngineState& state, const RunCounters& counters,
                      const std::optional<ContourPolygon>& polygon, double step,
                      const std::vector<double>& bounds, const OptimumOptions& options,
                      const std::optional<Box>& latticeStart) {
  Frontier frontier;
  frontier.Bounds = bounds;
  std::vector<double> thresholds{state.MinError2};
  std::vector<Box> hints;
  if (!bounds.empty()) {
    thresholds.insert(thresholds.end(), bounds.begin(), bounds.end());
    const GreedySeries collapse = RunToCollapse(state, counters);
    frontier.GreedyFault = collapse.FaultText;
    hints = RecordBoxes(StartBox(*collapse.Run), collapse.Run->ChosenEdge, collapse.Run->Step,
                        collapse.Records);
    const std::vector<ExactErrors> errors = ExactErrorsOfRecords(polygon, hints);
    for (std::size_t r = 0; r < hints.size(); ++r)
      frontier.Greedy.push_back({hints[r], errors[r]});
  } else {
    hints = RecordBoxes(StartBox(state), state.ChosenEdge, state.Step, counters.StepCount);
  }
  OptimumReport report =
      FindOptima(polygon, latticeStart.value_or(StartOf(state)), step, thresholds, hints, options);
  frontier.Grid = report.Grid;
  frontier.Best = report.Best[0];
  frontier.Optima.assign(report.Best.begin() + 1, report.Best.end());
  return frontier;
}

std::string Frontier::Csv() const {
  std::string csv(FrontierHeader);
  csv += '\n';
  for (std::size_t b = 0; b < Bounds.size(); ++b) {
    const auto& best = Optima[b];
    csv += Row("optimum", ShortestText(Bounds[b]), "",
               best ? std::optional(best->Type1) : std::nullopt,
               best ? std::optional(best->Type2) : std::nullopt,
               best ? std::optional(best->Rectangle) : std::nullopt,
               best ? std::optional(best->Moves) : std::nullopt);
  }
  for (std::size_t r = 0; r < Greedy.size(); ++r) {
    const GreedyRecord& g = Greedy[r];
    csv += Row("greedy", "", std::to_string(r + 1), g.Errors.Type1, g.Errors.Type2, g.Rectangle,
               std::nullopt);
  }
  return csv;
}

}  // namespace rectfit
