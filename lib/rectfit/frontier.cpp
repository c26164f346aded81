/*
 * Compares the greedy run with the best lattice rectangles over a list of type II error bounds.
 * StudyLattice reruns the engine until collapse, hands the rectangles it passed through to
 * FindOptima as hints, and splits the report into the run's own optimum and one entry per bound.
 * Frontier::Csv then writes both series as one table. Optima runs parallel to Bounds, and code
 * that reads them by index relies on that.
 */
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string_view>

#include "checks/runboxes.h"
#include "core/realformat.h"
#include "engine/runengine.h"
#include "rectfit/rectfit.h"
#include "rectfit/staterun.h"

namespace rectfit {

namespace {

constexpr int DefaultBoundCount = 50;
constexpr double DefaultBoundUnit = 100;

// The column order must match the order in which Row appends its fields, 13 in all.
inline constexpr std::string_view FrontierHeader =
    "series,bound,record,exact_type1,exact_type2,xmin,xmax,ymin,ymax,left,right,bottom,top";

/// A fresh run of the same contour and step from the starting rectangle, with no threshold,
/// until the rectangle collapses, the records are full or a fault ends it.
struct GreedySeries {
  std::vector<Box> Boxes;  // after each record whose move was made
  std::optional<std::string> FaultText;
};

// Works on copies of the inputs and memory, so the caller's run is left unchanged. An EngineFault
// is not passed on: its text is kept and the series ends with the records made before it.
GreedySeries RunToCollapse(const EngineInputs& given, const EngineMemory& memory) {
  EngineInputs in = given;
  in.ToCollapse = true;
  // The series continues what the run left.
  EngineMemory continued = memory;
  GreedySeries series;
  RunRecords out;
  try {
    out = RunEngine(in, continued);
  } catch (const EngineFault& fault) {
    series.FaultText = fault.what();
    out = fault.Partial();
  }
  // Indexed by record number from 1, so slot 0 is filler.
  std::vector<int> chosenEdge(out.Records.size() + 1, EdgeRight);
  for (std::size_t r = 1; r <= out.Records.size(); ++r)
    chosenEdge[r] = out.Records[r - 1].Edge;
  // MovedRecords, not the record count, limits the boxes, because a last record may have no move
  // made.
  series.Boxes = RecordBoxes(in.Start, chosenEdge, in.Step, out.MovedRecords);
  return series;
}

/// One row of the frontier's table.
std::string Row(std::string_view series, const std::string& bound, const std::string& record,
                const std::optional<double>& type1, const std::optional<double>& type2,
                const std::optional<Box>& box, const std::optional<LatticeMoves>& moves) {
  auto number = [](const std::optional<double>& v) { return v ? ShortestText(*v) : std::string(); };
  std::string row =
      std::string(series) + ',' + bound + ',' + record + ',' + number(type1) + ',' + number(type2);
  // The zeros only stand in for an absent box; the loop body writes empty fields for them, so the
  // column count stays the same.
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
  // Dividing each time, rather than adding 0.01 repeatedly, keeps rounding from building up: m = 7
  // gives exactly the double written 0.07.
  for (int m = 1; m <= DefaultBoundCount; ++m)
    bounds.push_back(m / DefaultBoundUnit);
  return bounds;
}

Frontier StudyLattice(const EngineState& state, const RunCounters& counters,
                      const std::optional<ContourPolygon>& polygon, double step,
                      const std::vector<double>& bounds, const OptimumOptions& options,
                      const std::optional<Box>& latticeStart) {
  const auto count = static_cast<std::size_t>(state.PointCount);
  EngineInputs in;
  // The state keeps its points from index 1, so the view skips element 0. It refers to the state's
  // own storage, which must outlive the call.
  in.X = std::span<const double>(state.PointX).subspan(1, count);
  in.Y = std::span<const double>(state.PointY).subspan(1, count);
  in.Start = StartBox(state);
  in.Step = state.Step;
  in.Threshold = state.MinError2;
  in.SourceKind = counters.SourceKind;
  return StudyLattice(in, state, counters.StepCount, polygon, step, bounds, options, latticeStart);
}

Frontier StudyLattice(const EngineInputs& in, const EngineMemory& memory, int stepCount,
                      const std::optional<ContourPolygon>& polygon, double step,
                      const std::vector<double>& bounds, const OptimumOptions& options,
                      const std::optional<Box>& latticeStart) {
  Frontier frontier;
  frontier.Bounds = bounds;
  // The run's threshold goes first: with bounds 0.01 and 0.02, Best[0] belongs to the run and
  // Best[1] and Best[2] to the bounds.
  std::vector<double> thresholds{in.Threshold};
  std::vector<Box> hints;
  if (!bounds.empty()) {
    thresholds.insert(thresholds.end(), bounds.begin(), bounds.end());
    GreedySeries collapse = RunToCollapse(in, memory);
    frontier.GreedyFault = collapse.FaultText;
    hints = std::move(collapse.Boxes);
    const std::vector<ExactErrors> errors = ExactErrorsOfRecords(polygon, hints);
    for (std::size_t r = 0; r < hints.size(); ++r)
      frontier.Greedy.push_back({hints[r], errors[r]});
  } else {
    // With no bounds the engine is not run again; the finished run's own records serve as hints,
    // and the greedy series stays empty.
    hints = RecordBoxes(in.Start, memory.ChosenEdge, in.Step, stepCount);
  }
  OptimumReport report =
      FindOptima(polygon, latticeStart.value_or(in.Start), step, thresholds, hints, options);
  frontier.Grid = report.Grid;
  frontier.Best = report.Best[0];
  frontier.Optima.assign(report.Best.begin() + 1, report.Best.end());
  return frontier;
}

std::string Frontier::Csv() const {
  std::string csv(FrontierHeader);
  csv += '\n';
  for (std::size_t b = 0; b < Bounds.size(); ++b) {
    // A bound without an optimum still gets its row, with the figures left empty.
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
