// Fuzzes the approximation: a contour, steps and thresholds decoded from the bytes. Two runs go
// one after the other over the same state, as two clicks would, each as Calculate's run or one
// of the windows' replays. Every run must end, within the capacity, with results or one of the
// system's faults; a run that ends without a fault has reached the threshold or collapsed its
// rectangle, and every record it wrote names an edge. The same two runs with the reference
// engine's step-by-step sums, on a copy of the state, must agree with them bit for bit.
//
// The contour is either a few points given one by one, or a small polygon expanded to thousands
// of points, so that the fast engine's blocks of segments, their seams and the block sums are
// all reached, with either set of kernels.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "calculate/state.h"
#include "core/fault.h"
#include "engine/engine.h"
#include "engine/kernels.h"
#include "engine/reference/reference_engine.h"
#include "fuzz/fuzzinput.h"

namespace {

void Require(bool condition, const char* what) {
  rectfit::fuzzing::Require(condition, "engine_fuzz", what);
}

using rectfit::fuzzing::Bytes;

bool KnownFault(const std::string& message) {
  return message == rectfit::DivisionByZeroText || message == rectfit::InvalidOperationText ||
         message == rectfit::OverflowText || message == rectfit::TooManyMovesText;
}

enum class RunKind { Calculate, Picture, Graph };

/// A run as decoded; the step is a factor of the contour's extent for an expanded contour.
struct RunInputs {
  RunKind kind;
  double step;
  double minError2;
  std::uint8_t stepByte;
};

/// A run's kind, step and threshold. The steps are whole sixty-fourths from -1/64 to 4 with
/// 0 among them, and now and then a tiny or a huge one; the thresholds run from -0.5 to 1.
RunInputs DecodeRun(Bytes& bytes) {
  const std::uint8_t flags = bytes.Byte();
  const RunKind kind = (flags & 3) == 1   ? RunKind::Picture
                       : (flags & 3) == 2 ? RunKind::Graph
                                          : RunKind::Calculate;
  const std::uint8_t stepByte = bytes.Byte();
  double step = (stepByte - 1) / 64.0;
  if (flags & 4) step *= 1e-300;
  if (flags & 8) step *= 1e300;
  const double minError2 = bytes.Byte() / 170.0 - 0.5;
  return {kind, step, minError2, stepByte};
}

double ScaleOf(std::uint8_t scaleByte) {
  double scale = (1 + (scaleByte & 7)) / 4096.0;
  if (scaleByte & 8) scale *= 1e-150;
  if (scaleByte & 16) scale *= 1e150;
  if (scaleByte & 32) scale *= 1e150;
  return scale;
}

void SetExtremes(rectfit::State& s) {
  double xmin = 1e20, xmax = -1e20, ymin = 1e20, ymax = -1e20;
  for (int i = 1; i <= s.PointCount; ++i) {
    xmin = std::fmin(xmin, s.PointX[i]);
    xmax = std::fmax(xmax, s.PointX[i]);
    ymin = std::fmin(ymin, s.PointY[i]);
    ymax = std::fmax(ymax, s.PointY[i]);
  }
  s.DataXMin = xmin;
  s.DataXMax = xmax;
  s.DataYMin = ymin;
  s.DataYMax = ymax;
}

constexpr int MaxGivenPoints = 64;

/// Up to 64 points; the coordinates are multiples of a scale that the bytes choose, from
/// fractions far below 1 to magnitudes near the double range.
void DecodeGivenPoints(rectfit::State& s, Bytes& bytes) {
  const double scale = ScaleOf(bytes.Byte());
  int n = 0;
  while (!bytes.Empty() && n < MaxGivenPoints) {
    ++n;
    s.PointX[n] = bytes.Int16() * scale;
    s.PointY[n] = bytes.Int16() * scale;
  }
  s.PointCount = n;
}

// The fast engine sums its segments in blocks of this many; an expanded contour spans from one
// to a dozen of them, with a remainder that the bytes choose.
constexpr int SegmentBlock = 256;
constexpr int MaxBlocks = 12;
constexpr int MinCorners = 3;
constexpr int MaxCorners = 18;

/// A closed polygon of a few corners with its sides sampled evenly, every point nudged by a
/// small offset taken in turn from the remaining bytes (none when no byte is left).
void DecodeExpandedPolygon(rectfit::State& s, Bytes& bytes) {
  const double scale = ScaleOf(bytes.Byte());
  const int blocks = 1 + bytes.Byte() % MaxBlocks;
  const int count = blocks * SegmentBlock + bytes.Byte();
  const int corners = MinCorners + bytes.Byte() % (MaxCorners - MinCorners + 1);
  std::vector<double> cornerX(corners), cornerY(corners);
  for (int c = 0; c < corners; ++c) {
    cornerX[c] = bytes.Int16();
    cornerY[c] = bytes.Int16();
  }
  const std::vector<std::uint8_t> nudges = bytes.Rest();
  for (int i = 0; i < count; ++i) {
    // Point i sits at the fraction i * corners / count along the closed polygon's sides.
    const long along = static_cast<long>(i) * corners;
    const int side = static_cast<int>(along / count);
    const double t = static_cast<double>(along % count) / count;
    const int next = (side + 1) % corners;
    double x = cornerX[side] + (cornerX[next] - cornerX[side]) * t;
    double y = cornerY[side] + (cornerY[next] - cornerY[side]) * t;
    if (!nudges.empty()) {
      const std::uint8_t nudge = nudges[static_cast<std::size_t>(i) % nudges.size()];
      x += static_cast<std::int8_t>(nudge) / 16.0;
      y += static_cast<std::int8_t>(nudge * 37) / 16.0;
    }
    s.PointX[i + 1] = x * scale;
    s.PointY[i + 1] = y * scale;
  }
  s.PointCount = count;
}

/// For an expanded contour the step is a positive share of its extent, from 1/256 to about a
/// half, so that the two engines' runs stay short enough to fuzz; zero and negative steps, tiny
/// and huge ones are the small contours' part.
void ScaleStepToExtent(const rectfit::State& s, RunInputs& run) {
  double extent = std::fmax(s.DataXMax - s.DataXMin, s.DataYMax - s.DataYMin);
  if (!(extent > 0) || !std::isfinite(extent)) extent = 1;
  run.step = extent * (2 + run.stepByte) / 512.0;
}

void CheckRecords(const rectfit::State& s, int records, int moves) {
  Require(records >= 1 && records <= rectfit::MaxRecords, "a record count beyond the capacity");
  Require(moves == records - 1, "the moves and the records disagree");
  for (int r = 1; r <= records; ++r)
    Require(s.ChosenEdge[r] >= 1 && s.ChosenEdge[r] <= 4, "a record without an edge");
}

/// The loop stops only when the threshold is reached or the rectangle has collapsed.
void CheckEnd(const rectfit::State& s, int records) {
  const bool reached = !(s.StepError2[records][s.ChosenEdge[records]] > s.MinError2);
  const bool collapsed = s.BoxYMin > s.BoxYMax || s.BoxXMin > s.BoxXMax;
  Require(reached || collapsed, "a run ended above the threshold with a rectangle standing");
}

/// What a run hands back besides the state, compared bit for bit between the engines.
struct Outcome {
  std::string fault;
  double type1 = 0, type2 = 0, graphArea = 0;
  int moves = 0, shownMoves = 0, counter = 0;
  std::vector<int> movedEdges;
  rectfit::Evaluation scratch;  // the run's last evaluation
};

void PrepareRun(rectfit::State& s, const RunInputs& inputs) {
  // Every run starts from the contour's own rectangle, as rebuilding the contour sets it.
  s.BoxXMin = s.DataXMin;
  s.BoxXMax = s.DataXMax;
  s.BoxYMin = s.DataYMin;
  s.BoxYMax = s.DataYMax;
  s.Step = inputs.step;
  s.MinError2 = inputs.minError2;
}

/// The quirks of the window a run stands for, counting its moves into the outcome.
class WindowVariant final : public rectfit::RunVariant {
 public:
  WindowVariant(RunKind kind, Outcome& out, bool checkEdges)
      : kind_(kind), out_(out), checkEdges_(checkEdges) {}
  [[nodiscard]] bool ComputesStartError(double startArea) const override {
    return !(kind_ == RunKind::Picture && startArea == 0);
  }
  bool TakeContourArea(double area) override {
    if (kind_ != RunKind::Graph) return true;
    out_.graphArea = area;
    return false;
  }
  void EdgeMoved(rectfit::Edge edge) override {
    if (checkEdges_) Require(edge >= 1 && edge <= 4, "a move of an edge that does not exist");
    out_.movedEdges.push_back(edge);
    ++out_.moves;
  }

 private:
  RunKind kind_;
  Outcome& out_;
  bool checkEdges_;
};

/// The fast engine's run, holding the rules that every run must keep.
Outcome RunFast(rectfit::State& s, const RunInputs& inputs, rectfit::ContourKind sourceKind) {
  PrepareRun(s, inputs);
  Outcome out;
  rectfit::RunContext run = inputs.kind == RunKind::Calculate ? rectfit::CalculateRun(s)
                                                              : rectfit::ReplayRun(s, out.counter);
  run.SourceKind = sourceKind;
  WindowVariant variant(inputs.kind, out, true);
  run.Variant = &variant;
  try {
    rectfit::StartRun(s, run);
    rectfit::IterateMoves(s, run);
    CheckRecords(s, run.StepCount, out.moves);
    CheckEnd(s, run.StepCount);
    out.scratch = run.Scratch;
    if (inputs.kind != RunKind::Calculate) return out;
    const rectfit::Results results = rectfit::ShowResults(s, run);
    Require(std::isfinite(results.Type1) && std::isfinite(results.Type2), "a result not finite");
    Require(results.Type2 >= 0, "a negative type II error shown");
    Require(results.Moves == out.moves, "the results count other moves");
    out.type1 = results.Type1;
    out.type2 = results.Type2;
    out.shownMoves = results.Moves;
  } catch (const rectfit::Fault& fault) {
    Require(KnownFault(fault.what()), "a fault that is not the system's");
    Require(run.StepCount <= rectfit::MaxRecords, "a record count beyond the capacity");
    out.fault = fault.what();
    out.scratch = run.Scratch;
  }
  return out;
}

/// The same run with the reference engine's sums, step by step.
Outcome RunReference(rectfit::State& s, const RunInputs& inputs, rectfit::ContourKind sourceKind) {
  namespace ref = rectfit::reference;
  PrepareRun(s, inputs);
  Outcome out;
  rectfit::RunContext run = inputs.kind == RunKind::Calculate
                                ? ref::CalculateRun(s)
                                : ref::StepByStep(rectfit::ReplayRun(s, out.counter));
  run.SourceKind = sourceKind;
  WindowVariant variant(inputs.kind, out, false);
  run.Variant = &variant;
  try {
    rectfit::StartRun(s, run);
    rectfit::IterateMoves(s, run);
    out.scratch = run.Scratch;
    if (inputs.kind != RunKind::Calculate) return out;
    const rectfit::Results results = rectfit::ShowResults(s, run);
    out.type1 = results.Type1;
    out.type2 = results.Type2;
    out.shownMoves = results.Moves;
  } catch (const rectfit::Fault& fault) {
    out.fault = fault.what();
    out.scratch = run.Scratch;
  }
  return out;
}

template <typename T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

/// The state's arrays: the same room, and every element bit for bit.
template <typename T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

void RequireSameOutcome(const Outcome& fast, const Outcome& ref) {
  Require(fast.fault == ref.fault, "the engines end with different faults");
  Require(SameBits(fast.type1, ref.type1) && SameBits(fast.type2, ref.type2) &&
              fast.shownMoves == ref.shownMoves,
          "the engines show different results");
  Require(fast.movedEdges == ref.movedEdges, "the engines move different edges");
  Require(SameBits(fast.graphArea, ref.graphArea), "the engines give different graph areas");
  Require(fast.counter == ref.counter, "the engines leave different counters");
  Require(SameBits(fast.scratch, ref.scratch), "the engines leave different evaluations");
}

/// Every field that a run writes, bit for bit.
void RequireSameState(const rectfit::State& f, const rectfit::State& r) {
  const bool same =
      f.PointCount == r.PointCount && SameBits(f.PointX, r.PointX) &&
      SameBits(f.PointY, r.PointY) && SameBits(f.Step, r.Step) &&
      SameBits(f.MinError2, r.MinError2) && f.SourceKind == r.SourceKind &&
      SameBits(f.DataXMax, r.DataXMax) && SameBits(f.DataXMin, r.DataXMin) &&
      SameBits(f.DataYMax, r.DataYMax) && SameBits(f.DataYMin, r.DataYMin) &&
      SameBits(f.BoxXMax, r.BoxXMax) && SameBits(f.BoxXMin, r.BoxXMin) &&
      SameBits(f.BoxYMax, r.BoxYMax) && SameBits(f.BoxYMin, r.BoxYMin) &&
      SameBits(f.EdgeScore, r.EdgeScore) && SameBits(f.StepError2, r.StepError2) &&
      SameBits(f.StepCutArea, r.StepCutArea) && SameBits(f.ChosenEdge, r.ChosenEdge) &&
      f.StepCount == r.StepCount && SameBits(f.ContourArea, r.ContourArea) &&
      SameBits(f.ContourAreaCopy, r.ContourAreaCopy) && SameBits(f.WorkArea, r.WorkArea) &&
      SameBits(f.SegmentTerm, r.SegmentTerm) && f.LoopIndex == r.LoopIndex &&
      f.ReplaySourceKind == r.ReplaySourceKind && f.ReplayStepCount == r.ReplayStepCount;
  Require(same, "the engines leave different states");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A fresh state each time, so that an input behaves the same whenever it is replayed.
  const auto fast = std::make_unique<rectfit::State>();
  Bytes bytes(data, size);
  const std::uint8_t head = bytes.Byte();
  const rectfit::ContourKind sourceKind =
      (head & 1) != 0 ? rectfit::ContourKind::Points : rectfit::ContourKind::Ellipse;
  const bool expanded = (head & 2) != 0;
  // The portable kernels stand in where the processor lacks AVX2; both sets must give the sums.
  rectfit::SelectKernels((head & 4) != 0 ? rectfit::KernelSet::Portable : rectfit::KernelSet::Avx2);
  RunInputs first = DecodeRun(bytes);
  RunInputs second = DecodeRun(bytes);
  if (expanded) {
    DecodeExpandedPolygon(*fast, bytes);
  } else {
    DecodeGivenPoints(*fast, bytes);
  }
  SetExtremes(*fast);
  if (expanded) {
    ScaleStepToExtent(*fast, first);
    ScaleStepToExtent(*fast, second);
  }
  const auto ref = std::make_unique<rectfit::State>(*fast);
  for (const RunInputs& run : {first, second}) {
    // The second run starts from the contour and the records that the first one left.
    const Outcome fastOutcome = RunFast(*fast, run, sourceKind);
    const Outcome refOutcome = RunReference(*ref, run, sourceKind);
    RequireSameOutcome(fastOutcome, refOutcome);
    RequireSameState(*fast, *ref);
  }
  return 0;
}
