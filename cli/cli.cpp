#include "cli/cli.h"

#include <CLI/CLI.hpp>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "calculate/fieldconversion.h"
#include "cli/batch.h"
#include "cli/drawing.h"
#include "cli/features.h"
#include "cli/frame.h"
#include "cli/help.h"
#include "cli/input.h"
#include "cli/messages.h"
#include "cli/optimumoutput.h"
#include "cli/optionchecks.h"
#include "cli/outputs.h"
#include "cli/replay.h"
#include "cli/results.h"
#include "cli/usage.h"
#include "contour/contourformats.h"
#include "contour/formattext.h"
#include "core/fault.h"
#include "core/forminputs.h"
#include "core/processors.h"
#include "core/realformat.h"
#include "core/version.h"
#include "geometry/orientation.h"
#include "geometry/shape.h"
#include "io/fileerror.h"
#include "locales/locales.h"

namespace rectfit {

namespace {

struct CliOptions {
  std::vector<std::string> ellipse;
  std::string step, threshold, locale;
  std::vector<std::string> files, positionalFiles;
  std::string filesFrom;
  std::string format = "auto";
  std::optional<std::size_t> feature, part;
  std::string save, records, picture, graph;
  bool json = false, jsonl = false, moves = false, listLocales = false;
  bool strict = false, shiftToAxes = false;
  bool eachFeature = false, densify = false;
  std::string lines, geojsonOut;
  int jobs = 1;
  OptimumRequest optimum;
  FrameRequest frame;
};

/// What an exception that is not an error of the system or of the library reports.
constexpr std::string_view UnknownErrorText = "Unknown error";
constexpr std::string_view UsageHint = "Run with --help for more information.";
/// The exit code of a run that --strict fails for its warnings.
constexpr int WarningExitCode = 3;

/// An error with the line that tells it made already, naming the file it concerns.
class ReportedError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Writes `bytes` to `target`, an error of the write told with the target's name.
void Write(const OutputTarget& target, std::string_view bytes, std::ostream& out) {
  try {
    WriteOutput(target, bytes, out);
  } catch (const std::exception& error) {
    throw ReportedError(ErrorLineText(error, target.Shown()));
  }
}

/// Results that could not be written (a reader that went away, a full disk) are an error.
void FinishOutput(std::ostream& out) {
  errno = 0;
  out.flush();
  if (!out) {
    const int error = errno != 0 ? errno : EIO;
    throw FileFault("I/O error " + std::to_string(error), error, 0);
  }
}

/// The locale that --locale names, or the user's, as Qt reads them: from the table of the
/// locales known without Qt, else from Qt itself in the drawing part. An unknown name is a
/// usage error (Qt would take it as the C locale without a word).
NumberLocale ChosenLocale(const CLI::App& app, const std::string& name) {
  if (app.count("--locale") == 0) {
    if (std::optional<NumberLocale> known = EnvironmentLocale(std::getenv)) return *known;
    return LoadedDrawingPart().SystemLocale();
  }
  std::optional<NumberLocale> locale = KnownLocaleNamed(name);
  if (!locale) locale = LoadedDrawingPart().LocaleNamed(name);
  const std::string base = name.substr(0, name.find_first_of(".@"));
  if (locale->IsC() && base != "C" && base != "POSIX")
    throw UsageError("unknown locale '" + name + "' (--list-locales lists the known ones)");
  return *locale;
}

/// The names of Qt's locales, each once (several scripts of a language share a name), sorted.
void ListLocales(std::ostream& out) {
  for (const std::string_view name : LocaleNames())
    out << name << '\n';
}

/// The contour files to run, in the order given: every --file, then the files named without an
/// option, then the paths listed in --files-from's file, one per line (empty lines are skipped).
/// A fault of the list names it.
std::vector<std::string> InputFiles(const CLI::App& app, const CliOptions& options) {
  std::vector<std::string> files = options.files;
  files.insert(files.end(), options.positionalFiles.begin(), options.positionalFiles.end());
  const bool listed = app.count("--files-from") > 0;
  if (listed) {
    try {
      const std::vector<std::string> names = ListedFiles(options.filesFrom);
      files.insert(files.end(), names.begin(), names.end());
    } catch (const std::exception& error) {
      throw ReportedError(ErrorLineText(error, ShownInputName(options.filesFrom)));
    }
  }
  std::size_t fromStandardInput = listed && options.filesFrom == StandardStreamName ? 1 : 0;
  for (const std::string& file : files)
    fromStandardInput += file == StandardStreamName ? 1 : 0;
  if (fromStandardInput > 1) throw UsageError("standard input can be read only once");
  return files;
}

/// The targets of the outputs that were asked for.
std::vector<OutputTarget> OutputTargets(const CLI::App& app, const CliOptions& options) {
  std::vector<OutputTarget> targets;
  const std::pair<const char*, const std::string*> outputs[] = {
      {"--save", &options.save},
      {"--records", &options.records},
      {"--picture", &options.picture},
      {"--graph", &options.graph},
      {"--frontier", &options.optimum.Frontier},
      {"--frontier-plot", &options.optimum.FrontierPlot},
      {"--orientation-table", &options.frame.Table},
      {"--orientation-plot", &options.frame.Plot}};
  for (const auto& [option, path] : outputs)
    if (app.count(option) > 0) targets.push_back({option, *path});
  CheckDistinctTargets(targets);
  return targets;
}

const OutputTarget* Find(const std::vector<OutputTarget>& targets, std::string_view option) {
  for (const OutputTarget& target : targets)
    if (target.Option == option) return &target;
  return nullptr;
}

bool SamePoint(const Point& a, const Point& b) {
  return a.X == b.X && a.Y == b.Y;
}

/// One contour's run: the input made ready, then the run and its exact errors. Errors of the
/// file are told with its name.
class ContourRun {
 public:
  /// A run that the windows' replays follow (`replayed`) is Calculate's on the windows' memory;
  /// any other is the value API's, on an engine state inside that grows with its contour and its
  /// moves,
  /// so that it costs no more than its own work. `options`, when given, may ask for the best
  /// orientation first.
  ContourRun(const NumberLocale& locale, const RunInputs& inputs, bool replayed = false,
             const CliOptions* options = nullptr)
      : locale_(locale), inputs_(inputs), options_(options) {
    if (replayed) replay_.emplace(locale, inputs);
  }

  void Run() {
    if (inputs_.File) {
      input_.emplace(*inputs_.File, inputs_.Layout);
      RequireValidInputShape();
    }
    if (options_ != nullptr && options_->frame.Best()) SearchOrientation();
    if (inputs_.Angle != 0) TurnIntoFrame();
    const std::vector<Point>* points = Contour();
    run_ = replay_ ? Replay(points) : Approximate(points);
    if (input_ && input_->InDegrees())
      run_.Warnings.push_back({WarningKind::GeographicCrs, Estimate::None, {}});
  }

  /// The line that tells `error` of this run: an error of the contour file names the file, with
  /// the line of a fault in its text, and so does a fault of the run on its contour.
  std::string MessageOf(const std::exception& error) const {
    if (!inputs_.File || !(IsFileError(error) || FieldsConvert()))
      return ErrorLineText(error, std::nullopt);
    return ErrorLineText(error, input_ ? input_->Shown() : ShownInputName(*inputs_.File));
  }

  /// Whether the step and the threshold convert: then a fault that is not the file's arose in
  /// the run on its contour, and names the file too; otherwise it is a field's.
  bool FieldsConvert() const {
    try {
      TypedNumber(inputs_.Step, locale_);
      TypedNumber(inputs_.Threshold, locale_);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }

  RunOutcome Outcome() const { return {run_, locale_}; }
  /// What the run was given, with what reading the file told (the feature read).
  const RunInputs& Inputs() const { return inputs_; }
  const rectfit::Run& Result() const { return run_; }
  const NumberLocale& Locale() const { return locale_; }
  double Angle() const { return inputs_.Angle; }
  const std::optional<OrientationOutput>& Orientation() const { return orientation_; }
  /// The contour's points in the input's coordinates, before a run at an angle turned them.
  const std::vector<Point>& InputContour() const { return inputPoints_; }
  /// The contour's points in the input's coordinates, whether or not the run turned them.
  std::vector<Point> GivenPoints() const {
    if (inputs_.Angle != 0) return inputPoints_;
    return InputPoints(input_ ? &*input_ : nullptr, inputs_.Ellipse, locale_);
  }
  bool Warned() const { return !run_.Warnings.empty(); }
  /// The run the windows replay; only for a run made with `replayed`.
  ReplayedRun& Replayed() { return *replay_; }
  /// The points the run took as they stand in the input (turned into its frame at an angle);
  /// null for the ellipse in the input's own frame.
  const std::vector<Point>* Contour() const { return input_ ? &input_->Points() : nullptr; }
  Shift Moved() const { return MovedBy(run_); }
  /// The rings of the input's shape other than the one the run took (holes and other parts), as
  /// read; none for a contour of one ring.
  std::vector<Ring> OtherRings() const {
    const std::optional<Shape> shape = ShapeAsRead();
    if (!shape) return {};
    return OtherRingsOf(*shape, inputs_.Layout.Part.value_or(LargestPartOf(*shape)));
  }

 private:
  /// The run as the main window's Calculate makes it: the threshold and the step read first,
  /// then the contour (`points`, else the ellipse's a, b and n in turn).
  rectfit::Run Approximate(const std::vector<Point>* points) {
    RunParams params;
    params.Threshold = TypedNumber(inputs_.Threshold, locale_);
    params.Step = TypedNumber(inputs_.Step, locale_);
    if (points == nullptr) {
      const double a = TypedNumber(inputs_.Ellipse[0], locale_);
      const double b = TypedNumber(inputs_.Ellipse[1], locale_);
      const double n = TypedNumber(inputs_.Ellipse[2], locale_);
      return rectfit::Approximate(rectfit::Contour::Ellipse(a, b, n), params);
    }
    // Shifted onto the axes in the run, as the reader shifts a file's points.
    params.ShiftToAxes = inputs_.ShiftToAxes;
    params.Densify = inputs_.Densify;
    if (const std::optional<Shape> shape = WholeShape()) {
      // The same ring runs; its exact figures and optimum are the whole shape's.
      return rectfit::Approximate(*shape, params, inputs_.Layout.Part);
    }
    return rectfit::Approximate(*points, params);
  }

  /// The windows' run on `points`, of the whole shape as the value API's run is.
  rectfit::Run Replay(const std::vector<Point>* points) {
    if (points == nullptr) return replay_->Calculate(nullptr);
    const std::optional<Shape> shape = WholeShape();
    if (!shape) return replay_->Calculate(points);
    return replay_->Calculate(points, &*shape, inputs_.Layout.Part.value_or(LargestPartOf(*shape)));
  }

  /// The input's whole shape, as it was read, when it is valid and has more rings than the one
  /// the run takes (holes or other parts), turned into the run's frame at an angle.
  std::optional<Shape> WholeShape() {
    if (!input_) return std::nullopt;
    inputs_.FeatureRead = input_->FeatureRead();
    const std::optional<Shape> shape = ShapeAsRead();
    if (!shape || inputs_.Angle == 0) return shape;
    Shape turned = IntoFrame(*shape, RotationOf(inputs_.Angle));
    // Turned, a shape valid by a hair may touch itself: its ring runs as a contour then.
    if (ShapeFaultOf(turned)) return std::nullopt;
    return turned;
  }

  /// The input's shape in its own coordinates, when it is valid and has more than one ring.
  std::optional<Shape> ShapeAsRead() const {
    if (!input_) return std::nullopt;
    const std::optional<Shape>& shape = input_->WholeShape();
    if (!shape || RingCountOf(*shape) < 2) return std::nullopt;
    return shape;
  }

  /// Refuses a file's shape of holes or parts that is no valid polygon, at any angle, as a batch
  /// of features does; a shape of one ring runs as a contour, with the contour's warnings. The
  /// threshold and the step are read first, as the run reads them, so their faults come first.
  void RequireValidInputShape() const {
    const std::optional<Shape>& shape = input_->WholeShape();
    if (!shape || RingCountOf(*shape) < 2) return;
    TypedNumber(inputs_.Threshold, locale_);
    TypedNumber(inputs_.Step, locale_);
    RequireValidShape(*shape);
  }

  /// The best orientation of the points as read (of the whole shape, turned whole), searched
  /// with the optimum's step and the run's threshold; the run then goes on at its angle.
  void SearchOrientation() {
    const OptimumRequest& optimum = options_->optimum;
    const double step = TypedNumber(optimum.Step.empty() ? inputs_.Step : optimum.Step, locale_);
    const double threshold = TypedNumber(inputs_.Threshold, locale_);
    if (const std::optional<Shape> shape = ShapeAsRead()) {
      orientation_.emplace(*shape, step, threshold, optimum.Threads);
    } else {
      orientation_.emplace(InputPoints(input_ ? &*input_ : nullptr, inputs_.Ellipse, locale_), step,
                           threshold, optimum.Threads);
    }
    inputs_.Angle = orientation_->Angle();
  }

  /// The points turned into the run's frame, which the run then takes as a file's.
  void TurnIntoFrame() {
    inputPoints_ = InputPoints(input_ ? &*input_ : nullptr, inputs_.Ellipse, locale_);
    std::vector<Point> turned = TurnedPoints(inputPoints_, inputs_.Angle);
    // The sampled ellipse is closed: its last point, one rounding from its first, turns to
    // another rounding of it, so the turned contour takes its first point again.
    if (!input_ && !turned.empty() && !SamePoint(turned.front(), turned.back()))
      turned.push_back(turned.front());
    if (input_) {
      input_->HoldPoints(std::move(turned));
    } else {
      input_.emplace(std::move(turned), "ellipse");
    }
  }

  NumberLocale locale_;
  RunInputs inputs_;
  const CliOptions* options_ = nullptr;
  std::optional<ReplayedRun> replay_;
  std::optional<OrientationOutput> orientation_;
  std::vector<Point> inputPoints_;
  std::optional<ContourInput> input_;
  rectfit::Run run_;
};

/// The line printed for an error that ended the program.
std::string MessageOf(const std::exception& error) {
  if (dynamic_cast<const ReportedError*>(&error) != nullptr) return error.what();
  return ErrorLineText(error, std::nullopt);
}

/// The whole shape's best rectangle for a run whose greedy failed, with the optimum's step (or
/// the run's); nothing when the file or the step cannot give one.
std::optional<ShapeOptimumText> OptimumWithoutRun(const NumberLocale& locale,
                                                  const RunInputs& inputs,
                                                  const CliOptions& options) {
  try {
    const Shape shape = ReadContourShape(*inputs.File, inputs.Layout);
    const double threshold = TypedNumber(inputs.Threshold, locale);
    const double step =
        TypedNumber(options.optimum.Step.empty() ? inputs.Step : options.optimum.Step, locale);
    return ShapeOptimum(shape, threshold, step, options.frame.Best(), options.optimum.Threads,
                        locale);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

/// A single run with its outputs: the contour, the table, the results, then the images. The
/// files are written before the results are printed, so a failed write prints no results.
int RunSingle(const NumberLocale& locale, const RunInputs& inputs, const CliOptions& options,
              const std::vector<OutputTarget>& targets, std::ostream& out, std::ostream& err) {
  const OutputTarget* picture = Find(targets, "--picture");
  const OutputTarget* graph = Find(targets, "--graph");
  const OutputTarget* plot = Find(targets, "--frontier-plot");
  const OutputTarget* orientationPlot = Find(targets, "--orientation-plot");
  // The picture window replays the run in the input's own frame; a turned frame's picture is
  // drawn from the run's rectangles.
  const bool replayed = (picture != nullptr && inputs.Angle == 0) || graph != nullptr;
  ContourRun run(locale, inputs, replayed, &options);
  // With an output on standard output the results go to standard error.
  bool toStandardOutput = false;
  for (const OutputTarget& target : targets)
    toStandardOutput = toStandardOutput || target.ToStandardOutput();
  std::ostream& results = toStandardOutput ? err : out;
  // A failed run or optimum is told on stderr and, with --json, as an error object where the
  // results would have gone.
  const auto failed = [&](const std::exception& error) {
    if (options.json || options.jsonl) results << JsonErrorText(error, locale, inputs);
    return ReportedError(run.MessageOf(error));
  };
  try {
    run.Run();
  } catch (const std::exception& error) {
    if (options.optimum.Optimum && inputs.File && targets.empty()) {
      // The best rectangle needs no greedy run: it is found and printed all the same.
      if (const std::optional<ShapeOptimumText> best = OptimumWithoutRun(locale, inputs, options)) {
        err << run.MessageOf(error) << '\n';
        if (options.json)
          out << WithMember(JsonErrorText(error, locale, inputs), best->JsonMember);
        else
          out << best->PlainLines;
        FinishOutput(out);
        return 1;
      }
    }
    throw failed(error);
  }
  const rectfit::Run& result = run.Result();
  const OptimumOutput optimum = [&] {
    try {
      // The best rectangle over every angle takes the points as they were given.
      const std::vector<Point> given =
          options.frame.Best() ? run.GivenPoints() : std::vector<Point>();
      return OptimumOutput(options.optimum, result, locale,
                           options.frame.Best() ? &given : nullptr);
    } catch (const std::exception& error) {
      throw failed(error);
    }
  }();
  // The plots speak the language of the results: Russian in a Russian locale, else English.
  const PlotLanguage plotLanguage =
      locale.IsRussian() ? PlotLanguage::Russian : PlotLanguage::English;
  if (const OutputTarget* save = Find(targets, "--save"))
    Write(*save, ContourFileText(result.ContourPoints()), out);
  if (const OutputTarget* records = Find(targets, "--records"))
    Write(*records, RecordsCsv(result), out);
  const OutputTarget* frontier = Find(targets, "--frontier");
  if (frontier != nullptr) Write(*frontier, optimum.FrontierCsv(), out);
  const std::optional<OrientationOutput>& orientation = run.Orientation();
  if (const OutputTarget* table = Find(targets, "--orientation-table"))
    Write(*table, orientation->TableCsv(), out);
  if (optimum.GreedyFault()) {
    // The rows up to the fault are written; the fault is told with the file that holds them.
    if (plot != nullptr) {
      const std::unique_ptr<DrawingSession> session = LoadedDrawingPart().StartDrawing();
      Write(*plot, session->FrontierPlotPng(optimum.PlotData(), plotLanguage), out);
    }
    const Fault fault(*optimum.GreedyFault());
    throw ReportedError(ErrorLineText(fault, (frontier != nullptr ? frontier : plot)->Shown()));
  }
  const Box final = result.Final;
  const bool russian = locale.IsRussian();
  if (options.json || options.jsonl) {
    std::string json = WithMember(JsonText(run.Outcome(), run.Inputs()),
                                  AngleMember(run.Angle(), final, run.Moved()));
    json = WithMember(json, optimum.JsonMember(run.Moved(), run.Angle()));
    if (orientation) json = WithMember(json, orientation->JsonMember());
    results << json;
  } else {
    results << PlainText(run.Outcome()) << AngleLines(run.Angle(), final, run.Moved(), russian)
            << optimum.PlainLines(run.Moved(), run.Angle());
    if (orientation) results << orientation->PlainLine(russian);
    FinishOutput(results);
    err << WarningLines(result.Warnings);
  }
  FinishOutput(results);
  const int exitCode = options.strict && run.Warned() ? WarningExitCode : 0;

  if (picture == nullptr && graph == nullptr && plot == nullptr && orientationPlot == nullptr) {
    FinishOutput(out);
    return exitCode;
  }
  const std::unique_ptr<DrawingSession> session = LoadedDrawingPart().StartDrawing();
  if (plot != nullptr)
    Write(*plot, session->FrontierPlotPng(optimum.PlotData(), plotLanguage), out);
  if (orientationPlot != nullptr)
    Write(*orientationPlot, session->OrientationPlotPng(orientation->PlotData(), plotLanguage),
          out);
  // The picture window's activation on the same inputs, then the graph window's at its design
  // size on the memory the picture left.
  const MessageSink messages = [&err](const std::string& text) { err << text << '\n'; };
  if (picture != nullptr && run.Angle() != 0) {
    // A turned frame's run in the input's own coordinates, its rectangles as polygons.
    Write(*picture,
          session->TurnedPicturePng(
              run.InputContour(),
              TurnedRectangles(run.Angle(), result.RecordBoxes, optimum.BestOverPicture(),
                               run.Moved().X, run.Moved().Y, options.moves),
              run.OtherRings(), messages),
          out);
  } else if (picture != nullptr) {
    Write(*picture,
          session->PicturePng(run.Replayed().Left(), run.Replayed().Form(), run.Contour(),
                              inputs.ShiftToAxes, options.moves, optimum.BestOverPicture(),
                              run.OtherRings(), messages),
          out);
  }
  if (graph != nullptr)
    Write(*graph,
          session->GraphPng(run.Replayed().Left(), run.Replayed().Form(), run.Contour(),
                            inputs.ShiftToAxes, messages),
          out);
  FinishOutput(out);
  return exitCode;
}

/// One JSON line per contour, in the order given, on `jobs` threads; a contour that fails has
/// its error in its line and on stderr, and the others go on. Exit code 1 when any failed, else
/// 3 with `strict` when any warned.
int RunLines(const NumberLocale& locale, const std::vector<RunInputs>& runs, int jobs, bool strict,
             std::ostream& out, std::ostream& err) {
  bool failed = false;
  std::atomic<bool> warned = false;
  const auto job = [&](std::size_t i) -> JobText {
    ContourRun run(locale, runs[i]);
    try {
      run.Run();
      if (run.Warned()) warned = true;
      return {WithMember(JsonText(run.Outcome(), run.Inputs()),
                         AngleMember(run.Angle(), run.Result().Final, run.Moved())),
              {}};
    } catch (const std::exception& error) {
      return {JsonErrorText(error, run.Locale(), runs[i]), run.MessageOf(error) + '\n'};
    }
  };
  const auto print = [&](const JobText& text) {
    out << text.Out;
    if (!text.Err.empty()) {
      failed = true;
      err << text.Err;
    }
    try {
      FinishOutput(out);
    } catch (const std::exception& error) {
      throw ReportedError(ErrorLineText(error, std::string(StandardOutputName)));
    }
  };
  RunInOrder(runs.size(), jobs, job, print);
  if (failed) return 1;
  return strict && warned ? WarningExitCode : 0;
}

/// How the contour files are read: --format (checked by its option), --feature and --part.
ContourLayout LayoutOf(const CliOptions& options) {
  ContourLayout layout;
  layout.Format = FormatNamed(options.format).value_or(ContourFormat::Auto);
  layout.Feature = options.feature;
  layout.Part = options.part;
  return layout;
}

/// The numbers typed for options are converted before any run, so that a text that is not one
/// is a mistake of the command line that names its option.
void CheckNumberOptions(const CLI::App& app, const CliOptions& options,
                        const NumberLocale& locale) {
  const auto check = [&](const char* option, const std::string& text) {
    try {
      TypedNumber(text, locale);
    } catch (const std::exception& error) {
      throw UsageError(std::string(option) + ": " + ErrorText(error));
    }
  };
  if (app.count("--step") > 0) check("--step", options.step);
  if (app.count("--threshold") > 0) check("--threshold", options.threshold);
  for (const std::string& value : options.ellipse)
    check("--ellipse", value);
  if (app.count("--optimum-step") > 0) check("--optimum-step", options.optimum.Step);
  if (app.count("--angle") > 0) check("--angle", options.frame.Angle);
  if (app.count("--tolerance") > 0) {
    check("--tolerance", options.optimum.Tolerance);
    if (!(TypedNumber(options.optimum.Tolerance, locale) >= 0))
      throw UsageError("--tolerance: the tolerance must be a number of at least 0");
  }
}

/// Whether the command line asks for an output that the windows' replay draws.
bool ReplayedOutputs(const CLI::App& app) {
  return app.count("--picture") > 0 || app.count("--graph") > 0;
}

/// The number of lines that --lines gives, a positive number.
double LinesOf(const CliOptions& options, const NumberLocale& locale) {
  double lines = 0;
  try {
    lines = TypedNumber(options.lines, locale);
  } catch (const std::exception& error) {
    throw UsageError("--lines: " + ErrorText(error));
  }
  if (!(lines > 0) || !std::isfinite(lines)) throw UsageError("--lines: not a positive number");
  return lines;
}

/// The step of --lines for the whole shape of `file`: the longer side of its bounding box
/// divided by the lines. A file that cannot be read keeps the typed step; its run tells why.
std::string StepOfLinesText(const std::string& file, const ContourLayout& layout,
                            const CliOptions& options, const NumberLocale& locale) {
  const double lines = LinesOf(options, locale);
  try {
    return ShortestText(StepOfLines(ReadContourShape(file, layout), lines));
  } catch (const FileFault&) {
    return options.step.empty() ? DefaultFieldText(StepEdit, locale) : options.step;
  }
}

/// --each-feature: the features of one GeoJSON layer as a batch.
int RunEachFeature(const CLI::App& app, const CliOptions& options,
                   const std::vector<std::string>& files, const NumberLocale& locale,
                   std::ostream& out, std::ostream& err) {
  if (files.size() != 1) throw UsageError("--each-feature takes one GeoJSON file");
  if (!options.jsonl) throw UsageError("--each-feature needs --jsonl");
  if (options.feature) throw UsageError("--each-feature runs every feature: drop --feature");
  if (!options.optimum.Frontier.empty() || !options.optimum.FrontierPlot.empty())
    throw UsageError("--frontier and --frontier-plot take a single contour, not --each-feature");
  FeatureRequest request;
  request.File = files.front();
  request.Step = app.count("--step") > 0 ? options.step : DefaultFieldText(StepEdit, locale);
  request.Threshold =
      app.count("--threshold") > 0 ? options.threshold : DefaultFieldText(ThresholdEdit, locale);
  if (app.count("--lines") > 0) request.Lines = LinesOf(options, locale);
  request.Part = options.part;
  request.ShiftToAxes = options.shiftToAxes;
  request.Densify = options.densify;
  request.Optimum = options.optimum.Optimum;
  request.OptimumStep = options.optimum.Step;
  request.BestAngle = options.frame.Best();
  if (request.BestAngle && !request.Optimum && !options.optimum.Best)
    throw UsageError("--orientation best goes with --optimum or --best");
  request.Threads = options.optimum.Threads;
  request.Best = options.optimum.Best;
  request.Tolerance = options.optimum.Tolerance;
  request.GeojsonOut = options.geojsonOut;
  if (!request.GeojsonOut.empty()) CheckInputsKept({{"--geojson-out", request.GeojsonOut}}, files);
  request.Jobs = UsableThreads(options.jobs);
  request.Strict = options.strict;
  return RunFeatures(locale, request, out, err);
}

int Execute(const CLI::App& app, const CliOptions& options, std::ostream& out, std::ostream& err) {
  CheckRefinedOptions(app);
  const NumberLocale locale = ChosenLocale(app, options.locale);
  const std::vector<OutputTarget> targets = OutputTargets(app, options);
  for (const OutputTarget& target : targets)
    if (target.Path.empty())
      throw ReportedError(ErrorLineText(FileFault(InvalidFilenameText, 0, 0), target.Shown()));
  const std::vector<std::string> files = InputFiles(app, options);
  if (!files.empty() && !options.ellipse.empty())
    throw UsageError("--ellipse takes no contour file");
  if (files.empty() && (options.format != "auto" || options.feature || options.part))
    throw UsageError("--format, --feature and --part take a contour file");
  if (files.size() > 1 && !options.jsonl)
    throw UsageError("several contours need --jsonl (one JSON line per contour)");
  if (files.size() > 1 && !targets.empty())
    throw UsageError(targets.front().Option + " takes a single contour");
  std::vector<std::string> inputs = files;
  if (app.count("--files-from") > 0) inputs.push_back(options.filesFrom);
  CheckInputsKept(targets, inputs);
  if (app.count("--files-from") > 0 && files.empty()) return 0;
  if (options.frame.Best() && !options.optimum.Optimum && !options.optimum.Best)
    throw UsageError("--orientation best goes with --optimum or --best");
  if (options.eachFeature) {
    CheckNumberOptions(app, options, locale);
    return RunEachFeature(app, options, files, locale, out, err);
  }
  if (app.count("--geojson-out") > 0) throw UsageError("--geojson-out needs --each-feature");
  if (options.optimum.Asked() && files.size() > 1)
    throw UsageError("--optimum, --frontier and --frontier-plot take a single contour");
  if (options.optimum.Asked() && options.jsonl)
    throw UsageError(
        "--optimum, --frontier and --frontier-plot go with --json or the plain results, not "
        "--jsonl");

  const auto defaultText = [&locale](int edit) { return DefaultFieldText(edit, locale); };
  RunInputs base;
  base.Ellipse = {defaultText(SemiAxisAEdit), defaultText(SemiAxisBEdit), defaultText(PointsEdit)};
  if (!options.ellipse.empty()) std::copy_n(options.ellipse.begin(), 3, base.Ellipse.begin());
  base.Step = app.count("--step") > 0 ? options.step : defaultText(StepEdit);
  base.Threshold = app.count("--threshold") > 0 ? options.threshold : defaultText(ThresholdEdit);
  base.Layout = LayoutOf(options);
  CheckNumberOptions(app, options, locale);
  base.ShiftToAxes = options.shiftToAxes;
  base.Densify = options.densify;
  if (options.densify && ReplayedOutputs(app))
    throw UsageError("--densify does not go with --picture and --graph, which replay the run");
  if (app.count("--angle") > 0) {
    base.Angle = TypedNumber(options.frame.Angle, locale);
    if (!std::isfinite(base.Angle)) throw UsageError("--angle: not a finite number of degrees");
    // A whole number of turns is no turn: the run is the upright one, bit for bit.
    base.Angle = FrameAngle(base.Angle);
  }
  std::vector<RunInputs> runs;
  for (const std::string& file : files) {
    runs.push_back(base);
    runs.back().File = file;
    if (app.count("--lines") > 0)
      runs.back().Step = StepOfLinesText(file, base.Layout, options, locale);
  }
  if (app.count("--lines") > 0 && files.empty()) throw UsageError("--lines takes a contour file");
  if (runs.empty()) runs.push_back(base);

  if (options.jsonl && targets.empty()) {
    return RunLines(locale, runs, UsableThreads(options.jobs), options.strict, out, err);
  }
  return RunSingle(locale, runs.front(), options, targets, out, err);
}

void AddInputOptions(CLI::App& app, CliOptions& options) {
  app.add_option("FILE", options.positionalFiles,
                 "contour files, as --file each ('-': standard input)")
      ->group(InputGroup);
  auto* file = app.add_option("--file", options.files,
                              "read the contour from this file ('-': standard input); may be "
                              "given several times, with --jsonl")
                   ->allow_extra_args(false)
                   ->type_name("PATH")
                   ->group(InputGroup);
  auto* filesFrom =
      app.add_option("--files-from", options.filesFrom,
                     "read the contour files' names from LIST, one per line ('-': standard input)")
          ->type_name("LIST")
          ->group(InputGroup);
  app.add_option("--format", options.format,
                 "the contour files' format: xy (x y pairs), csv, wkt, geojson, or auto (the "
                 "default: .csv, .wkt, .geojson and .json by their suffix, xy otherwise)")
      ->type_name("FORMAT")
      ->group(InputGroup)
      ->check([](const std::string& name) {
        return FormatNamed(name) ? std::string()
                                 : "'" + name + "' is not one of " + std::string(FormatNames);
      });
  app.add_option("--feature", options.feature,
                 "GeoJSON: read the feature at index N of a FeatureCollection (from 0) instead "
                 "of the first Polygon or MultiPolygon")
      ->check(WholeNumber())
      ->type_name("N")
      ->group(InputGroup);
  app.add_option("--part", options.part,
                 "WKT, GeoJSON: run the greedy on part P of the shape (from 0) instead of its "
                 "largest")
      ->check(WholeNumber())
      ->type_name("P")
      ->group(InputGroup);
  app.add_option("--ellipse", options.ellipse,
                 "the sampled ellipse of semi-axes a, b and point parameter n (default 5 3 "
                 "10000)")
      ->expected(3)
      ->type_name("A B N")
      ->group(InputGroup)
      ->excludes(file)
      ->excludes(filesFrom);
}

void AddRunOptions(CLI::App& app, CliOptions& options) {
  app.add_flag("--shift-to-axes", options.shiftToAxes,
               "move the contour's lower-left corner to the origin before the run, so that the "
               "figures do not depend on where it lies (rectangles are still reported in the "
               "file's coordinates too)")
      ->group(RunGroup);
  app.add_flag("--densify", options.densify,
               "insert points so that no segment is longer than a quarter of the step before "
               "the run (the estimates count whole segments)")
      ->group(RunGroup);
  app.add_flag("--strict", options.strict, "exit with 3 when the run gives any warning")
      ->group(RunGroup);
  app.add_option("-s,--step", options.step,
                 "the step h (default 0,25 in the locale's separator; '.' is always accepted)")
      ->type_name("H")
      ->group(RunGroup);
  app.add_option("--lines", options.lines,
                 "the step as the longer side of the shape's bounding box divided by N (of the "
                 "run and of the optimum's lattice), in place of --step")
      ->type_name("N")
      ->group(RunGroup);
  app.add_option("-t,--threshold", options.threshold,
                 "the type II error threshold (default 0,1 likewise)")
      ->type_name("T")
      ->group(RunGroup);
  app.add_option("--locale", options.locale, "locale of the results, e.g. ru_RU")
      ->type_name("NAME")
      ->group(RunGroup);
  app.add_flag("--list-locales", options.listLocales, "list the locale names --locale knows")
      ->group(RunGroup);
}

void AddOutputOptions(CLI::App& app, CliOptions& options) {
  app.add_flag("--json", options.json, "print the results as one JSON object")->group(OutputGroup);
  app.add_option("--save", options.save,
                 "after the run, write the contour to exactly this file in the contour file "
                 "layout ('-': standard output)")
      ->type_name("FILE")
      ->group(OutputGroup);
  app.add_option("--records", options.records,
                 "write the run record by record to this CSV file ('-': standard output)")
      ->type_name("CSV")
      ->group(OutputGroup);
  app.add_option("--picture", options.picture,
                 "after the run, draw the picture window's 850 x 850 bitmap into a PNG file "
                 "('-': standard output)")
      ->type_name("PNG")
      ->group(OutputGroup);
  app.add_flag("--moves", options.moves, "answer Yes to the picture's question: draw every move")
      ->needs("--picture")
      ->group(OutputGroup);
  app.add_option("--graph", options.graph,
                 "after the run, draw the graph window's 851 x 857 bitmap into a PNG file "
                 "('-': standard output)")
      ->type_name("PNG")
      ->group(OutputGroup);
}

void AddBatchOptions(CLI::App& app, CliOptions& options) {
  auto* json = app.get_option("--json");
  app.add_flag("--jsonl", options.jsonl, "print one JSON object per line, one per contour")
      ->excludes(json)
      ->group(BatchGroup);
  app.add_option("-j,--jobs", options.jobs,
                 "with --jsonl: run the contours on N threads (0: one per processor this "
                 "process may run on; never more than those processors)")
      ->check(JobsCount())
      ->needs("--jsonl")
      ->type_name("N")
      ->group(BatchGroup);
  app.add_flag("--each-feature", options.eachFeature,
               "with --jsonl: run every Polygon or MultiPolygon feature of a GeoJSON "
               "FeatureCollection, one JSON object a feature (its index as \"feature\", its "
               "\"id\"); --optimum and --orientation best find each feature's best rectangle")
      ->group(BatchGroup);
  app.add_option("--geojson-out", options.geojsonOut,
                 "with --each-feature: write a FeatureCollection of the rectangles (the best "
                 "with --optimum, else the greedy's final), the input's properties and crs kept, "
                 "type1, type2, moves, angle and warnings added ('-': standard output)")
      ->type_name("FILE")
      ->group(BatchGroup);
}

void AddOptions(CLI::App& app, CliOptions& options) {
  AddInputOptions(app, options);
  AddRunOptions(app, options);
  AddOutputOptions(app, options);
  AddOptimumOptions(app, options.optimum, OptimumGroup);
  AddFrameOptions(app, options.frame, RunGroup, OptimumGroup);
  AddBatchOptions(app, options);
  app.set_help_flag("-h,--help", "print this help and exit")->group(OtherGroup);
  app.set_version_flag("--version", std::string(VersionText), "print the version and exit")
      ->group(OtherGroup);
}

/// A mistake in the command line goes to stderr, and with --json or --jsonl also to standard
/// output as an error object, so that a program reading the objects learns why none came.
void PrintUsageError(std::ostream& out, std::ostream& err, std::string_view message, bool asJson) {
  // The command line's words in it reach the terminal with their control characters as escapes.
  err << ProgramName << ": " << formats::Escaped(message) << '\n' << UsageHint << '\n';
  if (asJson) out << JsonUsageErrorText(std::string(message));
}

/// Whether the command line asks for JSON, read from the words alone (for a line that did not
/// parse).
bool AsksForJson(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--") return false;
    if (word == "--json" || word == "--jsonl") return true;
  }
  return false;
}

int ParseAndExecute(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  CLI::App app{"rectfit-cli: approximates a contour by an axis-parallel rectangle"};
  CliOptions options;
  AddOptions(app, options);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    out << HelpText(app);
    return 0;
  } catch (const CLI::CallForVersion& version) {
    out << version.what() << '\n';
    return 0;
  } catch (const CLI::ParseError& error) {
    PrintUsageError(out, err, error.what(), AsksForJson(argc, argv));
    return 2;
  }
  if (options.listLocales) {
    ListLocales(out);
    FinishOutput(out);
    return 0;
  }
  try {
    return Execute(app, options, out, err);
  } catch (const UsageError& error) {
    PrintUsageError(out, err, error.what(), options.json || options.jsonl);
    return 2;
  }
}

}  // namespace

int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  // Every error ends the run here with its message, whatever raised it.
  try {
    return ParseAndExecute(argc, argv, out, err);
  } catch (const std::exception& error) {
    err << MessageOf(error) << '\n';
  } catch (...) {
    err << ProgramName << ": " << DisplayText(UnknownErrorText) << '\n';
  }
  return 1;
}

}  // namespace rectfit
