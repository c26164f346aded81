#include "calculate/calculate.h"

#include "calculate/fieldconversion.h"
#include "calculate/runhints.h"
#include "contour/contourfile.h"
#include "contour/ellipse.h"
#include "core/fault.h"
#include "core/realformat.h"
#include "engine/engine.h"

namespace rectfit {

namespace {

/// The run of the approximation; its faults carry what a person needs to act where the cause is
/// certain.
Results RunApproximation(State& state) {
  // A fault raised here passes on unchanged; those from the three engine calls below are raised
  // again with a message made from the fault's text and the state.
  RunContext run = CalculateRun(state);
  try {
    StartRun(state, run);
    IterateMoves(state, run);
    return ShowResults(state, run);
  } catch (const Fault& fault) {
    RaiseFault(RunFaultMessage(fault.what(), state));
  }
}

}  // namespace

Results Calculate(State& state, CalculateForm& form) {
  // The Save button comes first, so it is offered in ellipse mode even when a step below fails.
  if (form.EllipseSelected()) form.ShowSaveButton();
  state.MinError2 = form.FieldValue(5);
  state.Step = form.FieldValue(4);
  state.SourceKind = 0;
  if (form.EllipseSelected()) {
    GenerateEllipse(state, form, state.LoopIndex);
  } else {
    state.SourceKind = 1;
    const std::string fileName = form.OpenFileName();
    // Open was never confirmed: nothing is read and nothing is computed.
    if (fileName.empty()) RaiseFault("Invalid filename");
    ReadContourFile(state, fileName, state.LoopIndex);
  }

  const Results results = RunApproximation(state);

  const std::string separator = DecimalSeparator(form.Locale());
  form.SetResultText(6, FormatGeneral(results.Type1, separator));
  form.SetResultText(7, FormatGeneral(results.Type2, separator));
  form.SetResultText(8, std::to_string(results.Moves));
  return results;
}

FieldForm::FieldForm(QLocale locale) : locale_(std::move(locale)) {
  Edit[1] = "5";
  Edit[2] = "3";
  Edit[3] = "10000";
  Edit[4] = DefaultText("0,25", locale_);
  Edit[5] = DefaultText("0,1", locale_);
  Edit[6] = Edit[7] = Edit[8] = "0";
}

double FieldForm::ToReal(const std::string& text) const {
  return FieldToReal(text, locale_);
}

}  // namespace rectfit
