#include "calculate/calculate.h"

#include <span>

#include "calculate/fieldconversion.h"
#include "calculate/state.h"
#include "checks/runhints.h"
#include "contour/contourfile.h"
#include "contour/contourformat.h"
#include "contour/ellipse.h"
#include "core/fault.h"
#include "core/realformat.h"
#include "engine/engine.h"
#include "geometry/shape.h"
#include "io/fileerror.h"

namespace rectfit {

namespace {

/// The inputs of a run on the contour and the current rectangle of `state`, its step and
/// threshold, for a contour from `kind`.
EngineInputs InputsOf(State& state, ContourKind kind) {
  const auto count = static_cast<std::size_t>(state.PointCount);
  EngineInputs in;
  in.X = std::span<const double>(state.PointX).subspan(1, count);
  in.Y = std::span<const double>(state.PointY).subspan(1, count);
  in.Holder = &state;
  in.Start = Box{state.BoxXMin, state.BoxXMax, state.BoxYMin, state.BoxYMax};
  in.Step = state.Step;
  in.Threshold = state.MinError2;
  in.SourceKind = kind;
  return in;
}

/// The run of the approximation; its faults carry what a person needs to act where the cause is
/// certain.
Results RunApproximation(State& state) {
  try {
    return *RunOnWindowsMemory(state, state.SourceKind, state.StepCount, state.LoopIndex).Shown;
  } catch (const Fault& fault) {
    // The hint's own run starts from the contour's extremes.
    EngineInputs in = InputsOf(state, state.SourceKind);
    in.Start = Box{state.DataXMin, state.DataXMax, state.DataYMin, state.DataYMax};
    RaiseFault(RunFaultMessage(fault.what(), in, state));
  }
}

/// Points read before the run, placed as the contour file's reader places a file's: points 1 to
/// N, the counter one past the last, then the shift onto the axes, the extremes and the
/// starting rectangle.
void PlaceHeldContour(State& state, const Ring& held, int& counter,
                      const ContourReadOptions& options) {
  if (held.size() > static_cast<std::size_t>(MaxPoints))
    RaiseFileFault(std::string(TooManyPointsText));
  if (options.OnOpened) options.OnOpened();
  TakeReadPoints(state, held, counter, options);
}

/// What a run leaves in the windows' memory beside its records: its rectangle, its figures and
/// the counters it set.
void TakeRunFigures(State& state, const RunRecords& out, int& stepCount, int& loopIndex) {
  state.BoxXMin = out.Final.XMin;
  state.BoxXMax = out.Final.XMax;
  state.BoxYMin = out.Final.YMin;
  state.BoxYMax = out.Final.YMax;
  state.ContourArea = out.ContourArea;
  state.WorkArea = out.WorkArea;
  state.SegmentTerm = out.SegmentTerm;
  if (!out.Records.empty()) stepCount = static_cast<int>(out.Records.size());
  if (out.LoopIndex) loopIndex = *out.LoopIndex;
}

}  // namespace

RunRecords RunOnWindowsMemory(State& state, ContourKind kind, int& stepCount, int& loopIndex,
                              RunVariant* variant) {
  try {
    RunRecords out = RunEngine(InputsOf(state, kind), state, variant);
    TakeRunFigures(state, out, stepCount, loopIndex);
    return out;
  } catch (const EngineFault& fault) {
    TakeRunFigures(state, fault.Partial(), stepCount, loopIndex);
    throw;
  }
}

Results Calculate(State& state, CalculateForm& form, const ContourReadOptions& readOptions,
                  const Ring* held) {
  // The Save button comes first, so it is offered in ellipse mode even when a step below fails.
  if (form.EllipseSelected()) form.ShowSaveButton();
  state.MinError2 = form.FieldValue(ThresholdEdit);
  state.Step = form.FieldValue(StepEdit);
  state.SourceKind = ContourSource(form);
  RebuildContour(state, form, state.LoopIndex, readOptions, held);

  const Results results = RunApproximation(state);

  const std::string separator = DecimalSeparator(form.Locale());
  form.SetResultText(Type1Edit, FormatGeneral(results.Type1, separator));
  form.SetResultText(Type2Edit, FormatGeneral(results.Type2, separator));
  form.SetResultText(MovesEdit, std::to_string(results.Moves));
  return results;
}

ContourKind ContourSource(const FormInputs& form) {
  return form.EllipseSelected() ? ContourKind::Ellipse : ContourKind::Points;
}

namespace {

/// A file's shape of holes or parts must be a valid polygon, as rectfit-cli refuses it
/// otherwise; a shape of one ring runs as a contour, with the contour's warnings.
void RequireValidShapeOfRings(const Shape& shape) {
  if (RingCountOf(shape) > 1) RequireValidShape(shape);
}

}  // namespace

void RebuildContour(State& state, const FormInputs& form, int& counter,
                    const ContourReadOptions& options, const Ring* held) {
  if (form.EllipseSelected()) {
    GenerateEllipse(state, form, counter);
  } else if (held != nullptr) {
    PlaceHeldContour(state, *held, counter, options);
  } else {
    ContourReadOptions read = options;
    read.ShiftToAxes = read.ShiftToAxes || form.RunsFromAxes();
    read.CheckShape = RequireValidShapeOfRings;
    if (form.ReadsFormatOfName()) {
      ReadContourFileOfItsFormat(state, form.OpenFileName(), counter, read);
    } else {
      ReadContourFile(state, form.OpenFileName(), counter, read);
    }
  }
}

FieldForm::FieldForm(NumberLocale locale) : locale_(std::move(locale)) {
  for (int edit = SemiAxisAEdit; edit <= FileNameEdit; ++edit)
    Edit[static_cast<std::size_t>(edit)] = DefaultFieldText(edit, locale_);
}

double FieldForm::ToReal(const std::string& text) const {
  return FieldToReal(text, locale_);
}

double OptionForm::ToReal(const std::string& text) const {
  return OptionToReal(text, Locale());
}

}  // namespace rectfit
