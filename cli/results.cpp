#include "cli/results.h"

#include "calculate/fieldconversion.h"
#include "cli/json.h"
#include "cli/messages.h"
#include "core/realformat.h"
#include "core/version.h"

namespace rectfit {

namespace {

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

std::string ExactJson(const std::optional<double>& value) {
  return value ? JsonNumber(*value) : "null";
}

std::string BoxJson(double xmin, double xmax, double ymin, double ymax) {
  return "{\"xmin\": " + JsonNumber(xmin) + ", \"xmax\": " + JsonNumber(xmax) +
         ", \"ymin\": " + JsonNumber(ymin) + ", \"ymax\": " + JsonNumber(ymax) + "}";
}

/// A number as the form converts it, or null when its text is not one.
std::string ConvertedJson(const FieldForm& form, const std::string& text) {
  try {
    return JsonNumber(form.ToReal(text));
  } catch (const std::exception&) {
    return "null";
  }
}

std::string InputsJson(const FieldForm& form, const RunInputs& inputs) {
  std::string json = "{\"source\": ";
  if (inputs.File) {
    json += "\"file\", \"file\": " + JsonName(*inputs.File);
  } else {
    json += "\"ellipse\", \"a\": " + ConvertedJson(form, inputs.Ellipse[0]) +
            ", \"b\": " + ConvertedJson(form, inputs.Ellipse[1]) +
            ", \"n\": " + ConvertedJson(form, inputs.Ellipse[2]);
  }
  return json + ", \"step\": " + ConvertedJson(form, inputs.Step) +
         ", \"step_text\": " + JsonString(inputs.Step) +
         ", \"threshold\": " + ConvertedJson(form, inputs.Threshold) +
         ", \"threshold_text\": " + JsonString(inputs.Threshold) +
         ", \"locale\": " + JsonString(form.Locale().Name) + "}";
}

/// The warnings as a JSON list of {"code", "message"} objects.
std::string WarningsJson(const std::vector<RunWarning>& warnings) {
  std::string json = "[";
  for (const RunWarning& warning : warnings)
    json += (json.size() > 1 ? ", " : "") + std::string("{\"code\": ") +
            JsonString(warning.Code()) + ", \"message\": " + JsonString(warning.Message()) + "}";
  return json + "]";
}

std::string VersionJson() {
  return "\"schema\": " + std::to_string(JsonSchemaVersion) +
         ", \"version\": " + JsonString(VersionNumber);
}

}  // namespace

void FillForm(OptionForm& form, const RunInputs& inputs) {
  form.Edit[SemiAxisAEdit] = inputs.Ellipse[0];
  form.Edit[SemiAxisBEdit] = inputs.Ellipse[1];
  form.Edit[PointsEdit] = inputs.Ellipse[2];
  form.Edit[StepEdit] = inputs.Step;
  form.Edit[ThresholdEdit] = inputs.Threshold;
  if (inputs.File) {
    form.RadioButton1 = false;
    form.OpenDialogFileName = *inputs.File;
  }
}

std::string PlainText(const RunOutcome& outcome) {
  const FieldForm& form = outcome.Form;
  const NumberLocale locale = form.Locale();
  const Labels& labels = locale.IsRussian() ? RussianLabels : EnglishLabels;
  std::string text;
  const auto line = [&text](const char* label, const std::string& value) {
    text += label;
    text += ": " + value + '\n';
  };
  line(labels.Type1, form.Edit[Type1Edit]);
  line(labels.Type2, form.Edit[Type2Edit]);
  line(labels.Moves, form.Edit[MovesEdit]);
  line(labels.ExactType1, ExactText(outcome.Exact.Type1, locale));
  line(labels.ExactType2, ExactText(outcome.Exact.Type2, locale));
  return text;
}

std::string JsonText(const RunOutcome& outcome, const RunInputs& inputs) {
  const State& state = outcome.Run;
  const Results& results = outcome.Figures;
  std::string json = "{" + VersionJson() + ", \"points\": " + std::to_string(state.PointCount);
  json +=
      ", \"contour_area\": " + JsonNumber(state.ContourArea) +
      ", \"start_error2\": " + JsonNumber(state.StepError2[1][1]) +
      ", \"moves\": " + std::to_string(results.Moves) +
      ", \"type1\": " + JsonNumber(results.Type1) + ", \"type2\": " + JsonNumber(results.Type2) +
      ", \"exact_type1\": " + ExactJson(outcome.Exact.Type1) +
      ", \"exact_type2\": " + ExactJson(outcome.Exact.Type2) +
      ", \"type1_text\": " + JsonString(outcome.Form.Edit[Type1Edit]) +
      ", \"type2_text\": " + JsonString(outcome.Form.Edit[Type2Edit]) +
      ", \"rectangle\": " + BoxJson(state.BoxXMin, state.BoxXMax, state.BoxYMin, state.BoxYMax) +
      ", \"edges\": [";
  for (int r = 2; r <= state.StepCount; ++r)
    json += (r > 2 ? ", " : "") + std::to_string(state.ChosenEdge[r]);
  const Shift& shift = outcome.Moved;
  json += "], \"shift\": {\"x\": " + JsonNumber(shift.X) + ", \"y\": " + JsonNumber(shift.Y) +
          "}, \"input_rectangle\": " +
          BoxJson(state.BoxXMin + shift.X, state.BoxXMax + shift.X, state.BoxYMin + shift.Y,
                  state.BoxYMax + shift.Y) +
          ", \"warnings\": " + WarningsJson(outcome.Warnings) +
          ", \"inputs\": " + InputsJson(outcome.Form, inputs) + "}\n";
  return json;
}

std::string JsonUsageErrorText(const std::string& message) {
  return "{" + VersionJson() + ", \"error\": " + JsonString(message) +
         ", \"kind\": \"usage\", \"warnings\": []}\n";
}

std::string WarningLines(const std::vector<RunWarning>& warnings) {
  std::string text;
  for (const RunWarning& warning : warnings)
    text += std::string(ProgramName) + ": warning: " + warning.Message() + '\n';
  return text;
}

std::string JsonErrorText(const std::exception& error, const OptionForm& form,
                          const RunInputs& inputs) {
  std::string json = "{" + VersionJson() + ", \"error\": " + JsonString(ErrorText(error)) +
                     ", \"kind\": " + JsonString(ErrorKind(error));
  if (const int line = ErrorLine(error); line > 0) json += ", \"line\": " + std::to_string(line);
  // A failed run has no figures to warn of; the member is there for readers of every line.
  return json + ", \"warnings\": [], \"inputs\": " + InputsJson(form, inputs) + "}\n";
}

}  // namespace rectfit
