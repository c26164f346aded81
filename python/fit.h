#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checks/runboxes.h"
#include "checks/runwarnings.h"
#include "contour/contourformats.h"
#include "core/state.h"
#include "engine/engine.h"
#include "geometry/exact.h"
#include "geometry/optimum.h"

namespace rectfit {

/// The ellipse's inputs, as the main window's fields a, b and n hold them.
struct EllipseInputs {
  double A = 0;
  double B = 0;
  double N = 0;
};

/// A contour handed in by a caller as a table of doubles in memory, one row per point (x, y),
/// with the rows and columns any number of bytes apart (a view of a NumPy array).
struct PointView {
  const char* Data = nullptr;
  std::ptrdiff_t RowStride = 0;
  std::ptrdiff_t ColumnStride = 0;
  int Count = 0;

  double X(int row) const { return At(row, 0); }
  double Y(int row) const { return At(row, 1); }

 private:
  double At(int row, int column) const {
    double value;
    std::memcpy(&value, Data + row * RowStride + column * ColumnStride, sizeof value);
    return value;
  }
};

/// The first row of `points` that holds a NaN or an infinity, or -1 when all are finite.
int FirstNonFiniteRow(const PointView& points);

/// The points of a contour as the system samples or reads them, in order.
std::vector<Vertex> EllipsePoints(const EllipseInputs& ellipse);
/// A contour file's points in `layout` (its format settled by the name's suffix when Auto).
std::vector<Vertex> ContourFilePoints(const std::string& fileName, const ContourLayout& layout);

/// The best rectangle of a lattice within the run's threshold, with the lattice searched; Best
/// is absent where no lattice rectangle meets the threshold or the contour is no simple polygon.
struct FitOptimum {
  std::optional<Lattice> Grid;
  std::optional<LatticeRectangle> Best;
};

/// Everything one run leaves behind: the results, the final rectangle and the records, with the
/// contour it ran on for the exact figures, which are worked out on first demand (they take a
/// third of a long run's time, and many callers never look at them).
class FitRun {
 public:
  int Points = 0;
  double ContourArea = 0;
  double StartError2 = 0;
  Results Shown;
  /// The final rectangle in the frame the run worked in (after the shift onto the axes).
  Box Final;
  /// The run's step and threshold, and its starting rectangle (the contour's extremes as the
  /// run saw them, in its own frame).
  double Step = 0;
  double Threshold = 0;
  Box Start;
  /// What the reader's shift subtracted from x and y (0 where nothing moved, and for an ellipse).
  double ShiftX = 0;
  double ShiftY = 0;
  /// What the check after the run found, in the order of WarningKind.
  std::vector<RunWarning> Warnings;
  /// ChosenEdge of records 2 .. StepCount.
  std::vector<std::int64_t> Edges;

  /// Per record 1 .. StepCount: the rectangle after its move, the type I error of the moves so
  /// far, the chosen candidate's type II entry, and the record's four StepError2 and StepCutArea.
  std::vector<Box> RecordBoxes;
  /// The same rectangles moved back by the shift, into the coordinates of the points given.
  std::vector<Box> RecordInputBoxes;
  std::vector<double> RecordType1, RecordType2;
  std::vector<std::array<double, 4>> RecordError2, RecordCutArea;

  /// The exact errors of the final rectangle; both absent without a simple polygon.
  const ExactErrors& FinalExact();
  /// The exact errors of each record's rectangle, NaN where a figure is absent.
  const std::vector<double>& RecordExactType1();
  const std::vector<double>& RecordExactType2();

  /// The final rectangle moved back by the shift.
  Box FinalInInput() const;

  /// The rectangle with the least exact type I error among those that moves of `step` (the
  /// run's own step when absent) reach from the run's starting rectangle, within the run's
  /// threshold by its exact type II error; the run's records start the search, as in
  /// rectfit-cli --optimum. `options` tell the threads and what may stop the search.
  FitOptimum Optimum(std::optional<double> step, const OptimumOptions& options = {});

  /// Takes what a finished run left in `state` (after the shift is known).
  void TakeFrom(const State& state, const Results& shown, int stepCount);

  /// The contour the run worked on, in its own frame.
  const std::vector<Vertex>& Contour() const { return contour_; }

  /// The run as bytes: every figure, record and point, then, when `withExact`, the exact figures
  /// worked out so far, so that a copy made from them need not work them out again.
  std::string Saved(bool withExact) const;
  /// A run made from Saved()'s bytes; raises std::invalid_argument for bytes it did not write.
  static std::shared_ptr<FitRun> Load(std::string_view saved);

 private:
  const std::optional<ContourPolygon>& Polygon();

  std::vector<Vertex> contour_;
  std::once_flag polygonDone_, finalDone_, recordsDone_;
  // Whether the exact figures are there to be saved; set once each is worked out.
  std::atomic<bool> finalKnown_ = false, recordsKnown_ = false;
  std::optional<ContourPolygon> polygon_;
  ExactErrors finalExact_;
  std::vector<double> recordExact1_, recordExact2_;
};

/// The main window's Calculate in ellipse mode on these numbers.
void FitEllipse(FitRun& fit, const EllipseInputs& ellipse, double step, double threshold);

/// Calculate in file mode on a contour given as points, exactly as if a contour file had held
/// them: the shift onto the axes, the extremes and the sign rule of a file contour. With
/// `shiftToAxes` the contour's lower-left corner goes to the origin whatever its signs.
void FitPoints(FitRun& fit, const PointView& points, double step, double threshold,
               bool shiftToAxes = false);

/// The exact errors of `box` for the closed contour through `points`, taken as they are.
ExactErrors ExactErrorsOfPoints(const PointView& points, const Box& box);

}  // namespace rectfit
