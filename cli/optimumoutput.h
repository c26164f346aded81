#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/results.h"
#include "core/frontierdata.h"
#include "core/numberlocale.h"
#include "geometry/exact.h"
#include "geometry/optimum.h"
#include "rectfit/rectfit.h"

namespace CLI {
class App;
}

namespace rectfit {

/// What rectfit-cli is asked about the best lattice rectangle and the frontier.
struct OptimumRequest {
  bool Optimum = false;      // --optimum
  std::string Step;          // --optimum-step, in the locale's separator
  std::string Frontier;      // --frontier CSV
  std::string Bounds;        // --bounds
  std::string FrontierPlot;  // --frontier-plot PNG
  int Threads = 0;           // --threads, 0: chosen by the lattice's size
  bool Best = false;         // --best
  std::string Tolerance;     // --tolerance, in the locale's separator
  bool Asked() const { return Optimum || !Frontier.empty() || !FrontierPlot.empty(); }
};

/// Adds --optimum, --optimum-step, --frontier, --bounds, --frontier-plot, --threads, --best and
/// --tolerance to `app`,
/// in `group` of its help.
void AddOptimumOptions(CLI::App& app, OptimumRequest& request, const std::string& group);

/// The type II bounds of --bounds: "FROM:TO:BY" (each FROM + m·BY up to TO) or a list separated
/// by commas, numbers with a decimal point, each in [0, 1]; the default 0.01 to 0.50 by 0.01 when
/// empty. Raises std::invalid_argument for anything else.
std::vector<double> ParseBounds(const std::string& text);

/// `json`, one JSON object and a line end, with `member` (", \"name\": value" or nothing) added
/// at its end.
std::string WithMember(std::string json, const std::string& member);

/// The plain output's lines of a best rectangle (or its absence) on `grid`.
std::string OptimumPlainLines(const std::optional<LatticeRectangle>& best, const Lattice& grid,
                              const NumberLocale& locale);

/// The best rectangle and the frontier of one run, computed once after it.
class OptimumOutput {
 public:
  /// The optimum step is read in `locale` as the other options are.
  /// With `turnedInput` (the points as given), the best rectangle at all is searched over every
  /// angle.
  OptimumOutput(const OptimumRequest& request, const Run& run, const NumberLocale& locale,
                const std::vector<Point>* turnedInput = nullptr);

  /// ", \"optimum\": ..." and ", \"best\": ..." for the JSON object (their rectangles also in
  /// the file's own coordinates), each only when --optimum or --best was given.
  /// At a non-zero `angle` the rectangle comes with its corners in the input's coordinates.
  std::string JsonMember(const Shift& shift, double angle = 0) const;
  /// The plain output's lines (Russian labels under a Russian locale, English ones otherwise)
  /// for --optimum and for --best, each only when it was given, their rectangles in the file's
  /// own coordinates (the run's frame moved back by `shift`). At a non-zero `angle` the
  /// optimum comes with its corners in the input's coordinates.
  std::string PlainLines(const Shift& shift, double angle = 0) const;
  /// The frontier's table.
  std::string FrontierCsv() const;
  /// The best rectangle (in the run's frame), when --optimum was given and one was found.
  std::optional<Box> BestOverPicture() const;
  /// What the frontier plot shows.
  FrontierPlotData PlotData() const;
  /// The fault that ended the frontier's greedy series before its rectangle collapsed, if any:
  /// its records up to the fault are there all the same.
  std::optional<std::string> GreedyFault() const {
    return study_ ? study_->GreedyFault : std::nullopt;
  }

 private:
  std::string BestJson(const Shift& shift, double angle) const;
  std::string BestLines(const Shift& shift) const;
  std::string TurnedJson() const;
  std::string TurnedLines() const;

  OptimumRequest request_;
  NumberLocale locale_;
  std::optional<Frontier> study_;
  std::optional<Best> best_;
  std::optional<TurnedBest> turned_;
};

}  // namespace rectfit
