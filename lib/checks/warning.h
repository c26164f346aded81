#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rectfit {

/// What can make a run's figures misleading, each with its code, the same in every front end.
enum class WarningKind {
  ThresholdNotMet,     // the exact type II error of the final rectangle is above the threshold
  EstimateDiffers,     // an estimate differs from its exact figure by more than EstimateTolerance
  EstimateOutOfRange,  // an estimate outside [0, 1]
  Collapsed,           // the final rectangle has no width or no height
  AwayFromAxes,        // the contour lies off an axis, so its estimates depend on where it lies
  NotClosed,           // the last point of a file's contour is not the first
  NotSimple,           // the contour is no simple polygon: no exact figures, no best rectangle
  PartOfShape,    // the run took one ring of a shape with more; its exact figures are the shape's
  GeographicCrs,  // the coordinates are degrees of longitude and latitude: areas in square degrees
};

/// The stable code of a kind: "threshold-not-met", "estimate-differs", "estimate-out-of-range",
/// "collapsed", "away-from-axes", "not-closed", "not-simple", "part-of-shape" or
/// "geographic-crs".
std::string_view WarningCode(WarningKind kind);

/// How far an estimate may be from its exact figure before it is told.
inline constexpr double EstimateTolerance = 0.01;
/// How far above 0 a contour's least x or least y may lie, as a share of its extent across that
/// axis, before its estimates depend on where it lies (the strips are measured from the axes).
inline constexpr double AxisGapShare = 0.001;

/// Which estimate a warning is about, where it is about one.
enum class Estimate { None, Type1, Type2 };

/// One warning of a run: its kind and the figures its sentence gives, in the sentence's order.
struct RunWarning {
  WarningKind Kind = WarningKind::NotSimple;
  Estimate Of = Estimate::None;
  std::vector<double> Figures;

  std::string_view Code() const { return WarningCode(Kind); }
  /// The sentence in English, its figures written with `separator` and rounded for reading.
  std::string Message(std::string_view separator = ".") const;
  /// Figure `index` as the sentence writes it.
  std::string FigureText(std::size_t index, std::string_view separator) const;
};

/// A figure rounded to `digits` significant digits, as the sentences show it.
double RoundedFigure(double value, int digits);

}  // namespace rectfit
