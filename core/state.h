#pragma once

#include <array>

namespace rectfit {

/// Capacity of the contour arrays.
inline constexpr int MaxPoints = 100000;
/// Capacity of the per-step records: record 1 is the starting rectangle, then one per move.
inline constexpr int MaxMoves = 10000;
inline constexpr int MaxRecords = MaxMoves + 1;

/// The rectangle's edges by their numbers, the same in every table and routine: an edge is an
/// index of CandArea, EdgeScore and the records' columns.
enum Edge : int {
  EdgeRight = 1,   // BoxXMax
  EdgeLeft = 2,    // BoxXMin
  EdgeTop = 3,     // BoxYMax
  EdgeBottom = 4,  // BoxYMin
};

/// SourceKind's and ReplaySourceKind's values: where the contour came from.
enum class ContourKind : int {
  Ellipse = 0,
  File = 1,  // read from a file; its segments' terms take the sign rule
};

/// The program-wide computation state. Zero at start and never cleared as a whole: every run
/// writes what its steps write and leaves the rest as earlier runs left it. Arrays are indexed
/// from 1 (element 0 is unused), tables as [record][edge].
///
/// It is large (about 2.4 MB), so it lives on the heap: `auto state = std::make_unique<State>()`.
struct State {
  // The contour: points 1 to PointCount; an open polyline as stored.
  int PointCount = 0;
  std::array<double, MaxPoints + 1> PointX{};
  std::array<double, MaxPoints + 1> PointY{};

  // Inputs and source.
  double Step = 0;
  double MinError2 = 0;
  ContourKind SourceKind = ContourKind::Ellipse;  // set by Calculate only

  // Extremes and the current rectangle.
  double DataXMax = 0, DataXMin = 0, DataYMax = 0, DataYMin = 0;
  double BoxXMax = 0, BoxXMin = 0, BoxYMax = 0, BoxYMin = 0;

  // Values of one step.
  double CandXMax = 0, CandXMin = 0, CandYMax = 0, CandYMin = 0;
  std::array<double, 5> CandArea{};   // [1..4]
  std::array<double, 9> ClipArea{};   // [1..8]
  std::array<double, 5> EdgeScore{};  // [1..4]

  // Per-step records.
  std::array<std::array<double, 5>, MaxRecords + 1> StepError2{};
  std::array<std::array<double, 5>, MaxRecords + 1> StepCutArea{};
  std::array<int, MaxRecords + 1> ChosenEdge{};
  int StepCount = 0;  // set by Calculate's runs only

  // Run scalars.
  double ContourArea = 0;
  double ContourAreaCopy = 0;
  double WorkArea = 0;
  double SegmentTerm = 0;
  int LoopIndex = 0;

  // Drawing state shared by the picture and graph windows (the viewport).
  int ImageWidth = 0, ImageHeight = 0;
  int PlotLeft = 0, PlotBottom = 0;
  double OriginX = 0, OriginY = 0, UnitsPerPixel = 0;
  int LabelFontSize = 0;

  // The windows' replay state.
  int DrawSteps = 0;
  ContourKind ReplaySourceKind = ContourKind::Ellipse;
  int ReplayStepCount = 0;
  double ContourShiftX = 0, ContourShiftY = 0;
};

}  // namespace rectfit
