#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "core/box.h"
#include "core/contourkind.h"
#include "core/fault.h"
#include "engine/engine.h"
#include "engine/enginestate.h"
#include "engine/results.h"

namespace rectfit {

/// What one run of the engine takes: the contour's points 1 to N (X and Y, N each), the starting
/// rectangle, the step, the threshold and the contour's source (a file's contour takes the sign
/// rule).
struct EngineInputs {
  std::span<const double> X;
  std::span<const double> Y;
  Box Start;
  double Step = 0;
  double Threshold = 0;
  ContourKind SourceKind = ContourKind::Ellipse;
  /// Moves on whatever the errors until the rectangle collapses or the records are full; a full
  /// table ends such a run without a fault.
  bool ToCollapse = false;
  /// What adds up the run's sums.
  const RunSums* Sums = &FastSums;
  /// Where X and Y live when they are points 1 to N of a ContourPoints (none: elsewhere). The
  /// engine then borrows its arrays for the run, as it borrows the memory, instead of copying
  /// a long contour once more; they are back, unchanged, when RunEngine returns.
  ContourPoints* Holder = nullptr;
};

/// One record of a run: the four candidates' type II errors and cut areas (indexed by Edge) and
/// the edge it moved (EdgeRight for record 1, which moves none).
struct RunRecord {
  std::array<double, 5> Error2{};
  std::array<double, 5> CutArea{};
  int Edge = EdgeRight;
};

/// What a run of the engine returns: records 1 to n (element 0 is record 1), the rectangle it
/// ends with, the contour's area, the last figures of its steps and, for a run that shows them,
/// its results. LoopIndex is absent when the run never set its loop index.
struct RunRecords {
  std::vector<RunRecord> Records;
  Box Final;
  double ContourArea = 0;
  double WorkArea = 0;
  double SegmentTerm = 0;
  std::optional<int> LoopIndex;
  std::optional<Results> Shown;
  /// The records whose moves were made (record 1, which moves none, counts once the run has
  /// started): fewer than the records when a fault ended the run between an evaluation and its
  /// move.
  int MovedRecords = 0;
};

/// A fault that ended a run, with what the run had written until then (no results).
class EngineFault : public Fault {
 public:
  EngineFault(const Fault& fault, RunRecords partial)
      : Fault(fault.what()), partial_(std::move(partial)) {}
  [[nodiscard]] const RunRecords& Partial() const { return partial_; }

 private:
  RunRecords partial_;
};

/// Records 1 to `count` of `memory` into `records` (element 0 is record 1), reusing its room.
void CopyRecords(const EngineMemory& memory, int count, std::vector<RunRecord>& records);

/// Runs the engine on `in`, continuing `memory` (what earlier runs left: it reads it and leaves
/// the run's records and scores in it), with the caller's `variant` (none: Calculate's run). A
/// fault that ends the run leaves in `memory` what the run wrote until then and is raised as an
/// EngineFault.
RunRecords RunEngine(const EngineInputs& in, EngineMemory& memory, RunVariant* variant = nullptr);

/// The same run with its records written into `out`, whose room it reuses (a caller that runs
/// again and again allocates nothing for them).
void RunEngine(const EngineInputs& in, EngineMemory& memory, RunRecords& out,
               RunVariant* variant = nullptr);

/// The same run on a fresh memory, all zero.
RunRecords RunEngine(const EngineInputs& in, RunVariant* variant = nullptr);

}  // namespace rectfit
