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

/// How many points and records an engine state has room for when it is made. The room grows,
/// zero filled, as a contour or a run needs it (MakeRoomForPoint, MakeRoomForRecord), never
/// beyond MaxPoints and MaxRecords, whose checks stay where they were and raise the same faults.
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

/// What one run of the engine leaves that a later run reads before it writes it, and the records
/// themselves (tables as [record][edge], indexed from 1). Fresh, it is all zero. A run reads:
/// - EdgeScore[j] when the strip that moving edge j cuts off has no area: the score stays as the
///   last evaluation, of this run or an earlier one, left it, and the choice of edge reads it;
/// - StepError2[r][j] when candidate j has no area: record r keeps what an earlier run wrote
///   there, and the loop's test and the results read it;
/// - StepError2[1][1] when the run's variant leaves the starting error alone (a starting
///   rectangle of area 0 in the picture window's replay);
/// - ContourAreaCopy when the variant keeps the contour area to itself (the graph window's
///   replay): the results divide by what an earlier run left.
/// Records beyond a run's count stay as earlier runs left them.
struct EngineMemory {
  EngineMemory() : EngineMemory(MaxRecords) {}
  /// Room for `records` records to start with (at least one, at most MaxRecords).
  explicit EngineMemory(int records)
      : StepError2(ContourPoints::RoomFor(records, MaxRecords)),
        StepCutArea(ContourPoints::RoomFor(records, MaxRecords)),
        ChosenEdge(ContourPoints::RoomFor(records, MaxRecords)) {}

  /// Makes it what `EngineMemory(records)` makes, all zero, keeping the room its vectors took, so
  /// that a memory kept from run to run costs no allocation.
  void MakeFresh(int records) {
    const std::size_t room = ContourPoints::RoomFor(records, MaxRecords);
    EdgeScore = {};
    StepError2.assign(room, {});
    StepCutArea.assign(room, {});
    ChosenEdge.assign(room, 0);
    ContourAreaCopy = 0;
  }

  /// Makes record r (1 to MaxRecords) a place to write, zero if it is new.
  void MakeRoomForRecord(int r) {
    if (static_cast<std::size_t>(r) >= ChosenEdge.size()) GrowRecords(r);
  }

  std::array<double, 5> EdgeScore{};  // [1..4]
  std::vector<std::array<double, 5>> StepError2;
  std::vector<std::array<double, 5>> StepCutArea;
  std::vector<int> ChosenEdge;
  double ContourAreaCopy = 0;

 private:
  void GrowRecords(int r) {
    const std::size_t size = ContourPoints::Grown(ChosenEdge.size(), r, MaxRecords);
    StepError2.resize(size);
    StepCutArea.resize(size);
    ChosenEdge.resize(size);
  }
};

/// What the engine's steps read and write: the contour with its extremes and rectangle (the
/// starting rectangle before the run, the current one during it), the step and the threshold,
/// the run's figures, and the memory it continues. One evaluation's values are the run's own
/// (Evaluation, in its RunContext).
struct EngineState : LoadedContour, EngineMemory {
  EngineState() : EngineState(StateCapacity{}) {}
  explicit EngineState(StateCapacity capacity)
      : LoadedContour(capacity.Points), EngineMemory(capacity.Records) {}

  // Inputs.
  double Step = 0;
  double MinError2 = 0;

  // Run figures.
  double ContourArea = 0;
  double WorkArea = 0;
  double SegmentTerm = 0;
};

/// One evaluation's values, a run's own scratch: the candidates' edges, their areas and the eight
/// band areas. StartRun writes CandArea[1] and ClipArea[1] before it reads them, and each
/// evaluation writes every one before it reads it, so nothing of them carries from run to run.
struct Evaluation {
  double CandXMax = 0, CandXMin = 0, CandYMax = 0, CandYMin = 0;
  std::array<double, 5> CandArea{};  // [1..4]
  std::array<double, 9> ClipArea{};  // [1..8]
};

/// A run's counters: its contour's source (a file's contour takes the sign rule), the records it
/// wrote and the loop index it leaves.
struct RunCounters {
  ContourKind SourceKind = ContourKind::Ellipse;
  int StepCount = 0;
  int LoopIndex = 0;
};

}  // namespace rectfit
