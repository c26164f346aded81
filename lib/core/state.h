#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "core/contourkind.h"
#include "core/contourpoints.h"
#include "core/limits.h"

namespace rectfit {

/// The rectangle's edges by their numbers, the same in every table and routine: an edge is an
/// index of CandArea, EdgeScore and the records' columns.
enum Edge : int {
  EdgeRight = 1,   // BoxXMax
  EdgeLeft = 2,    // BoxXMin
  EdgeTop = 3,     // BoxYMax
  EdgeBottom = 4,  // BoxYMin
};

/// How many points and records a state has room for when it is made. The room grows, zero
/// filled, as a contour or a run needs it (MakeRoomForPoint, MakeRoomForRecord), never beyond
/// MaxPoints and MaxRecords, whose checks stay where they were and raise the same faults.
struct StateCapacity {
  int Points = MaxPoints;
  int Records = MaxRecords;
};

/// The room of a run outside the windows that knows its contour: only the points it holds and
/// `records` records to start with (they double as the run needs more), so that a small contour
/// costs no more than its own work.
inline StateCapacity CapacityFor(int points, int records = 8) {
  return StateCapacity{std::max(points, 0), records};
}

/// The program-wide computation state: the contour as the readers leave it (points, extremes and
/// the rectangle), then the runs' inputs, figures and records. Zero at start and never cleared as a
/// whole: every run writes what its steps write and leaves the rest as earlier runs left it. Arrays
/// are indexed from 1 (element 0 is unused), tables as [record][edge].
///
/// Made as `State()`, it has room for MaxPoints points and MaxRecords records from the start
/// (about 2.4 MB): the windows' state, whose runs read what earlier runs left anywhere in it. A
/// run on a contour of its own makes `State(CapacityFor(points))`, which holds what it writes and
/// grows with the records as they come, so that its cost follows its contour and its moves.
struct State : LoadedContour {
  State() : State(StateCapacity{}) {}
  explicit State(StateCapacity capacity)
      : LoadedContour(capacity.Points),
        StepError2(RoomFor(capacity.Records, MaxRecords)),
        StepCutArea(RoomFor(capacity.Records, MaxRecords)),
        ChosenEdge(RoomFor(capacity.Records, MaxRecords)) {}

  /// Makes record r (1 to MaxRecords) a place to write, zero if it is new.
  void MakeRoomForRecord(int r) {
    if (static_cast<std::size_t>(r) >= ChosenEdge.size()) GrowRecords(r);
  }

  // Inputs and source.
  double Step = 0;
  double MinError2 = 0;
  ContourKind SourceKind = ContourKind::Ellipse;  // set by Calculate only

  // Values of one step.
  double CandXMax = 0, CandXMin = 0, CandYMax = 0, CandYMin = 0;
  std::array<double, 5> CandArea{};   // [1..4]
  std::array<double, 9> ClipArea{};   // [1..8]
  std::array<double, 5> EdgeScore{};  // [1..4]

  // Per-step records.
  std::vector<std::array<double, 5>> StepError2;
  std::vector<std::array<double, 5>> StepCutArea;
  std::vector<int> ChosenEdge;
  int StepCount = 0;  // set by Calculate's runs only

  // Run scalars.
  double ContourArea = 0;
  double ContourAreaCopy = 0;
  double WorkArea = 0;
  double SegmentTerm = 0;
  int LoopIndex = 0;

  // The windows' replay state.
  int DrawSteps = 0;
  ContourKind ReplaySourceKind = ContourKind::Ellipse;
  int ReplayStepCount = 0;
  double ContourShiftX = 0, ContourShiftY = 0;

 private:
  void GrowRecords(int r) {
    const std::size_t size = Grown(ChosenEdge.size(), r, MaxRecords);
    StepError2.resize(size);
    StepCutArea.resize(size);
    ChosenEdge.resize(size);
  }
};

}  // namespace rectfit
