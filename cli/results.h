#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "checks/runwarnings.h"
#include "contour/contourformats.h"
#include "core/numberlocale.h"
#include "rectfit/rectfit.h"

namespace rectfit {

/// The amounts that the reader subtracted from a file's coordinates to put its contour on the
/// axes (the smallest x and y where they were negative, else 0): a coordinate of the file is the
/// run's coordinate plus the shift.
struct Shift {
  double X = 0;
  double Y = 0;
};

/// What one run was given, as typed.
struct RunInputs {
  std::optional<std::string> File;     // file mode: the name as given
  std::array<std::string, 3> Ellipse;  // a, b and n
  std::string Step, Threshold;
  ContourLayout Layout;  // how the file is read
  /// --shift-to-axes: the contour's lower-left corner moved to the origin before the run.
  bool ShiftToAxes = false;
  /// --angle: the run's frame, turned by this many degrees (0: the input's own).
  double Angle = 0;
  /// --densify: points inserted so that no segment is longer than step / 4 before the run.
  bool Densify = false;
  /// The feature of a GeoJSON FeatureCollection that was read, once the run has read it.
  std::optional<std::size_t> FeatureRead;
};

/// A number typed for rectfit-cli: in the locale's separator, "." always accepted too.
double TypedNumber(const std::string& text, const NumberLocale& locale);

/// What the reader's shifts subtracted in `run`.
Shift MovedBy(const Run& run);

/// One finished run, its numbers shown in `Locale`.
struct RunOutcome {
  const rectfit::Run& Run;
  NumberLocale Locale;
};

/// The plain results, with Russian labels under a Russian locale and English ones otherwise.
std::string PlainText(const RunOutcome& outcome);

/// The lines "rectfit-cli: warning: SENTENCE" of the run's warnings, for standard error.
std::string WarningLines(const std::vector<RunWarning>& warnings);

/// The results as one JSON object on one line: version, the run's figures, its shift and final
/// rectangle in the file's own coordinates, its warnings and its inputs.
std::string JsonText(const RunOutcome& outcome, const RunInputs& inputs);

/// The JSON object of a mistake in the command line: version, its message and the kind "usage".
std::string JsonUsageErrorText(const std::string& message);

/// The JSON object of a run that failed: version, inputs, the error's message and kind (and the
/// line of the file it arose on, when it has one).
std::string JsonErrorText(const std::exception& error, const NumberLocale& locale,
                          const RunInputs& inputs);

}  // namespace rectfit
