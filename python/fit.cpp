#include "python/fit.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <system_error>

#include "contour/contourfile.h"
#include "contour/ellipse.h"
#include "core/fault.h"
#include "core/forminputs.h"
#include "engine/runhints.h"

namespace rectfit {

namespace {

constexpr double Absent = std::numeric_limits<double>::quiet_NaN();

/// The main window's fields a, b and n holding numbers: each as its shortest text that reads
/// back as the same double, so the sampling gets exactly the numbers given.
class NumberFields : public FormInputs {
 public:
  explicit NumberFields(const EllipseInputs& ellipse)
      : values_{0, ellipse.A, ellipse.B, ellipse.N} {}

  std::string FieldText(int edit) const override {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, values_.at(edit)).ptr;
    return std::string(text, end);
  }
  bool EllipseSelected() const override { return true; }
  std::string OpenFileName() const override { return {}; }
  double ToReal(const std::string& text) const override {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
  }

 private:
  std::array<double, 4> values_;
};

std::vector<Vertex> PointsOf(const State& state) {
  std::vector<Vertex> points;
  points.reserve(static_cast<std::size_t>(std::max(state.PointCount, 0)));
  for (int i = 1; i <= state.PointCount; ++i)
    points.push_back({state.PointX[i], state.PointY[i]});
  return points;
}

void StorePoints(State& state, const PointView& points) {
  if (points.Count > MaxPoints) RaiseFault(TooManyPointsText);
  for (int i = 0; i < points.Count; ++i) {
    state.PointX[i + 1] = points.X(i);
    state.PointY[i + 1] = points.Y(i);
  }
  state.PointCount = points.Count;
  // Where the reader's point counter stops.
  state.LoopIndex = points.Count + 1;
}

Box Unshifted(const Box& box, double shiftX, double shiftY) {
  return Box{box.XMin + shiftX, box.XMax + shiftX, box.YMin + shiftY, box.YMax + shiftY};
}

/// The approximation and its results, as Calculate runs them once the contour is in place, with
/// the same hints on its faults.
void RunAndTake(FitRun& fit, State& state) {
  RunContext run = CalculateRun(state);
  Results shown;
  try {
    StartRun(state, run);
    IterateMoves(state, run);
    shown = ShowResults(state, run);
  } catch (const Fault& fault) {
    RaiseFault(RunFaultMessage(fault.what(), state));
  }
  fit.TakeFrom(state, shown, state.StepCount);
}

}  // namespace

int FirstNonFiniteRow(const PointView& points) {
  for (int i = 0; i < points.Count; ++i) {
    if (!std::isfinite(points.X(i)) || !std::isfinite(points.Y(i))) return i;
  }
  return -1;
}

std::vector<Vertex> EllipsePoints(const EllipseInputs& ellipse) {
  auto state = std::make_unique<State>();
  GenerateEllipse(*state, NumberFields(ellipse), state->LoopIndex);
  return PointsOf(*state);
}

std::vector<Vertex> ContourFilePoints(const std::string& fileName) {
  auto state = std::make_unique<State>();
  ContourReadOptions asRead;
  asRead.AsRead = true;
  ReadContourFile(*state, fileName, state->LoopIndex, asRead);
  return PointsOf(*state);
}

void FitRun::TakeFrom(const State& state, const Results& shown, int stepCount) {
  Points = state.PointCount;
  ContourArea = state.ContourArea;
  StartError2 = state.StepError2[1][1];
  Step = state.Step;
  Threshold = state.MinError2;
  Start = Box{state.DataXMin, state.DataXMax, state.DataYMin, state.DataYMax};
  Shown = shown;
  Final = CurrentBox(state);
  contour_ = PointsOf(state);

  const auto records = static_cast<std::size_t>(std::max(stepCount, 0));
  Edges.clear();
  for (int r = 2; r <= stepCount; ++r)
    Edges.push_back(state.ChosenEdge[r]);
  RecordBoxes = rectfit::RecordBoxes(state, stepCount);
  RecordInputBoxes.clear();
  for (const Box& box : RecordBoxes)
    RecordInputBoxes.push_back(Unshifted(box, ShiftX, ShiftY));
  RecordType1.resize(records);
  RecordType2.resize(records);
  RecordError2.resize(records);
  RecordCutArea.resize(records);
  // The running sum of the cut areas, added in the order and with the stores of the results.
  double cutSoFar = 0;
  for (int r = 1; r <= stepCount; ++r) {
    const auto i = static_cast<std::size_t>(r - 1);
    const int edge = state.ChosenEdge[r];
    if (r >= 2) cutSoFar = Stored(cutSoFar + state.StepCutArea[r][edge]);
    RecordType1[i] = Divide(cutSoFar, state.ContourAreaCopy);
    RecordType2[i] = state.StepError2[r][edge];
    for (int j = 1; j <= 4; ++j) {
      RecordError2[i][j - 1] = state.StepError2[r][j];
      RecordCutArea[i][j - 1] = state.StepCutArea[r][j];
    }
  }
}

Box FitRun::FinalInInput() const {
  return Unshifted(Final, ShiftX, ShiftY);
}

FitOptimum FitRun::Optimum(std::optional<double> step, const OptimumOptions& options) {
  const OptimumReport report =
      FindOptima(Polygon(), Start, step.value_or(Step), {Threshold}, RecordBoxes, options);
  return FitOptimum{report.Grid, report.Best.front()};
}

const std::optional<ContourPolygon>& FitRun::Polygon() {
  std::call_once(polygonDone_, [this] { polygon_ = MakeContourPolygon(contour_); });
  return polygon_;
}

const ExactErrors& FitRun::FinalExact() {
  std::call_once(finalDone_, [this] { finalExact_ = ExactErrorsOf(Polygon(), Final); });
  return finalExact_;
}

const std::vector<double>& FitRun::RecordExactType1() {
  std::call_once(recordsDone_, [this] {
    const std::vector<ExactErrors> exact = ExactErrorsOfRecords(Polygon(), RecordBoxes);
    recordExact1_.reserve(exact.size());
    recordExact2_.reserve(exact.size());
    for (const ExactErrors& figures : exact) {
      recordExact1_.push_back(figures.Type1.value_or(Absent));
      recordExact2_.push_back(figures.Type2.value_or(Absent));
    }
  });
  return recordExact1_;
}

const std::vector<double>& FitRun::RecordExactType2() {
  RecordExactType1();
  return recordExact2_;
}

void FitEllipse(FitRun& fit, const EllipseInputs& ellipse, double step, double threshold) {
  auto state = std::make_unique<State>();
  state->MinError2 = threshold;
  state->Step = step;
  state->SourceKind = 0;
  GenerateEllipse(*state, NumberFields(ellipse), state->LoopIndex);
  RunAndTake(fit, *state);
}

void FitPoints(FitRun& fit, const PointView& points, double step, double threshold) {
  auto state = std::make_unique<State>();
  state->MinError2 = threshold;
  state->Step = step;
  state->SourceKind = 1;
  StorePoints(*state, points);
  ContourReadOptions shifts;
  shifts.ShiftX = &fit.ShiftX;
  shifts.ShiftY = &fit.ShiftY;
  PlaceFileContour(*state, shifts);
  RunAndTake(fit, *state);
}

ExactErrors ExactErrorsOfPoints(const PointView& points, const Box& box) {
  std::vector<Vertex> corners;
  corners.reserve(static_cast<std::size_t>(points.Count));
  for (int i = 0; i < points.Count; ++i)
    corners.push_back({points.X(i), points.Y(i)});
  return ExactErrorsOf(MakeContourPolygon(corners), box);
}

}  // namespace rectfit
