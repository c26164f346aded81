#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "geometry/exact.h"

namespace rectfit {

/// The optimum's fault for a contour whose figures are too coarse to rank its rectangles.
inline constexpr std::string_view UntellableFiguresText =
    "The contour's area is too small beside its extent to tell the lattice's rectangles apart";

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
  /// Threads for the table and the search; 0 chooses them by the work: one per 4 Mi entries of
  /// the area table, at most one per processor this process may run on. No more than those
  /// processors are started for any count.
  int Threads = 0;
  /// The most memory the optimum may hold at once: the lattice's lines, the pieces of the edges,
  /// the area tables and the finalists, each counted before it is made.
  std::size_t MaxBytes = std::size_t{1536} << 20;
  /// A lattice whose whole table takes at most this is tabled whole without looking at the
  /// hints; a larger one only where the hints show the optimum can be.
  std::size_t WholeTableBytes = std::size_t{16} << 20;
  /// The most sets of rectangles that the searches of one call may look at: some 20 s on one
  /// thread (the long run's whole frontier looks at 45 million).
  std::uint64_t MaxCells = std::uint64_t{1} << 30;
  /// Where the sets looked at are counted: a call that finds many optima (the best
  /// orientation's, one per angle) shares one counter among them, so MaxCells bounds them all.
  /// None: each call for optima counts its own.
  std::shared_ptr<std::atomic<std::uint64_t>> CellsCounted;
  /// Asked every few milliseconds on the calling thread; when it answers true, the call ends
  /// with OptimumInterrupted as soon as every thread has seen it.
  std::function<bool()> Interrupted;
};

/// Raised when OptimumOptions::Interrupted asked the call to end.
class OptimumInterrupted : public std::exception {
 public:
  const char* what() const noexcept override { return "interrupted"; }
};

/// What one call for optima may spend, shared by its threads: memory, each allocation taken from
/// the limit before it is made and given back when it is freed; the sets of rectangles looked
/// at; and the caller's wish to stop.
class OptimumBudget {
 public:
  explicit OptimumBudget(const OptimumOptions& options);
  OptimumBudget(const OptimumBudget&) = delete;
  OptimumBudget& operator=(const OptimumBudget&) = delete;

  /// Memory held from the budget while the charge lives.
  class Charge {
   public:
    Charge() = default;
    Charge(Charge&& other) noexcept;
    Charge& operator=(Charge&& other) noexcept;
    Charge(const Charge&) = delete;
    Charge& operator=(const Charge&) = delete;
    ~Charge();

   private:
    friend class OptimumBudget;
    Charge(OptimumBudget* budget, double bytes) : budget_(budget), bytes_(bytes) {}
    OptimumBudget* budget_ = nullptr;
    double bytes_ = 0;
  };

  /// Raises the system's error naming `what` and the limit when `bytes` more would pass it.
  Charge Take(double bytes, const std::string& what);
  /// Counts `cells` sets looked at: raises the system's error naming a coarser step past the
  /// limit; ends the call when it was asked to end.
  void Count(std::uint64_t cells);
  /// Ends the call (on every thread that polls) when the caller asked it to or a thread failed.
  void Poll();
  /// Makes every thread's next Poll end its work.
  void Stop() { stopped_.store(true, std::memory_order_relaxed); }
  double Step() const { return step_; }
  void SetStep(double step) { step_ = step; }

 private:
  void Give(double bytes);

  std::size_t maxBytes_;
  std::uint64_t maxCells_;
  std::function<bool()> interrupted_;
  std::thread::id caller_;
  std::mutex mutex_;
  double held_ = 0;
  std::shared_ptr<std::atomic<std::uint64_t>> cells_;
  std::atomic<bool> stopped_{false};
  std::atomic<std::int64_t> nextAsk_{0};
  double step_ = 0;
};

/// Gives back a table's memory.
struct FreeTable {
  void operator()(double* table) const;
};
using AreaTable = std::unique_ptr<double[], FreeTable>;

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
  /// Raises the system's error naming the limit when the table, its lines and what is made on the
  /// way would take more than options.MaxBytes.
  LatticeAreas(const ContourPolygon& polygon, const Lattice& lattice, double leastArea,
               const OptimumOptions& options);
  /// The same, everything it makes taken from `budget` (which must outlive it).
  LatticeAreas(const ContourPolygon& polygon, const Lattice& lattice, double leastArea,
               const OptimumOptions& options, OptimumBudget& budget);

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
  void Build(double leastArea, const OptimumOptions& options, OptimumBudget& budget);

  const ContourPolygon& polygon_;
  Lattice lattice_;
  std::unique_ptr<OptimumBudget> ownBudget_;  // when none was given
  OptimumBudget::Charge tableCharge_, indexCharge_;
  LatticeMoves limits_;
  std::size_t columns_ = 0, rows_ = 0;
  AreaTable table_;  // columns_ × rows_, column after column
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
/// The same, everything it makes and looks at taken from `budget`.
std::optional<LatticeRectangle> BestRectangle(const LatticeAreas& areas, double threshold,
                                              const std::vector<LatticeMoves>& hints,
                                              const OptimumOptions& options, OptimumBudget& budget);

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
