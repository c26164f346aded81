#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/exact.h"

namespace rectfit {

/// The rectangles that moves of `Step` reach from the starting rectangle `Start`: left edge
/// XMin + i·h, right XMax − j·h, bottom YMin + k·h, top YMax − l·h for whole i, j, k, l ≥ 0, each
/// coordinate one product and one sum, with left < right and bottom < top.
class Lattice {
 public:
  /// Raises the system's error for a step that is not a positive finite number or a starting
  /// rectangle without area.
  Lattice(const Box& start, double step);

  const Box& Start() const { return start_; }
  double Step() const { return step_; }

  double Left(std::int64_t i) const { return start_.XMin + static_cast<double>(i) * step_; }
  double Right(std::int64_t j) const { return start_.XMax - static_cast<double>(j) * step_; }
  double Bottom(std::int64_t k) const { return start_.YMin + static_cast<double>(k) * step_; }
  double Top(std::int64_t l) const { return start_.YMax - static_cast<double>(l) * step_; }

  /// How many places each edge can take: the i with Left(i) < XMax, and so on.
  std::int64_t LeftCount() const { return leftCount_; }
  std::int64_t RightCount() const { return rightCount_; }
  std::int64_t BottomCount() const { return bottomCount_; }
  std::int64_t TopCount() const { return topCount_; }

 private:
  Box start_;
  double step_;
  std::int64_t leftCount_, rightCount_, bottomCount_, topCount_;
};

/// Moves per edge: i from the left, j from the right, k from the bottom, l from the top.
struct LatticeMoves {
  std::int64_t I = 0, J = 0, K = 0, L = 0;
  friend bool operator==(const LatticeMoves&, const LatticeMoves&) = default;
};

/// One rectangle of the lattice with its exact errors.
struct LatticeRectangle {
  LatticeMoves Moves;
  Box Rectangle;
  double Type1 = 0;
  double Type2 = 0;
};

struct OptimumOptions {
  /// Threads for the table and the search; 0 takes every core the machine offers.
  int Threads = 0;
  /// The most memory the area table may take.
  std::size_t MaxTableBytes = std::size_t{1536} << 20;
  /// A lattice whose whole table takes at most this is tabled whole without looking at the
  /// hints; a larger one only where the hints show the optimum can be.
  std::size_t WholeTableBytes = std::size_t{16} << 20;
};

/// The contour's exact area inside every rectangle of a lattice, read in constant time: a
/// summed-area table F(x, y) of the contour's area in (−∞, x] × (−∞, y] at the lattice's lines,
/// integrated edge by edge from the polygon (Green's theorem, each edge split at the lines it
/// crosses). Every entry is within a few roundings of the contour's area there (double sums that
/// carry their rounding errors along), so a rectangle's area, four entries added, is within
/// AreaError() of the exact one.
///
/// To save memory the table holds only the lines that a rectangle of at least `leastArea` can
/// have: a left edge with at least that much of the contour to its right, and so on.
class LatticeAreas {
 public:
  /// Raises the system's error naming the limit when the table would take more than
  /// options.MaxTableBytes.
  LatticeAreas(const ContourPolygon& polygon, const Lattice& lattice, double leastArea,
               const OptimumOptions& options);

  const Lattice& Grid() const { return lattice_; }
  const ContourPolygon& Polygon() const { return polygon_; }

  /// The most moves of each edge that the table holds (inclusive).
  const LatticeMoves& Limits() const { return limits_; }

  /// The contour's area inside the rectangle of `moves` (within Limits()).
  double AreaInside(const LatticeMoves& moves) const {
    const double* rowRight = &table_[columnOfRight_[moves.J] * rows_];
    const double* rowLeft = &table_[columnOfLeft_[moves.I] * rows_];
    const std::size_t top = rowOfTop_[moves.L];
    const std::size_t bottom = rowOfBottom_[moves.K];
    return (rowRight[top] - rowLeft[top]) - (rowRight[bottom] - rowLeft[bottom]);
  }

  /// A bound on how far AreaInside can be from the exact area of any rectangle.
  double AreaError() const { return areaError_; }

  /// The rectangle of `moves` with its exact errors from AreaInside.
  LatticeRectangle Rectangle(const LatticeMoves& moves) const;

  /// The table's size in lines across x and across y.
  std::size_t Columns() const { return columns_; }
  std::size_t Rows() const { return rows_; }

 private:
  const ContourPolygon& polygon_;
  Lattice lattice_;
  LatticeMoves limits_;
  std::size_t columns_ = 0, rows_ = 0;
  std::unique_ptr<double[]> table_;  // columns_ × rows_, column after column
  std::vector<std::size_t> columnOfLeft_, columnOfRight_, rowOfBottom_, rowOfTop_;
  double areaError_ = 0;
};

/// The best lattice rectangle within `threshold`: of those whose exact type II error (as
/// Rectangle() computes it) is at most `threshold`, the one with the least exact type I error;
/// ties go to the least type II error, then to the fewest moves i, j, k, l in this order. Figures
/// that differ by less than their accuracy (about 1e-13) count as tied, so that mirror images of
/// a symmetric contour go by the rule rather than by their roundings. Proven: the search
/// discards a set of rectangles only when bounds that hold for each of them, rounding included,
/// show that none can be within the threshold or tie with the best one found. `hints` are
/// rectangles to start from (any; those beyond the table's limits are passed over).
std::optional<LatticeRectangle> BestRectangle(const LatticeAreas& areas, double threshold,
                                              const std::vector<LatticeMoves>& hints,
                                              const OptimumOptions& options);

/// The lattice rectangle nearest inside `box`: each edge moved in to the first line at or
/// inside it.
LatticeMoves InnerMoves(const Lattice& lattice, const Box& box);

/// The best rectangle for each of `thresholds` on the lattice of `step` from `start`, or nothing
/// for a threshold that no lattice rectangle meets and for every threshold without a polygon.
/// `hintBoxes` (such as the greedy run's rectangles) are snapped inside onto the lattice and,
/// where their exact errors show that they meet a threshold by a clear margin, bound the table's
/// extent and start the search.
struct OptimumReport {
  std::optional<Lattice> Grid;
  std::vector<std::optional<LatticeRectangle>> Best;  // one per threshold
  std::size_t TableColumns = 0, TableRows = 0;        // the lines the area table kept
};
OptimumReport FindOptima(const std::optional<ContourPolygon>& polygon, const Box& start,
                         double step, const std::vector<double>& thresholds,
                         const std::vector<Box>& hintBoxes, const OptimumOptions& options);

}  // namespace rectfit
