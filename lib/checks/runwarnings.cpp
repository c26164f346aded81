#include "checks/runwarnings.h"

#include <cmath>
#include <utility>

#include "checks/runboxes.h"
#include "core/realformat.h"

namespace rectfit {

namespace {

// Errors read well with four significant digits, coordinates with six.
constexpr int ErrorDigits = 4;
constexpr int CoordinateDigits = 6;
constexpr int FullDigits = 15;
/// About what a figure takes in a sentence, for its room to be made at once.
constexpr std::size_t FigureRoom = 12;

/// The English sentence of a warning, "%1", "%2" … standing for its figures in order.
std::string_view Template(WarningKind kind, Estimate of) {
  const bool type1 = of == Estimate::Type1;
  switch (kind) {
    case WarningKind::ThresholdNotMet:
      return "The exact type II error of the final rectangle is %1, above the threshold %2.";
    case WarningKind::EstimateDiffers:
      return type1 ? "The estimated type I error %1 differs from the exact %2 by more than 0.01."
                   : "The estimated type II error %1 differs from the exact %2 by more than 0.01.";
    case WarningKind::EstimateOutOfRange:
      return type1 ? "The estimated type I error %1 lies outside [0, 1]."
                   : "The estimated type II error %1 lies outside [0, 1].";
    case WarningKind::Collapsed:
      return "The run ended with a rectangle of width %1 and height %2, which has no area.";
    case WarningKind::AwayFromAxes:
      return "The contour lies off the axes (least x %1, least y %2), so its figures depend on "
             "where it lies.";
    case WarningKind::NotClosed:
      return "The last point (%1, %2) is not the first (%3, %4), so the estimates leave out the "
             "closing segment.";
    case WarningKind::PartOfShape:
      // The counts stand as figures, so that one part reads as well as many.
      return "The run took the exterior of part %1 alone of a shape (parts: %2, rings: %3); the "
             "exact figures are the whole shape's.";
    case WarningKind::GeographicCrs:
      return "The coordinates are degrees of longitude and latitude, so areas are in square "
             "degrees; project the layer to an equal-area CRS first.";
    case WarningKind::NotSimple:
      break;
  }
  return "The contour crosses itself or encloses no area, so there are no exact figures and no "
         "best rectangle.";
}

/// The digits a figure of `kind` is rounded to.
int DigitsOf(WarningKind kind) {
  // An estimate just beyond 1 must not read as 1.
  if (kind == WarningKind::EstimateOutOfRange || kind == WarningKind::PartOfShape)
    return FullDigits;
  const bool coordinates = kind == WarningKind::Collapsed || kind == WarningKind::AwayFromAxes ||
                           kind == WarningKind::NotClosed;
  return coordinates ? CoordinateDigits : ErrorDigits;
}

/// The most warnings a run can have: one of each kind, two of those about the two estimates.
constexpr std::size_t MostWarnings = 11;

/// Adds `warning`, making room for all a run can have at the first, so that the list grows once.
void Warn(std::vector<RunWarning>& warnings, RunWarning&& warning) {
  if (warnings.empty()) warnings.reserve(MostWarnings);
  warnings.push_back(std::move(warning));
}

bool InUnitRange(double value) {
  return value >= 0 && value <= 1;
}

void CheckEstimates(const RunCheckInputs& in, std::vector<RunWarning>& warnings) {
  const std::pair<Estimate, double> estimates[] = {{Estimate::Type1, in.Shown.Type1},
                                                   {Estimate::Type2, in.Shown.Type2}};
  const std::optional<double> exact[] = {in.Exact.Type1, in.Exact.Type2};
  for (int i = 0; i < 2; ++i) {
    const auto [of, value] = estimates[i];
    if (exact[i] && std::fabs(value - *exact[i]) > EstimateTolerance)
      Warn(warnings, {WarningKind::EstimateDiffers, of, {value, *exact[i]}});
  }
  for (const auto& [of, value] : estimates)
    if (!InUnitRange(value)) Warn(warnings, {WarningKind::EstimateOutOfRange, of, {value}});
}

/// The contour's least coordinate lies above 0 by more than the share of its extent.
bool OffAxis(double least, double most) {
  return least > AxisGapShare * (most - least);
}

}  // namespace

std::string_view WarningCode(WarningKind kind) {
  switch (kind) {
    case WarningKind::ThresholdNotMet:
      return "threshold-not-met";
    case WarningKind::EstimateDiffers:
      return "estimate-differs";
    case WarningKind::EstimateOutOfRange:
      return "estimate-out-of-range";
    case WarningKind::Collapsed:
      return "collapsed";
    case WarningKind::AwayFromAxes:
      return "away-from-axes";
    case WarningKind::NotClosed:
      return "not-closed";
    case WarningKind::PartOfShape:
      return "part-of-shape";
    case WarningKind::GeographicCrs:
      return "geographic-crs";
    case WarningKind::NotSimple:
      break;
  }
  return "not-simple";
}

double RoundedFigure(double value, int digits) {
  return RoundedReal(value, digits);
}

std::string RunWarning::Message(std::string_view separator) const {
  const std::string_view pattern = Template(Kind, Of);
  std::string text;
  text.reserve(pattern.size() + Figures.size() * FigureRoom);
  // The sentence's words go in whole, between the figures' marks.
  std::size_t from = 0;
  for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
    if (pattern[i] != '%') continue;
    const auto figure = static_cast<std::size_t>(pattern[i + 1] - '1');
    if (figure >= Figures.size()) continue;
    text.append(pattern, from, i - from);
    text += FigureText(figure, separator);
    from = i + 2;
    ++i;
  }
  text.append(pattern, from);
  return text;
}

std::string RunWarning::FigureText(std::size_t index, std::string_view separator) const {
  return FormatSignificant(Figures.at(index), DigitsOf(Kind), separator);
}

std::vector<RunWarning> CheckRun(const RunCheckInputs& in) {
  const LoadedContour& s = in.Run;
  std::vector<RunWarning> warnings;
  if (in.Exact.Type2 && *in.Exact.Type2 > in.Threshold)
    Warn(warnings, {WarningKind::ThresholdNotMet, Estimate::None, {*in.Exact.Type2, in.Threshold}});
  CheckEstimates(in, warnings);
  const double width = s.BoxXMax - s.BoxXMin;
  const double height = s.BoxYMax - s.BoxYMin;
  if (!(width > 0) || !(height > 0))
    Warn(warnings, {WarningKind::Collapsed, Estimate::None, {width, height}});
  if (OffAxis(s.DataXMin, s.DataXMax) || OffAxis(s.DataYMin, s.DataYMax))
    Warn(warnings, {WarningKind::AwayFromAxes, Estimate::None, {s.DataXMin, s.DataYMin}});
  // The ellipse's sampling is the system's own and ends short of its first point by design; a
  // contour handed in is expected to repeat it.
  const int last = s.PointCount;
  const bool handedIn = in.Kind == ContourKind::Points;
  if (handedIn && last >= 1 && (s.PointX[last] != s.PointX[1] || s.PointY[last] != s.PointY[1]))
    Warn(warnings, {WarningKind::NotClosed,
                    Estimate::None,
                    {s.PointX[last] + in.ShiftX, s.PointY[last] + in.ShiftY,
                     s.PointX[1] + in.ShiftX, s.PointY[1] + in.ShiftY}});
  if (!in.Simple) Warn(warnings, {WarningKind::NotSimple, Estimate::None, {}});
  return warnings;
}

std::vector<RunWarning> CheckRun(const LoadedContour& contour, double threshold, ContourKind kind,
                                 const Results& shown, double shiftX, double shiftY) {
  const std::optional<ContourPolygon> polygon = ContourPolygonOf(contour);
  return CheckRun({contour, threshold, kind, shown, ExactErrorsOf(polygon, CurrentBox(contour)),
                   polygon.has_value(), shiftX, shiftY});
}

}  // namespace rectfit
