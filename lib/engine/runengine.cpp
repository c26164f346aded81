#include "engine/runengine.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "core/scratch.h"

namespace rectfit {

namespace {

/// The engine's own state for a run: the inputs copied in, the caller's memory lent to it.
struct EngineScratch {
  EngineState State{CapacityFor(0, 1)};
};

/// The loop index of a run that never set it.
constexpr int LoopIndexUnset = std::numeric_limits<int>::min();

/// Lends the caller's memory to the engine's state for one scope (the vectors change hands, not
/// their contents), and gives it back however the scope ends.
class MemoryLoan {
 public:
  MemoryLoan(EngineState& state, EngineMemory& memory) : state_(state), memory_(memory) { Swap(); }
  ~MemoryLoan() { Swap(); }
  MemoryLoan(const MemoryLoan&) = delete;
  MemoryLoan& operator=(const MemoryLoan&) = delete;

 private:
  void Swap() { std::swap(static_cast<EngineMemory&>(state_), memory_); }
  EngineState& state_;
  EngineMemory& memory_;
};

/// Whether `in`'s points are points 1 to N of its holder, whose arrays the run may then borrow.
bool HeldAsPoints(const EngineInputs& in) {
  const ContourPoints* holder = in.Holder;
  return holder != nullptr && holder->PointX.size() > in.X.size() &&
         holder->PointY.size() > in.Y.size() && in.X.data() == holder->PointX.data() + 1 &&
         in.Y.data() == holder->PointY.data() + 1;
}

/// Lends the holder's point arrays to the engine's state for one scope, when it has them.
class PointsLoan {
 public:
  PointsLoan(EngineState& state, const EngineInputs& in)
      : state_(state), holder_(HeldAsPoints(in) ? in.Holder : nullptr) {
    Swap();
  }
  ~PointsLoan() { Swap(); }
  PointsLoan(const PointsLoan&) = delete;
  PointsLoan& operator=(const PointsLoan&) = delete;
  [[nodiscard]] bool Lent() const { return holder_ != nullptr; }

 private:
  void Swap() {
    if (holder_ == nullptr) return;
    state_.PointX.swap(holder_->PointX);
    state_.PointY.swap(holder_->PointY);
  }
  EngineState& state_;
  ContourPoints* holder_;
};

/// The points as the run reads them: lent already, or copied in after point 0.
void TakePoints(EngineState& s, const EngineInputs& in, bool lent) {
  if (in.X.size() > static_cast<std::size_t>(MaxPoints) || in.Y.size() != in.X.size())
    RaiseFault(TooManyPointsText);
  s.PointCount = static_cast<int>(in.X.size());
  if (lent) return;
  // Point 0 is never read; the rest is written once, not zero filled first.
  s.PointX.resize(1);
  s.PointY.resize(1);
  s.PointX.insert(s.PointX.end(), in.X.begin(), in.X.end());
  s.PointY.insert(s.PointY.end(), in.Y.begin(), in.Y.end());
}

void TakeInputs(EngineState& s, const EngineInputs& in) {
  s.BoxXMin = s.DataXMin = in.Start.XMin;
  s.BoxXMax = s.DataXMax = in.Start.XMax;
  s.BoxYMin = s.DataYMin = in.Start.YMin;
  s.BoxYMax = s.DataYMax = in.Start.YMax;
  s.Step = in.Step;
  s.MinError2 = in.Threshold;
  s.ContourArea = s.WorkArea = s.SegmentTerm = 0;
}

/// The caller's variant (or Calculate's behaviour), counting the moves made: a fault may end a
/// run between an evaluation and its move.
class CountingVariant final : public RunVariant {
 public:
  explicit CountingVariant(RunVariant* inner) : inner_(inner) {}
  [[nodiscard]] bool ComputesStartError(double startArea) const override {
    return inner_ == nullptr || inner_->ComputesStartError(startArea);
  }
  bool TakeContourArea(double area) override {
    return inner_ == nullptr || inner_->TakeContourArea(area);
  }
  void EdgeMoved(Edge edge) override {
    ++moves_;
    if (inner_ != nullptr) inner_->EdgeMoved(edge);
  }
  [[nodiscard]] bool ShowsResults() const override {
    return inner_ == nullptr || inner_->ShowsResults();
  }
  [[nodiscard]] int Moves() const { return moves_; }

 private:
  RunVariant* inner_;
  int moves_ = 0;
};

/// Evaluates and moves, whatever the errors, until the rectangle collapses or the records are
/// full.
void MoveToCollapse(EngineState& s, RunContext& run) {
  while (run.StepCount < MaxRecords) {
    EvaluateCandidates(s, run);
    ChooseEdge(s, run);
    if (s.BoxYMin > s.BoxYMax || s.BoxXMin > s.BoxXMax) break;
  }
}

/// Writes the run's records into `out`, whose room it reuses; every field is set anew.
void FillRecords(const EngineState& s, const RunCounters& counters, bool started,
                 const CountingVariant& variant, RunRecords& out) {
  CopyRecords(s, counters.StepCount, out.Records);
  out.Final = Box{s.BoxXMin, s.BoxXMax, s.BoxYMin, s.BoxYMax};
  out.ContourArea = s.ContourArea;
  out.WorkArea = s.WorkArea;
  out.SegmentTerm = s.SegmentTerm;
  out.LoopIndex.reset();
  if (counters.LoopIndex != LoopIndexUnset) out.LoopIndex = counters.LoopIndex;
  out.Shown.reset();
  out.MovedRecords = started ? 1 + variant.Moves() : 0;
}

RunRecords RecordsOf(const EngineState& s, const RunCounters& counters, bool started,
                     const CountingVariant& variant) {
  RunRecords out;
  FillRecords(s, counters, started, variant, out);
  return out;
}

}  // namespace

void CopyRecords(const EngineMemory& memory, int count, std::vector<RunRecord>& records) {
  records.resize(static_cast<std::size_t>(std::max(count, 0)));
  for (int r = 1; r <= count; ++r) {
    RunRecord& record = records[static_cast<std::size_t>(r - 1)];
    record.Error2 = memory.StepError2[r];
    record.CutArea = memory.StepCutArea[r];
    record.Edge = memory.ChosenEdge[r];
  }
}

void RunEngine(const EngineInputs& in, EngineMemory& memory, RunRecords& out, RunVariant* variant) {
  ThreadScratch<EngineScratch> scratch;
  EngineState& s = scratch->State;
  const PointsLoan points(s, in);
  TakePoints(s, in, points.Lent());
  TakeInputs(s, in);
  const MemoryLoan loan(s, memory);
  RunCounters counters{in.SourceKind, 0, LoopIndexUnset};
  CountingVariant counting(variant);
  RunContext run = CalculateRun(counters);
  run.Variant = &counting;
  run.Sums = in.Sums;
  bool started = false;
  try {
    StartRun(s, run);
    started = true;
    if (in.ToCollapse) {
      MoveToCollapse(s, run);
      FillRecords(s, counters, started, counting, out);
      return;
    }
    IterateMoves(s, run);
    std::optional<Results> shown;
    if (counting.ShowsResults()) shown = ShowResults(s, run);
    FillRecords(s, counters, started, counting, out);
    out.Shown = shown;
  } catch (const Fault& fault) {
    throw EngineFault(fault, RecordsOf(s, counters, started, counting));
  }
}

RunRecords RunEngine(const EngineInputs& in, EngineMemory& memory, RunVariant* variant) {
  RunRecords out;
  RunEngine(in, memory, out, variant);
  return out;
}

RunRecords RunEngine(const EngineInputs& in, RunVariant* variant) {
  EngineMemory fresh(1);
  return RunEngine(in, fresh, variant);
}

}  // namespace rectfit
