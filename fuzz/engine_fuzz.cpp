// Fuzzes the approximation: a small contour, steps and thresholds decoded from the bytes. Two
// runs go one after the other over the same state, as two clicks would, each as Calculate's run
// or one of the windows' replays. Every run must end, within the capacity, with results or one
// of the system's faults; a run that ends without a fault has reached the threshold or
// collapsed its rectangle, and every record it wrote names an edge.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/fault.h"
#include "engine/engine.h"

namespace {

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "engine_fuzz: %s\n", what);
  std::abort();
}

class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::int16_t Int16() {
    const auto low = Byte();
    return static_cast<std::int16_t>(low | (Byte() << 8));
  }
  bool Empty() const { return pos_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

bool KnownFault(const std::string& message) {
  return message == rectfit::DivisionByZeroText || message == rectfit::InvalidOperationText ||
         message == rectfit::OverflowText || message == rectfit::TooManyMovesText;
}

enum class RunKind { Calculate, Picture, Graph };

struct RunInputs {
  RunKind kind;
  double step;
  double minError2;
};

/// A run's kind, step and threshold. The steps are whole sixty-fourths from -1/64 to 4 with
/// 0 among them, and now and then a tiny or a huge one; the thresholds run from -0.5 to 1.
RunInputs DecodeRun(Bytes& bytes) {
  const std::uint8_t flags = bytes.Byte();
  const RunKind kind = (flags & 3) == 1   ? RunKind::Picture
                       : (flags & 3) == 2 ? RunKind::Graph
                                          : RunKind::Calculate;
  double step = (bytes.Byte() - 1) / 64.0;
  if (flags & 4) step *= 1e-300;
  if (flags & 8) step *= 1e300;
  const double minError2 = bytes.Byte() / 170.0 - 0.5;
  return {kind, step, minError2};
}

/// Up to 64 points; the coordinates are multiples of a scale that the bytes choose, from
/// fractions far below 1 to magnitudes near the double range.
void DecodeContour(rectfit::State& s, Bytes& bytes) {
  const std::uint8_t scaleByte = bytes.Byte();
  double scale = (1 + (scaleByte & 7)) / 4096.0;
  if (scaleByte & 8) scale *= 1e-150;
  if (scaleByte & 16) scale *= 1e150;
  if (scaleByte & 32) scale *= 1e150;
  int n = 0;
  double xmin = 1e20, xmax = -1e20, ymin = 1e20, ymax = -1e20;
  while (!bytes.Empty() && n < 64) {
    ++n;
    s.PointX[n] = bytes.Int16() * scale;
    s.PointY[n] = bytes.Int16() * scale;
    xmin = std::fmin(xmin, s.PointX[n]);
    xmax = std::fmax(xmax, s.PointX[n]);
    ymin = std::fmin(ymin, s.PointY[n]);
    ymax = std::fmax(ymax, s.PointY[n]);
  }
  s.PointCount = n;
  s.DataXMin = xmin;
  s.DataXMax = xmax;
  s.DataYMin = ymin;
  s.DataYMax = ymax;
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

void Run(rectfit::State& s, const RunInputs& inputs, int sourceKind) {
  // Every run starts from the contour's own rectangle, as rebuilding the contour sets it.
  s.BoxXMin = s.DataXMin;
  s.BoxXMax = s.DataXMax;
  s.BoxYMin = s.DataYMin;
  s.BoxYMax = s.DataYMax;
  s.Step = inputs.step;
  s.MinError2 = inputs.minError2;
  int counter = 0;
  double graphArea = 0;
  rectfit::RunContext run =
      inputs.kind == RunKind::Calculate ? rectfit::CalculateRun(s) : rectfit::ReplayRun(s, counter);
  run.SourceKind = sourceKind;
  run.SkipZeroStartArea = inputs.kind == RunKind::Picture;
  if (inputs.kind == RunKind::Graph) run.GraphContourArea = &graphArea;
  int moves = 0;
  run.AfterMove = [&moves](int edge) {
    Require(edge >= 1 && edge <= 4, "a move of an edge that does not exist");
    ++moves;
  };
  try {
    rectfit::StartRun(s, run);
    rectfit::IterateMoves(s, run);
    CheckRecords(s, run.StepCount, moves);
    CheckEnd(s, run.StepCount);
    if (inputs.kind != RunKind::Calculate) return;
    const rectfit::Results results = rectfit::ShowResults(s, run);
    Require(std::isfinite(results.Type1) && std::isfinite(results.Type2), "a result not finite");
    Require(results.Type2 >= 0, "a negative type II error shown");
    Require(results.Moves == moves, "the results count other moves");
  } catch (const rectfit::Fault& fault) {
    Require(KnownFault(fault.what()), "a fault that is not the system's");
    Require(run.StepCount <= rectfit::MaxRecords, "a record count beyond the capacity");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A fresh state each time, so that an input behaves the same whenever it is replayed.
  const auto state = std::make_unique<rectfit::State>();
  Bytes bytes(data, size);
  const int sourceKind = bytes.Byte() & 1;
  const RunInputs first = DecodeRun(bytes);
  const RunInputs second = DecodeRun(bytes);
  DecodeContour(*state, bytes);
  Run(*state, first, sourceKind);
  // The second run starts from the contour and the records that the first one left.
  Run(*state, second, sourceKind);
  return 0;
}
