#include "cli/cli.h"

#include <CLI/CLI.hpp>
#include <vector>

#include "app/calculate.h"
#include "app/fieldconversion.h"
#include "app/state/fault.h"
#include "app/state/realformat.h"
#include "cli/json.h"
#include "cli/records.h"
#include "contour/atomicfile.h"
#include "engine/exact.h"

namespace rectfit {

namespace {

struct CliOptions {
  std::vector<std::string> ellipse;
  std::string step, threshold, locale, records;
  bool json = false;
};

/// An exact figure as the results are shown, or a dash when it does not exist.
std::string ExactText(const std::optional<double>& value, const QLocale& locale) {
  return value ? FormatGeneral(*value, DecimalSeparator(locale)) : "—";
}

std::string ExactJson(const std::optional<double>& value) {
  return value ? JsonNumber(*value) : "null";
}

void PrintPlain(std::ostream& out, const FieldForm& form, const ExactErrors& exact) {
  out << "Ошибка 1-го рода: " << form.Edit[6] << '\n'
      << "Ошибка 2-го рода: " << form.Edit[7] << '\n'
      << "Количество шагов: " << form.Edit[8] << '\n'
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

  auto state = std::make_unique<State>();
  const Results results = Calculate(*state, form);
  const std::optional<ContourPolygon> polygon = ContourPolygonOf(*state);
  const ExactErrors exact = ExactErrorsOf(polygon, CurrentBox(*state));
  // The table is written before anything is printed, so a failed save prints no results.
  if (!options.records.empty())
    WriteTextFileAtomically(options.records, RecordsCsv(*state, polygon));
  if (options.json) {
    PrintJson(out, *state, form, results, exact);
  } else {
    PrintPlain(out, form, exact);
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
  app.add_flag("--json", options.json, "print the results as one JSON object");
  app.add_option("--records", options.records, "write the run record by record to this CSV file")
      ->type_name("FILE.csv");
  try {
    app.parse(argc, argv);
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
