#include "cli/cli.h"

#include <CLI/CLI.hpp>
#include <QGuiApplication>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <vector>

#include "calculate/calculate.h"
#include "calculate/fieldconversion.h"
#include "cli/json.h"
#include "cli/pngfile.h"
#include "cli/records.h"
#include "contour/atomicfile.h"
#include "contour/contourfile.h"
#include "core/dialogs.h"
#include "core/fault.h"
#include "core/realformat.h"
#include "engine/exact.h"
#include "graph/drawgraph.h"
#include "picture/drawpicture.h"

namespace rectfit {

namespace {

struct CliOptions {
  std::vector<std::string> ellipse;
  std::string step, threshold, locale, records;
  bool stepGiven = false, thresholdGiven = false;
  std::string file, save;
  bool fileMode = false, saving = false;
  bool json = false;
  std::string picture, graph;
  bool moves = false;
};

/// What an exception that is not an error of the system or of the library reports.
constexpr std::string_view UnknownErrorText = "Unknown error";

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

/// The picture window's activation on the same inputs, written as PNG.
void ExportPicture(State& state, const FieldForm& form, const CliOptions& options,
                   std::ostream& err) {
  CliDialogs dialogs(options.moves, err);
  DrawingSurface surface(PictureSize, PictureSize);
  DrawPicture(state, form, dialogs, surface);
  WritePng(surface.Image(), options.picture);
}

/// The graph window's activation at its design size, written as PNG.
void ExportGraph(State& state, const FieldForm& form, const CliOptions& options,
                 std::ostream& err) {
  CliDialogs dialogs(false, err);
  DrawingSurface surface(GraphWidth, GraphHeight);
  GraphState graph;
  DrawGraph(state, graph, form, dialogs, surface);
  WritePng(surface.Image(), options.graph);
}

/// An exact figure as the results are shown, or a dash when it does not exist.
std::string ExactText(const std::optional<double>& value, const QLocale& locale) {
  return value ? FormatGeneral(*value, DecimalSeparator(locale)) : "—";
}

std::string ExactJson(const std::optional<double>& value) {
  return value ? JsonNumber(*value) : "null";
}

void PrintPlain(std::ostream& out, const FieldForm& form, const ExactErrors& exact) {
  out << "Ошибка 1-го рода: " << form.Edit[Type1Edit] << '\n'
      << "Ошибка 2-го рода: " << form.Edit[Type2Edit] << '\n'
      << "Количество шагов: " << form.Edit[MovesEdit] << '\n'
      << "Точная ошибка 1-го рода: " << ExactText(exact.Type1, form.Locale()) << '\n'
      << "Точная ошибка 2-го рода: " << ExactText(exact.Type2, form.Locale()) << '\n';
}

void PrintJson(std::ostream& out, const State& state, const FieldForm& form, const Results& results,
               const ExactErrors& exact) {
  out << "{\"points\": " << state.PointCount
      << ", \"contour_area\": " << JsonNumber(state.ContourArea)
      << ", \"start_error2\": " << JsonNumber(state.StepError2[1][1])
      << ", \"moves\": " << results.Moves << ", \"type1\": " << JsonNumber(results.Type1)
      << ", \"type2\": " << JsonNumber(results.Type2)
      << ", \"exact_type1\": " << ExactJson(exact.Type1)
      << ", \"exact_type2\": " << ExactJson(exact.Type2)
      << ", \"type1_text\": " << JsonString(form.Edit[Type1Edit])
      << ", \"type2_text\": " << JsonString(form.Edit[Type2Edit])
      << ", \"rectangle\": {\"xmin\": " << JsonNumber(state.BoxXMin)
      << ", \"xmax\": " << JsonNumber(state.BoxXMax) << ", \"ymin\": " << JsonNumber(state.BoxYMin)
      << ", \"ymax\": " << JsonNumber(state.BoxYMax) << "}, \"edges\": [";
  for (int r = 2; r <= state.StepCount; ++r)
    out << (r > 2 ? ", " : "") << state.ChosenEdge[r];
  out << "]}\n";
}

/// Results that could not be written (a reader that went away, a full disk) are an error.
void FinishOutput(std::ostream& out) {
  errno = 0;
  out.flush();
  if (!out) RaiseFault("I/O error " + std::to_string(errno != 0 ? errno : EIO));
}

int Execute(const CliOptions& options, std::ostream& out, std::ostream& err) {
  const QLocale locale =
      options.locale.empty() ? QLocale::system() : QLocale(QString::fromStdString(options.locale));
  FieldForm form(locale);
  if (!options.ellipse.empty()) {
    form.Edit[SemiAxisAEdit] = options.ellipse[0];
    form.Edit[SemiAxisBEdit] = options.ellipse[1];
    form.Edit[PointsEdit] = options.ellipse[2];
  }
  if (options.stepGiven) form.Edit[StepEdit] = options.step;
  if (options.thresholdGiven) form.Edit[ThresholdEdit] = options.threshold;
  if (options.fileMode) {
    form.RadioButton1 = false;
    form.OpenDialogFileName = options.file;
  }

  auto state = std::make_unique<State>();
  const Results results = Calculate(*state, form);
  // Saved before anything is printed, so that a failed save prints nothing but its error.
  if (options.saving) WriteContourFile(*state, options.save);
  const std::optional<ContourPolygon> polygon = ContourPolygonOf(*state);
  const ExactErrors exact = ExactErrorsOf(polygon, CurrentBox(*state));
  // The table is written before anything is printed, so a failed save prints no results.
  if (!options.records.empty()) WriteFileAtomically(options.records, RecordsCsv(*state, polygon));
  if (options.json) {
    PrintJson(out, *state, form, results, exact);
  } else {
    PrintPlain(out, form, exact);
  }
  FinishOutput(out);
  if (options.picture.empty() && options.graph.empty()) return 0;
  const DrawingApplication application;
  if (!options.picture.empty()) ExportPicture(*state, form, options, err);
  if (!options.graph.empty()) ExportGraph(*state, form, options, err);
  return 0;
}

int ParseAndExecute(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  CLI::App app{"rectfit-cli: approximates a contour by an axis-parallel rectangle"};
  CliOptions options;
  app.add_option("--ellipse", options.ellipse, "semi-axes a, b and the point parameter n")
      ->expected(3)
      ->type_name("A B N");
  app.add_option("--step", options.step, "the step h (default 0,25 in the locale's separator)");
  app.add_option("--threshold", options.threshold,
                 "the type II error threshold (default 0,1 in the locale's separator)");
  app.add_option("--locale", options.locale, "locale of the fields and results, e.g. ru_RU");
  app.add_option("--file", options.file,
                 "read the contour from this contour file (file mode) instead of the ellipse");
  app.add_option(
      "--save", options.save,
      "after the run, write the contour to exactly this file in the contour file layout");
  app.add_flag("--json", options.json, "print the results as one JSON object");
  app.add_option("--picture", options.picture,
                 "after the run, draw the picture window's 850 x 850 bitmap into a PNG file")
      ->type_name("PNG");
  app.add_flag("--moves", options.moves, "answer Yes to the picture's question: draw every move")
      ->needs("--picture");
  app.add_option("--graph", options.graph,
                 "after the run, draw the graph window's 851 x 857 bitmap into a PNG file")
      ->type_name("PNG");
  app.add_option("--records", options.records, "write the run record by record to this CSV file")
      ->type_name("FILE.csv");
  try {
    app.parse(argc, argv);
    // An empty text is passed on as typed and fails as an empty field or name does.
    options.stepGiven = app.count("--step") > 0;
    options.thresholdGiven = app.count("--threshold") > 0;
    options.fileMode = app.count("--file") > 0;
    options.saving = app.count("--save") > 0;
  } catch (const CLI::CallForHelp& help) {
    out << app.help();
    return 0;
  } catch (const CLI::ParseError& error) {
    err << error.what() << '\n' << "Run with --help for more information.\n";
    return 2;
  }
  return Execute(options, out, err);
}

}  // namespace

int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  // Every error ends the run here with its message, whatever raised it.
  try {
    return ParseAndExecute(argc, argv, out, err);
  } catch (const std::exception& error) {
    err << DisplayText(ErrorMessage(error)) << '\n';
  } catch (...) {
    err << DisplayText(UnknownErrorText) << '\n';
  }
  return 1;
}

}  // namespace rectfit
