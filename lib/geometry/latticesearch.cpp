#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "geometry/latticefigures.h"
#include "geometry/optimum.h"
#include "geometry/optimummargins.h"
#include "geometry/optimumthreads.h"

namespace rectfit {

namespace {

/// A lattice whose table has fewer entries than this is searched on one thread.
constexpr double SmallTableEntries = 1 << 16;

/// Cells a thread looks at before it counts them against the budget and polls.
constexpr std::uint64_t CellsPerCount = 1024;

/// Figures closer than this count as equal: they agree within the accuracy of the figures, so
/// the rule decides between them by what comes next (mirror images of a symmetric contour tie).
double TieWidth(double areaError, double area) {
  return std::max(TieFloor, TieAreaErrors * areaError / area);
}

bool FewerMoves(const LatticeMoves& p, const LatticeMoves& q) {
  if (p.I != q.I) return p.I < q.I;
  if (p.J != q.J) return p.J < q.J;
  if (p.K != q.K) return p.K < q.K;
  return p.L < q.L;
}

/// The rectangles within the threshold whose type I error is within the tie width of the least
/// one seen, as far as the tie rule may still choose them; the best of them is chosen at the end,
/// so that the choice does not depend on the order in which they were found.
///
/// A rectangle q is passed over for good when one p kept has no larger type I and type II
/// errors (so p stays whenever q would, and the least type II error does not change without q)
/// and q can never be chosen beside p: either q's type II error is beyond p's by more than q's
/// tie width, or q is within its tie width of the least whenever p is within its own and p has
/// fewer moves. So only rectangles that differ in their errors are kept side by side, however
/// many tie.
class Finalists {
 public:
  Finalists(double tie, double areaError, OptimumBudget& budget)
      : tie_(tie), areaError_(areaError), budget_(&budget) {}

  /// A fresh set with the same rectangles.
  Finalists Copy() const {
    Finalists copy(tie_, areaError_, *budget_);
    copy.Add(*this);
    return copy;
  }

  double Least() const { return least_; }

  void Add(const LatticeRectangle& rectangle) {
    if (rectangle.Type1 > least_ + tie_) return;
    const Kept offered{rectangle, Tie2(rectangle)};
    for (const Kept& k : kept_) {
      if (Outdoes(k, offered)) return;
    }
    if (rectangle.Type1 < least_) least_ = rectangle.Type1;
    std::erase_if(kept_, [&](const Kept& k) {
      return k.Rectangle.Type1 > least_ + tie_ || Outdoes(offered, k);
    });
    if (kept_.size() == kept_.capacity()) {
      const std::size_t room = std::max<std::size_t>(8, 2 * kept_.capacity());
      charge_ = OptimumBudget::Charge();
      charge_ = budget_->Take(static_cast<double>(room * sizeof(Kept)), "its tied rectangles");
      kept_.reserve(room);
    }
    kept_.push_back(offered);
  }

  void Add(const Finalists& other) {
    for (const Kept& k : other.kept_)
      Add(k.Rectangle);
  }

  /// The least type I error, then among those tied the least type II error (tied likewise),
  /// then the fewest moves of the left, right, bottom and top edge in this order.
  std::optional<LatticeRectangle> Best() const {
    if (kept_.empty()) return std::nullopt;
    double leastType2 = Infinity;
    for (const Kept& k : kept_)
      leastType2 = std::min(leastType2, k.Rectangle.Type2);
    const LatticeRectangle* best = nullptr;
    for (const Kept& k : kept_) {
      const LatticeRectangle& r = k.Rectangle;
      if (r.Type2 > leastType2 + k.Tie2) continue;
      if (best == nullptr || FewerMoves(r.Moves, best->Moves)) best = &r;
    }
    return *best;
  }

 private:
  struct Kept {
    LatticeRectangle Rectangle;
    double Tie2;  // the tie width of its type II error
  };

  double Tie2(const LatticeRectangle& r) const {
    const Box& b = r.Rectangle;
    return TieWidth(areaError_, (b.XMax - b.XMin) * (b.YMax - b.YMin));
  }

  /// Whether q can be passed over for good while p is kept.
  static bool Outdoes(const Kept& p, const Kept& q) {
    const LatticeRectangle& a = p.Rectangle;
    const LatticeRectangle& b = q.Rectangle;
    if (!(a.Type1 <= b.Type1 && a.Type2 <= b.Type2)) return false;
    if (b.Type2 > a.Type2 + q.Tie2) return true;
    return a.Type2 - p.Tie2 <= b.Type2 - q.Tie2 && !FewerMoves(b.Moves, a.Moves);
  }

  double tie_;
  double areaError_;
  OptimumBudget* budget_;
  double least_ = Infinity;
  OptimumBudget::Charge charge_;
  std::vector<Kept> kept_;
};

/// A set of lattice rectangles: moves lo[d] .. hi[d] of each edge d (i, j, k, l).
struct Cell {
  std::int32_t Lo[4];
  std::int32_t Hi[4];
  double OuterArea;  // the contour's area in its largest rectangle, as AreaInside gives it
};

/// A cell is handed over to an idle thread only when an edge has at least this many moves in it.
constexpr std::int32_t LeastMovesToHandOver = 8;

/// The cells waiting to be searched, shared by the search's threads: a thread that runs out takes
/// the next one, and a thread deep in a cell hands halves of it over while another waits, so that
/// the threads stay busy however unevenly the work lies in the cells.
class SharedCells {
 public:
  /// `cells` are taken from the front first.
  SharedCells(const std::vector<Cell>& cells, OptimumBudget& budget)
      : cells_(cells.rbegin(), cells.rend()), budget_(budget) {}

  /// Whether a thread waits for a cell (a late view only hands over a little later).
  bool Hungry() const { return waiting_.load(std::memory_order_relaxed) > 0; }

  void Give(const Cell& cell) {
    {
      const std::lock_guard lock(mutex_);
      cells_.push_back(cell);
    }
    ready_.notify_one();
  }

  /// The next cell, or nothing once every cell is searched: waits while other threads search
  /// theirs, as they may hand some over. `searched`: the thread has searched the cell it took.
  std::optional<Cell> Take(bool searched) {
    std::unique_lock lock(mutex_);
    if (searched) --active_;
    if (cells_.empty() && active_ > 0) {
      waiting_.fetch_add(1, std::memory_order_relaxed);
      while (cells_.empty() && active_ > 0) {
        ready_.wait_for(lock, AskEvery);
        lock.unlock();
        budget_.Poll();  // a thread that failed never comes back: this one stops too
        lock.lock();
      }
      waiting_.fetch_sub(1, std::memory_order_relaxed);
    }
    if (cells_.empty()) {
      ready_.notify_all();  // every cell is searched
      return std::nullopt;
    }
    ++active_;
    const Cell cell = cells_.back();
    cells_.pop_back();
    return cell;
  }

 private:
  std::vector<Cell> cells_;
  int active_ = 0;  // threads searching a cell
  std::atomic<int> waiting_{0};
  OptimumBudget& budget_;
  std::mutex mutex_;
  std::condition_variable ready_;
};

/// The branch-and-bound search for one threshold. A cell's rectangles all lie within its
/// largest rectangle (the least moves) and all hold its smallest one (the most moves), so
///  - none holds more of the contour than the largest one: when even that, with the table's
///    error, would have a larger type I error than the best rectangle found, the cell goes;
///  - none leaves less of its own area outside the contour than the smallest one, and none is
///    larger than the largest one: when that bound on the type II error, with the errors of the
///    area, the products and the division, is above the threshold, the cell goes.
/// Other cells are halved across their longest side, the half with more area first.
class Search {
 public:
  Search(const LatticeAreas& areas, double threshold, OptimumBudget& budget)
      : areas_(areas), threshold_(threshold), budget_(budget) {
    const Lattice& grid = areas.Grid();
    const LatticeMoves& limits = areas.Limits();
    linesCharge_ = budget.Take(sizeof(double) * (static_cast<double>(limits.I + limits.J) +
                                                 static_cast<double>(limits.K + limits.L) + 4),
                               "the search's lines");
    left_ = Lines(limits.I + 1, [&](auto i) { return grid.Left(i); });
    right_ = Lines(limits.J + 1, [&](auto j) { return grid.Right(j); });
    bottom_ = Lines(limits.K + 1, [&](auto k) { return grid.Bottom(k); });
    top_ = Lines(limits.L + 1, [&](auto l) { return grid.Top(l); });
    error_ = areas.AreaError();
    contourArea_ = areas.Polygon().Area;
    tie_ = TieWidth(error_, contourArea_);
  }

  Cell Whole() const {
    const LatticeMoves& limits = areas_.Limits();
    Cell cell{{0, 0, 0, 0},
              {static_cast<std::int32_t>(limits.I), static_cast<std::int32_t>(limits.J),
               static_cast<std::int32_t>(limits.K), static_cast<std::int32_t>(limits.L)},
              0};
    cell.OuterArea = OuterArea(cell);
    return cell;
  }

  /// Offers a rectangle to the finalists (when it is within the threshold).
  void Offer(const LatticeMoves& moves, Finalists& finalists) const {
    const LatticeRectangle rectangle = areas_.Rectangle(moves);
    if (rectangle.Type2 <= threshold_) finalists.Add(rectangle);
  }

  /// A thread's cells looked at, counted against the budget now and then.
  struct Tally {
    std::uint64_t Cells = 0;
  };

  double Tie() const { return tie_; }
  Finalists NoFinalists() const { return Finalists(tie_, error_, budget_); }

  bool HasArea(const Cell& cell) const {
    return left_[cell.Lo[0]] < right_[cell.Lo[1]] && bottom_[cell.Lo[2]] < top_[cell.Lo[3]];
  }

  double OuterArea(const Cell& cell) const {
    return areas_.AreaInside({cell.Lo[0], cell.Lo[1], cell.Lo[2], cell.Lo[3]});
  }

  /// Whether the cell may still hold a rectangle within the threshold that is no worse in its
  /// type I error than `bestType1`.
  bool Promising(const Cell& cell, double bestType1) const {
    if (!HasArea(cell)) return false;
    if (Type1For(cell.OuterArea + OuterAreaErrors * error_, contourArea_) > bestType1 + tie_)
      return false;
    const double outerBox = BoxArea(cell.Lo);
    const std::int32_t* in = cell.Hi;
    if (!(left_[in[0]] < right_[in[1]] && bottom_[in[2]] < top_[in[3]])) return true;
    const double innerOutside = BoxArea(in) - areas_.AreaInside({in[0], in[1], in[2], in[3]});
    const double slack = SlackAreaErrors * error_ + SlackBoxRoundings * Epsilon * outerBox;
    return !(innerOutside > threshold_ * outerBox + slack);
  }

  /// Depth first through the cell, updating `best` and the shared bound on the type I error.
  void Explore(const Cell& cell, Finalists& best, std::atomic<double>& bestType1, Tally& tally,
               SharedCells& shared) const {
    if (++tally.Cells == CellsPerCount) {
      budget_.Count(tally.Cells);
      tally.Cells = 0;
    }
    if (!Promising(cell, bestType1.load(std::memory_order_relaxed))) return;
    Cell low = cell, high = cell;
    const int widest = Halve(low, high);
    if (widest < 0) {
      Offer({cell.Lo[0], cell.Lo[1], cell.Lo[2], cell.Lo[3]}, best);
      Lower(bestType1, best.Least());
      return;
    }
    if (shared.Hungry() && high.Hi[widest] - high.Lo[widest] >= LeastMovesToHandOver) {
      shared.Give(high);
      Explore(low, best, bestType1, tally, shared);
      return;
    }
    Explore(low, best, bestType1, tally, shared);
    Explore(high, best, bestType1, tally, shared);
  }

  /// Cells to share out: the whole halved breadth first, the promising ones kept.
  std::vector<Cell> Split(std::size_t wanted, double bestType1) const {
    // Halving at most doubles the cells: room for twice as many as wanted.
    const OptimumBudget::Charge charge = budget_.Take(
        4 * sizeof(Cell) * static_cast<double>(wanted), "the search's first sets of rectangles");
    std::vector<Cell> cells{Whole()};
    std::vector<Cell> next;
    while (cells.size() < wanted) {
      next.clear();
      bool halved = false;
      for (const Cell& cell : cells) {
        if (!Promising(cell, bestType1)) continue;
        Cell low = cell, high = cell;
        if (Halve(low, high) < 0) {
          next.push_back(cell);
          continue;
        }
        next.push_back(low);
        next.push_back(high);
        halved = true;
      }
      cells.swap(next);
      if (!halved) break;
    }
    // The cells with the most area first: they are the likeliest to hold the best rectangle.
    std::stable_sort(cells.begin(), cells.end(),
                     [](const Cell& a, const Cell& b) { return a.OuterArea > b.OuterArea; });
    return cells;
  }

  static void Lower(std::atomic<double>& bound, double value) {
    double current = bound.load(std::memory_order_relaxed);
    while (value < current &&
           !bound.compare_exchange_weak(current, value, std::memory_order_relaxed)) {
    }
  }

 private:
  /// Halves a cell across its widest side (the first of the widest): `low` and `high`, both the
  /// cell on entry, become its halves. Returns that side, or −1 (neither changed) when the cell
  /// is a single rectangle. Only high needs its outer area anew: low keeps the cell's largest
  /// rectangle.
  int Halve(Cell& low, Cell& high) const {
    int widest = 0;
    for (int d = 1; d < 4; ++d) {
      if (low.Hi[d] - low.Lo[d] > low.Hi[widest] - low.Lo[widest]) widest = d;
    }
    if (low.Hi[widest] == low.Lo[widest]) return -1;
    const std::int32_t middle = low.Lo[widest] + (low.Hi[widest] - low.Lo[widest]) / 2;
    low.Hi[widest] = middle;
    high.Lo[widest] = middle + 1;
    high.OuterArea = OuterArea(high);
    return widest;
  }

  double BoxArea(const std::int32_t* moves) const {
    return (right_[moves[1]] - left_[moves[0]]) * (top_[moves[3]] - bottom_[moves[2]]);
  }

  const LatticeAreas& areas_;
  double threshold_;
  OptimumBudget& budget_;
  OptimumBudget::Charge linesCharge_;
  std::vector<double> left_, right_, bottom_, top_;
  double error_ = 0;
  double contourArea_ = 0;
  double tie_ = 0;
};

bool WithinLimits(const LatticeMoves& moves, const LatticeMoves& limits) {
  return moves.I >= 0 && moves.J >= 0 && moves.K >= 0 && moves.L >= 0 && moves.I <= limits.I &&
         moves.J <= limits.J && moves.K <= limits.K && moves.L <= limits.L;
}

}  // namespace

std::optional<LatticeRectangle> BestRectangle(const LatticeAreas& areas, double threshold,
                                              const std::vector<LatticeMoves>& hints,
                                              const OptimumOptions& options) {
  OptimumBudget budget(options);
  return BestRectangle(areas, threshold, hints, options, budget);
}

std::optional<LatticeRectangle> BestRectangle(const LatticeAreas& areas, double threshold,
                                              const std::vector<LatticeMoves>& hints,
                                              const OptimumOptions& options,
                                              OptimumBudget& budget) {
  const LatticeMoves& limits = areas.Limits();
  if (limits.I < 0 || limits.J < 0 || limits.K < 0 || limits.L < 0) return std::nullopt;
  const Search search(areas, threshold, budget);
  Finalists seed = search.NoFinalists();
  for (const LatticeMoves& hint : hints) {
    if (WithinLimits(hint, limits) &&
        search.HasArea(Cell{{static_cast<std::int32_t>(hint.I), static_cast<std::int32_t>(hint.J),
                             static_cast<std::int32_t>(hint.K), static_cast<std::int32_t>(hint.L)},
                            {},
                            0})) {
      search.Offer(hint, seed);
    }
  }
  std::atomic<double> bestType1(seed.Least());

  // A small lattice is searched faster than threads start.
  const double entries = static_cast<double>(areas.Columns()) * static_cast<double>(areas.Rows());
  const int threads = entries < SmallTableEntries ? 1 : ThreadCount(options, entries);
  const std::vector<Cell> cells =
      search.Split(static_cast<std::size_t>(threads) * 64, bestType1.load());
  SharedCells shared(cells, budget);
  std::vector<Finalists> finalists;
  finalists.reserve(static_cast<std::size_t>(threads));
  for (int t = 0; t < threads; ++t)
    finalists.push_back(seed.Copy());
  RunInParallel(threads, budget, [&](int t) {
    Finalists& mine = finalists[static_cast<std::size_t>(t)];
    Search::Tally tally;
    bool searched = false;
    while (const std::optional<Cell> cell = shared.Take(searched)) {
      search.Explore(*cell, mine, bestType1, tally, shared);
      searched = true;
    }
    budget.Count(tally.Cells);
  });
  Finalists all = search.NoFinalists();
  for (const Finalists& mine : finalists)
    all.Add(mine);
  return all.Best();
}

}  // namespace rectfit
