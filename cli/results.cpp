/*
 * Turns a finished or failed run into text: labelled lines for people, or a one-line JSON object
 * for programs. The JSON is built by joining strings, with small helpers that return either a
 * complete value or a bare run of members for the caller to enclose. Figures meant for reading go
 * through the locale's decimal separator, while JSON numbers take a path that no locale enters.
 * Success and failure objects share the version members and a warnings list, so a reader can rely
 * on both.
 */
#include "cli/results.h"

#include "calculate/fieldconversion.h"
#include "cli/json.h"
#include "cli/messages.h"
#include "core/realformat.h"
#include "core/version.h"

namespace rectfit {

namespace {

// The tables below fill these fields by position, so a label added or moved here must change in
// both languages at once.
struct Labels {
  const char *Type1, *Type2, *Moves, *ExactType1, *ExactType2;
};

constexpr Labels RussianLabels{"Ошибка 1-го рода", "Ошибка 2-го рода", "Количество шагов",
                               "Точная ошибка 1-го рода", "Точная ошибка 2-го рода"};
constexpr Labels EnglishLabels{"Type I error", "Type II error", "Moves", "Exact type I error",
                               "Exact type II error"};

/// An exact figure as the results are shown, or a dash when it does not exist.
std::string ExactText(const std::optional<double>& value, const NumberLocale& locale) {
  return value ? FormatGeneral(*value, DecimalSeparator(locale)) : "—";
}

/// A result as the main window's result fields show it.
std::string ShownText(double value, const NumberLocale& locale) {
  return FormatGeneral(value, DecimalSeparator(locale));
}

// A figure that does not exist becomes a bare null, unlike the dash of the plain text, so the
// member is present either way.
std::string ExactJson(const std::optional<double>& value) {
  return value ? JsonNumber(*value) : "null";
}

// The four bounds are all doubles, so a call with two of them swapped still compiles: both x
// bounds come first, then both y bounds.
std::string BoxJson(double xmin, double xmax, double ymin, double ymax) {
  return "{\"xmin\": " + JsonNumber(xmin) + ", \"xmax\": " + JsonNumber(xmax) +
         ", \"ymin\": " + JsonNumber(ymin) + ", \"ymax\": " + JsonNumber(ymax) + "}";
}

/// A number as the options are converted, or null when its text is not one.
std::string ConvertedJson(const NumberLocale& locale, const std::string& text) {
  // The inputs are also printed for failed runs, where this very text may be the cause. Catching
  // the exception here keeps the error object whole: a step that does not convert gives "step":
  // null, while "step_text" still shows what was typed.
  try {
    return JsonNumber(TypedNumber(text, locale));
  } catch (const std::exception&) {
    return "null";
  }
}

// The object opened here is closed only in the return statement, so each part between must add
// complete members. Step and threshold appear both converted and as typed; the ellipse's numbers
// appear converted only, and only when no file was given.
std::string InputsJson(const NumberLocale& locale, const RunInputs& inputs) {
  std::string json = "{\"source\": ";
  if (inputs.File) {
    json += "\"file\", \"file\": " + JsonName(*inputs.File);
  } else {
    json += "\"ellipse\", \"a\": " + ConvertedJson(locale, inputs.Ellipse[0]) +
            ", \"b\": " + ConvertedJson(locale, inputs.Ellipse[1]) +
            ", \"n\": " + ConvertedJson(locale, inputs.Ellipse[2]);
  }
  if (inputs.FeatureRead) json += ", \"feature\": " + std::to_string(*inputs.FeatureRead);
  return json + ", \"step\": " + ConvertedJson(locale, inputs.Step) +
         ", \"step_text\": " + JsonString(inputs.Step) +
         ", \"threshold\": " + ConvertedJson(locale, inputs.Threshold) +
         ", \"threshold_text\": " + JsonString(inputs.Threshold) +
         ", \"locale\": " + JsonString(locale.Name) + "}";
}

/// The warnings as a JSON list of {"code", "message"} objects.
std::string WarningsJson(const std::vector<RunWarning>& warnings) {
  std::string json = "[";
  // The opening bracket is one character, so a size above 1 means that a warning is already in the
  // list and a comma is due. No warnings give "[]".
  for (const RunWarning& warning : warnings)
    json += (json.size() > 1 ? ", " : "") + std::string("{\"code\": ") +
            JsonString(warning.Code()) + ", \"message\": " + JsonString(warning.Message()) + "}";
  return json + "]";
}

// Has no braces of its own: callers put "{" before it and continue with a comma.
std::string VersionJson() {
  return "\"schema\": " + std::to_string(JsonSchemaVersion) +
         ", \"version\": " + JsonString(VersionNumber);
}

}  // namespace

double TypedNumber(const std::string& text, const NumberLocale& locale) {
  return OptionToReal(text, locale);
}

Shift MovedBy(const Run& run) {
  return {run.ShiftX, run.ShiftY};
}

std::string PlainText(const RunOutcome& outcome) {
  const NumberLocale& locale = outcome.Locale;
  const Labels& labels = locale.IsRussian() ? RussianLabels : EnglishLabels;
  std::string text;
  // Appends to the text it captures by reference, so the order of the calls below is the order of
  // the printed lines.
  const auto line = [&text](const char* label, const std::string& value) {
    text += label;
    text += ": " + value + '\n';
  };
  const Results& shown = outcome.Run.Shown;
  const ExactErrors& exact = outcome.Run.FinalExact();
  line(labels.Type1, ShownText(shown.Type1, locale));
  line(labels.Type2, ShownText(shown.Type2, locale));
  line(labels.Moves, std::to_string(shown.Moves));
  line(labels.ExactType1, ExactText(exact.Type1, locale));
  line(labels.ExactType2, ExactText(exact.Type2, locale));
  return text;
}

std::string JsonText(const RunOutcome& outcome, const RunInputs& inputs) {
  const Run& run = outcome.Run;
  const Results& results = run.Shown;
  const ExactErrors& exact = run.FinalExact();
  const Box& final = run.Final;
  std::string json = "{" + VersionJson() + ", \"points\": " + std::to_string(run.Points);
  json += ", \"contour_area\": " + JsonNumber(run.ContourArea) +
          ", \"start_error2\": " + JsonNumber(run.StartError2) +
          ", \"moves\": " + std::to_string(results.Moves) +
          ", \"type1\": " + JsonNumber(results.Type1) +
          ", \"type2\": " + JsonNumber(results.Type2) +
          ", \"exact_type1\": " + ExactJson(exact.Type1) +
          ", \"exact_type2\": " + ExactJson(exact.Type2) +
          ", \"type1_text\": " + JsonString(ShownText(results.Type1, outcome.Locale)) +
          ", \"type2_text\": " + JsonString(ShownText(results.Type2, outcome.Locale)) +
          ", \"rectangle\": " + BoxJson(final.XMin, final.XMax, final.YMin, final.YMax) +
          ", \"edges\": [";
  // The index decides the comma, so an empty list of edges leaves "[]".
  for (std::size_t i = 0; i < run.Edges.size(); ++i)
    json += (i > 0 ? ", " : "") + std::to_string(run.Edges[i]);
  // The reader subtracted the shift, so adding it returns to the file's coordinates. With a shift
  // of -3 in x, a final XMin of 2 is printed as 2 in "rectangle" and as 2 + (-3) = -1 in
  // "input_rectangle".
  const Shift shift = MovedBy(run);
  json += "], \"shift\": {\"x\": " + JsonNumber(shift.X) + ", \"y\": " + JsonNumber(shift.Y) +
          "}, \"input_rectangle\": " +
          BoxJson(final.XMin + shift.X, final.XMax + shift.X, final.YMin + shift.Y,
                  final.YMax + shift.Y) +
          ", \"warnings\": " + WarningsJson(run.Warnings) +
          ", \"inputs\": " + InputsJson(outcome.Locale, inputs) + "}\n";
  return json;
}

// Takes no inputs, so unlike the error object of a failed run it has no "inputs" member.
std::string JsonUsageErrorText(const std::string& message) {
  return "{" + VersionJson() + ", \"error\": " + JsonString(message) +
         ", \"kind\": \"usage\", \"warnings\": []}\n";
}

// Each warning ends its own line, and no warnings give an empty string, so the result can be
// printed as it is.
std::string WarningLines(const std::vector<RunWarning>& warnings) {
  std::string text;
  for (const RunWarning& warning : warnings)
    text += std::string(ProgramName) + ": warning: " + warning.Message() + '\n';
  return text;
}

std::string JsonErrorText(const std::exception& error, const NumberLocale& locale,
                          const RunInputs& inputs) {
  std::string json = "{" + VersionJson() + ", \"error\": " + JsonString(ErrorText(error)) +
                     ", \"kind\": " + JsonString(ErrorKind(error));
  // Only a positive number counts as a line; otherwise the member is left out rather than set to
  // null.
  if (const int line = ErrorLine(error); line > 0) json += ", \"line\": " + std::to_string(line);
  // A failed run has no figures to warn of; the member is there for readers of every line.
  return json + ", \"warnings\": [], \"inputs\": " + InputsJson(locale, inputs) + "}\n";
}

}  // namespace rectfit
