#pragma once

// rectfit as a library: a contour, the parameters of a run and the run itself as values. Each
// call works on a state of its own, made for it and sized to its contour, so calls share nothing
// and may run on any threads at once; the figures are bit for bit those of the main window's
// Calculate and of rectfit-cli on the same contour. Faults are rectfit::Fault (a
// std::runtime_error) with the system's own messages, and rectfit::FileFault for a file's.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checks/warning.h"
#include "contour/contourformats.h"
#include "core/contourkind.h"
#include "core/fault.h"
#include "core/limits.h"
#include "engine/results.h"
#include "geometry/best.h"
#include "geometry/bestangle.h"
#include "geometry/box.h"
#include "geometry/exact.h"
#include "geometry/optimum.h"
#include "geometry/shape.h"

namespace rectfit {

struct ExactCache;

/// A contour ready to run: its points in the frame the run works in, the starting rectangle, and
/// what was subtracted from the points given to get there.
class Contour {
 public:
  /// The ellipse x²/a² + y²/b² = 1 as the main window samples it from its fields a, b and n,
  /// with the starting rectangle [−a, a] × [−b, b]. Raises the sampling's faults ("Too many
  /// contour points (more than 100000).", the division faults of n = 0, …).
  static Contour Ellipse(double a, double b, double n);

  /// The contour file `fileName` in `layout` (every format the reader knows; Auto settles it by
  /// the name's suffix), shifted onto the axes as the reader shifts it: y, then x, by its least
  /// value when that is negative, or, with `shiftToAxes`, whenever it is not 0. Raises the
  /// reader's FileFaults with its messages and lines.
  static Contour FromFile(const std::string& fileName, const ContourLayout& layout = {},
                          bool shiftToAxes = false);

  /// Points in memory, in order, exactly as if a contour file held them: the same shift onto
  /// the axes, the same extremes and the same sign rule. A point that is NaN or infinite raises
  /// "The points must be finite: points[i] is (x, y)"; more than MaxPoints raise "Too many
  /// contour points (more than 100000).".
  static Contour FromPoints(std::vector<Point> points, bool shiftToAxes = false);

  ContourKind Kind() const { return kind_; }
  /// The points in the run's frame (after the shift).
  const std::vector<Point>& Points() const { return points_; }
  /// The starting rectangle: the extremes (the ellipse's ±a, ±b; the points' own otherwise).
  const Box& Start() const { return start_; }
  /// What was subtracted from x and from y of the points given (0 where nothing moved).
  double ShiftX() const { return shiftX_; }
  double ShiftY() const { return shiftY_; }

 private:
  friend class ContourMaker;
  ContourKind kind_ = ContourKind::Points;
  std::vector<Point> points_;
  Box start_;
  double shiftX_ = 0, shiftY_ = 0;
};

/// What a run takes besides its contour; the defaults are the main window's.
struct RunParams {
  double Step = 0.25;
  double Threshold = 0.1;
  /// Moves a handed-in contour's lower-left corner to the origin before the run, whatever the
  /// signs of its minima (as Contour's shiftToAxes does; the two together shift once). The
  /// sampled ellipse is never moved.
  bool ShiftToAxes = false;
  /// Inserts points on the contour so that no segment is longer than a quarter of the step
  /// before the run (Densified): the estimates count whole segments, and on a coarse contour they
  /// rarely meet the threshold. Off by default: the run is then the main window's, bit for bit.
  bool Densify = false;
};

/// Everything one run leaves behind: the results, the rectangles, the records and the warnings.
/// The exact figures are worked out on first demand (they take a third of a long run's time,
/// and many callers never look at them), once, safely from several threads; copies of a run
/// share them.
class Run {
 public:
  /// An empty run (no points, no records), to be assigned.
  Run();

  int Points = 0;
  double ContourArea = 0;
  /// Record 1's type II error: the starting rectangle's.
  double StartError2 = 0;
  /// Type I, type II as shown (0 where it is negative) and the moves, as Calculate gives them.
  Results Shown;
  double Step = 0;
  double Threshold = 0;
  /// The starting rectangle and the final one, in the frame the run worked in.
  Box Start;
  Box Final;
  /// What the shifts subtracted from x and y: a rectangle plus these is in the input's frame.
  double ShiftX = 0;
  double ShiftY = 0;
  /// What the check after the run found, in the order of WarningKind.
  std::vector<RunWarning> Warnings;

  /// The chosen edges of records 2 .. StepCount (1 right, 2 left, 3 top, 4 bottom).
  std::vector<std::int64_t> Edges;
  /// Per record 1 .. StepCount (element 0 is record 1, the starting rectangle): the rectangle
  /// after its move, the same in the input's frame, the type I error of the moves so far (added
  /// as Calculate adds it, so the last is Shown.Type1), the chosen candidate's type II entry, and
  /// the record's four StepError2 and StepCutArea entries.
  std::vector<Box> RecordBoxes;
  std::vector<Box> RecordInputBoxes;
  std::vector<double> RecordType1, RecordType2;
  std::vector<std::array<double, 4>> RecordError2, RecordCutArea;

  /// The final rectangle in the input's frame.
  Box FinalInInput() const;
  /// The contour the run worked on, in its own frame.
  const std::vector<Point>& ContourPoints() const { return contour_; }
  /// The polygon the exact figures are of: the contour as a simple polygon (absent when it is
  /// none), or for a run on one ring of a shape the whole shape.
  const std::optional<ContourPolygon>& Polygon() const;
  /// Whether the run took one ring of a shape: its exact figures and optima are the shape's.
  bool OnShape() const { return !shapeChain_.empty(); }
  /// The rectangle the optimum's lattice starts from, in the run's frame: the starting rectangle,
  /// or for a run on one ring of a shape the whole shape's bounding box.
  Box LatticeStart() const;

  /// The exact errors of the final rectangle; both absent without a simple polygon.
  const ExactErrors& FinalExact() const;
  /// The exact errors of each record's rectangle.
  const std::vector<ExactErrors>& RecordExact() const;
  /// The same as two series, NaN where a figure is absent.
  const std::vector<double>& RecordExactType1() const;
  const std::vector<double>& RecordExactType2() const;

  /// The run as bytes: every figure, record and point, then, when `withExact`, the exact figures
  /// worked out so far, so that a copy made from them need not work them out again.
  std::string Saved(bool withExact) const;
  /// A run made from Saved()'s bytes; raises std::invalid_argument for bytes it did not write.
  /// FindFrontier needs the run itself, not a loaded one.
  static Run Load(std::string_view saved);

 private:
  friend class RunMaker;
  std::vector<Point> contour_;
  /// The whole shape's chain (ChainOf) in the run's frame; empty for a run on a contour alone.
  std::vector<Point> shapeChain_;
  std::shared_ptr<ExactCache> exact_;
  /// What the frontier's greedy series, which continues the run, reads of the engine's state
  /// besides the records: the sign rule of the contour and the last evaluation's edge scores.
  /// Absent after Load.
  bool engineKnown_ = false;
  ContourKind sourceKind_ = ContourKind::Ellipse;
  std::array<double, 4> edgeScores_{};
};

/// Runs the approximation on `contour`: the shift asked for, the starting rectangle, the moves
/// while the type II error is above the threshold and the rectangle stands, the results, then
/// the check. Raises the run's faults with the hints Calculate adds ("Too many moves (more than
/// 10000). The step must be above 0.", "Floating point overflow", …).
Run Approximate(const Contour& contour, const RunParams& params = {});

/// The same run on a contour given up to it: where the run takes the points as they are, the
/// run keeps them as its contour instead of a copy.
Run Approximate(Contour&& contour, const RunParams& params = {});

/// Approximate(Contour::FromPoints(points), params) in one step, without the contour value in
/// between: the same run bit for bit, for callers that fit many small contours.
Run Approximate(const std::vector<Point>& points, const RunParams& params = {});

/// The same run on points given up to it: where the run's state holds them bit for bit (no shift
/// moved them, no densifying added any), the run keeps them as its contour instead of a copy.
Run Approximate(std::vector<Point>&& points, const RunParams& params = {});

/// Runs the approximation on one ring of a valid shape: the exterior of `part`, by default of the
/// largest part by area, taken as a contour handed in is. The exact figures of its rectangles
/// and its optima are against the whole shape, the lattice from the shape's bounding box; a shape
/// of more than one ring adds the warning "part-of-shape". Raises "Invalid shape: …" for a shape
/// that is not valid, "The shape has no part N" for a part beyond its last, and the run's faults.
Run Approximate(const Shape& shape, const RunParams& params = {},
                std::optional<std::size_t> part = std::nullopt);

/// The best rectangle of a lattice within the run's threshold: Grid is absent for a contour that
/// is no simple polygon, Best also where no lattice rectangle meets the threshold.
struct Optimum {
  std::optional<Lattice> Grid;
  std::optional<LatticeRectangle> Best;
};

/// The rectangle with the least exact type I error among those that moves of `step` (the run's
/// own when absent) reach from the run's starting rectangle, within the run's threshold by its
/// exact type II error; the run's records start the search, as in rectfit-cli --optimum. The
/// answer is the same for any thread count. Raises a Fault for a lattice beyond the options'
/// bounds, OptimumInterrupted when `options.Interrupted` says so.
Optimum FindOptimum(const Run& run, std::optional<double> step = std::nullopt,
                    const OptimumOptions& options = {});

/// The same best rectangle for a contour that was not run: the lattice of `step` from the
/// contour's starting rectangle, within `threshold`, searched from no hints. It needs no
/// successful greedy run, so it answers also where Approximate raises "Too many moves".
Optimum FindOptimum(const Contour& contour, double threshold, double step,
                    const OptimumOptions& options = {});

/// The best rectangle of the lattice of `step` on the whole shape's bounding box (left edge xmin +
/// i·step, right edge xmax − j·step, likewise in y) within `threshold`, with no greedy run, in the
/// shape's own coordinates. Raises "Invalid shape: …", the lattice's faults and those of
/// FindOptimum.
Optimum FindOptimum(const Shape& shape, double threshold, double step,
                    const OptimumOptions& options = {});

/// The step that makes `lines` lines across the longer side of the shape's bounding box: that
/// side divided by `lines`. Raises the system's error for a count that is not a positive number.
double StepOfLines(const Shape& shape, double lines);

/// The best rectangle at all within a threshold: Fit is absent for a contour that is no simple
/// polygon and where no rectangle meets the threshold. The rectangle is in the run's frame;
/// InputRectangle is the same in the frame of the points given.
struct Best {
  std::optional<BestFit> Fit;
  Box InputRectangle;
};

/// The rectangle with the least exact type I error among every rectangle (any position of each
/// edge) within `threshold` by its exact type II error, proven to within options.Tolerance of the
/// least (see FindBestFit). Raises a Fault past the options' work limit, OptimumInterrupted when
/// `options.Limits.Interrupted` says so.
Best FindBest(const Contour& contour, double threshold, const BestOptions& options = {});
/// The same for the run's contour and threshold, its records starting the search.
Best FindBest(const Run& run, const BestOptions& options = {});
/// The same for a shape with holes and parts, over its whole area; the rectangle is found in the
/// frame of the shape's bounding box's low corner (Rectangle) and given in the shape's own
/// coordinates too (InputRectangle). Raises "Invalid shape: …" for a shape that is not valid.
Best FindBest(const Shape& shape, double threshold, const BestOptions& options = {});

/// The best rectangle at all over every angle in [0°, 90°): Fit is absent for points that make no
/// simple polygon and where no rectangle meets the threshold.
struct TurnedBest {
  std::optional<BestTurnedFit> Fit;
};

/// The options of the search over every angle: its own tolerance, TurnedTolerance.
BestOptions TurnedBestOptions();

/// The rectangle at any angle with the least exact type I error among those within `threshold`,
/// proven over every angle to within options.Tolerance (see FindBestTurnedFit), the contour's
/// points taken in their own coordinates (the contour's shift undone). Raises a Fault past the
/// options' work limit, OptimumInterrupted when `options.Limits.Interrupted` says so.
TurnedBest FindBestTurned(const Contour& contour, double threshold,
                          const BestOptions& options = TurnedBestOptions());
/// The same over the whole area of a shape with holes and parts. Raises "Invalid shape: …" for a
/// shape that is not valid.
TurnedBest FindBestTurned(const Shape& shape, double threshold,
                          const BestOptions& options = TurnedBestOptions());

/// The type II bounds of the frontier when none are given: 0.01 to 0.50 by 0.01.
std::vector<double> DefaultBounds();

/// One rectangle of the greedy series: after its record's move, with its exact errors.
struct GreedyRecord {
  Box Rectangle;
  ExactErrors Errors;
};

/// The frontier: for each bound on the exact type II error the least exact type I error the
/// lattice reaches, beside the greedy run continued without a threshold to the collapse.
struct Frontier {
  std::optional<Lattice> Grid;
  /// The best rectangle within the run's own threshold, as FindOptimum.
  std::optional<LatticeRectangle> Best;
  std::vector<double> Bounds;
  std::vector<std::optional<LatticeRectangle>> Optima;  // one per bound
  std::vector<GreedyRecord> Greedy;
  /// The fault that ended the greedy series before its rectangle collapsed, if any; its records
  /// up to the fault are there all the same.
  std::optional<std::string> GreedyFault;

  /// The frontier's table: a header, a row per bound, then one per greedy record.
  std::string Csv() const;
};

/// The frontier of `run` for `bounds` with lattice step `step` (the run's own when absent), the
/// figures rectfit-cli --frontier writes. Needs the run itself (not one loaded from bytes: that
/// raises std::invalid_argument); a bound outside [0, 1] raises a Fault naming it.
Frontier FindFrontier(const Run& run, const std::vector<double>& bounds = DefaultBounds(),
                      std::optional<double> step = std::nullopt,
                      const OptimumOptions& options = {});

/// The header row of RecordsCsv's table.
inline constexpr std::string_view RecordsHeader =
    "record,edge,xmin,xmax,ymin,ymax,type1,type2,exact_type1,exact_type2,error2_1,error2_2,"
    "error2_3,error2_4,cut_area_1,cut_area_2,cut_area_3,cut_area_4,input_xmin,input_xmax,"
    "input_ymin,input_ymax";

/// The run as CSV, one row per record after the header: the record, the edge moved (0 for
/// record 1, which moves none), the rectangle after the move, the type I error of the moves so
/// far and the chosen candidate's type II entry (the values the graph plots), the exact errors
/// of that rectangle (empty when absent), the record's four StepError2 and StepCutArea entries,
/// and the rectangle in the input's frame. Numbers in the shortest text that reads back as the
/// same double: the table rectfit-cli --records writes.
std::string RecordsCsv(const Run& run);

/// The contour file's text of `points` (a run's ContourPoints(), as rectfit-cli --save writes
/// them): one line per point, x then y with four decimals right-aligned in 8 characters, CR LF.
std::string ContourFileText(const std::vector<Point>& points);

/// The exact errors of `box` for the closed contour through `points`, taken as they stand; a
/// point or an edge of the box that is NaN or infinite raises a Fault naming it.
ExactErrors ExactErrorsOf(const std::vector<Point>& points, const Box& box);
/// The exact errors of `box` for a valid shape: type I the share of the shape's area outside the
/// box, type II the share of the box's area outside the shape. Raises "Invalid shape: …".
ExactErrors ExactErrorsOf(const Shape& shape, const Box& box);
/// The exact errors of `box` for the contour in its run frame.
ExactErrors ExactErrorsOf(const Contour& contour, const Box& box);

}  // namespace rectfit
