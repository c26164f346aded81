/*
 * Runs the fitting on each feature of a GeoJSON layer, giving one JSON text and any error lines
 * per feature and, on request, a FeatureCollection of the resulting rectangles. RunFeatures parses
 * the layer and hands feature indices to jobs that share one FeatureRunner. For a feature with a
 * geometry, the runner does the greedy run first, then the optional lattice search, which may
 * reuse the greedy step, then the optional search behind the "best" member. A fault in one of
 * these is caught and turned into text, so the other searches and features still go ahead.
 * ShapeOptimum offers the same lattice search for a single shape, as JSON and as plain lines.
 */
#include "cli/features.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "cli/batch.h"
#include "cli/input.h"
#include "cli/json.h"
#include "cli/messages.h"
#include "cli/optimumoutput.h"
#include "cli/outputs.h"
#include "cli/results.h"
#include "contour/contourformats.h"
#include "core/fault.h"
#include "core/realformat.h"
#include "geometry/orientation.h"
#include "rectfit/rectfit.h"

namespace rectfit {

namespace {

/// The best rectangle of one feature, at its angle (0: upright), in the shape's coordinates.
struct FeatureBest {
  // Rectangle is upright in a frame turned by Degrees, so for a nonzero angle its sides are not
  // the shape's own x and y until CornersOf has turned them.
  double Degrees = 0;
  Box Rectangle;
  double Type1 = 0, Type2 = 0;
  LatticeMoves Moves;
  // The lattice that Moves count on; the two must come from the same search, since the JSON prints
  // them side by side.
  Lattice Grid;
};

/// What one feature's run gives: its JSON line, its messages, and its feature of the output
/// layer.
struct FeatureResult {
  JobText Text;
  std::string Feature;
  // Set only when the greedy run succeeded with warnings; it decides the exit code under Strict,
  // while errors are told by a non-empty Text.Err.
  bool Warned = false;
};

// Searches upright, or over angles when bestAngle is set, and brings both reports to one form. An
// empty result means that the search ended without a rectangle; a fault leaves as an exception,
// which BestPart catches for a layer and ShapeOptimum passes on to its caller.
std::optional<FeatureBest> BestOf(const Shape& shape, double threshold, double step, bool bestAngle,
                                  int threads) {
  OptimumOptions options;
  options.Threads = threads;
  if (bestAngle) {
    OrientationOptions turned;
    turned.Optimum = options;
    const OrientationReport report = BestOrientation(shape, step, threshold, turned);
    if (!report.Best) return std::nullopt;
    // Best is an index into Tried, so the angle, shift and start all have to be read from that
    // same entry.
    const OrientationTry& t = report.Tried[*report.Best];
    const Box& b = t.Best->Rectangle;
    // The try's rectangle is relative to its shift, which is added back to both sides of each
    // axis: XMin 2 and XMax 5 with Shift.X 100 become 102 and 105, the width still 3. The moves
    // are counts of steps and need no shift.
    return FeatureBest{
        t.Degrees,
        {b.XMin + t.Shift.X, b.XMax + t.Shift.X, b.YMin + t.Shift.Y, b.YMax + t.Shift.Y},
        t.Best->Type1,
        t.Best->Type2,
        t.Best->Moves,
        Lattice(t.Start, step)};
  }
  const Optimum found = FindOptimum(shape, threshold, step, options);
  if (!found.Best) return std::nullopt;
  // Grid is dereferenced only here, after Best was found to be present.
  return FeatureBest{
      0,          found.Best->Rectangle, found.Best->Type1, found.Best->Type2, found.Best->Moves,
      *found.Grid};
}

std::string BoxJson(const Box& b) {
  return "{\"xmin\": " + JsonNumber(b.XMin) + ", \"xmax\": " + JsonNumber(b.XMax) +
         ", \"ymin\": " + JsonNumber(b.YMin) + ", \"ymax\": " + JsonNumber(b.YMax) + "}";
}

/// The rectangle's corners in the shape's coordinates, closed, as a GeoJSON ring.
std::string RingJson(const Box& box, double degrees) {
  const std::array<Point, 4> corners = CornersOf(box, RotationOf(degrees));
  std::string json = "[";
  // GeoJSON wants a ring's first position repeated at its end, so the loop makes five rounds for
  // four corners: at i = 4 the index 4 % 4 is corner 0 again.
  for (std::size_t i = 0; i <= corners.size(); ++i) {
    const Point& v = corners[i % corners.size()];
    json += (i > 0 ? ", [" : "[") + JsonNumber(v.X) + ", " + JsonNumber(v.Y) + "]";
  }
  return json + "]";
}

/// The four corners as a list of [x, y], counter-clockwise.
std::string CornersJson(const Box& box, double degrees) {
  std::string json = "[";
  // The text starts as the single character "[", so a size above 1 means that a corner already
  // stands there and a comma is due.
  for (const Point& v : CornersOf(box, RotationOf(degrees)))
    json += (json.size() > 1 ? ", [" : "[") + JsonNumber(v.X) + ", " + JsonNumber(v.Y) + "]";
  return json + "]";
}

/// A GeoJSON Polygon of the rectangle, or null for one without width or height.
std::string PolygonJson(const std::optional<Box>& box, double degrees) {
  // Written as negated comparisons so that a NaN side, for which every comparison is false, gives
  // null as well. XMin = XMax = 3 gives null too.
  if (!box || !(box->XMax > box->XMin) || !(box->YMax > box->YMin)) return "null";
  return "{\"type\": \"Polygon\", \"coordinates\": [" + RingJson(*box, degrees) + "]}";
}

/// The best rectangle as rectfit-cli's optimum member has it; the shape's coordinates are the
/// input's, and a turned rectangle adds its angle and corners.
std::string OptimumJson(const std::optional<FeatureBest>& best) {
  // The text starts with a comma because it is appended after the feature's other members; it
  // cannot stand first in an object.
  if (!best) return ", \"optimum\": null";
  const LatticeMoves& m = best->Moves;
  const Lattice& l = best->Grid;
  std::string json = ", \"optimum\": {\"rectangle\": " + BoxJson(best->Rectangle) +
                     ", \"input_rectangle\": " + BoxJson(best->Rectangle);
  // Angle 0 leaves out both members, so a search over angles that settles on 0 prints the same
  // members as an upright search.
  if (best->Degrees != 0)
    json += ", \"angle\": " + JsonNumber(best->Degrees) +
            ", \"corners\": " + CornersJson(best->Rectangle, best->Degrees);
  return json + ", \"exact_type1\": " + JsonNumber(best->Type1) +
         ", \"exact_type2\": " + JsonNumber(best->Type2) +
         ", \"moves\": {\"left\": " + std::to_string(m.I) + ", \"right\": " + std::to_string(m.J) +
         ", \"bottom\": " + std::to_string(m.K) + ", \"top\": " + std::to_string(m.L) +
         "}, \"lattice\": {\"step\": " + JsonNumber(l.Step()) +
         ", \"left\": " + std::to_string(l.LeftCount()) +
         ", \"right\": " + std::to_string(l.RightCount()) +
         ", \"bottom\": " + std::to_string(l.BottomCount()) +
         ", \"top\": " + std::to_string(l.TopCount()) + "}}";
}

/// The best rectangle at all as rectfit-cli's best member has it, in the shape's coordinates.
std::string BestAtAllJson(const Best& best) {
  // A search that ended without a rectangle still gives the member, as null; a search that failed
  // gives best_error instead, from AtAllPartOf.
  if (!best.Fit) return ", \"best\": null";
  const BestFit& fit = *best.Fit;
  return ", \"best\": {\"rectangle\": " + BoxJson(best.InputRectangle) +
         ", \"input_rectangle\": " + BoxJson(best.InputRectangle) +
         ", \"exact_type1\": " + JsonNumber(fit.Type1) +
         ", \"exact_type2\": " + JsonNumber(fit.Type2) +
         ", \"lower_bound\": " + JsonNumber(fit.LowerBound) +
         ", \"tolerance\": " + JsonNumber(fit.Tolerance) + "}";
}

/// The best rectangle at all over every angle as rectfit-cli's best member has it: the frame's
/// rectangle in both members, as a turned optimum's, with its angle and corners.
std::string TurnedAtAllJson(const TurnedBest& best) {
  // Unlike OptimumJson, this writes the angle and corners even when the angle is 0.
  if (!best.Fit) return ", \"best\": null";
  const BestFit& fit = best.Fit->Fit;
  const double degrees = best.Fit->Degrees;
  return ", \"best\": {\"rectangle\": " + BoxJson(fit.Rectangle) +
         ", \"input_rectangle\": " + BoxJson(fit.Rectangle) +
         ", \"angle\": " + JsonNumber(degrees) +
         ", \"corners\": " + CornersJson(fit.Rectangle, degrees) +
         ", \"exact_type1\": " + JsonNumber(fit.Type1) +
         ", \"exact_type2\": " + JsonNumber(fit.Type2) +
         ", \"lower_bound\": " + JsonNumber(fit.LowerBound) +
         ", \"tolerance\": " + JsonNumber(fit.Tolerance) + "}";
}

std::string NumberOrNull(const std::optional<double>& value) {
  // JSON has no NaN or infinity, so a value that is not finite is written as null, just like an
  // absent one.
  return value && std::isfinite(*value) ? JsonNumber(*value) : "null";
}

/// The input's properties without the members named as added figures: the figures win.
std::string WithoutAddedNames(const std::string& given, const std::vector<std::string>& added) {
  // With exceptions off, text that cannot be parsed gives a discarded value, which is not an
  // object and so returns unchanged below. The ordered type keeps the remaining members in their
  // written order if the text has to be dumped again.
  nlohmann::ordered_json properties =
      nlohmann::ordered_json::parse(given, nullptr, /*allow_exceptions=*/false);
  if (!properties.is_object()) return given;
  bool clash = false;
  // The erase stands left of the || so that it runs for every name. The other way round, the first
  // clash would short-circuit the rest: with type1 and angle both given, angle would stay and
  // appear twice.
  for (const std::string& name : added)
    clash = properties.erase(name) > 0 || clash;
  // Without a clash the input's text is kept as written.
  return clash ? properties.dump() : given;
}

/// The input's properties with the figures added after them.
std::string PropertiesJson(const std::string& written, const std::string& figures,
                           const std::vector<std::string>& added) {
  const std::string given = WithoutAddedNames(written, added);
  // The figures are spliced in as text: {"a": 1} is cut at its last brace to {"a": 1 and then gets
  // a comma, the figures and a new brace. Properties without a closing brace, such as null, start
  // from a bare "{".
  const std::size_t close = given.rfind('}');
  std::string head = close == std::string::npos ? "{" : given.substr(0, close);
  // The opening brace is among the skipped characters, so a head of only "{" and blanks counts as
  // empty and gets no comma, which would be invalid JSON there.
  const bool empty = head.find_first_not_of(" \t\r\n{") == std::string::npos;
  return head + (empty ? "" : ", ") + figures + "}";
}

// Turns one feature of the layer into its result. The runner keeps references to the request and
// the layer, so both must outlive it. Run is const and writes no member, which lets several jobs
// share one runner; state added here would have to keep to that.
class FeatureRunner {
 public:
  FeatureRunner(const NumberLocale& locale, const FeatureRequest& request,
                const FeatureLayer& layer)
      : locale_(locale), request_(request), layer_(layer), degrees_(LayerInDegrees(layer)) {}

  bool Degrees() const { return degrees_; }

  // Works on the feature at position i of the layer. The order matters: RunGreedy settles the step
  // that BestPart may reuse and that the printed inputs show, so it has to come before both.
  FeatureResult Run(std::size_t i) const {
    const Feature& feature = layer_.Features[i];
    const std::string members =
        ", \"feature\": " + std::to_string(feature.Index) +
        (feature.Id ? ", \"id\": " + JsonString(*feature.Id) : std::string());
    // Holds the inputs as typed, for the JSON to repeat; RunGreedy takes it by reference and may
    // replace the step.
    RunInputs inputs;
    inputs.File = request_.File;
    inputs.Step = request_.Step;
    inputs.Threshold = request_.Threshold;
    if (!feature.Geometry) return WithoutGeometry(feature, inputs, members);
    const Shape& shape = *feature.Geometry;
    const double threshold = TypedNumber(request_.Threshold, locale_);
    FeatureResult result;
    const GreedyPart greedy = RunGreedy(shape, threshold, inputs);
    // The best rectangle needs no greedy run: it is found even where the run failed.
    const OptimumPart optimum =
        request_.Optimum ? BestPart(shape, threshold, greedy.Step) : OptimumPart{};
    const AtAllPart atAll = request_.Best ? AtAllPartOf(shape, threshold) : AtAllPart{};
    // The extra members are joined once, since they follow the run's JSON and the error's JSON
    // alike: feature, id, then the two searches.
    const std::string searched = members + optimum.Member + atAll.Member;
    const std::optional<rectfit::Run>& run = greedy.Run;
    if (run) {
      result.Warned = !run->Warnings.empty();
      result.Text.Out = WithMember(JsonText({*run, locale_}, inputs), searched);
    } else {
      result.Text = {WithMember(greedy.FailureJson, searched),
                     FeatureErrorLine(greedy.Failure, feature)};
    }
    // When the greedy run failed, its own line is the only one in Err, and a search's fault shows
    // only in the JSON. When it succeeded, Err is still empty here, so this may assign, while the
    // next line has to append. Either way a non-empty Err makes RunFeatures return 1.
    if (run && !optimum.Failure.empty())
      result.Text.Err = FeatureErrorLine(optimum.Failure, feature);
    if (run && !atAll.Failure.empty()) result.Text.Err += FeatureErrorLine(atAll.Failure, feature);
    // Stays empty after a failed greedy run, which gives an empty warnings text in the output
    // layer.
    std::vector<std::string> codes;
    if (run)
      for (const RunWarning& warning : run->Warnings)
        codes.emplace_back(warning.Code());
    const std::optional<FeatureBest>& best = optimum.Best;
    // At most one of Found and Turned is set, depending on BestAngle. The upright result is taken
    // first; a turned fit then replaces the figures, the box and the angle together, because its
    // box means nothing without its angle.
    std::optional<BestFit> fit = atAll.Found ? atAll.Found->Fit : std::nullopt;
    std::optional<Box> fitBox = fit ? std::optional(atAll.Found->InputRectangle) : std::nullopt;
    double fitDegrees = 0;
    if (atAll.Turned && atAll.Turned->Fit) {
      fit = atAll.Turned->Fit->Fit;
      fitBox = fit->Rectangle;
      fitDegrees = atAll.Turned->Fit->Degrees;
    }
    // The output layer shows one rectangle: that of Best if asked for, else that of Optimum, else
    // the greedy one. There is no falling back: with Best asked for and no fit, the geometry is
    // null even if the greedy run has a rectangle. The moves and warnings come from the greedy run
    // in all three cases.
    result.Feature =
        request_.Best ? FeatureJson(feature, fitBox, fitDegrees,
                                    fit ? std::optional(fit->Type1) : std::nullopt,
                                    fit ? std::optional(fit->Type2) : std::nullopt, run, codes,
                                    fit ? std::optional(fit->LowerBound) : std::nullopt)
        : request_.Optimum
            ? FeatureJson(feature, best ? std::optional(best->Rectangle) : std::nullopt,
                          best ? best->Degrees : 0,
                          best ? std::optional(best->Type1) : std::nullopt,
                          best ? std::optional(best->Type2) : std::nullopt, run, codes)
            : FeatureJson(feature, run ? std::optional(run->FinalInInput()) : std::nullopt, 0,
                          run ? run->FinalExact().Type1 : std::nullopt,
                          run ? run->FinalExact().Type2 : std::nullopt, run, codes);
    return result;
  }

 private:
  /// The greedy run of one feature, or the fault that ended it, with the step it took.
  struct GreedyPart {
    // Present exactly when Failure and FailureJson are empty.
    std::optional<rectfit::Run> Run;
    // Set before the run starts, so it survives a fault in the run itself and is empty only when
    // finding the step failed.
    std::optional<double> Step;
    std::string Failure, FailureJson;
  };
  /// The best rectangle of one feature, its JSON member, or the fault that kept it from being
  /// searched.
  struct OptimumPart {
    std::optional<FeatureBest> Best;
    // Member is filled on success and on failure alike; both texts are empty when the search was
    // not asked for.
    std::string Member, Failure;
  };

  /// The best rectangle at all of one feature, its JSON member, or the fault that kept it from
  /// being searched.
  struct AtAllPart {
    std::optional<Best> Found;
    std::optional<TurnedBest> Turned;  // with --orientation best
    std::string Member, Failure;
  };

  // Catches its own faults, so a failed search costs the feature only this member: the JSON gets
  // best_error in place of best, and Failure holds the line for the error output.
  AtAllPart AtAllPartOf(const Shape& shape, double threshold) const {
    AtAllPart part;
    try {
      BestOptions options = request_.BestAngle ? TurnedBestOptions() : BestOptions();
      // An empty tolerance keeps the default of whichever options were chosen above, which is why
      // the choice between turned and upright options comes first.
      if (!request_.Tolerance.empty()) options.Tolerance = TypedNumber(request_.Tolerance, locale_);
      options.Limits.Threads = request_.Threads;
      if (request_.BestAngle) {
        part.Turned = FindBestTurned(shape, threshold, options);
        part.Member = TurnedAtAllJson(*part.Turned);
      } else {
        part.Found = FindBest(shape, threshold, options);
        part.Member = BestAtAllJson(*part.Found);
      }
    } catch (const std::exception& error) {
      part.Member = ", \"best_error\": " + JsonString(ErrorText(error));
      part.Failure = ErrorLineText(error, ShownInputName(request_.File));
    }
    return part;
  }

  GreedyPart RunGreedy(const Shape& shape, double threshold, RunInputs& inputs) const {
    GreedyPart part;
    try {
      part.Step = request_.Lines ? StepOfLines(shape, *request_.Lines)
                                 : TypedNumber(request_.Step, locale_);
      // With Lines the step is derived from the shape, so the JSON shows that number instead of
      // the typed text. This precedes the run so that the error JSON shows it too.
      if (request_.Lines) inputs.Step = ShortestText(*part.Step);
      part.Run = Approximate(shape, {*part.Step, threshold, request_.ShiftToAxes, request_.Densify},
                             request_.Part);
      // Each run of a layer in degrees carries this warning, so under Strict such a layer returns
      // 3 if a run succeeds and nothing fails.
      if (degrees_) part.Run->Warnings.push_back({WarningKind::GeographicCrs, Estimate::None, {}});
    } catch (const std::exception& error) {
      // Keeps a run and a failure from standing side by side, should the fault come after the run
      // was stored.
      part.Run.reset();
      part.Failure = ErrorLineText(error, ShownInputName(request_.File));
      part.FailureJson = JsonErrorText(error, locale_, inputs);
    }
    return part;
  }

  OptimumPart BestPart(const Shape& shape, double threshold, std::optional<double> step) const {
    OptimumPart part;
    try {
      // The optimum's own step wins, then the step the greedy run took, then the typed one. With
      // no own step and 0.5 derived from Lines, the search uses 0.5, even if the greedy run failed
      // after finding it.
      const double optimumStep = !request_.OptimumStep.empty()
                                     ? TypedNumber(request_.OptimumStep, locale_)
                                     : (step ? *step : TypedNumber(request_.Step, locale_));
      part.Best = BestOf(shape, threshold, optimumStep, request_.BestAngle, request_.Threads);
      part.Member = OptimumJson(part.Best);
    } catch (const std::exception& error) {
      part.Member = ", \"optimum_error\": " + JsonString(ErrorText(error));
      part.Failure = ErrorLineText(error, ShownInputName(request_.File));
    }
    return part;
  }

  // Reports the feature as an error with its index and id, without any search members. It still
  // gives a feature for the output layer, with null geometry and figures, so that the layer keeps
  // one entry per input feature.
  FeatureResult WithoutGeometry(const Feature& feature, const RunInputs& inputs,
                                const std::string& members) const {
    const Fault fault("The feature has no Polygon or MultiPolygon");
    FeatureResult result;
    result.Text = {WithMember(JsonErrorText(fault, locale_, inputs), members),
                   FeatureErrorLine(ErrorLineText(fault, ShownInputName(request_.File)), feature)};
    result.Feature = FeatureJson(feature, std::nullopt, 0, {}, {}, {}, {}, std::nullopt);
    return result;
  }

  static std::string FeatureErrorLine(const std::string& line, const Feature& feature) {
    // Adds the line end as well, so that several such lines can be appended to one Err text.
    return line + " (feature " + std::to_string(feature.Index) + ")\n";
  }

  std::string FeatureJson(const Feature& feature, const std::optional<Box>& box, double degrees,
                          const std::optional<double>& type1, const std::optional<double>& type2,
                          const std::optional<rectfit::Run>& run,
                          const std::vector<std::string>& codes,
                          const std::optional<double>& lowerBound = std::nullopt) const {
    // The codes become one comma-separated string, not a list, so the property stays a plain text
    // value.
    std::string warnings;
    for (const std::string& code : codes)
      warnings += (warnings.empty() ? "" : ",") + code;
    const std::string figures =
        "\"type1\": " + NumberOrNull(type1) + ", \"type2\": " + NumberOrNull(type2) +
        ", \"moves\": " + (run ? std::to_string(run->Shown.Moves) : std::string("null")) +
        ", \"angle\": " + JsonNumber(degrees) + ", \"warnings\": " + JsonString(warnings) +
        // With --best every feature has the column, null where there is no rectangle.
        (request_.Best ? ", \"lower_bound\": " + NumberOrNull(lowerBound) : std::string());
    std::string json = "{\"type\": \"Feature\"";
    if (feature.Id) json += ", \"id\": " + JsonString(*feature.Id);
    // These names must match the figures written above. A figure missing from the list would
    // appear twice where the input has a property of that name; hence lower_bound is added under
    // the same condition in both places.
    std::vector<std::string> added = {"type1", "type2", "moves", "angle", "warnings"};
    if (request_.Best) added.emplace_back("lower_bound");
    return json + ", \"properties\": " + PropertiesJson(feature.Properties, figures, added) +
           ", \"geometry\": " + PolygonJson(box, degrees) + "}";
  }

  NumberLocale locale_;
  const FeatureRequest& request_;
  const FeatureLayer& layer_;
  bool degrees_;
};

}  // namespace

// Faults of the search are not caught here. The plain lines get the moves, the rectangle and the
// errors; the angle goes only into the JSON text.
ShapeOptimumText ShapeOptimum(const Shape& shape, double threshold, double step, bool bestAngle,
                              int threads, const NumberLocale& locale) {
  const std::optional<FeatureBest> best = BestOf(shape, threshold, step, bestAngle, threads);
  std::optional<LatticeRectangle> found;
  if (best) found = LatticeRectangle{best->Moves, best->Rectangle, best->Type1, best->Type2};
  // The plain lines need a lattice even when no rectangle was found; it is then built from the
  // shape's upright bounds with the same step.
  const Lattice grid = best ? best->Grid : Lattice(BoundsOf(shape), step);
  return {OptimumJson(best), OptimumPlainLines(found, grid, locale)};
}

// Returns 1 when the layer cannot be read, a feature gave an error line or the output layer cannot
// be written; otherwise 3 for warnings under Strict, else 0.
int RunFeatures(const NumberLocale& locale, const FeatureRequest& request, std::ostream& out,
                std::ostream& err) {
  // Declared outside the try because the runner refers to it until the end.
  FeatureLayer layer;
  try {
    // Read as a single run reads its input, so that a piped layer runs too.
    layer = ParseFeatureLayer(ReadInputBytes(request.File));
  } catch (const std::exception& error) {
    err << ErrorLineText(error, ShownInputName(request.File)) << '\n';
    RunInputs inputs;
    inputs.File = request.File;
    inputs.Step = request.Step;
    inputs.Threshold = request.Threshold;
    out << JsonErrorText(error, locale, inputs);
    return 1;
  }
  const FeatureRunner runner(locale, request, layer);
  // Sized before the jobs start, so each job assigns its own element and the vector never
  // reallocates. The index also keeps the output layer in input order, whichever job ends first.
  std::vector<FeatureResult> results(layer.Features.size());
  bool failed = false;
  // Atomic because the work callback sets it, possibly from several jobs at once; failed is set
  // only in the printing callback.
  std::atomic<bool> warned = false;
  std::size_t printed = 0;
  // A job count of 0 or less is raised to 1. The first callback computes a feature, the second
  // prints its text.
  RunInOrder(
      layer.Features.size(), std::max(1, request.Jobs),
      [&](std::size_t i) {
        results[i] = runner.Run(i);
        if (results[i].Warned) warned = true;
        // Returns a copy; the result itself stays, since its Feature text is needed for the output
        // layer later.
        return results[i].Text;
      },
      [&](const JobText& text) {
        out << text.Out;
        if (!text.Err.empty()) {
          failed = true;
          err << text.Err;
        }
        ++printed;
      });
  // Said once for the whole layer on the error output, though each run's JSON has it too. It does
  // not count as a failure.
  if (runner.Degrees()) {
    const RunWarning degrees{WarningKind::GeographicCrs, Estimate::None, {}};
    err << WarningLines({degrees});
  }
  // Built once all features are done, and also when some failed: those searches that gave no
  // rectangle appear with null geometry.
  if (!request.GeojsonOut.empty()) {
    std::string collection = "{\"type\": \"FeatureCollection\"";
    // The crs is inserted as JSON text, without quoting.
    if (layer.Crs) collection += ", \"crs\": " + *layer.Crs;
    collection += ", \"features\": [";
    for (std::size_t i = 0; i < results.size(); ++i)
      collection += (i > 0 ? ",\n" : "\n") + results[i].Feature;
    collection += "\n]}\n";
    const OutputTarget target{"--geojson-out", request.GeojsonOut};
    try {
      WriteOutput(target, collection, out);
    } catch (const std::exception& error) {
      // The features' JSON has been printed by now; a failed write changes only the error output
      // and the exit code.
      err << ErrorLineText(error, target.Shown()) << '\n';
      return 1;
    }
  }
  // Errors outrank warnings: a layer with one failed feature and one warned feature returns 1 even
  // under Strict.
  if (failed) return 1;
  return request.Strict && warned ? 3 : 0;
}

}  // namespace rectfit
