/*
 * Runs the searches asked for beside the main fit and words their results for the JSON object, the
 * plain output and the frontier's files. AddOptimumOptions fills an OptimumRequest while the
 * command line is parsed; the OptimumOutput constructor then does all the searching and stores up
 * to two results: the lattice study, and either the upright or the turned best rectangle. The
 * output methods just format what is stored, so they can be called in any order. FrontierCsv and
 * PlotData need the study, which exists when --optimum, --frontier or --frontier-plot was given.
 */
#include "cli/optimumoutput.h"

#include <CLI/CLI.hpp>
#include <array>
#include <charconv>
#include <stdexcept>

#include "calculate/fieldconversion.h"
#include "cli/frame.h"
#include "cli/json.h"
#include "cli/optionchecks.h"
#include "core/fault.h"
#include "core/processors.h"
#include "core/realformat.h"
#include "rectfit/frontierplot.h"

namespace rectfit {

namespace {

/// A bound list longer than this is refused: each bound is a search of its own.
constexpr std::size_t MaxBounds = 10000;

// The label sets below fill these fields by position, so a new field needs its text at the same
// place in both languages.
struct OptimumLabels {
  const char *Rectangle, *Type1, *Type2, *Moves, *Lattice;
};
constexpr OptimumLabels RussianOptimumLabels{
    "Оптимум", "Оптимум, точная ошибка 1-го рода", "Оптимум, точная ошибка 2-го рода",
    "Оптимум, шагов слева, справа, снизу, сверху", "Решётка оптимума"};
constexpr OptimumLabels EnglishOptimumLabels{
    "Optimum", "Optimum, exact type I error", "Optimum, exact type II error",
    "Optimum, moves from the left, right, bottom, top", "Optimum lattice"};

// Used for the upright and the turned best rectangle alike; TurnedLines adds its angle and corners
// labels itself.
struct BestLabels {
  const char *Rectangle, *Type1, *Type2, *LowerBound, *Tolerance;
};
constexpr BestLabels RussianBestLabels{"Лучший прямоугольник", "Лучший, точная ошибка 1-го рода",
                                       "Лучший, точная ошибка 2-го рода",
                                       "Лучший, нижняя граница ошибки 1-го рода", "Лучший, допуск"};
constexpr BestLabels EnglishBestLabels{"Best rectangle", "Best, exact type I error",
                                       "Best, exact type II error",
                                       "Best, lower bound of the type I error", "Best, tolerance"};

// Reads the whole of `text` as a number with a decimal point, whatever the locale. from_chars
// skips no spaces and takes no leading plus, so " 0.1" and "+0.1" are refused.
double BoundNumber(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end test refuses trailing characters, as in "0.5x"; the finite test refuses "inf" and
  // "nan", which from_chars accepts.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    throw std::invalid_argument("not a number: \"" + std::string(text) + "\"");
  return value;
}

// Keeps empty parts: "a,,b" gives "a", "" and "b", and an empty text gives one empty part.
// BoundNumber then refuses the empty ones. The parts are views into `text`, which must outlive
// them.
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

// Numbers for the plain output, in the locale's separator; JSON values go through JsonNumber
// instead.
std::string Text(double value, const NumberLocale& locale) {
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

/// A box of the run's frame in the file's own coordinates.
Box MovedBack(const Box& b, const Shift& shift) {
  // Both edges of an axis move by the same amount, so the size is kept: x from 2 to 5 with a shift
  // of 10 becomes 12 to 15.
  return {b.XMin + shift.X, b.XMax + shift.X, b.YMin + shift.Y, b.YMax + shift.Y};
}

// The semicolon keeps the two ends apart under a locale whose decimal separator is a comma.
std::string IntervalText(const Box& b, const NumberLocale& locale) {
  return "[" + Text(b.XMin, locale) + "; " + Text(b.XMax, locale) + "] × [" + Text(b.YMin, locale) +
         "; " + Text(b.YMax, locale) + "]";
}

}  // namespace

// Either form ends in the same checks, so what is returned is non-empty, within [0, 1] and
// strictly ascending. An empty text takes the default bounds and skips the checks.
std::vector<double> ParseBounds(const std::string& text) {
  std::vector<double> bounds;
  if (text.empty()) return DefaultBounds();
  // The number of colons picks the form: two make a range, none a list, and any other number is
  // refused.
  const std::vector<std::string_view> range = SplitAt(text, ':');
  if (range.size() == 3) {
    const double from = BoundNumber(range[0]), to = BoundNumber(range[1]),
                 by = BoundNumber(range[2]);
    // A zero or negative step would never bring the loop below past TO.
    if (!(by > 0)) throw std::invalid_argument("the step of the bounds must be positive");
    // Each bound is computed from `m`, not by repeated adding, so rounding does not build up. The
    // half step of slack keeps a last bound that rounding lifts over TO: for 0.1:0.3:0.1, m = 2
    // gives 0.30000000000000004, above 0.3 but below the limit of 0.35, while m = 3 gives 0.4 and
    // ends the loop.
    for (std::size_t m = 0; from + static_cast<double>(m) * by <= to + by / 2; ++m) {
      // Tested before the bound is added, so a tiny step stops at the limit instead of filling
      // memory. Exactly 10000 bounds still pass.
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
  // Reached by a range that starts too far above its end, such as 0.5:0.1:0.1, where 0.5 already
  // exceeds 0.15.
  if (bounds.empty()) throw std::invalid_argument("no bounds");
  for (const double bound : bounds) {
    // A type II error is a share of the rectangle's area.
    if (!(bound >= 0 && bound <= 1)) throw std::invalid_argument("the bounds must lie in [0, 1]");
  }
  // Equal neighbours are refused too, so "0.1,0.1" fails just as "0.2,0.1" does.
  for (std::size_t b = 1; b < bounds.size(); ++b) {
    if (!(bounds[b] > bounds[b - 1])) throw std::invalid_argument("the bounds must ascend");
  }
  return bounds;
}

// CLI11 keeps references to the fields of `request` and writes them while parsing, so `request`
// must outlive the parse. The step and the tolerance stay text here because the constructor reads
// them with the run's locale.
void AddOptimumOptions(CLI::App& app, OptimumRequest& request, const std::string& group) {
  app.add_flag("--optimum", request.Optimum,
               "also find the best rectangle that moves of the step can reach: the least exact "
               "type I error with the exact type II error within the threshold")
      ->group(group);
  app.add_option("--optimum-step", request.Step,
                 "search the lattice of this step instead (in the locale's separator)")
      ->type_name("H")
      ->group(group);
  app.add_option("--frontier", request.Frontier,
                 "write the least exact type I error for each type II bound, and the exact "
                 "errors of a greedy run from the start with no threshold, record by record to "
                 "the collapse, to this CSV file")
      ->type_name("CSV")
      ->group(group);
  app.add_option("--bounds", request.Bounds,
                 "the type II bounds of the frontier: FROM:TO:BY or a comma-separated list "
                 "(default 0.01:0.5:0.01)")
      ->type_name("LIST")
      ->group(group)
      ->check([](const std::string& text) {
        // CLI11 takes an empty string as a pass and other text as the reason for refusal. The
        // parsed bounds are dropped; the constructor parses the text again when a frontier is
        // wanted.
        try {
          ParseBounds(text);
          return std::string();
        } catch (const std::invalid_argument& error) {
          return std::string(error.what());
        }
      });
  app.add_option("--frontier-plot", request.FrontierPlot,
                 "draw the frontier and the greedy run's records into a PNG file")
      ->type_name("PNG")
      ->group(group);
  app.add_option("--threads", request.Threads,
                 "search the optimum and the frontier on N threads, at most one per processor "
                 "this process may run on (default 0: chosen by the lattice's size)")
      ->check(WholeNumber())
      ->type_name("N")
      ->group(group);
  app.add_flag("--best", request.Best,
               "also find the best rectangle at all: over every position of its edges, the "
               "least exact type I error with the exact type II error within the threshold, "
               "with a proven lower bound")
      ->group(group);
  // `needs` looks up --best by name at once and CLI11 throws if it is not there, so that flag must
  // be added before this option.
  app.add_option("--tolerance", request.Tolerance,
                 "how far the best rectangle's type I error may lie above its lower bound "
                 "(default 1e-9, in the locale's separator)")
      ->type_name("T")
      ->needs("--best")
      ->group(group);
}

// Inserts `member` just before the closing brace: {"a": 1} with , "b": 2 becomes {"a": 1, "b": 2}.
// As the member brings its own leading comma, the object must already hold another one.
std::string WithMember(std::string json, const std::string& member) {
  // The object ends in "}\n".
  if (!member.empty()) json.insert(json.size() - 2, member);
  return json;
}

// The best rectangle and the lattice study are independent: either, both or neither may be
// computed, and what was not asked for stays empty. Faults of the typed numbers and of the
// searches leave the constructor as exceptions.
OptimumOutput::OptimumOutput(const OptimumRequest& request, const Run& run,
                             const NumberLocale& locale, const std::vector<Point>* turnedInput)
    : request_(request), locale_(locale) {
  if (request.Best) {
    // The turned search has its own default options; a given --tolerance replaces the default in
    // both cases.
    BestOptions options = turnedInput ? TurnedBestOptions() : BestOptions();
    if (!request.Tolerance.empty()) options.Tolerance = TypedNumber(request.Tolerance, locale);
    // Zero threads is resolved to the usable processors here, unlike in the lattice study below,
    // which is handed the zero itself.
    options.Limits.Threads =
        request.Threads > 0 ? request.Threads : static_cast<int>(UsableProcessors());
    // The turned search starts from the points as given and not from the run's frame, so its
    // results need no shift when shown. Just one of `turned_` and `best_` is set.
    if (turnedInput) {
      turned_ = FindBestTurned(Contour::FromPoints(*turnedInput), run.Threshold, options);
    } else {
      best_ = FindBest(run, options);
    }
  }
  if (!request.Asked()) return;
  const double step = request.Step.empty() ? run.Step : TypedNumber(request.Step, locale);
  // Either frontier output needs the bounds. With --optimum alone the study gets an empty list,
  // and --bounds has no effect.
  const bool frontier = !request.Frontier.empty() || !request.FrontierPlot.empty();
  OptimumOptions options;
  options.Threads = request.Threads;  // 0: chosen by the work
  study_ = FindFrontier(run, frontier ? ParseBounds(request.Bounds) : std::vector<double>(), step,
                        options);
}

namespace {

/// The corners as a JSON array of [x, y] pairs.
std::string PointsJson(const std::array<Point, 4>& corners) {
  std::string json = "[";
  // A length above 1 means that a corner has already been written after the opening bracket, so a
  // comma is due.
  for (const Point& v : corners)
    json += (json.size() > 1 ? ", [" : "[") + JsonNumber(v.X) + ", " + JsonNumber(v.Y) + "]";
  return json + "]";
}

}  // namespace

// Needs `turned_` to be set, which BestJson checks first. A search that found nothing is written
// as null, so a reader can tell it from one that was not asked for.
std::string OptimumOutput::TurnedJson() const {
  std::string json = ", \"best\": ";
  if (!turned_->Fit) return json + "null";
  const BestTurnedFit& found = *turned_->Fit;
  const BestFit& fit = found.Fit;
  return json + "{\"rectangle\": " + BoxJson(found.Searched) +
         ", \"input_rectangle\": " + BoxJson(fit.Rectangle) +
         ", \"angle\": " + JsonNumber(found.Degrees) +
         ", \"corners\": " + PointsJson(found.Corners) +
         ", \"exact_type1\": " + JsonNumber(fit.Type1) +
         ", \"exact_type2\": " + JsonNumber(fit.Type2) +
         ", \"lower_bound\": " + JsonNumber(fit.LowerBound) +
         ", \"tolerance\": " + JsonNumber(fit.Tolerance) + "}";
}

// Writes the same seven lines whether or not a rectangle was found, with a dash for each value
// that is missing.
std::string OptimumOutput::TurnedLines() const {
  const std::string dash = "—";
  std::string rectangle = dash, angle = dash, corners = dash, type1 = dash, type2 = dash,
              bound = dash, tolerance = dash;
  if (turned_->Fit) {
    const BestTurnedFit& found = *turned_->Fit;
    const BestFit& fit = found.Fit;
    rectangle = IntervalText(fit.Rectangle, locale_);
    angle = Text(found.Degrees, locale_);
    corners.clear();
    // Corners are written by JsonNumber and keep a decimal point in every locale, so a comma here
    // just separates x from y, as in "(1.5, 2) (3, 4)".
    for (const Point& v : found.Corners)
      corners += (corners.empty() ? "(" : " (") + JsonNumber(v.X) + ", " + JsonNumber(v.Y) + ")";
    type1 = Text(fit.Type1, locale_);
    type2 = Text(fit.Type2, locale_);
    bound = Text(fit.LowerBound, locale_);
    tolerance = Text(fit.Tolerance, locale_);
  }
  const bool russian = locale_.IsRussian();
  const BestLabels& labels = russian ? RussianBestLabels : EnglishBestLabels;
  return std::string(labels.Rectangle) + ": " + rectangle + '\n' +
         (russian ? "Лучший, угол" : "Best, angle") + ": " + angle + '\n' +
         (russian ? "Углы лучшего" : "Best corners") + ": " + corners + '\n' + labels.Type1 + ": " +
         type1 + '\n' + labels.Type2 + ": " + type2 + '\n' + labels.LowerBound + ": " + bound +
         '\n' + labels.Tolerance + ": " + tolerance + '\n';
}

// An empty string means that --best was not given, so WithMember leaves the object unchanged. A
// turned result takes precedence and uses neither `shift` nor `angle`.
std::string OptimumOutput::BestJson(const Shift& shift, double angle) const {
  if (turned_) return TurnedJson();
  if (!best_) return {};
  std::string json = ", \"best\": ";
  if (!best_->Fit) return json + "null";
  const BestFit& fit = *best_->Fit;
  const Box& b = fit.Rectangle;
  return json + "{\"rectangle\": " + BoxJson(b) +
         ", \"input_rectangle\": " + BoxJson(best_->InputRectangle) + AngleMember(angle, b, shift) +
         ", \"exact_type1\": " + JsonNumber(fit.Type1) +
         ", \"exact_type2\": " + JsonNumber(fit.Type2) +
         ", \"lower_bound\": " + JsonNumber(fit.LowerBound) +
         ", \"tolerance\": " + JsonNumber(fit.Tolerance) + "}";
}

// The upright result is in the run's frame and is moved back by `shift`; the turned one is passed
// on without it.
std::string OptimumOutput::BestLines(const Shift& shift) const {
  if (turned_) return TurnedLines();
  if (!best_) return {};
  const std::string dash = "—";
  std::string rectangle = dash, type1 = dash, type2 = dash, bound = dash, tolerance = dash;
  if (best_->Fit) {
    const BestFit& fit = *best_->Fit;
    rectangle = IntervalText(MovedBack(fit.Rectangle, shift), locale_);
    type1 = Text(fit.Type1, locale_);
    type2 = Text(fit.Type2, locale_);
    bound = Text(fit.LowerBound, locale_);
    tolerance = Text(fit.Tolerance, locale_);
  }
  const BestLabels& labels = locale_.IsRussian() ? RussianBestLabels : EnglishBestLabels;
  return std::string(labels.Rectangle) + ": " + rectangle + '\n' + labels.Type1 + ": " + type1 +
         '\n' + labels.Type2 + ": " + type2 + '\n' + labels.LowerBound + ": " + bound + '\n' +
         labels.Tolerance + ": " + tolerance + '\n';
}

// Writes the optimum first and the best rectangle after it on each path, including the one where
// the optimum is null. Without --optimum the study is not touched, since it may not exist.
std::string OptimumOutput::JsonMember(const Shift& shift, double angle) const {
  if (!request_.Optimum) return BestJson(shift, angle);
  std::string json = ", \"optimum\": ";
  const std::optional<LatticeRectangle>& best = study_->Best;
  if (!best) return json + "null" + BestJson(shift, angle);
  const Lattice& l = *study_->Grid;
  const Box& b = best->Rectangle;
  const Box input{b.XMin + shift.X, b.XMax + shift.X, b.YMin + shift.Y, b.YMax + shift.Y};
  // CornersMember gets the box of the run's frame together with the shift, not the moved `input`,
  // which would count the shift twice.
  return json + "{\"rectangle\": " + BoxJson(b) + ", \"input_rectangle\": " + BoxJson(input) +
         CornersMember(angle, b, shift) + ", \"exact_type1\": " + JsonNumber(best->Type1) +
         ", \"exact_type2\": " + JsonNumber(best->Type2) +
         ", \"moves\": " + MovesJson(best->Moves) +
         ", \"lattice\": {\"step\": " + JsonNumber(l.Step()) +
         ", \"left\": " + std::to_string(l.LeftCount()) +
         ", \"right\": " + std::to_string(l.RightCount()) +
         ", \"bottom\": " + std::to_string(l.BottomCount()) +
         ", \"top\": " + std::to_string(l.TopCount()) + "}}" + BestJson(shift, angle);
}

std::string OptimumOutput::PlainLines(const Shift& shift, double angle) const {
  if (!request_.Optimum) return BestLines(shift);
  // A copy is moved, because the corners below are worked out from the unmoved rectangle in
  // `study_`.
  std::optional<LatticeRectangle> shown = study_->Best;
  if (shown) shown->Rectangle = MovedBack(shown->Rectangle, shift);
  std::string corners;
  // The box above is of the turned frame; its corners place it in the input's coordinates.
  if (angle != 0 && study_->Best)
    corners = std::string(locale_.IsRussian() ? "Углы оптимума" : "Optimum corners") + ": " +
              CornersText(angle, study_->Best->Rectangle, shift) + '\n';
  return OptimumPlainLines(shown, *study_->Grid, locale_) + corners + BestLines(shift);
}

// Prints the rectangle as it stands, so the caller must already have moved it into the coordinates
// to be shown. The lattice line is written even when there is no rectangle.
std::string OptimumPlainLines(const std::optional<LatticeRectangle>& best, const Lattice& grid,
                              const NumberLocale& locale) {
  const std::string dash = "—";
  std::string rectangle = dash, type1 = dash, type2 = dash, moves = dash;
  if (best) {
    const Box& b = best->Rectangle;
    rectangle = "[" + Text(b.XMin, locale) + "; " + Text(b.XMax, locale) + "] × [" +
                Text(b.YMin, locale) + "; " + Text(b.YMax, locale) + "]";
    type1 = Text(best->Type1, locale);
    type2 = Text(best->Type2, locale);
    const LatticeMoves& m = best->Moves;
    // The order must match the label: "3 0 1 2" reads as 3 moves from the left, 0 from the right,
    // 1 from the bottom and 2 from the top.
    moves = std::to_string(m.I) + " " + std::to_string(m.J) + " " + std::to_string(m.K) + " " +
            std::to_string(m.L);
  }
  const OptimumLabels& labels = locale.IsRussian() ? RussianOptimumLabels : EnglishOptimumLabels;
  // Shows the left and bottom counts; the JSON object lists all four.
  const std::string lattice =
      std::to_string(grid.LeftCount()) + " × " + std::to_string(grid.BottomCount());
  return std::string(labels.Rectangle) + ": " + rectangle + '\n' + labels.Type1 + ": " + type1 +
         '\n' + labels.Type2 + ": " + type2 + '\n' + labels.Moves + ": " + moves + '\n' +
         labels.Lattice + ": " + lattice + '\n';
}

// Requires the study, so call it when one of the lattice or frontier options was given;
// dereferencing an empty `study_` is undefined.
std::string OptimumOutput::FrontierCsv() const {
  return study_->Csv();
}

// Has the same precondition as FrontierCsv.
FrontierPlotData OptimumOutput::PlotData() const {
  return PlotDataOf(*study_);
}

// The flag is tested first: it guarantees that `study_` exists before it is read, and it keeps a
// run asked just for a frontier from showing an optimum. The box stays in the run's frame, without
// the shift that PlainLines applies.
std::optional<Box> OptimumOutput::BestOverPicture() const {
  if (!request_.Optimum || !study_->Best) return std::nullopt;
  return study_->Best->Rectangle;
}

}  // namespace rectfit
