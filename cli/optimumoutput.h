#pragma once

#include <QLocale>
#include <optional>
#include <string>
#include <vector>

#include "core/state.h"
#include "draw/surface.h"
#include "engine/exact.h"
#include "engine/optimum.h"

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
  bool Asked() const { return Optimum || !Frontier.empty() || !FrontierPlot.empty(); }
};

/// Adds --optimum, --optimum-step, --frontier, --bounds and --frontier-plot to `app`.
void AddOptimumOptions(CLI::App& app, OptimumRequest& request);

/// The type II bounds of --bounds: "FROM:TO:BY" (each FROM + m·BY up to TO) or a list separated
/// by commas, numbers with a decimal point; the default 0.01 to 0.50 by 0.01 when empty. Raises
/// std::invalid_argument for anything else.
std::vector<double> ParseBounds(const std::string& text);

/// The best rectangle and the frontier of one run, computed once after it.
class OptimumOutput {
 public:
  OptimumOutput(const OptimumRequest& request, const State& state,
                const std::optional<ContourPolygon>& polygon, const QLocale& locale);

  /// ", \"optimum\": ..." for the JSON object, or nothing when --optimum was not given.
  std::string JsonMember() const;
  /// The plain output's lines, or nothing when --optimum was not given.
  std::string PlainLines() const;
  /// Writes the frontier's CSV when asked (replacing the file only once it is complete).
  void WriteFrontier() const;
  /// Draws the best rectangle in green over the picture when --optimum was given.
  void DrawOverPicture(const State& pictureState, DrawingSurface& surface) const;
  /// Draws the frontier plot into its PNG when asked (needs the drawing application).
  void WriteFrontierPlot() const;

 private:
  struct GreedyRecord {
    Box Rectangle;
    ExactErrors Errors;
  };

  OptimumRequest request_;
  QLocale locale_;
  std::optional<Lattice> lattice_;
  std::optional<LatticeRectangle> best_;
  std::vector<double> bounds_;
  std::vector<std::optional<LatticeRectangle>> frontier_;
  std::vector<GreedyRecord> greedy_;
};

}  // namespace rectfit
