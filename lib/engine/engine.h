#pragma once

#include <array>
#include <memory>

#include "engine/enginestate.h"
#include "engine/results.h"

namespace rectfit {

struct SegmentCache;
struct RunContext;

/// The contour area's sum before its absolute value, and the term of the contour's last
/// segment (when it has one).
struct ContourAreaSum {
  double Sum = 0;
  double LastTerm = 0;
};

/// How a run adds up the contour's terms: the contour area (for StartRun) and the eight band
/// sums of an evaluation (for EvaluateCandidates), each bit for bit as one addition after
/// another in segment order, however it gets there. Everything else in a run is the same
/// whatever adds its sums.
struct RunSums {
  ContourAreaSum (*ContourArea)(const EngineState& state, RunContext& run);
  /// ClipArea[1..8] before their absolute values (index 0 unused).
  std::array<double, 9> (*BandSums)(const EngineState& state, RunContext& run);
};

/// The engine's own sums: the plain ones below PlainSumsBelow segments, the blocks' from there
/// on. Both give the same bits.
extern const RunSums FastSums;
/// The sums in whole units where they can be, and the blocks of segments that the last move
/// cannot have touched taken as the run's last evaluation left them.
extern const RunSums BlockSums;
/// Every term computed from the points as it comes and added in segment order.
extern const RunSums PlainSums;
/// The contour length (in segments) from which the blocks' bookkeeping costs less than it saves
/// (BM_SmallRun in bench/engine_bench.cpp).
inline constexpr int PlainSumsBelow = 256;

/// What a caller may vary in a run of the engine, the one seam through which the engine calls
/// back: each hook's default is Calculate's behaviour.
class RunVariant {
 public:
  RunVariant() = default;
  RunVariant(const RunVariant&) = default;
  RunVariant& operator=(const RunVariant&) = default;
  virtual ~RunVariant() = default;
  /// Whether record 1's type II error is computed for a starting rectangle of area `startArea`
  /// (otherwise it is left as it was).
  [[nodiscard]] virtual bool ComputesStartError(double startArea) const;
  /// Takes the run's contour area; returns whether ContourAreaCopy takes it too.
  virtual bool TakeContourArea(double area);
  /// Called right after ChooseEdge has moved an edge, before the choice is recorded.
  virtual void EdgeMoved(Edge edge);
  /// Whether the run computes its results at its end (ShowResults writes its loop index).
  [[nodiscard]] virtual bool ShowsResults() const;
};

/// Which counters and variant a run of the engine uses, and the run's own scratch. Calculate
/// counts in its RunCounters; the windows' replays count in counters of their own, with a variant
/// of their own.
struct RunContext {
  ContourKind& SourceKind;
  int& StepCount;
  int& LoopIndex;
  /// The caller's variant (none: Calculate's run); it must outlive the run.
  RunVariant* Variant = nullptr;
  /// The contour's segments as StartRun prepared them for this run's evaluations, with the band
  /// sums of the last ones: what the engine's own sums work from. Made by StartRun
  /// (EvaluateCandidates makes it if it is missing or was made for another contour length,
  /// state or sign rule); the contour must stay as it is until the run ends. Copies of the
  /// context share it.
  std::shared_ptr<SegmentCache> Segments{};
  /// What adds up the run's sums.
  const RunSums* Sums = &FastSums;
  /// The last evaluation's values.
  Evaluation Scratch{};
};

/// A run that counts in `counters`: Calculate's, or a run of a contour of its own.
RunContext CalculateRun(RunCounters& counters);

/// Contour area, starting rectangle and record 1.
void StartRun(EngineState& state, RunContext& run);
/// Evaluates the four candidate moves and writes record StepCount + 1.
void EvaluateCandidates(EngineState& state, RunContext& run);
/// Moves the edge with the largest score; ties go to the lower edge number.
void ChooseEdge(EngineState& state, RunContext& run);
/// Moves the edge of the rectangle [xmin, xmax] × [ymin, ymax] inwards by `step`, with the
/// arithmetic of a move (the same value as the evaluation's candidate edge).
void MoveEdge(Edge edge, double step, double& xmin, double& xmax, double& ymin, double& ymax);
/// Evaluates and moves while the type II error is above MinError2 and the rectangle stands.
void IterateMoves(EngineState& state, RunContext& run);

/// Computes the results of Calculate's run (never called by the replays).
Results ShowResults(EngineState& state, RunContext& run);

}  // namespace rectfit
