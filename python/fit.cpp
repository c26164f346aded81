/*
 * Runs the approximation without a window and keeps its outcome in a FitRun. FitEllipse and
 * FitPoints each fill a fresh State with the contour, and RunAndTake then runs the engine on it,
 * copies the results out and checks them, after which the State is dropped. The FitRun keeps the
 * contour, so it can work out exact errors and search for an optimum later; these figures are
 * computed once and cached. Saved and Load turn a FitRun into bytes and back, and must name the
 * same fields in the same order.
 */
#include "python/fit.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <type_traits>

#include "checks/runboxes.h"
#include "checks/runhints.h"
#include "contour/contourfile.h"
#include "contour/ellipse.h"
#include "core/fault.h"
#include "core/forminputs.h"
#include "core/processors.h"
#include "core/realformat.h"

namespace rectfit {

namespace {

// Stands for a missing figure in the plain vectors of doubles. NaN is unequal even to itself, so
// it has to be tested with isnan.
constexpr double Absent = std::numeric_limits<double>::quiet_NaN();

/// The main window's fields a, b and n holding numbers: each as its shortest text that reads
/// back as the same double, so the sampling gets exactly the numbers given.
class NumberFields : public FormInputs {
 public:
  // The leading 0 is a filler, so that indexes 1, 2 and 3 give A, B and N.
  explicit NumberFields(const EllipseInputs& ellipse)
      : values_{0, ellipse.A, ellipse.B, ellipse.N} {}

  std::string FieldText(int edit) const override { return ShortestText(values_.at(edit)); }
  bool EllipseSelected() const override { return true; }
  std::string OpenFileName() const override { return {}; }
  // from_chars expects a point as the decimal mark whatever the locale; text that holds no number
  // leaves the value at 0.
  double ToReal(const std::string& text) const override {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
  }

 private:
  std::array<double, 4> values_;
};

// Moves the state's points, counted from 1, into a vector counted from 0. A negative count gives
// an empty vector, as the cast alone would turn it into a huge size.
std::vector<Vertex> PointsOf(const State& state) {
  std::vector<Vertex> points;
  points.reserve(static_cast<std::size_t>(std::max(state.PointCount, 0)));
  for (int i = 1; i <= state.PointCount; ++i)
    points.push_back({state.PointX[i], state.PointY[i]});
  return points;
}

void StorePoints(State& state, const PointView& points) {
  // Checked before the first store, so a contour that is too long leaves the state's points
  // untouched.
  if (points.Count > MaxPoints) RaiseFault(TooManyPointsText);
  for (int i = 0; i < points.Count; ++i) {
    state.PointX[i + 1] = points.X(i);
    state.PointY[i + 1] = points.Y(i);
  }
  state.PointCount = points.Count;
  // Where the reader's point counter stops.
  state.LoopIndex = points.Count + 1;
}

// The shift was subtracted from the points, so it is added back: with a shift of 3 in x, a box
// from 0 to 4 becomes 3 to 7.
Box Unshifted(const Box& box, double shiftX, double shiftY) {
  return Box{box.XMin + shiftX, box.XMax + shiftX, box.YMin + shiftY, box.YMax + shiftY};
}

/// The approximation and its results, as Calculate runs them once the contour is in place, with
/// the same hints on its faults.
void RunAndTake(FitRun& fit, State& state) {
  // `fit` must be a new FitRun. Its once flags cannot be rearmed, so a second run into the same
  // object would keep the polygon and exact figures of the first.
  RunContext run = CalculateRun(state);
  Results shown;
  try {
    StartRun(state, run);
    IterateMoves(state, run);
    shown = ShowResults(state, run);
  } catch (const Fault& fault) {
    // The fault is raised again with the message made from the state. Nothing has been taken into
    // `fit` from the run at this point; other exceptions pass through unchanged.
    RaiseFault(RunFaultMessage(fault.what(), state));
  }
  fit.TakeFrom(state, shown, state.StepCount);
  // Comes after TakeFrom, since FinalExact needs the contour and the final box stored there. The
  // final rectangle's exact errors are therefore known after every completed run, while those of
  // the records still wait for a first request.
  fit.Warnings = CheckRun({state, shown, fit.FinalExact(), fit.FinalExact().Type1.has_value()});
}

/// What the first bytes of a saved run say: what wrote them, and in which layout (2: with the
/// warnings after the contour).
constexpr std::string_view SavedRunTag = "rectfit.FitRun/2";

/// The last of WarningKind and of Estimate, so that a loaded warning is one the check can give.
constexpr WarningKind LastWarningKind = WarningKind::NotSimple;
// Both limits have to follow their enums: a kind or estimate added after the last one would be
// saved but refused on loading.
constexpr Estimate LastEstimate = Estimate::Type2;

/// Appends values as their bytes, vectors after their length.
class Saver {
 public:
  template <typename T>
  Saver& Value(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    // The bytes are the value's memory as it stands, so byte order and struct layout are those of
    // the program that saved it.
    bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
    return *this;
  }
  template <typename T>
  Saver& Values(const std::vector<T>& values) {
    static_assert(std::is_trivially_copyable_v<T>);
    // The length has a fixed width of 64 bits. Three 8-byte doubles thus take 8 + 24 = 32 bytes,
    // and an empty vector takes 8.
    Value(static_cast<std::uint64_t>(values.size()));
    if (!values.empty())
      bytes_.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
    return *this;
  }
  Saver& Flag(bool value) { return Value(static_cast<std::uint8_t>(value ? 1 : 0)); }
  Saver& Optional(const std::optional<double>& value) {
    // The number is written even when absent, as 0, so the loader always reads a flag and a
    // double.
    return Flag(value.has_value()).Value(value.value_or(0));
  }
  // Gives the buffer away, hence callable only on an expiring Saver, as the last step.
  std::string Bytes() && { return std::move(bytes_); }

 private:
  std::string bytes_;
};

/// Reads back what a Saver wrote, in the same order.
class Loader {
 public:
  // Only a view is held, so the caller's bytes must outlive the loader.
  explicit Loader(std::string_view bytes) : bytes_(bytes) {}

  template <typename T>
  void Value(T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    // Copied rather than cast, because a value may start at any offset and need not be aligned for
    // its type.
    std::memcpy(&value, Take(sizeof value), sizeof value);
  }
  template <typename T>
  void Values(std::vector<T>& values) {
    std::uint64_t count = 0;
    Value(count);
    // Tested before resizing, so a wrong length cannot ask for a huge allocation. Dividing avoids
    // an overflow in count * sizeof(T): with 20 bytes left, 2 doubles pass and 3 are refused.
    if (count > bytes_.size() / sizeof(T)) Refuse();
    values.resize(static_cast<std::size_t>(count));
    // An empty vector may have no storage to copy into.
    if (!values.empty())
      std::memcpy(values.data(), Take(values.size() * sizeof(T)), values.size() * sizeof(T));
  }
  bool Flag() {
    std::uint8_t value = 0;
    Value(value);
    if (value > 1) Refuse();
    return value == 1;
  }
  void Optional(std::optional<double>& value) {
    const bool present = Flag();
    double number = 0;
    Value(number);
    value = present ? std::optional<double>(number) : std::nullopt;
  }
  bool AtEnd() const { return bytes_.empty(); }
  [[noreturn]] static void Refuse() {
    throw std::invalid_argument("not the bytes of a saved rectfit run");
  }

 private:
  // Every read goes through here, so none passes the end. Only the view moves on; the returned
  // pointer still refers to the caller's bytes.
  const char* Take(std::size_t count) {
    if (count > bytes_.size()) Refuse();
    const char* start = bytes_.data();
    bytes_.remove_prefix(count);
    return start;
  }
  std::string_view bytes_;
};

/// Reads the warnings that Saved wrote, refusing a kind the check has not got.
void LoadWarnings(Loader& in, std::vector<RunWarning>& warnings) {
  std::uint64_t count = 0;
  in.Value(count);
  // A kind comes at most once for each estimate.
  if (count > 2 * (static_cast<std::uint64_t>(LastWarningKind) + 1)) Loader::Refuse();
  warnings.resize(static_cast<std::size_t>(count));
  for (RunWarning& warning : warnings) {
    in.Value(warning.Kind);
    in.Value(warning.Of);
    in.Values(warning.Figures);
    // Copied bytes can put any number into an enum, so both are held to the range from zero to
    // their last value before anything uses them.
    if (warning.Kind < WarningKind{} || warning.Kind > LastWarningKind || warning.Of < Estimate{} ||
        warning.Of > LastEstimate)
      Loader::Refuse();
  }
}

}  // namespace

// The row counts from 0, and one bad coordinate of the two is enough.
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

std::vector<Vertex> ContourFilePoints(const std::string& fileName, const ContourLayout& layout) {
  std::vector<Vertex> points;
  for (const PlanePoint& point : ReadContourPoints(fileName, layout))
    points.push_back({point.X, point.Y});
  return points;
}

// Copies everything out of `state`, so the run no longer depends on it. ShiftX and ShiftY must be
// set beforehand, because RecordInputBoxes are moved back by them here.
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
  // Record 1 is the start and has no move, so there is one edge fewer than records: 5 records give
  // 4 edges, and 1 record gives none.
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
    if (r >= 2) cutSoFar = FiniteOrFault(cutSoFar + state.StepCutArea[r][edge]);
    RecordType1[i] = Divide(cutSoFar, state.ContourAreaCopy);
    RecordType2[i] = state.StepError2[r][edge];
    for (int j = 1; j <= 4; ++j) {
      // The state counts the four edges from 1, the arrays from 0.
      RecordError2[i][j - 1] = state.StepError2[r][j];
      RecordCutArea[i][j - 1] = state.StepCutArea[r][j];
    }
  }
}

Box FitRun::FinalInInput() const {
  return Unshifted(Final, ShiftX, ShiftY);
}

// One threshold is passed, so the first entry of Best is the answer to it.
FitOptimum FitRun::Optimum(std::optional<double> step, const OptimumOptions& options) {
  const OptimumReport report =
      FindOptima(Polygon(), Start, step.value_or(Step), {Threshold}, RecordBoxes, options);
  return FitOptimum{report.Grid, report.Best.front()};
}

const std::optional<ContourPolygon>& FitRun::Polygon() {
  // Threads that ask together wait for one of them to build the polygon. If building throws, the
  // flag stays unset and the next call tries again. The contour must be in place before the first
  // call, as later changes would not be seen.
  std::call_once(polygonDone_, [this] { polygon_ = MakeContourPolygon(contour_); });
  return polygon_;
}

const ExactErrors& FitRun::FinalExact() {
  std::call_once(finalDone_, [this] {
    finalExact_ = ExactErrorsOf(Polygon(), Final);
    // Set after the figures are stored: Saved reads this flag without going through call_once, and
    // may copy the figures only when they are complete.
    finalKnown_ = true;
  });
  return finalExact_;
}

const std::vector<double>& FitRun::RecordExactType1() {
  std::call_once(recordsDone_, [this] {
    const std::vector<ExactErrors> exact = ExactErrorsOfRecords(Polygon(), RecordBoxes);
    // Both vectors are filled in one pass and stay as long as the list of records, with NaN
    // holding the place of a missing figure.
    recordExact1_.reserve(exact.size());
    recordExact2_.reserve(exact.size());
    for (const ExactErrors& figures : exact) {
      recordExact1_.push_back(figures.Type1.value_or(Absent));
      recordExact2_.push_back(figures.Type2.value_or(Absent));
    }
    recordsKnown_ = true;
  });
  return recordExact1_;
}

const std::vector<double>& FitRun::RecordExactType2() {
  // Called for its effect, which fills the type II figures as well.
  RecordExactType1();
  return recordExact2_;
}

// Load reads these fields in exactly this order. A change to the fields or their order needs a new
// tag, so that bytes in the old layout are refused instead of misread.
std::string FitRun::Saved(bool withExact) const {
  Saver out;
  out.Values(std::vector<char>(SavedRunTag.begin(), SavedRunTag.end()));
  out.Value(Points).Value(ContourArea).Value(StartError2);
  out.Value(Shown.Type1).Value(Shown.Type2).Value(Shown.Moves);
  out.Value(Final).Value(Step).Value(Threshold).Value(Start).Value(ShiftX).Value(ShiftY);
  out.Values(Edges).Values(RecordBoxes).Values(RecordInputBoxes).Values(RecordType1);
  out.Values(RecordType2).Values(RecordError2).Values(RecordCutArea).Values(contour_);
  out.Value(static_cast<std::uint64_t>(Warnings.size()));
  for (const RunWarning& warning : Warnings)
    out.Value(warning.Kind).Value(warning.Of).Values(warning.Figures);
  // Read once into a local, so the flag written and the figures after it agree even if another
  // thread finishes them meanwhile.
  const bool finalSaved = withExact && finalKnown_;
  out.Flag(finalSaved);
  if (finalSaved) out.Optional(finalExact_.Type1).Optional(finalExact_.Type2);
  const bool recordsSaved = withExact && recordsKnown_;
  out.Flag(recordsSaved);
  if (recordsSaved) out.Values(recordExact1_).Values(recordExact2_);
  return std::move(out).Bytes();
}

std::shared_ptr<FitRun> FitRun::Load(std::string_view saved) {
  Loader in(saved);
  std::vector<char> tag;
  in.Values(tag);
  // The tag comes first, so bytes of another kind or layout are turned away before any field is
  // read.
  if (std::string_view(tag.data(), tag.size()) != SavedRunTag) Loader::Refuse();
  auto run = std::make_shared<FitRun>();
  FitRun& r = *run;
  in.Value(r.Points);
  in.Value(r.ContourArea);
  in.Value(r.StartError2);
  in.Value(r.Shown.Type1);
  in.Value(r.Shown.Type2);
  in.Value(r.Shown.Moves);
  in.Value(r.Final);
  in.Value(r.Step);
  in.Value(r.Threshold);
  in.Value(r.Start);
  in.Value(r.ShiftX);
  in.Value(r.ShiftY);
  in.Values(r.Edges);
  in.Values(r.RecordBoxes);
  in.Values(r.RecordInputBoxes);
  in.Values(r.RecordType1);
  in.Values(r.RecordType2);
  in.Values(r.RecordError2);
  in.Values(r.RecordCutArea);
  in.Values(r.contour_);
  // The views over the records take their length from the rectangles.
  const std::size_t count = r.RecordBoxes.size();
  const bool sameLengths = r.RecordInputBoxes.size() == count && r.RecordType1.size() == count &&
                           r.RecordType2.size() == count && r.RecordError2.size() == count &&
                           r.RecordCutArea.size() == count &&
                           r.Edges.size() == (count > 0 ? count - 1 : 0);
  // A negative Points goes with an empty contour, which is what PointsOf makes of it.
  if (!sameLengths || r.contour_.size() != static_cast<std::size_t>(std::max(r.Points, 0)))
    Loader::Refuse();
  LoadWarnings(in, r.Warnings);
  if (in.Flag()) {
    ExactErrors exact;
    in.Optional(exact.Type1);
    in.Optional(exact.Type2);
    // Uses up the once flag with the loaded figures, so FinalExact returns them instead of
    // computing. The polygon is not saved and is rebuilt when something asks for it.
    std::call_once(r.finalDone_, [&r, &exact] { r.finalExact_ = exact; });
    r.finalKnown_ = true;
  }
  if (in.Flag()) {
    std::vector<double> type1, type2;
    in.Values(type1);
    in.Values(type2);
    // The exact figures must match the records one to one, as they do when computed.
    if (type1.size() != count || type2.size() != count) Loader::Refuse();
    std::call_once(r.recordsDone_, [&r, &type1, &type2] {
      r.recordExact1_ = std::move(type1);
      r.recordExact2_ = std::move(type2);
    });
    r.recordsKnown_ = true;
  }
  // Bytes left over mean that the layout did not match, even if every field could be read.
  if (!in.AtEnd()) Loader::Refuse();
  return run;
}

void FitEllipse(FitRun& fit, const EllipseInputs& ellipse, double step, double threshold) {
  auto state = std::make_unique<State>();
  state->MinError2 = threshold;
  state->Step = step;
  state->SourceKind = ContourKind::Ellipse;
  // The sampler takes its inputs through the form interface, so the numbers are wrapped as fields;
  // the state's own LoopIndex serves as its counter.
  GenerateEllipse(*state, NumberFields(ellipse), state->LoopIndex);
  RunAndTake(fit, *state);
}

void FitPoints(FitRun& fit, const PointView& points, double step, double threshold,
               bool shiftToAxes) {
  auto state = std::make_unique<State>();
  state->MinError2 = threshold;
  state->Step = step;
  state->SourceKind = ContourKind::File;
  StorePoints(*state, points);
  ContourReadOptions shifts;
  // The shift is written straight into `fit` by PlaceFileContour, and so is known when RunAndTake
  // moves the records' boxes back.
  shifts.ShiftX = &fit.ShiftX;
  shifts.ShiftY = &fit.ShiftY;
  shifts.ShiftToAxes = shiftToAxes;
  PlaceFileContour(*state, shifts);
  RunAndTake(fit, *state);
}

// No run and no shift take part, so `box` must be in the same coordinates as `points`. The polygon
// is built anew on each call.
ExactErrors ExactErrorsOfPoints(const PointView& points, const Box& box) {
  std::vector<Vertex> corners;
  corners.reserve(static_cast<std::size_t>(points.Count));
  for (int i = 0; i < points.Count; ++i)
    corners.push_back({points.X(i), points.Y(i)});
  return ExactErrorsOf(MakeContourPolygon(corners), box);
}

}  // namespace rectfit
