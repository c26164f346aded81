#include "geometry/optimum.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace rectfit {

namespace {

/// The threshold's figures of a hint must clear it by this much before the hint may bound the
/// table: far above every rounding of the figures, far below any difference that matters.
constexpr double HintMargin = 1e-9;

double WholeTableBytesOf(const Lattice& lattice) {
  return static_cast<double>(lattice.LeftCount() + lattice.RightCount()) *
         static_cast<double>(lattice.BottomCount() + lattice.TopCount()) * sizeof(double);
}

/// The hint boxes on the lattice, each snapped inside, with their rectangles.
struct LatticeHints {
  std::vector<LatticeMoves> Moves;
  std::vector<Box> Rectangles;
};

void AddHints(const Lattice& lattice, const std::vector<Box>& boxes, LatticeHints& hints) {
  for (const Box& box : boxes) {
    const LatticeMoves moves = InnerMoves(lattice, box);
    const Box snapped{lattice.Left(moves.I), lattice.Right(moves.J), lattice.Bottom(moves.K),
                      lattice.Top(moves.L)};
    if (!(snapped.XMin < snapped.XMax && snapped.YMin < snapped.YMax)) continue;
    if (!hints.Moves.empty() && hints.Moves.back() == moves) continue;
    hints.Moves.push_back(moves);
    hints.Rectangles.push_back(snapped);
  }
}

/// For each threshold, the most area that a hint meeting it by a clear margin holds (by its
/// exact errors from the polygon itself); 0 where none does.
std::vector<double> AreasSureToBeHeld(const ContourPolygon& polygon, const LatticeHints& hints,
                                      const std::vector<double>& thresholds) {
  const std::vector<ExactErrors> errors = ExactErrorsOfRecords(polygon, hints.Rectangles);
  std::vector<double> areas;
  for (const double threshold : thresholds) {
    double most = 0;
    for (const ExactErrors& e : errors) {
      if (e.Type1 && e.Type2 && *e.Type2 <= threshold - HintMargin)
        most = std::max(most, (1 - *e.Type1 - HintMargin) * polygon.Area);
    }
    areas.push_back(most);
  }
  return areas;
}

/// Lattices coarser than this many places per edge are not searched for hints.
constexpr std::int64_t LeastCoarsePlaces = 8;

OptimumReport FindOptimaOn(const std::optional<ContourPolygon>& polygon, const Box& start,
                           double step, const std::vector<double>& thresholds,
                           const std::vector<Box>& hintBoxes, const OptimumOptions& options,
                           OptimumBudget& budget, bool mayCoarsen) {
  OptimumReport report;
  report.Best.resize(thresholds.size());
  report.Grid.emplace(start, step);
  if (!polygon || thresholds.empty()) return report;
  const Lattice& lattice = *report.Grid;
  if (lattice.LeftCount() == 0 || lattice.RightCount() == 0 || lattice.BottomCount() == 0 ||
      lattice.TopCount() == 0) {
    return report;
  }
  // The hints, their errors, and as many again from a coarser lattice.
  const OptimumBudget::Charge hintCharge =
      budget.Take(2 * (sizeof(LatticeMoves) + sizeof(Box) + sizeof(ExactErrors)) *
                      static_cast<double>(hintBoxes.size() + thresholds.size()),
                  "its hints");
  LatticeHints hints;
  AddHints(lattice, hintBoxes, hints);

  // The least area that the best rectangle of every threshold is sure to hold bounds the table
  // of a large lattice; a small one is made whole at once. Where no hint meets a threshold, the
  // best rectangles of a lattice of a multiple of the step, small enough to be tabled whole, are
  // hints too.
  double leastArea = 0;
  if (WholeTableBytesOf(lattice) > static_cast<double>(options.WholeTableBytes)) {
    std::vector<double> held = AreasSureToBeHeld(*polygon, hints, thresholds);
    if (mayCoarsen && std::find(held.begin(), held.end(), 0.0) != held.end()) {
      // Small enough to be tabled whole, and within the table's limit.
      const double limit = static_cast<double>(std::min(options.WholeTableBytes, options.MaxBytes));
      double coarse = 2 * step;
      while (WholeTableBytesOf(Lattice(start, coarse)) > limit &&
             Lattice(start, 2 * coarse).LeftCount() >= LeastCoarsePlaces &&
             Lattice(start, 2 * coarse).BottomCount() >= LeastCoarsePlaces) {
        coarse *= 2;
      }
      std::vector<Box> boxes;
      for (const auto& best :
           FindOptimaOn(polygon, start, coarse, thresholds, {}, options, budget, false).Best) {
        if (best) boxes.push_back(best->Rectangle);
      }
      AddHints(lattice, boxes, hints);
      held = AreasSureToBeHeld(*polygon, hints, thresholds);
    }
    leastArea = *std::min_element(held.begin(), held.end());
  }
  const LatticeAreas areas(*polygon, lattice, leastArea, options, budget);
  report.TableColumns = areas.Columns();
  report.TableRows = areas.Rows();
  for (std::size_t t = 0; t < thresholds.size(); ++t)
    report.Best[t] = BestRectangle(areas, thresholds[t], hints.Moves, options, budget);
  return report;
}

}  // namespace

OptimumReport FindOptima(const std::optional<ContourPolygon>& polygon, const Box& start,
                         double step, const std::vector<double>& thresholds,
                         const std::vector<Box>& hintBoxes, const OptimumOptions& options) {
  // No rectangle has a type II error below 0: a threshold below it is met by none, unsearched.
  std::vector<double> met;
  std::vector<std::size_t> metAt;
  for (std::size_t t = 0; t < thresholds.size(); ++t) {
    if (thresholds[t] >= 0) {
      met.push_back(thresholds[t]);
      metAt.push_back(t);
    }
  }
  OptimumBudget budget(options);
  budget.SetStep(step);
  OptimumReport found = FindOptimaOn(polygon, start, step, met, hintBoxes, options, budget, true);
  OptimumReport report{std::move(found.Grid), {}, found.TableColumns, found.TableRows};
  report.Best.resize(thresholds.size());
  for (std::size_t m = 0; m < met.size(); ++m)
    report.Best[metAt[m]] = std::move(found.Best[m]);
  return report;
}

}  // namespace rectfit
