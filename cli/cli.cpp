#include "cli/cli.h"

#include <CLI/CLI.hpp>
#include <QGuiApplication>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "cli/batch.h"
#include "cli/input.h"
#include "cli/messages.h"
#include "cli/optimumoutput.h"
#include "cli/outputs.h"
#include "cli/records.h"
#include "cli/results.h"
#include "contour/contourformat.h"
#include "contour/fileerror.h"
#include "core/dialogs.h"
#include "core/fault.h"
#include "core/version.h"
#include "draw/pngfile.h"
#include "graph/drawgraph.h"
#include "picture/drawpicture.h"

namespace rectfit {

namespace {

struct CliOptions {
  std::vector<std::string> ellipse;
  std::string step, threshold, locale;
  std::vector<std::string> files;
  std::string filesFrom;
  std::string save, records, picture, graph;
  bool json = false, jsonl = false, moves = false, listLocales = false;
  int jobs = 1;
  OptimumRequest optimum;
};

/// What an exception that is not an error of the system or of the library reports.
constexpr std::string_view UnknownErrorText = "Unknown error";
constexpr std::string_view UsageHint = "Run with --help for more information.";

/// The bitmap sizes of the picture window's and the graph window's images.
constexpr int PictureSize = 850;
constexpr int GraphWidth = 851;
constexpr int GraphHeight = 857;

/// The dialogs without a screen: the question is answered from --moves, boxes go to stderr.
class CliDialogs : public Dialogs {
 public:
  CliDialogs(bool moves, std::ostream& err) : moves_(moves), err_(err) {}
  std::optional<std::string> OpenFile() override { return std::nullopt; }
  std::optional<std::string> SaveFile() override { return std::nullopt; }
  bool AskYesNo(const std::string&) override { return moves_; }
  void Message(const std::string& text) override { err_ << text << '\n'; }
  void Error(const std::string& text) override { err_ << text << '\n'; }

 private:
  bool moves_;
  std::ostream& err_;
};

/// Qt's own notices (such as a missing runtime folder) are not the tool's output; only its
/// critical messages reach stderr.
void QuietNotices(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) std::fputs(qPrintable(message + '\n'), stderr);
}

/// Text needs a GUI application; without a screen it runs on the offscreen platform.
class DrawingApplication {
 public:
  DrawingApplication() {
    if (QCoreApplication::instance() != nullptr) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    previous_ = qInstallMessageHandler(QuietNotices);
    app_.emplace(argc_, argv_);
  }
  ~DrawingApplication() {
    if (!app_) return;
    app_.reset();
    qInstallMessageHandler(previous_);
  }
  DrawingApplication(const DrawingApplication&) = delete;
  DrawingApplication& operator=(const DrawingApplication&) = delete;

 private:
  QtMessageHandler previous_ = nullptr;
  int argc_ = 1;
  char name_[12] = "rectfit-cli";
  char* argv_[2] = {name_, nullptr};
  std::optional<QGuiApplication> app_;
};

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

/// The locale that --locale names, or the user's; an unknown name is a usage error (Qt would
/// take it as the C locale without a word).
QLocale ChosenLocale(const CLI::App& app, const std::string& name) {
  if (app.count("--locale") == 0) return QLocale::system();
  const QLocale locale(QString::fromStdString(name));
  const std::string base = name.substr(0, name.find_first_of(".@"));
  if (locale.language() == QLocale::C && base != "C" && base != "POSIX")
    throw UsageError("unknown locale '" + name + "' (--list-locales lists the known ones)");
  return locale;
}

/// The names of Qt's locales, each once (several scripts of a language share a name), sorted.
void ListLocales(std::ostream& out) {
  std::set<std::string> names;
  for (const QLocale& locale :
       QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory))
    names.insert(locale.name().toStdString());
  for (const std::string& name : names)
    out << name << '\n';
}

/// The contour files to run, in the order given: every --file, then the paths listed in
/// --files-from's file, one per line (empty lines are skipped).
std::vector<std::string> InputFiles(const CliOptions& options) {
  std::vector<std::string> files = options.files;
  if (!options.filesFrom.empty()) {
    std::istringstream list(ReadWholeText(options.filesFrom));
    for (std::string line; std::getline(list, line);)
      if (!line.empty()) files.push_back(line);
  }
  std::size_t fromStandardInput = options.filesFrom == StandardStreamName ? 1 : 0;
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
      {"--frontier-plot", &options.optimum.FrontierPlot}};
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

/// One contour's run: the form, the input made ready, Calculate and the exact errors. Errors of
/// the file are told with its name.
class ContourRun {
 public:
  ContourRun(const QLocale& locale, const RunInputs& inputs) : form_(locale), inputs_(inputs) {
    FillForm(form_, inputs_);
  }

  void Run() {
    if (inputs_.File) {
      input_.emplace(*inputs_.File);
      form_.OpenDialogFileName = input_->ReaderPath();
    }
    ContourReadOptions read;
    read.ShiftX = &shift_.X;
    read.ShiftY = &shift_.Y;
    figures_ = Calculate(*state_, form_, read);
    polygon_ = ContourPolygonOf(*state_);
    exact_ = ExactErrorsOf(polygon_, CurrentBox(*state_));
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
      form_.ToReal(inputs_.Step);
      form_.ToReal(inputs_.Threshold);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }

  RunOutcome Outcome() const { return {*state_, form_, figures_, exact_, shift_}; }
  State& Computed() { return *state_; }
  const OptionForm& Form() const { return form_; }
  const std::optional<ContourPolygon>& Polygon() const { return polygon_; }
  Shift Moved() const { return shift_; }

 private:
  // Large, so on the heap; each run has its own.
  std::unique_ptr<State> state_ = std::make_unique<State>();
  OptionForm form_;
  RunInputs inputs_;
  std::optional<ContourInput> input_;
  Results figures_;
  ExactErrors exact_;
  std::optional<ContourPolygon> polygon_;
  Shift shift_;
};

/// The line printed for an error that ended the program.
std::string MessageOf(const std::exception& error) {
  if (dynamic_cast<const ReportedError*>(&error) != nullptr) return error.what();
  return ErrorLineText(error, std::nullopt);
}

/// A single run with its outputs: the contour, the table, the results, then the images. The
/// files are written before the results are printed, so a failed write prints no results.
int RunSingle(const QLocale& locale, const RunInputs& inputs, const CliOptions& options,
              const std::vector<OutputTarget>& targets, std::ostream& out, std::ostream& err) {
  ContourRun run(locale, inputs);
  try {
    run.Run();
  } catch (const std::exception& error) {
    throw ReportedError(run.MessageOf(error));
  }
  State& state = run.Computed();
  const OptimumOutput optimum(options.optimum, state, run.Polygon(), run.Form());
  if (const OutputTarget* save = Find(targets, "--save")) Write(*save, ContourText(state), out);
  if (const OutputTarget* records = Find(targets, "--records")) {
    const Shift shift = run.Moved();
    Write(*records, RecordsCsv(state, run.Polygon(), shift.X, shift.Y), out);
  }
  const OutputTarget* frontier = Find(targets, "--frontier");
  if (frontier != nullptr) Write(*frontier, optimum.FrontierCsv(), out);
  if (optimum.GreedyFault()) {
    // The rows up to the fault are written; the fault is told with the file that holds them.
    const OutputTarget* plot = Find(targets, "--frontier-plot");
    if (plot != nullptr) {
      const DrawingApplication application;
      Write(*plot, optimum.FrontierPlotPng(), out);
    }
    const Fault fault(*optimum.GreedyFault());
    throw ReportedError(ErrorLineText(fault, (frontier != nullptr ? frontier : plot)->Shown()));
  }
  // With an output on standard output the results go to standard error.
  bool toStandardOutput = false;
  for (const OutputTarget& target : targets)
    toStandardOutput = toStandardOutput || target.ToStandardOutput();
  std::ostream& results = toStandardOutput ? err : out;
  if (options.json || options.jsonl) {
    results << WithMember(JsonText(run.Outcome(), inputs), optimum.JsonMember(run.Moved()));
  } else {
    results << PlainText(run.Outcome()) << optimum.PlainLines();
  }
  FinishOutput(results);

  const OutputTarget* picture = Find(targets, "--picture");
  const OutputTarget* graph = Find(targets, "--graph");
  const OutputTarget* plot = Find(targets, "--frontier-plot");
  if (picture == nullptr && graph == nullptr && plot == nullptr) {
    FinishOutput(out);
    return 0;
  }
  const DrawingApplication application;
  if (plot != nullptr) Write(*plot, optimum.FrontierPlotPng(), out);
  if (picture != nullptr) {
    // The picture window's activation on the same inputs.
    CliDialogs dialogs(options.moves, err);
    DrawingSurface surface(PictureSize, PictureSize);
    DrawPicture(state, run.Form(), dialogs, surface);
    optimum.DrawOverPicture(state, surface);
    Write(*picture, PngBytes(surface.Image()), out);
  }
  if (graph != nullptr) {
    // The graph window's activation at its design size.
    CliDialogs dialogs(false, err);
    DrawingSurface surface(GraphWidth, GraphHeight);
    GraphState graphState;
    DrawGraph(state, graphState, run.Form(), dialogs, surface);
    Write(*graph, PngBytes(surface.Image()), out);
  }
  FinishOutput(out);
  return 0;
}

/// One JSON line per contour, in the order given, on `jobs` threads; a contour that fails has
/// its error in its line and on stderr, and the others go on. Exit code 1 when any failed.
int RunLines(const QLocale& locale, const std::vector<RunInputs>& runs, int jobs, std::ostream& out,
             std::ostream& err) {
  bool failed = false;
  const auto job = [&](std::size_t i) -> JobText {
    ContourRun run(locale, runs[i]);
    try {
      run.Run();
      return {JsonText(run.Outcome(), runs[i]), {}};
    } catch (const std::exception& error) {
      return {JsonErrorText(error, run.Form(), runs[i]), run.MessageOf(error) + '\n'};
    }
  };
  const auto print = [&](const JobText& text) {
    out << text.Out;
    if (!text.Err.empty()) {
      failed = true;
      err << text.Err;
    }
    FinishOutput(out);
  };
  RunInOrder(runs.size(), jobs, job, print);
  return failed ? 1 : 0;
}

int Execute(const CLI::App& app, const CliOptions& options, std::ostream& out, std::ostream& err) {
  const QLocale locale = ChosenLocale(app, options.locale);
  const std::vector<OutputTarget> targets = OutputTargets(app, options);
  for (const OutputTarget& target : targets)
    if (target.Path.empty())
      throw ReportedError(ErrorLineText(FileFault(InvalidFilenameText, 0, 0), target.Shown()));
  const std::vector<std::string> files = InputFiles(options);
  if (files.size() > 1 && !options.jsonl)
    throw UsageError("several contours need --jsonl (one JSON line per contour)");
  if (files.size() > 1 && !targets.empty())
    throw UsageError(targets.front().Option + " takes a single contour");
  if (app.count("--files-from") > 0 && files.empty()) return 0;
  if (options.optimum.Asked() && (options.jsonl || files.size() > 1))
    throw UsageError("--optimum, --frontier and --frontier-plot take a single contour");

  const OptionForm defaults(locale);
  RunInputs base;
  base.Ellipse = {defaults.Edit[SemiAxisAEdit], defaults.Edit[SemiAxisBEdit],
                  defaults.Edit[PointsEdit]};
  if (!options.ellipse.empty()) std::copy_n(options.ellipse.begin(), 3, base.Ellipse.begin());
  base.Step = app.count("--step") > 0 ? options.step : defaults.Edit[StepEdit];
  base.Threshold = app.count("--threshold") > 0 ? options.threshold : defaults.Edit[ThresholdEdit];
  std::vector<RunInputs> runs;
  for (const std::string& file : files) {
    runs.push_back(base);
    runs.back().File = file;
  }
  if (runs.empty()) runs.push_back(base);

  if (options.jsonl && targets.empty()) {
    const int jobs =
        options.jobs > 0 ? options.jobs : static_cast<int>(std::thread::hardware_concurrency());
    return RunLines(locale, runs, jobs, out, err);
  }
  return RunSingle(locale, runs.front(), options, targets, out, err);
}

void AddOptions(CLI::App& app, CliOptions& options) {
  app.add_option("--ellipse", options.ellipse, "semi-axes a, b and the point parameter n")
      ->expected(3)
      ->type_name("A B N");
  app.add_option("--step", options.step,
                 "the step h (default 0,25 in the locale's separator; '.' is always accepted)");
  app.add_option("--threshold", options.threshold,
                 "the type II error threshold (default 0,1 likewise)");
  app.add_option("--locale", options.locale, "locale of the results, e.g. ru_RU");
  app.add_flag("--list-locales", options.listLocales, "list the locale names --locale knows");
  auto* file = app.add_option("--file", options.files,
                              "read the contour from this contour file ('-': standard input); "
                              "may be given several times, with --jsonl")
                   ->allow_extra_args(false)
                   ->type_name("PATH");
  auto* filesFrom =
      app.add_option("--files-from", options.filesFrom,
                     "read the contour files' names from LIST, one per line ('-': standard input)")
          ->type_name("LIST");
  app.get_option("--ellipse")->excludes(file)->excludes(filesFrom);
  app.add_option("--save", options.save,
                 "after the run, write the contour to exactly this file in the contour file "
                 "layout ('-': standard output)");
  auto* json = app.add_flag("--json", options.json, "print the results as one JSON object");
  app.add_flag("--jsonl", options.jsonl, "print one JSON object per line, one per contour")
      ->excludes(json);
  app.add_option("--jobs", options.jobs,
                 "with --jsonl: run the contours on N threads (0: one "
                 "per processor)")
      ->check(CLI::NonNegativeNumber)
      ->needs("--jsonl")
      ->type_name("N");
  app.add_option("--picture", options.picture,
                 "after the run, draw the picture window's 850 x 850 bitmap into a PNG file "
                 "('-': standard output)")
      ->type_name("PNG");
  app.add_flag("--moves", options.moves, "answer Yes to the picture's question: draw every move")
      ->needs("--picture");
  app.add_option("--graph", options.graph,
                 "after the run, draw the graph window's 851 x 857 bitmap into a PNG file "
                 "('-': standard output)")
      ->type_name("PNG");
  AddOptimumOptions(app, options.optimum);
  app.add_option("--records", options.records,
                 "write the run record by record to this CSV file ('-': standard output)")
      ->type_name("FILE.csv");
}

void PrintUsageError(std::ostream& err, std::string_view message) {
  err << ProgramName << ": " << message << '\n' << UsageHint << '\n';
}

int ParseAndExecute(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  CLI::App app{"rectfit-cli: approximates a contour by an axis-parallel rectangle"};
  CliOptions options;
  AddOptions(app, options);
  app.set_version_flag("--version", std::string(VersionText));
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    out << app.help();
    return 0;
  } catch (const CLI::CallForVersion& version) {
    out << version.what() << '\n';
    return 0;
  } catch (const CLI::ParseError& error) {
    PrintUsageError(err, error.what());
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
    PrintUsageError(err, error.what());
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
