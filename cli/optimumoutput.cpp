#include "cli/optimumoutput.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <memory>
#include <stdexcept>

#include "calculate/fieldconversion.h"
#include "cli/json.h"
#include "core/fault.h"
#include "core/realformat.h"
#include "draw/frontierplot.h"
#include "draw/pngfile.h"
#include "engine/engine.h"
#include "picture/drawpicture.h"

namespace rectfit {

namespace {

/// The frontier plot's bitmap.
constexpr int PlotWidth = 850;
constexpr int PlotHeight = 600;

/// The default bounds: 0.01 to 0.50 by 0.01.
constexpr int DefaultBoundCount = 50;
constexpr double DefaultBoundUnit = 100;

/// A bound list longer than this is refused: each bound is a search of its own.
constexpr std::size_t MaxBounds = 10000;

struct OptimumLabels {
  const char *Rectangle, *Type1, *Type2, *Moves, *Lattice;
};
constexpr OptimumLabels RussianOptimumLabels{
    "Оптимум", "Оптимум, точная ошибка 1-го рода", "Оптимум, точная ошибка 2-го рода",
    "Оптимум, шагов слева, справа, снизу, сверху", "Решётка оптимума"};
constexpr OptimumLabels EnglishOptimumLabels{
    "Optimum", "Optimum, exact type I error", "Optimum, exact type II error",
    "Optimum, moves from the left, right, bottom, top", "Optimum lattice"};

inline constexpr std::string_view FrontierHeader =
    "series,bound,record,exact_type1,exact_type2,xmin,xmax,ymin,ymax,left,right,bottom,top";

double BoundNumber(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    throw std::invalid_argument("not a number: \"" + std::string(text) + "\"");
  return value;
}

std::vector<std::string_view> SplitAt(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  while (true) {
    const std::size_t at = text.find(separator, from);
    parts.push_back(text.substr(from, at == std::string_view::npos ? at : at - from));
    if (at == std::string_view::npos) return parts;
    from = at + 1;
  }
}

Box StartOf(const State& state) {
  return {state.DataXMin, state.DataXMax, state.DataYMin, state.DataYMax};
}

/// A fresh run of the same contour and step from the starting rectangle, with no threshold,
/// until the rectangle collapses, the records are full or a fault ends it.
struct GreedySeries {
  std::unique_ptr<State> Run;
  int Records = 0;  // the records whose moves were made
  std::optional<std::string> FaultText;
};

GreedySeries RunToCollapse(const State& state) {
  GreedySeries series{std::make_unique<State>(state), 0, std::nullopt};
  State& run = *series.Run;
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

std::string Text(double value, const QLocale& locale) {
  return FormatGeneral(value, DecimalSeparator(locale));
}

std::string MovesJson(const LatticeMoves& m) {
  return "{\"left\": " + std::to_string(m.I) + ", \"right\": " + std::to_string(m.J) +
         ", \"bottom\": " + std::to_string(m.K) + ", \"top\": " + std::to_string(m.L) + "}";
}

std::string BoxJson(const Box& b) {
  return "{\"xmin\": " + JsonNumber(b.XMin) + ", \"xmax\": " + JsonNumber(b.XMax) +
         ", \"ymin\": " + JsonNumber(b.YMin) + ", \"ymax\": " + JsonNumber(b.YMax) + "}";
}

/// One row of the frontier's table.
std::string Row(std::string_view series, const std::string& bound, const std::string& record,
                const std::optional<double>& type1, const std::optional<double>& type2,
                const std::optional<Box>& box, const std::optional<LatticeMoves>& moves) {
  auto number = [](const std::optional<double>& v) { return v ? JsonNumber(*v) : std::string(); };
  std::string row =
      std::string(series) + ',' + bound + ',' + record + ',' + number(type1) + ',' + number(type2);
  for (const double v :
       {box ? box->XMin : 0, box ? box->XMax : 0, box ? box->YMin : 0, box ? box->YMax : 0}) {
    row += ',' + (box ? JsonNumber(v) : std::string());
  }
  for (const std::int64_t v :
       {moves ? moves->I : 0, moves ? moves->J : 0, moves ? moves->K : 0, moves ? moves->L : 0}) {
    row += ',' + (moves ? std::to_string(v) : std::string());
  }
  return row + '\n';
}

}  // namespace

std::vector<double> ParseBounds(const std::string& text) {
  std::vector<double> bounds;
  if (text.empty()) {
    for (int m = 1; m <= DefaultBoundCount; ++m)
      bounds.push_back(m / DefaultBoundUnit);
    return bounds;
  }
  const std::vector<std::string_view> range = SplitAt(text, ':');
  if (range.size() == 3) {
    const double from = BoundNumber(range[0]), to = BoundNumber(range[1]),
                 by = BoundNumber(range[2]);
    if (!(by > 0)) throw std::invalid_argument("the step of the bounds must be positive");
    for (std::size_t m = 0; from + static_cast<double>(m) * by <= to + by / 2; ++m) {
      if (m >= MaxBounds) throw std::invalid_argument("more than 10000 bounds");
      bounds.push_back(from + static_cast<double>(m) * by);
    }
  } else if (range.size() == 1) {
    for (const std::string_view part : SplitAt(text, ','))
      bounds.push_back(BoundNumber(part));
    if (bounds.size() > MaxBounds) throw std::invalid_argument("more than 10000 bounds");
  } else {
    throw std::invalid_argument("expected FROM:TO:BY or a list separated by commas");
  }
  if (bounds.empty()) throw std::invalid_argument("no bounds");
  for (const double bound : bounds) {
    // A type II error is a share of the rectangle's area.
    if (!(bound >= 0 && bound <= 1)) throw std::invalid_argument("the bounds must lie in [0, 1]");
  }
  for (std::size_t b = 1; b < bounds.size(); ++b) {
    if (!(bounds[b] > bounds[b - 1])) throw std::invalid_argument("the bounds must ascend");
  }
  return bounds;
}

void AddOptimumOptions(CLI::App& app, OptimumRequest& request) {
  app.add_flag("--optimum", request.Optimum,
               "also find the best rectangle that moves of the step can reach: the least exact "
               "type I error with the exact type II error within the threshold");
  app.add_option("--optimum-step", request.Step,
                 "search the lattice of this step instead (in the locale's separator)")
      ->type_name("H");
  app.add_option("--frontier", request.Frontier,
                 "write the least exact type I error for each type II bound, and the exact "
                 "errors of a greedy run from the start with no threshold, record by record to "
                 "the collapse, to this CSV file")
      ->type_name("CSV");
  app.add_option("--bounds", request.Bounds,
                 "the type II bounds of the frontier: FROM:TO:BY or a comma-separated list "
                 "(default 0.01:0.5:0.01)")
      ->type_name("LIST")
      ->check([](const std::string& text) {
        try {
          ParseBounds(text);
          return std::string();
        } catch (const std::invalid_argument& error) {
          return std::string(error.what());
        }
      });
  app.add_option("--frontier-plot", request.FrontierPlot,
                 "draw the frontier and the greedy run's records into a PNG file")
      ->type_name("PNG");
}

std::string WithMember(std::string json, const std::string& member) {
  // The object ends in "}\n".
  if (!member.empty()) json.insert(json.size() - 2, member);
  return json;
}

OptimumOutput::OptimumOutput(const OptimumRequest& request, const State& state,
                             const std::optional<ContourPolygon>& polygon, const FieldForm& form)
    : request_(request), locale_(form.Locale()) {
  if (!request.Asked()) return;
  const double step = request.Step.empty() ? state.Step : form.ToReal(request.Step);
  const bool frontier = !request.Frontier.empty() || !request.FrontierPlot.empty();
  std::vector<double> thresholds{state.MinError2};
  std::vector<Box> hints;
  if (frontier) {
    bounds_ = ParseBounds(request.Bounds);
    thresholds.insert(thresholds.end(), bounds_.begin(), bounds_.end());
    const GreedySeries collapse = RunToCollapse(state);
    greedyFault_ = collapse.FaultText;
    hints = RecordBoxes(*collapse.Run, collapse.Records);
    const std::vector<ExactErrors> errors = ExactErrorsOfRecords(polygon, hints);
    for (std::size_t r = 0; r < hints.size(); ++r)
      greedy_.push_back({hints[r], errors[r]});
  } else {
    hints = RecordBoxes(state, state.StepCount);
  }
  OptimumReport report = FindOptima(polygon, StartOf(state), step, thresholds, hints, {});
  lattice_ = report.Grid;
  best_ = report.Best[0];
  frontier_.assign(report.Best.begin() + 1, report.Best.end());
}

std::string OptimumOutput::JsonMember(const Shift& shift) const {
  if (!request_.Optimum) return {};
  std::string json = ", \"optimum\": ";
  if (!best_) return json + "null";
  const Lattice& l = *lattice_;
  const Box& b = best_->Rectangle;
  const Box input{b.XMin + shift.X, b.XMax + shift.X, b.YMin + shift.Y, b.YMax + shift.Y};
  return json + "{\"rectangle\": " + BoxJson(b) + ", \"input_rectangle\": " + BoxJson(input) +
         ", \"exact_type1\": " + JsonNumber(best_->Type1) +
         ", \"exact_type2\": " + JsonNumber(best_->Type2) +
         ", \"moves\": " + MovesJson(best_->Moves) +
         ", \"lattice\": {\"step\": " + JsonNumber(l.Step()) +
         ", \"left\": " + std::to_string(l.LeftCount()) +
         ", \"right\": " + std::to_string(l.RightCount()) +
         ", \"bottom\": " + std::to_string(l.BottomCount()) +
         ", \"top\": " + std::to_string(l.TopCount()) + "}}";
}

std::string OptimumOutput::PlainLines() const {
  if (!request_.Optimum) return {};
  const std::string dash = "—";
  std::string rectangle = dash, type1 = dash, type2 = dash, moves = dash;
  if (best_) {
    const Box& b = best_->Rectangle;
    rectangle = "[" + Text(b.XMin, locale_) + "; " + Text(b.XMax, locale_) + "] × [" +
                Text(b.YMin, locale_) + "; " + Text(b.YMax, locale_) + "]";
    type1 = Text(best_->Type1, locale_);
    type2 = Text(best_->Type2, locale_);
    const LatticeMoves& m = best_->Moves;
    moves = std::to_string(m.I) + " " + std::to_string(m.J) + " " + std::to_string(m.K) + " " +
            std::to_string(m.L);
  }
  const OptimumLabels& labels =
      locale_.language() == QLocale::Russian ? RussianOptimumLabels : EnglishOptimumLabels;
  const std::string lattice =
      std::to_string(lattice_->LeftCount()) + " × " + std::to_string(lattice_->BottomCount());
  return std::string(labels.Rectangle) + ": " + rectangle + '\n' + labels.Type1 + ": " + type1 +
         '\n' + labels.Type2 + ": " + type2 + '\n' + labels.Moves + ": " + moves + '\n' +
         labels.Lattice + ": " + lattice + '\n';
}

std::string OptimumOutput::FrontierCsv() const {
  std::string csv(FrontierHeader);
  csv += '\n';
  for (std::size_t b = 0; b < bounds_.size(); ++b) {
    const auto& best = frontier_[b];
    csv +=
        Row("optimum", JsonNumber(bounds_[b]), "", best ? std::optional(best->Type1) : std::nullopt,
            best ? std::optional(best->Type2) : std::nullopt,
            best ? std::optional(best->Rectangle) : std::nullopt,
            best ? std::optional(best->Moves) : std::nullopt);
  }
  for (std::size_t r = 0; r < greedy_.size(); ++r) {
    const GreedyRecord& g = greedy_[r];
    csv += Row("greedy", "", std::to_string(r + 1), g.Errors.Type1, g.Errors.Type2, g.Rectangle,
               std::nullopt);
  }
  return csv;
}

void OptimumOutput::DrawOverPicture(const State& pictureState, DrawingSurface& surface) const {
  if (request_.Optimum && best_) DrawBox(pictureState, surface, clGreen, best_->Rectangle);
}

std::string OptimumOutput::FrontierPlotPng() const {
  FrontierPlotData data;
  for (std::size_t b = 0; b < bounds_.size(); ++b) {
    if (frontier_[b]) {
      data.Optimum.push_back(ErrorPoint{bounds_[b], frontier_[b]->Type1});
    } else {
      data.Optimum.push_back(std::nullopt);
    }
  }
  for (const GreedyRecord& g : greedy_) {
    if (g.Errors.Type1 && g.Errors.Type2) data.Greedy.push_back({*g.Errors.Type2, *g.Errors.Type1});
  }
  DrawingSurface surface(PlotWidth, PlotHeight);
  DrawFrontierPlot(data, surface);
  return PngBytes(surface.Image());
}

}  // namespace rectfit
