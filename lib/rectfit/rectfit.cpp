#include "rectfit/rectfit.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <span>
#include <stdexcept>

#include "checks/runboxes.h"
#include "checks/runhints.h"
#include "checks/runwarnings.h"
#include "contour/contourfile.h"
#include "contour/contourformat.h"
#include "contour/ellipse.h"
#include "core/realformat.h"
#include "core/scratch.h"
#include "engine/engine.h"
#include "engine/enginestate.h"
#include "engine/runengine.h"
#include "rectfit/exactcache.h"
#include "rectfit/staterun.h"

namespace rectfit {

namespace {

constexpr double Absent = std::numeric_limits<double>::quiet_NaN();

/// The points an ellipse of parameter n samples, about: two halves of n + 1 steps each and one
/// point more for the roundings; beyond the limit the sampling raises its fault when it gets
/// there.
int EllipsePointsFor(double n) {
  if (!(n > 0) || n > MaxPoints) return 0;
  return std::min(2 * static_cast<int>(n) + 4, MaxPoints);
}

std::vector<Point> PointsOf(const ContourPoints& state) {
  // Sized first and filled by index: a plain copy loop, as long contours are copied often.
  std::vector<Point> points(static_cast<std::size_t>(std::max(state.PointCount, 0)));
  for (std::size_t i = 0; i < points.size(); ++i)
    points[i] = {state.PointX[i + 1], state.PointY[i + 1]};
  return points;
}

Box StartOf(const LoadedContour& state) {
  return {state.DataXMin, state.DataXMax, state.DataYMin, state.DataYMax};
}

/// The fault of a point that is NaN or infinite, which no contour holds: the arithmetic would
/// only report an overflow far from its cause.
[[noreturn]] void RaiseNotFinite(const std::vector<Point>& points, std::size_t i) {
  RaiseFault("The points must be finite: points[" + std::to_string(i) + "] is (" +
             ShortestText(points[i].X) + ", " + ShortestText(points[i].Y) + ")");
}

void RequireFinite(const std::vector<Point>& points) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!std::isfinite(points[i].X) || !std::isfinite(points[i].Y)) RaiseNotFinite(points, i);
  }
}

void RequireFinite(const Box& box) {
  if (!std::isfinite(box.XMin) || !std::isfinite(box.XMax) || !std::isfinite(box.YMin) ||
      !std::isfinite(box.YMax))
    RaiseFault("The rectangle must be finite: xmin " + ShortestText(box.XMin) + ", xmax " +
               ShortestText(box.XMax) + ", ymin " + ShortestText(box.YMin) + ", ymax " +
               ShortestText(box.YMax));
}

/// A type II error is a share of the rectangle's area, so a bound beyond [0, 1] is a mistake.
void RequireShares(const std::vector<double>& bounds) {
  for (std::size_t b = 0; b < bounds.size(); ++b) {
    if (!(bounds[b] >= 0 && bounds[b] <= 1))
      RaiseFault("The frontier's bounds must lie in [0, 1]: bounds[" + std::to_string(b) + "] is " +
                 ShortestText(bounds[b]));
  }
}

/// Points 1 to N of a contour made for them.
std::unique_ptr<LoadedContour> ContourHolding(const std::vector<Point>& points) {
  if (points.size() > static_cast<std::size_t>(MaxPoints)) RaiseFault(TooManyPointsText);
  const int count = static_cast<int>(points.size());
  auto state = std::make_unique<LoadedContour>(count);
  for (int i = 0; i < count; ++i) {
    const Point& point = points[static_cast<std::size_t>(i)];
    if (!std::isfinite(point.X) || !std::isfinite(point.Y))
      RaiseNotFinite(points, static_cast<std::size_t>(i));
    state->PointX[static_cast<std::size_t>(i) + 1] = point.X;
    state->PointY[static_cast<std::size_t>(i) + 1] = point.Y;
  }
  state->PointCount = count;
  return state;
}

/// Shifts the contour's points as the contour reader does (always, with `toAxes`) and adds what
/// it subtracted to `shiftX` and `shiftY`.
void PlaceAsFile(LoadedContour& state, bool toAxes, double& shiftX, double& shiftY) {
  double movedX = 0, movedY = 0;
  ContourReadOptions options;
  options.ShiftX = &movedX;
  options.ShiftY = &movedY;
  options.ShiftToAxes = toAxes;
  PlaceFileContour(state, options);
  // At most one of the two shifts of an axis moves it: the first leaves its least value at 0.
  shiftX += movedX;
  shiftY += movedY;
}

/// The shape with every corner moved by (−shiftX, −shiftY).
Shape ShiftedShape(Shape shape, double shiftX, double shiftY) {
  const auto shift = [shiftX, shiftY](Ring& ring) {
    for (Point& p : ring)
      p = Point{p.X - shiftX, p.Y - shiftY};
  };
  for (Part& part : shape.Parts) {
    shift(part.Exterior);
    for (Ring& hole : part.Holes)
      shift(hole);
  }
  return shape;
}

Box Unshifted(const Box& box, double shiftX, double shiftY) {
  return Box{box.XMin + shiftX, box.XMax + shiftX, box.YMin + shiftY, box.YMax + shiftY};
}

/// One line of a table, field by field.
class CsvRow {
 public:
  CsvRow& Text(std::string_view text) {
    if (fields_ > 0) line_ += ',';
    ++fields_;
    line_ += text;
    return *this;
  }
  CsvRow& Number(double value) { return Text(ShortestText(value)); }
  CsvRow& Optional(const std::optional<double>& value) {
    return Text(value ? ShortestText(*value) : std::string());
  }
  std::string Line() const { return line_ + '\n'; }

 private:
  std::string line_;
  int fields_ = 0;
};

/// The edge column of record 1, the starting rectangle, which no move made.
constexpr int NoEdge = 0;

}  // namespace

/// Makes contours from a state the sampling or the reader's placing filled.
class ContourMaker {
 public:
  static Contour From(const LoadedContour& state, ContourKind kind, double shiftX, double shiftY) {
    Contour contour;
    contour.kind_ = kind;
    contour.points_ = PointsOf(state);
    contour.start_ = StartOf(state);
    contour.shiftX_ = shiftX;
    contour.shiftY_ = shiftY;
    return contour;
  }
  /// The sampled ellipse of semi-axes a and b, its starting rectangle [−a, a] × [−b, b].
  /// The contour's points, for a run that takes them over.
  static std::vector<Point>& Points(Contour& contour) { return contour.points_; }
  static Contour Sampled(std::vector<Point> points, double a, double b) {
    Contour contour;
    contour.kind_ = ContourKind::Ellipse;
    contour.points_ = std::move(points);
    contour.start_ = Box{-a, a, -b, b};
    return contour;
  }
};

/// Fills runs from the engine state and counters their run left.
class RunMaker {
 public:
  /// The run that `out` returned on `contour` (its rectangle the run's final one), which left
  /// `memory`; `contour`, when given, is the contour's points already as the run's contour: moved
  /// in, not copied.
  static void Take(Run& run, const LoadedContour& contour, const EngineInputs& in,
                   const EngineMemory& memory, const RunRecords& out, double shiftX, double shiftY,
                   std::vector<Point>* points = nullptr) {
    run.Points = contour.PointCount;
    run.ContourArea = out.ContourArea;
    run.StartError2 = memory.StepError2[1][1];
    run.Step = in.Step;
    run.Threshold = in.Threshold;
    run.Start = StartOf(contour);
    run.Shown = out.Shown.value_or(Results{});
    run.Final = out.Final;
    run.ShiftX = shiftX;
    run.ShiftY = shiftY;
    run.contour_ = points != nullptr ? std::move(*points) : PointsOf(contour);
    run.engineKnown_ = true;
    run.sourceKind_ = in.SourceKind;
    for (int j = 1; j <= 4; ++j)
      run.edgeScores_[j - 1] = memory.EdgeScore[j];
    TakeRecords(run, out.Records, in.Step, memory.ContourAreaCopy);
  }

  /// What the run left, as far as the frontier's greedy series reads it, made again from the
  /// run's values: its points, its inputs and its memory; absent for a loaded run.
  static std::unique_ptr<RunContinuation> Engine(const Run& run) {
    if (!run.engineKnown_) return nullptr;
    const std::size_t records = run.RecordBoxes.size();
    // A run's fields may have been changed since; only a consistent one is continued.
    if (records < 1 || run.Edges.size() != records - 1 || run.RecordError2.size() != records ||
        run.RecordCutArea.size() != records || run.contour_.size() > MaxPoints ||
        records > MaxRecords)
      throw std::invalid_argument("the run's records do not go together");
    auto engine = std::make_unique<RunContinuation>(static_cast<int>(records));
    RunContinuation& e = *engine;
    e.X.reserve(run.contour_.size());
    e.Y.reserve(run.contour_.size());
    for (const Point& point : run.contour_) {
      e.X.push_back(point.X);
      e.Y.push_back(point.Y);
    }
    e.In.X = e.X;
    e.In.Y = e.Y;
    e.In.SourceKind = run.sourceKind_;
    e.In.Step = run.Step;
    e.In.Threshold = run.Threshold;
    e.In.Start = run.Start;
    EngineMemory& m = e.Memory;
    for (int j = 1; j <= 4; ++j)
      m.EdgeScore[j] = run.edgeScores_[j - 1];
    e.StepCount = static_cast<int>(records);
    for (int r = 1; r <= e.StepCount; ++r) {
      const auto i = static_cast<std::size_t>(r - 1);
      m.MakeRoomForRecord(r);
      m.ChosenEdge[r] = r == 1 ? EdgeRight : static_cast<int>(run.Edges[i - 1]);
      for (int j = 1; j <= 4; ++j) {
        m.StepError2[r][j] = run.RecordError2[i][j - 1];
        m.StepCutArea[r][j] = run.RecordCutArea[i][j - 1];
      }
    }
    return engine;
  }
  static ExactCache& Cache(const Run& run) { return *run.exact_; }
  static void TakeShape(Run& run, std::vector<Point> chain) { run.shapeChain_ = std::move(chain); }

 private:
  static void TakeRecords(Run& run, const std::vector<RunRecord>& records, double step,
                          double contourAreaCopy) {
    const std::size_t count = records.size();
    run.Edges.clear();
    run.Edges.reserve(count);
    std::vector<int> chosenEdge(count + 1, EdgeRight);
    for (std::size_t r = 1; r <= count; ++r) {
      chosenEdge[r] = records[r - 1].Edge;
      if (r >= 2) run.Edges.push_back(chosenEdge[r]);
    }
    run.RecordBoxes = RecordBoxes(run.Start, chosenEdge, step, static_cast<int>(count));
    run.RecordInputBoxes.clear();
    run.RecordInputBoxes.reserve(count);
    for (const Box& box : run.RecordBoxes)
      run.RecordInputBoxes.push_back(Unshifted(box, run.ShiftX, run.ShiftY));
    run.RecordType1.resize(count);
    run.RecordType2.resize(count);
    run.RecordError2.resize(count);
    run.RecordCutArea.resize(count);
    // The running sum of the cut areas, added in the order and with the stores of the results.
    double cutSoFar = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const RunRecord& record = records[i];
      const int edge = record.Edge;
      if (i >= 1) cutSoFar = FiniteOrFault(cutSoFar + record.CutArea[edge]);
      run.RecordType1[i] = Divide(cutSoFar, contourAreaCopy);
      run.RecordType2[i] = record.Error2[edge];
      for (int j = 1; j <= 4; ++j) {
        run.RecordError2[i][j - 1] = record.Error2[j];
        run.RecordCutArea[i][j - 1] = record.CutArea[j];
      }
    }
  }
};

Contour Contour::Ellipse(double a, double b, double n) {
  return ContourMaker::Sampled(SampleEllipsePoints(a, b, n, EllipsePointsFor(n)), a, b);
}

Contour Contour::FromFile(const std::string& fileName, const ContourLayout& layout,
                          bool shiftToAxes) {
  std::vector<Point> points;
  for (const Point& point : ReadContourPoints(fileName, layout))
    points.push_back({point.X, point.Y});
  return FromPoints(std::move(points), shiftToAxes);
}

Contour Contour::FromPoints(std::vector<Point> points, bool shiftToAxes) {
  const std::unique_ptr<LoadedContour> state = ContourHolding(points);
  double shiftX = 0, shiftY = 0;
  PlaceAsFile(*state, shiftToAxes, shiftX, shiftY);
  return ContourMaker::From(*state, ContourKind::Points, shiftX, shiftY);
}

Run::Run() : exact_(std::make_shared<ExactCache>()) {}

Box Run::FinalInInput() const {
  return Unshifted(Final, ShiftX, ShiftY);
}

const std::optional<ContourPolygon>& Run::Polygon() const {
  ExactCache& cache = *exact_;
  cache.PolygonDone([this, &cache] {
    cache.Polygon = OnShape() ? PolygonOfSimpleCorners(shapeChain_) : MakeContourPolygon(contour_);
  });
  return cache.Polygon;
}

Box Run::LatticeStart() const {
  if (!OnShape()) return Start;
  Shape chain;
  chain.Parts.push_back({shapeChain_, {}});
  return BoundsOf(chain);
}

const ExactErrors& Run::FinalExact() const {
  ExactCache& cache = *exact_;
  cache.FinalDone([this, &cache] {
    cache.Final = rectfit::ExactErrorsOf(Polygon(), Final);
    cache.FinalKnown = true;
  });
  return cache.Final;
}

const std::vector<ExactErrors>& Run::RecordExact() const {
  ExactCache& cache = *exact_;
  cache.RecordsDone([this, &cache] {
    cache.Records = ExactErrorsOfRecords(Polygon(), RecordBoxes);
    cache.Type1.reserve(cache.Records.size());
    cache.Type2.reserve(cache.Records.size());
    for (const ExactErrors& figures : cache.Records) {
      cache.Type1.push_back(figures.Type1.value_or(Absent));
      cache.Type2.push_back(figures.Type2.value_or(Absent));
    }
    cache.RecordsKnown = true;
  });
  return cache.Records;
}

const std::vector<double>& Run::RecordExactType1() const {
  RecordExact();
  return exact_->Type1;
}

const std::vector<double>& Run::RecordExactType2() const {
  RecordExact();
  return exact_->Type2;
}

namespace {

/// A densified contour's longest segment, as a share of the step.
constexpr double DensifyShare = 0.25;

/// The contour of a run on `points`, densified first when the run asks for it. (A conditional
/// between the densified points and `points` would copy `points` when they are taken as they are.)
std::unique_ptr<LoadedContour> RunContourOf(const std::vector<Point>& points,
                                            const RunParams& params) {
  if (!params.Densify) return ContourHolding(points);
  return ContourHolding(Densified(points, params.Step * DensifyShare));
}

/// The engine memory that a thread's runs of their own contours start from, made fresh for each.
struct KeptMemory {
  EngineMemory Memory{CapacityFor(0).Records};
  RunRecords Records;
};

/// What a run on one ring of a shape adds: the shape's chain in the run's frame, and the
/// warning's figures.
struct ShapeOfRun {
  std::vector<Point> Chain;
  std::vector<double> Figures;
};

/// The run on a contour placed and ready, from its current rectangle, of a contour from `kind`,
/// and what the shifts subtracted; `contour`, when given, holds the contour's points as they
/// are, for the run to keep.
Run RunOn(LoadedContour& s, ContourKind kind, const RunParams& params, double shiftX, double shiftY,
          ShapeOfRun* shape = nullptr, std::vector<Point>* contour = nullptr) {
  const auto count = static_cast<std::size_t>(s.PointCount);
  EngineInputs in;
  in.X = std::span<const double>(s.PointX).subspan(1, count);
  in.Y = std::span<const double>(s.PointY).subspan(1, count);
  in.Holder = &s;
  in.Start = CurrentBox(s);
  in.Step = params.Step;
  in.Threshold = params.Threshold;
  in.SourceKind = kind;
  // A fresh memory, as a run of its own starts from; the thread's spare one keeps its room.
  ThreadScratch<KeptMemory> kept;
  EngineMemory& memory = kept->Memory;
  memory.MakeFresh(CapacityFor(0).Records);
  RunRecords& out = kept->Records;
  try {
    RunEngine(in, memory, out);
  } catch (const Fault& fault) {
    // The hint's own run starts from the contour's extremes.
    in.Start = StartOf(s);
    RaiseFault(RunFaultMessage(fault.what(), in, memory));
  }
  s.BoxXMin = out.Final.XMin;
  s.BoxXMax = out.Final.XMax;
  s.BoxYMin = out.Final.YMin;
  s.BoxYMax = out.Final.YMax;
  Run run;
  RunMaker::Take(run, s, in, memory, out, shiftX, shiftY, contour);
  if (shape != nullptr) RunMaker::TakeShape(run, std::move(shape->Chain));
  // Simple means a polygon was made, as the windows' check has it: a simple polygon whose area
  // overflows has no exact type I error, yet is simple all the same.
  run.Warnings = CheckRun({s, params.Threshold, kind, run.Shown, run.FinalExact(),
                           run.Polygon().has_value(), shiftX, shiftY});
  if (shape != nullptr && !shape->Figures.empty())
    run.Warnings.push_back({WarningKind::PartOfShape, Estimate::None, shape->Figures});
  return run;
}

}  // namespace

namespace {

/// Whether the run takes the contour's points as they are: not densified, not shifted again.
bool RunsPointsAsGiven(const Contour& contour, const RunParams& params) {
  return !params.Densify && !(contour.Kind() == ContourKind::Points && params.ShiftToAxes);
}

/// The run on `contour`; `given`, when the run takes its points as they are, holds them for the
/// run to keep as its contour.
Run ApproximateContour(const Contour& contour, const RunParams& params, std::vector<Point>* given) {
  std::unique_ptr<LoadedContour> state = RunContourOf(contour.Points(), params);
  LoadedContour& s = *state;
  const bool handedIn = contour.Kind() == ContourKind::Points;
  const Box& start = contour.Start();
  s.BoxXMin = s.DataXMin = start.XMin;
  s.BoxXMax = s.DataXMax = start.XMax;
  s.BoxYMin = s.DataYMin = start.YMin;
  s.BoxYMax = s.DataYMax = start.YMax;
  double shiftX = contour.ShiftX(), shiftY = contour.ShiftY();
  if (handedIn && params.ShiftToAxes) PlaceAsFile(s, true, shiftX, shiftY);
  return RunOn(s, contour.Kind(), params, shiftX, shiftY, nullptr, given);
}

}  // namespace

Run Approximate(const Contour& contour, const RunParams& params) {
  return ApproximateContour(contour, params, nullptr);
}

Run Approximate(Contour&& contour, const RunParams& params) {
  // The state copies the points first; the run takes them over at its end.
  return ApproximateContour(
      contour, params,
      RunsPointsAsGiven(contour, params) ? &ContourMaker::Points(contour) : nullptr);
}

namespace {

/// Whether the state's points 1 to N are `points` bit for bit: no shift moved any, no densifying
/// added any.
bool HoldsBitForBit(const ContourPoints& state, const std::vector<Point>& points) {
  if (static_cast<std::size_t>(std::max(state.PointCount, 0)) != points.size()) return false;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (std::bit_cast<std::uint64_t>(state.PointX[i + 1]) !=
            std::bit_cast<std::uint64_t>(points[i].X) ||
        std::bit_cast<std::uint64_t>(state.PointY[i + 1]) !=
            std::bit_cast<std::uint64_t>(points[i].Y))
      return false;
  }
  return true;
}

/// The run on points handed in; `given`, when not null, holds `points` for the run to keep as
/// its contour where its state holds them as they are.
Run ApproximatePoints(const std::vector<Point>& points, const RunParams& params,
                      std::vector<Point>* given) {
  std::unique_ptr<LoadedContour> state = RunContourOf(points, params);
  double shiftX = 0, shiftY = 0;
  PlaceAsFile(*state, params.ShiftToAxes, shiftX, shiftY);
  if (given != nullptr && !HoldsBitForBit(*state, points)) given = nullptr;
  return RunOn(*state, ContourKind::Points, params, shiftX, shiftY, nullptr, given);
}

}  // namespace

Run Approximate(const std::vector<Point>& points, const RunParams& params) {
  return ApproximatePoints(points, params, nullptr);
}

Run Approximate(std::vector<Point>&& points, const RunParams& params) {
  return ApproximatePoints(points, params, &points);
}

Run Approximate(const Shape& shape, const RunParams& params, std::optional<std::size_t> part) {
  RequireValidShape(shape);
  const std::size_t chosen = part.value_or(LargestPartOf(shape));
  if (chosen >= shape.Parts.size())
    RaiseFault("The shape has no part " + std::to_string(chosen) + " (it has " +
               std::to_string(shape.Parts.size()) + ")");
  const Ring& given = shape.Parts[chosen].Exterior;
  std::unique_ptr<LoadedContour> state = RunContourOf(given, params);
  double shiftX = 0, shiftY = 0;
  PlaceAsFile(*state, params.ShiftToAxes, shiftX, shiftY);
  const std::size_t rings = RingCountOf(shape);
  ShapeOfRun whole{ShiftedChainOf(shape, shiftX, shiftY), {}};
  if (rings > 1)
    whole.Figures = {static_cast<double>(chosen), static_cast<double>(shape.Parts.size()),
                     static_cast<double>(rings)};
  return RunOn(*state, ContourKind::Points, params, shiftX, shiftY, &whole);
}

Run RunOfState(const EngineState& state, const RunCounters& counters, const Results& shown,
               double shiftX, double shiftY) {
  EngineInputs in;
  in.Step = state.Step;
  in.Threshold = state.MinError2;
  in.SourceKind = counters.SourceKind;
  RunRecords out;
  CopyRecords(state, counters.StepCount, out.Records);
  out.Final = CurrentBox(state);
  out.ContourArea = state.ContourArea;
  out.Shown = shown;
  Run run;
  RunMaker::Take(run, state, in, state, out, shiftX, shiftY);
  return run;
}

void GiveWholeShape(Run& run, std::vector<Point> chain) {
  RunMaker::TakeShape(run, std::move(chain));
}

void GivePolygon(const Run& run, const std::optional<ContourPolygon>& polygon) {
  ExactCache& cache = RunMaker::Cache(run);
  cache.PolygonDone([&cache, &polygon] { cache.Polygon = polygon; });
}

Optimum FindOptimum(const Run& run, std::optional<double> step, const OptimumOptions& options) {
  const OptimumReport report =
      FindOptima(run.Polygon(), run.LatticeStart(), step.value_or(run.Step), {run.Threshold},
                 run.RecordBoxes, options);
  return Optimum{report.Grid, report.Best.front()};
}

Optimum FindOptimum(const Contour& contour, double threshold, double step,
                    const OptimumOptions& options) {
  const OptimumReport report = FindOptima(MakeContourPolygon(contour.Points()), contour.Start(),
                                          step, {threshold}, {}, options);
  return Optimum{report.Grid, report.Best.front()};
}

Optimum FindOptimum(const Shape& shape, double threshold, double step,
                    const OptimumOptions& options) {
  RequireValidShape(shape);
  const OptimumReport report =
      FindOptima(ShapePolygonOf(shape), BoundsOf(shape), step, {threshold}, {}, options);
  return Optimum{report.Grid, report.Best.front()};
}

double StepOfLines(const Shape& shape, double lines) {
  if (!(lines > 0) || !std::isfinite(lines))
    RaiseFault("The number of lines must be a positive number");
  const Box bounds = BoundsOf(shape);
  return std::max(bounds.XMax - bounds.XMin, bounds.YMax - bounds.YMin) / lines;
}

namespace {

Best BestOf(const std::optional<ContourPolygon>& polygon, double threshold,
            const std::vector<Box>& hints, double shiftX, double shiftY,
            const BestOptions& options) {
  Best best;
  if (!polygon) return best;
  best.Fit = FindBestFit(*polygon, threshold, hints, options);
  if (best.Fit) best.InputRectangle = Unshifted(best.Fit->Rectangle, shiftX, shiftY);
  return best;
}

}  // namespace

Best FindBest(const Contour& contour, double threshold, const BestOptions& options) {
  return BestOf(MakeContourPolygon(contour.Points()), threshold, {}, contour.ShiftX(),
                contour.ShiftY(), options);
}

Best FindBest(const Run& run, const BestOptions& options) {
  return BestOf(run.Polygon(), run.Threshold, run.RecordBoxes, run.ShiftX, run.ShiftY, options);
}

Best FindBest(const Shape& shape, double threshold, const BestOptions& options) {
  RequireValidShape(shape);
  // Areas near the origin keep their digits: a shape far from it is searched moved there.
  const Box bounds = BoundsOf(shape);
  const Shape moved = ShiftedShape(shape, bounds.XMin, bounds.YMin);
  // Each part's own bounding box starts the search too: where it is within the threshold only
  // at the threshold itself (a hole inside it, nothing around it), no cell's centre finds it.
  std::vector<Box> partBoxes;
  for (const Part& part : moved.Parts)
    partBoxes.push_back(BoundsOf(Shape{{part}}));
  return BestOf(ShapePolygonOf(moved), threshold, partBoxes, bounds.XMin, bounds.YMin, options);
}

BestOptions TurnedBestOptions() {
  BestOptions options;
  options.Tolerance = TurnedTolerance;
  return options;
}

TurnedBest FindBestTurned(const Contour& contour, double threshold, const BestOptions& options) {
  std::vector<Point> corners = DistinctCorners(contour.Points());
  if (!IsSimplePolygon(corners)) return {};
  for (Point& v : corners) {
    v.X += contour.ShiftX();
    v.Y += contour.ShiftY();
  }
  return {FindBestTurnedFit(corners, threshold, options)};
}

TurnedBest FindBestTurned(const Shape& shape, double threshold, const BestOptions& options) {
  RequireValidShape(shape);
  return {FindBestTurnedFit(ChainOf(shape), threshold, options)};
}

Frontier FindFrontier(const Run& run, const std::vector<double>& bounds, std::optional<double> step,
                      const OptimumOptions& options) {
  const std::unique_ptr<RunContinuation> engine = RunMaker::Engine(run);
  if (!engine)
    throw std::invalid_argument("the frontier needs the run itself, not one loaded from bytes");
  RequireShares(bounds);
  return StudyLattice(engine->In, engine->Memory, engine->StepCount, run.Polygon(),
                      step.value_or(run.Step), bounds, options, run.LatticeStart());
}

std::string RecordsCsv(const Run& run) {
  std::string csv(RecordsHeader);
  csv += '\n';
  const std::vector<ExactErrors>& exacts = run.RecordExact();
  for (std::size_t i = 0; i < run.RecordBoxes.size(); ++i) {
    const Box& box = run.RecordBoxes[i];
    const Box& input = run.RecordInputBoxes[i];
    const std::int64_t edge = i >= 1 ? run.Edges[i - 1] : NoEdge;
    CsvRow row;
    row.Text(std::to_string(i + 1)).Text(std::to_string(edge));
    row.Number(box.XMin).Number(box.XMax).Number(box.YMin).Number(box.YMax);
    row.Number(run.RecordType1[i]).Number(run.RecordType2[i]);
    row.Optional(exacts[i].Type1).Optional(exacts[i].Type2);
    for (const double value : run.RecordError2[i])
      row.Number(value);
    for (const double value : run.RecordCutArea[i])
      row.Number(value);
    row.Number(input.XMin).Number(input.XMax).Number(input.YMin).Number(input.YMax);
    csv += row.Line();
  }
  return csv;
}

std::string ContourFileText(const std::vector<Point>& points) {
  std::string text;
  for (const Point& point : points)
    AppendContourLine(text, point.X, point.Y);
  return text;
}

ExactErrors ExactErrorsOf(const std::vector<Point>& points, const Box& box) {
  RequireFinite(points);
  RequireFinite(box);
  return ExactErrorsOf(MakeContourPolygon(points), box);
}

ExactErrors ExactErrorsOf(const Shape& shape, const Box& box) {
  RequireValidShape(shape);
  return ExactErrorsOf(ShapePolygonOf(shape), box);
}

ExactErrors ExactErrorsOf(const Contour& contour, const Box& box) {
  return ExactErrorsOf(contour.Points(), box);
}

}  // namespace rectfit
