#include "cli/cli.h"

#include <CLI/CLI.hpp>
#include <vector>

#include "app/calculate.h"
#include "app/state/fault.h"
#include "cli/json.h"
#include "contour/contourfile.h"

namespace rectfit {

namespace {

struct CliOptions {
  std::vector<std::string> ellipse;
  std::string step, threshold, locale;
  std::string file, save;
  bool fileMode = false, saving = false;
  bool json = false;
};

void PrintPlain(std::ostream& out, const FieldForm& form) {
  out << "Ошибка 1-го рода: " << form.Edit[6] << '\n'
      << "Ошибка 2-го рода: " << form.Edit[7] << '\n'
      << "Количество шагов: " << form.Edit[8] << '\n';
}

void PrintJson(std::ostream& out, const State& state, const FieldForm& form,
               const Results& results) {
  out << "{\"points\": " << state.PointCount
      << ", \"contour_area\": " << JsonNumber(state.ContourArea)
      << ", \"start_error2\": " << JsonNumber(state.StepError2[1][1])
      << ", \"moves\": " << results.Moves << ", \"type1\": " << JsonNumber(results.Type1)
      << ", \"type2\": " << JsonNumber(results.Type2)
      << ", \"type1_text\": " << JsonString(form.Edit[6])
      << ", \"type2_text\": " << JsonString(form.Edit[7])
      << ", \"rectangle\": {\"xmin\": " << JsonNumber(state.BoxXMin)
      << ", \"xmax\": " << JsonNumber(state.BoxXMax) << ", \"ymin\": " << JsonNumber(state.BoxYMin)
      << ", \"ymax\": " << JsonNumber(state.BoxYMax) << "}, \"edges\": [";
  for (int r = 2; r <= state.StepCount; ++r)
    out << (r > 2 ? ", " : "") << state.ChosenEdge[r];
  out << "]}\n";
}

int Execute(const CliOptions& options, std::ostream& out) {
  const QLocale locale =
      options.locale.empty() ? QLocale::system() : QLocale(QString::fromStdString(options.locale));
  FieldForm form(locale);
  if (!options.ellipse.empty()) {
    for (std::size_t i = 0; i < 3; ++i)
      form.Edit[i + 1] = options.ellipse[i];
  }
  if (!options.step.empty()) form.Edit[4] = options.step;
  if (!options.threshold.empty()) form.Edit[5] = options.threshold;
  if (options.fileMode) {
    form.RadioButton1 = false;
    form.OpenDialogFileName = options.file;
  }

  auto state = std::make_unique<State>();
  const Results results = Calculate(*state, form);
  // Saved before anything is printed, so that a failed save prints nothing but its error.
  if (options.saving) WriteContourFile(*state, options.save);
  if (options.json) {
    PrintJson(out, *state, form, results);
  } else {
    PrintPlain(out, form);
  }
  return 0;
}

}  // namespace

int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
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
  try {
    app.parse(argc, argv);
    // An empty name still asks for the mode, and fails as an empty name does.
    options.fileMode = app.count("--file") > 0;
    options.saving = app.count("--save") > 0;
  } catch (const CLI::CallForHelp& help) {
    out << app.help();
    return 0;
  } catch (const CLI::ParseError& error) {
    err << error.what() << '\n' << "Run with --help for more information.\n";
    return 2;
  }
  try {
    return Execute(options, out);
  } catch (const std::exception& error) {
    err << DisplayText(error.what()) << '\n';
    return 1;
  }
}

}  // namespace rectfit
