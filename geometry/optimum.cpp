#include "geometry/optimum.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include <sys/mman.h>

#include "core/fault.h"
#include "core/processors.h"
#include "core/realformat.h"
#include "geometry/greenterm.h"

namespace rectfit {

namespace {

constexpr double Epsilon = 0x1p-53;

// ---- What the error margins rest on ----
//
// A rounded operation on doubles returns its exact result times 1 + d, |d| <= Epsilon (away from
// underflow and overflow), and rounding to nearest is monotone. Every figure below is a count of
// such roundings, each bounded by Epsilon times a magnitude the figure knows: the contour's area
// A, its height H and width W, the total variations V_X and V_Y of x and y along it, and a
// rectangle's box area. Second-order terms (Epsilon times a margin) are covered by the room that
// each count leaves; each count is tied to its argument by a static_assert.

/// Roundings of the figures a margin is made of: a box area (two differences and a product);
/// a type II figure (its box, the difference and the division); the smallest rectangle's area
/// outside the contour (its box and the difference); the bound it is compared with (the outer
/// box, the product with the threshold and the sum with the slack).
constexpr int BoxRoundings = 3;
constexpr int TypeTwoRoundings = BoxRoundings + 2;
constexpr int InnerOutsideRoundings = BoxRoundings + 1;
constexpr int TypeTwoBoundRoundings = BoxRoundings + 2;

// 1. A table entry, per unit of Epsilon·(H·V_X + W·V_Y + A) (EntryRoundings). Each piece of an
// edge in a column has width w and a term of at most |w|·H (heights are taken from the least y and
// clamped to the contour's top): the width is one difference, the mean clamped height at most
// seven roundings of quantities that are not negative (its longest form), and one product, so
// nine roundings of at most |w|·H each; the widths of all pieces add up to V_X. Adding a column's
// three terms of a row takes two more. A piece's interpolated end (HeightAt: five roundings of the
// edge's rise) is shared by the two pieces it joins, which moves their corner by at most
// 5·Epsilon·|rise| and an entry by that times the piece's width: 5·Epsilon·W·V_Y in all. The sums
// carried across the columns (their errors carried along), the value read from them and the runs'
// totals added afterwards cost a few Epsilon·A. (The sideways table, for the bottom and top
// lines, swaps x and y, and the bound is the same.) That leaves RoomForColumnsAndPlace for what
// the count assumes: the plain running sums of one column add at most its k pieces, k - 1
// roundings, and an interpolated end is itself a double, Epsilon·|y| off (y as the table takes
// it), which moves an entry by at most Epsilon·max|y|·V_X; both fit when (k - 1) + max|y|/H <= 5.
// The table takes every y from the contour's least y wherever that subtraction is exact, which is
// wherever the contour lies within a factor of two of it (LevelledOutline): there |y| <= H. Where
// it is not, the contour reaches across the x axis or nearer to it than its height, so |y| < 2H
// (MostHeightPerHeight) however far it lies from the origin along x. That leaves room for
// PiecesPerColumnCovered pieces of the contour in one column (a convex contour has two); a
// contour with more in one column can exceed this count.
constexpr int PieceTermRoundings = 9;
constexpr int RowTermSums = 2;
constexpr int InterpolationRoundings = 5;
constexpr int RoomForColumnsAndPlace = 5;
constexpr double EntryRoundings = 16;
constexpr double MostHeightPerHeight = 2;
constexpr int PiecesPerColumnCovered = 4;
static_assert(PieceTermRoundings + RowTermSums + RoomForColumnsAndPlace <= EntryRoundings &&
              InterpolationRoundings <= EntryRoundings);
static_assert((PiecesPerColumnCovered - 1) + MostHeightPerHeight <= RoomForColumnsAndPlace);

// 2. A rectangle's area (AreaError): (R_t - L_t) - (R_b - L_b) reads EntriesPerArea entries, each
// within the entry error e, and rounds AreaSubtractions results, each an area within [0, A] up
// to 4e: 4e + 3·Epsilon·(A + 4e), which is at most 4e + AreaRoundings·Epsilon·A while e <= A/3
// (any contour whose (H·V_X + W·V_Y)/A is below 10^14).
constexpr double EntriesPerArea = 4;
constexpr int AreaSubtractions = 3;
constexpr double AreaRoundings = 8;
static_assert(AreaSubtractions * (1 + EntriesPerArea / 3) <= AreaRoundings);

// 3. The type I bound of a cell (OuterAreaErrors): every rectangle of the cell lies inside its
// largest one, so it holds at most that one's exact area, at most its AreaInside + err; its own
// AreaInside is at most err above its exact area. Monotone rounding keeps the sum
// OuterArea + 2·err at or above every such AreaInside, and Type1For never rises with the area.
constexpr double OuterAreaErrors = 2;
static_assert(OuterAreaErrors >= 2);

// 4. The type II bound of a cell (the slack, SlackAreaErrors·err + SlackBoxRoundings·Epsilon·B,
// B the largest rectangle's box). Every rectangle R of the cell holds the smallest one, so it
// leaves at least that one's area outside, o, and its box b is at most B: its exact type II error
// is at least o/B. A cell goes when the computed o, at most (o + 3·Epsilon·B + err)(1 + Epsilon),
// exceeds the bound, at least (T·B + slack)(1 - 5·Epsilon) (T the threshold, at most 1 where it
// bounds anything); then o > T·B + 3·err + (16 - 9)·Epsilon·B. R's computed type II error exceeds
// T once o > T·b + err + 5·Epsilon·B (its area read with err, its figure rounded five times), so
// no rectangle of the cell can be within the threshold. The counts needed: more than 2 errors of
// the area, more than 4 + 5 + 5 roundings of the box.
constexpr double SlackAreaErrors = 4;
constexpr double SlackBoxRoundings = 16;
static_assert(SlackAreaErrors > 2 &&
              SlackBoxRoundings > InnerOutsideRoundings + TypeTwoBoundRoundings + TypeTwoRoundings);

// 5. Ties (TieWidth): two figures of the same kind, each within err/area + TypeTwoRoundings·
// Epsilon of its exact value (a type I figure rounds less), differ by the exact difference give or
// take 2·err/area + 2·TypeTwoRoundings·Epsilon; figures closer than that may be in either order
// exactly, so they must tie and go by the rule. max(TieFloor, TieAreaErrors·err/area) is at least
// that when TieAreaErrors > 2 and TieFloor·(TieAreaErrors - 2) >= 2·TypeTwoRoundings·Epsilon·
// TieAreaErrors; 8 leaves a factor of four over the figures' own errors, so the ties do not hinge
// on the bound being tight.
constexpr double TieAreaErrors = 8;
constexpr double TieFloor = 1e-13;
static_assert(TieAreaErrors > 2 &&
              TieFloor * (TieAreaErrors - 2) >= 2 * TypeTwoRoundings * Epsilon * TieAreaErrors);

constexpr double Infinity = std::numeric_limits<double>::infinity();

/// More places per edge than this are refused before anything is allocated for them.
constexpr std::int64_t MaxLinesPerAxis = std::int64_t{1} << 28;

/// The threshold's figures of a hint must clear it by this much before the hint may bound the
/// table: far above every rounding of the figures, far below any difference that matters.
constexpr double HintMargin = 1e-9;

/// A rectangle whose area is so small that the table's area error is more than this share of
/// it takes its figures from the polygon instead: its type II error from the table could be off
/// by more than a millionth.
constexpr double TrustedShare = 1e-6;

/// A lattice whose table has fewer entries than this is searched on one thread.
constexpr double SmallTableEntries = 1 << 16;

/// How often the calling thread asks whether it is to stop.
constexpr std::chrono::milliseconds AskEvery{10};

/// Cells a thread looks at before it counts them against the budget and polls.
constexpr std::uint64_t CellsPerCount = 1024;

/// The size of a huge page, where the tables' memory begins.
constexpr std::size_t HugePageBytes = std::size_t{2} << 20;

/// The fewest entries of the table that a thread of its own fills.
constexpr double EntriesPerRun = 1 << 16;

/// Columns of the table a thread fills before it polls.
constexpr std::size_t ColumnsPerPoll = 16;

/// Ends a thread's work after another thread failed or the caller asked to stop; the call then
/// raises the first failure.
struct Stopped {};

/// Table entries per thread of the default count: on fewer, starting and feeding threads and
/// placing the table on huge pages cost more than they save (BM_OptimumScaling: a lattice of
/// 1250 × 750 lines ran 1.6 times slower on every processor than on one, of 10000 × 6000 three
/// times faster).
constexpr double EntriesPerDefaultThread = 1 << 22;

/// The threads of work on a table of `entries`: those asked for, else one per
/// EntriesPerDefaultThread entries, at least one and at most one per usable processor.
int ThreadCount(const OptimumOptions& options, double entries) {
  if (options.Threads > 0) return options.Threads;
  const double byWork = std::floor(entries / EntriesPerDefaultThread);
  const double processors = std::max(1u, UsableProcessors());
  return static_cast<int>(std::clamp(byWork, 1.0, processors));
}

/// Runs work(t) for t = 0 .. count − 1 on threads of their own, the first on this thread. When
/// the system cannot start a thread, this thread also does the parts of those it could not
/// start, after its own; the parts are the same, so is the result. The first failure of any
/// part stops the others at their next poll and is raised here.
template <typename Work>
void RunInParallel(int count, OptimumBudget& budget, Work work) {
  std::vector<std::thread> threads;
  std::exception_ptr failure;
  std::mutex failureMutex;
  auto guarded = [&](int t) {
    try {
      work(t);
    } catch (const Stopped&) {
    } catch (...) {
      const std::lock_guard lock(failureMutex);
      if (!failure) failure = std::current_exception();
      budget.Stop();
    }
  };
  threads.reserve(static_cast<std::size_t>(count));
  int started = 1;
  for (; started < count; ++started) {
    try {
      threads.emplace_back(guarded, started);
    } catch (const std::system_error&) {
      break;  // out of threads: the rest run here
    }
  }
  guarded(0);
  for (int t = started; t < count; ++t)
    guarded(t);
  for (std::thread& thread : threads)
    thread.join();
  if (failure) std::rethrow_exception(failure);
}

std::string MebibytesText(double bytes) {
  return std::to_string(static_cast<long long>(std::ceil(bytes / (1 << 20)))) + " MiB";
}

std::int64_t NowInNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

/// Memory for a table of `entries` doubles, not cleared. One that several threads fill lies on
/// huge pages where the system has them: the threads that first write it then take a fault every
/// 2 MiB, not every 4 KiB (the long run's table on 15 threads: 32 ms against 120 ms, the small
/// pages' faults taking most of it). One thread keeps small pages, which never wait for the
/// system to gather a huge page (on a busy machine that made one thread's table take up to twice
/// as long).
AreaTable TableOf(std::size_t entries, bool hugePages) {
  const std::size_t bytes = entries * sizeof(double);
  if (!hugePages || bytes < HugePageBytes) {
    void* memory = std::malloc(std::max<std::size_t>(bytes, 1));
    if (memory == nullptr) throw std::bad_alloc();
    return AreaTable(static_cast<double*>(memory));
  }
  const std::size_t pages = (bytes + HugePageBytes - 1) / HugePageBytes;
  void* memory = std::aligned_alloc(HugePageBytes, pages * HugePageBytes);
  if (memory == nullptr) throw std::bad_alloc();
  madvise(memory, pages * HugePageBytes, MADV_HUGEPAGE);  // a hint: without it, small pages
  return AreaTable(static_cast<double*>(memory));
}

/// How many i ≥ 0 have from + i·step on the near side of `limit` (towards = +1: below it,
/// −1: above it), counted with the coordinates' own arithmetic.
std::int64_t PlacesBefore(double from, double limit, double step, double towards) {
  if (!(towards * (limit - from) > 0)) return 0;
  const double estimate = std::ceil(towards * (limit - from) / step);
  if (!(estimate <= static_cast<double>(MaxLinesPerAxis))) {
    RaiseFault("Lattice too large: more than " + std::to_string(MaxLinesPerAxis) +
               " lines across; choose a coarser --optimum-step");
  }
  auto at = [&](std::int64_t i) { return from + towards * static_cast<double>(i) * step; };
  auto inside = [&](std::int64_t i) { return towards > 0 ? at(i) < limit : at(i) > limit; };
  std::int64_t count = std::max<std::int64_t>(1, static_cast<std::int64_t>(estimate));
  while (count > 1 && !inside(count - 1))
    --count;
  while (inside(count))
    ++count;
  return count;
}

/// Running double sums with their rounding errors carried along, one per row.
struct CarriedSums {
  std::vector<double> Hi, Lo;
  explicit CarriedSums(std::size_t rows) : Hi(rows, 0.0), Lo(rows, 0.0) {}
  void Add(std::size_t r, double value) {
    const double sum = Hi[r] + value;
    const double virtualValue = sum - Hi[r];
    Lo[r] += (Hi[r] - (sum - virtualValue)) + (value - virtualValue);
    Hi[r] = sum;
  }
  double Value(std::size_t r) const { return Hi[r] + Lo[r]; }
};

/// A polygon's corners for the table: x and y may be exchanged, and `sign` makes the area sum
/// positive.
struct Outline {
  const std::vector<double>* X;
  const std::vector<double>* Y;
  double Sign;
  double YFloor;    // the least y of the polygon
  double YCeiling;  // the greatest
};

/// Whether y − floor is exact for every y in [floor, ceiling]: when all of them lie within a
/// factor of two of floor (Sterbenz's lemma).
bool FloorSubtractsExactly(double floor, double ceiling) {
  return (floor > 0 && ceiling <= 2 * floor) || (ceiling < 0 && ceiling <= floor / 2);
}

/// The outline and the rows with every y taken from the outline's floor, where that is exact,
/// so that an interpolated height is rounded at the outline's height, not at its distance from
/// the x axis (see the entry margin at the top). The polygon and the lattice stay the same, only
/// moved. Otherwise nothing moves: then every |y| is below twice the height already. Rows beyond
/// the outline are moved to its floor or ceiling, which changes none of their areas.
class LevelledOutline {
 public:
  LevelledOutline(const Outline& outline, const std::vector<double>& ys, OptimumBudget& budget)
      : outline_(outline), rows_(&ys) {
    const double floor = outline.YFloor, ceiling = outline.YCeiling;
    if (!FloorSubtractsExactly(floor, ceiling)) return;
    const std::vector<double>& y = *outline.Y;
    charge_ = budget.Take(sizeof(double) * static_cast<double>(y.size() + ys.size()),
                          "the heights of its corners and lines");
    heights_.reserve(y.size());
    for (const double v : y)
      heights_.push_back(v - floor);
    levels_.reserve(ys.size());
    for (const double line : ys)
      levels_.push_back(std::clamp(line, floor, ceiling) - floor);
    outline_.Y = &heights_;
    outline_.YFloor = 0;
    outline_.YCeiling = ceiling - floor;
    rows_ = &levels_;
  }
  LevelledOutline(const LevelledOutline&) = delete;
  LevelledOutline& operator=(const LevelledOutline&) = delete;

  const Outline& Corners() const { return outline_; }
  const std::vector<double>& Rows() const { return *rows_; }

 private:
  OptimumBudget::Charge charge_;
  std::vector<double> heights_, levels_;
  Outline outline_;
  const std::vector<double>* rows_;
};

/// A first and a last column, both inclusive.
struct ColumnSpan {
  std::size_t From, To;
};

/// Where each corner of an outline lies among the table's columns.
struct CornerColumns {
  OptimumBudget::Charge Charge;
  std::vector<std::size_t> After;      // the first line beyond the corner's x
  std::vector<std::size_t> NotBefore;  // the first line at its x or beyond

  /// The columns that edge e crosses, from where its left end lies to where its right end lies;
  /// nothing for an edge without width or beyond the last line.
  std::optional<ColumnSpan> OfEdge(const std::vector<double>& x, std::size_t e,
                                   std::size_t columns) const {
    if (x[e] == x[e + 1]) return std::nullopt;
    const std::size_t l = x[e] < x[e + 1] ? e : e + 1, r = l == e ? e + 1 : e;
    const ColumnSpan span{After[l], std::min(NotBefore[r], columns - 1)};
    if (span.From > span.To || span.From >= columns) return std::nullopt;
    return span;
  }
};

/// Each corner's columns, walked from the corner before: the walk is as long as the columns that
/// the edge between them crosses.
CornerColumns ColumnsOfCorners(const std::vector<double>& x, const std::vector<double>& xs,
                               OptimumBudget& budget) {
  CornerColumns corners;
  corners.Charge =
      budget.Take(2 * static_cast<double>(sizeof(std::size_t)) * static_cast<double>(x.size()),
                  "the corners' columns");
  corners.After.resize(x.size());
  corners.NotBefore.resize(x.size());
  const std::size_t columns = xs.size();
  std::size_t a = 0, b = 0;
  for (std::size_t v = 0; v < x.size(); ++v) {
    const double at = x[v];
    while (a > 0 && xs[a - 1] > at)
      --a;
    while (a < columns && xs[a] <= at)
      ++a;
    while (b > 0 && xs[b - 1] >= at)
      --b;
    while (b < columns && xs[b] < at)
      ++b;
    corners.After[v] = a;
    corners.NotBefore[v] = b;
  }
  return corners;
}

/// The edges' pieces, column by column: column c holds the pieces of the edges
/// Edge[First[c]] .. Edge[First[c + 1] − 1].
struct ColumnPieces {
  OptimumBudget::Charge IndexCharge, PieceCharge;
  std::vector<std::size_t> First;
  std::vector<std::uint32_t> Edge;
};

/// A counting sort of (column, edge). The pieces are counted edge by edge first, so that they are
/// taken from the budget before they are made.
ColumnPieces PiecesByColumn(const std::vector<double>& x, const CornerColumns& corners,
                            std::size_t columns, OptimumBudget& budget) {
  const std::size_t edges = x.size() - 1;
  ColumnPieces pieces;
  pieces.IndexCharge =
      budget.Take(3 * static_cast<double>(sizeof(std::size_t)) * static_cast<double>(columns + 2),
                  "the index of the edges' pieces");
  std::vector<std::size_t>& first = pieces.First;
  first.assign(columns + 2, 0);  // differences first, then the running sum
  double count = 0;
  for (std::size_t e = 0; e < edges; ++e) {
    if (const std::optional<ColumnSpan> span = corners.OfEdge(x, e, columns)) {
      ++first[span->From + 1];
      --first[span->To + 2];
      count += static_cast<double>(span->To - span->From + 1);
    }
  }
  pieces.PieceCharge =
      budget.Take(sizeof(std::uint32_t) * count, "the edges' pieces in the table's columns");
  for (std::size_t c = 1; c <= columns; ++c)
    first[c + 1] += first[c];
  for (std::size_t c = 1; c <= columns; ++c)
    first[c] += first[c - 1];
  first.pop_back();
  pieces.Edge.resize(first[columns]);
  std::vector<std::size_t> next(first.begin(), first.end() - 1);
  for (std::size_t e = 0; e < edges; ++e) {
    if (const std::optional<ColumnSpan> span = corners.OfEdge(x, e, columns)) {
      for (std::size_t c = span->From; c <= span->To; ++c)
        pieces.Edge[next[c]++] = static_cast<std::uint32_t>(e);
    }
  }
  return pieces;
}

/// How many runs of columns fill the table, each on a thread of its own: a run has at least 64
/// columns and EntriesPerRun entries, as threads cost more than they save on less (the one-line
/// tables take one).
int RunsOfColumns(std::size_t columns, double entries, int threads) {
  const std::size_t longestRuns =
      std::min(columns / 64, static_cast<std::size_t>(entries / EntriesPerRun));
  return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(threads),
                                                std::max<std::size_t>(1, longestRuns)));
}

/// The first column of run `run` of `runs` (run == runs: one past the last column).
std::size_t FirstColumnOfRun(std::size_t columns, int run, int runs) {
  return columns * static_cast<std::size_t>(run) / static_cast<std::size_t>(runs);
}

/// One column's share of every row, gathered from its pieces: a piece adds to the rows at or
/// below its lower end its width times the row's height (Slope, by the row where it begins), to
/// the rows at or above its upper end its whole trapezoid (Whole, likewise), and to the rows
/// that cut it its clipped term (Clipped).
class ColumnShares {
 public:
  ColumnShares(const Outline& outline, const std::vector<double>& ys)
      : outline_(outline),
        ys_(ys),
        slope_(ys.size() + 1),
        whole_(ys.size() + 1),
        clipped_(ys.size()) {}

  void Clear() {
    std::fill(slope_.begin(), slope_.end(), 0.0);
    std::fill(whole_.begin(), whole_.end(), 0.0);
    std::fill(clipped_.begin(), clipped_.end(), 0.0);
  }

  /// Adds the piece of edge e within (x0, x1].
  void AddPiece(std::size_t e, double x0, double x1) {
    const std::vector<double>& x = *outline_.X;
    const std::vector<double>& y = *outline_.Y;
    const double y0 = outline_.YFloor;
    green::EdgePiece piece;
    if (!green::ClipEdge(x[e], y[e], x[e + 1], y[e + 1], x0, x1, piece)) return;
    const double sign = piece.Leftwards ? outline_.Sign : -outline_.Sign;
    const double width = piece.W - piece.U;
    const double lo = std::min(piece.YU, piece.YW), hi = std::max(piece.YU, piece.YW);
    const std::size_t below =
        static_cast<std::size_t>(std::upper_bound(ys_.begin(), ys_.end(), lo) - ys_.begin());
    // A level piece belongs to the rows at its height once, with the rows below it.
    const std::size_t above = std::max(
        below,
        static_cast<std::size_t>(std::lower_bound(ys_.begin(), ys_.end(), hi) - ys_.begin()));
    slope_[below] += sign * width;
    whole_[above] += sign * width * (((piece.YU - y0) + (piece.YW - y0)) / 2);
    for (std::size_t r = below; r < above; ++r)
      clipped_[r] += sign * width * green::MeanClampedHeight(piece.YU, piece.YW, y0, ys_[r]);
  }

  /// Adds the column's area in each row to the running sums and writes their values to `column`.
  void AddTo(CarriedSums& sums, double* column) {
    const std::size_t rows = ys_.size();
    // slope_[r] becomes the widths of the pieces wholly above row r.
    double above = slope_[rows];
    for (std::size_t r = rows; r-- > 0;) {
      const double here = slope_[r];
      slope_[r] = above;
      above += here;
    }
    double wholeBelow = 0;  // the terms of the pieces wholly below row r
    for (std::size_t r = 0; r < rows; ++r) {
      wholeBelow += whole_[r];
      const double height = ys_[r] - outline_.YFloor;
      const double area = height > 0 ? slope_[r] * height + wholeBelow + clipped_[r] : 0.0;
      sums.Add(r, area);
      column[r] = sums.Value(r);
    }
  }

 private:
  const Outline& outline_;
  const std::vector<double>& ys_;
  std::vector<double> slope_, whole_, clipped_;
};

/// Fills the columns from .. to − 1 of `table`, each summed onto the ones before it in the run;
/// returns the run's running sums after its last column.
CarriedSums FillRun(const Outline& outline, const std::vector<double>& xs,
                    const std::vector<double>& ys, const ColumnPieces& pieces, std::size_t from,
                    std::size_t to, double* table, OptimumBudget& budget) {
  const std::size_t rows = ys.size();
  ColumnShares shares(outline, ys);
  CarriedSums sums(rows);
  for (std::size_t c = from; c < to; ++c) {
    if ((c - from) % ColumnsPerPoll == 0) budget.Poll();
    shares.Clear();
    const double x0 = c == 0 ? -Infinity : xs[c - 1];
    const double x1 = xs[c];
    for (std::size_t p = pieces.First[c]; p < pieces.First[c + 1]; ++p)
      shares.AddPiece(pieces.Edge[p], x0, x1);
    shares.AddTo(sums, &table[c * rows]);
  }
  return sums;
}

/// What each run's columns lack: the totals of the runs before it, summed row by row.
std::vector<std::vector<double>> OffsetsOfRuns(const std::vector<CarriedSums>& runTotals,
                                               std::size_t rows) {
  CarriedSums carried(rows);
  std::vector<std::vector<double>> offsets(runTotals.size());
  for (std::size_t run = 0; run < runTotals.size(); ++run) {
    std::vector<double>& offset = offsets[run];
    offset.resize(rows);
    for (std::size_t r = 0; r < rows; ++r)
      offset[r] = carried.Value(r);
    const CarriedSums& total = runTotals[run];
    for (std::size_t r = 0; r < rows; ++r) {
      carried.Add(r, total.Hi[r]);
      carried.Add(r, total.Lo[r]);
    }
  }
  return offsets;
}

/// The summed-area table of `outline` at the lines xs × ys (both ascending): entry c·ys.size()
/// + r is the area in (−∞, xs[c]] × (−∞, ys[r]]. Column c is the strip (xs[c − 1], xs[c]]; each
/// edge is split into its pieces in the columns it crosses (ColumnShares says what a piece adds
/// to each row), its heights taken from the outline's floor (LevelledOutline). The columns are
/// summed on several threads, each a run of columns; the runs' totals are carried over afterwards.
/// The table and everything made on the way are taken from `budget` first; the table's charge goes
/// to `held`.
AreaTable PrefixTable(const Outline& outline, const std::vector<double>& xs,
                      const std::vector<double>& ys, int threads, OptimumBudget& budget,
                      OptimumBudget::Charge& held) {
  const std::size_t columns = xs.size(), rows = ys.size();
  if (columns == 0 || rows == 0) return nullptr;
  const LevelledOutline levelled(outline, ys, budget);
  const CornerColumns corners = ColumnsOfCorners(*outline.X, xs, budget);
  const ColumnPieces pieces = PiecesByColumn(*outline.X, corners, columns, budget);

  // Not cleared first: every entry is written once, by the thread of its column, which also
  // takes the page faults of its part.
  const double entries = static_cast<double>(columns) * static_cast<double>(rows);
  OptimumBudget::Charge tableCharge =
      budget.Take(sizeof(double) * entries, "its area table of " + std::to_string(columns) + " × " +
                                                std::to_string(rows) + " lines");
  const int runs = RunsOfColumns(columns, entries, threads);
  AreaTable table = TableOf(columns * rows, runs > 1);
  // Each run's rows of sums at work and their totals, and the offsets carried between the runs.
  const OptimumBudget::Charge runCharge =
      budget.Take(8 * sizeof(double) * static_cast<double>(runs) * static_cast<double>(rows + 1),
                  "the table's running sums");
  std::vector<CarriedSums> runTotals(static_cast<std::size_t>(runs), CarriedSums(0));
  RunInParallel(runs, budget, [&](int run) {
    runTotals[static_cast<std::size_t>(run)] = FillRun(
        levelled.Corners(), xs, levelled.Rows(), pieces, FirstColumnOfRun(columns, run, runs),
        FirstColumnOfRun(columns, run + 1, runs), table.get(), budget);
  });

  // Each run's columns start from the totals of the runs before it.
  const std::vector<std::vector<double>> offsets = OffsetsOfRuns(runTotals, rows);
  RunInParallel(runs, budget, [&](int run) {
    if (run == 0) return;
    const std::vector<double>& offset = offsets[static_cast<std::size_t>(run)];
    for (std::size_t c = FirstColumnOfRun(columns, run, runs);
         c < FirstColumnOfRun(columns, run + 1, runs); ++c) {
      for (std::size_t r = 0; r < rows; ++r)
        table[c * rows + r] += offset[r];
    }
  });
  held = std::move(tableCharge);
  return table;
}

/// The lines of one family: from + i·step towards the other side, i = 0 .. count − 1.
std::vector<double> Lines(std::int64_t count, const std::function<double(std::int64_t)>& at) {
  std::vector<double> lines(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i)
    lines[static_cast<std::size_t>(i)] = at(i);
  return lines;
}

Outline Upright(const ContourPolygon& polygon) {
  return {&polygon.X, &polygon.Y, polygon.Orientation, polygon.Bounds.YMin, polygon.Bounds.YMax};
}

/// x and y exchanged, which reverses the orientation.
Outline Sideways(const ContourPolygon& polygon) {
  return {&polygon.Y, &polygon.X, -polygon.Orientation, polygon.Bounds.XMin, polygon.Bounds.XMax};
}

/// The contour's area on the low side of each of `lines` (ascending or descending), across x for
/// the upright outline.
std::vector<double> AreaBelow(const Outline& outline, std::vector<double> lines, int threads,
                              OptimumBudget& budget) {
  const OptimumBudget::Charge copies = budget.Take(
      2 * sizeof(double) * static_cast<double>(lines.size()), "the areas beside its lines");
  const bool descending = lines.size() > 1 && lines.front() > lines.back();
  if (descending) std::reverse(lines.begin(), lines.end());
  OptimumBudget::Charge held;
  const AreaTable table = PrefixTable(outline, lines, {outline.YCeiling}, threads, budget, held);
  if (!table) return {};
  std::vector<double> areas(table.get(), table.get() + lines.size());
  if (descending) std::reverse(areas.begin(), areas.end());
  return areas;
}

/// The last of `count` places whose area (on the side the rectangle keeps) is at least `least`;
/// −1 when none.
std::int64_t LastWithArea(const std::vector<double>& kept, double least) {
  for (std::size_t i = kept.size(); i-- > 0;) {
    if (kept[i] >= least) return static_cast<std::int64_t>(i);
  }
  return -1;
}

/// The ascending union of two families of lines, and where each line of each family went.
struct MergedLines {
  std::vector<double> Lines;
  std::vector<std::size_t> OfFirst, OfSecond;
};

MergedLines Merge(const std::vector<double>& first, const std::vector<double>& second) {
  // Both families are monotone: the first ascending, the second descending.
  MergedLines merged;
  merged.Lines.reserve(first.size() + second.size());
  merged.Lines.insert(merged.Lines.end(), first.begin(), first.end());
  merged.Lines.insert(merged.Lines.end(), second.begin(), second.end());
  std::sort(merged.Lines.begin(), merged.Lines.end());
  merged.Lines.erase(std::unique(merged.Lines.begin(), merged.Lines.end()), merged.Lines.end());
  auto place = [&](double line) {
    return static_cast<std::size_t>(
        std::lower_bound(merged.Lines.begin(), merged.Lines.end(), line) - merged.Lines.begin());
  };
  for (const double line : first)
    merged.OfFirst.push_back(place(line));
  for (const double line : second)
    merged.OfSecond.push_back(place(line));
  return merged;
}

double VariationOf(const std::vector<double>& values) {
  double sum = 0;
  for (std::size_t e = 0; e + 1 < values.size(); ++e)
    sum += std::fabs(values[e + 1] - values[e]);
  return sum;
}

}  // namespace

void FreeTable::operator()(double* table) const {
  std::free(table);
}

OptimumBudget::OptimumBudget(const OptimumOptions& options)
    : maxBytes_(options.MaxBytes),
      maxCells_(options.MaxCells),
      interrupted_(options.Interrupted),
      caller_(std::this_thread::get_id()) {}

OptimumBudget::Charge::Charge(Charge&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

OptimumBudget::Charge& OptimumBudget::Charge::operator=(Charge&& other) noexcept {
  if (this != &other) {
    if (budget_ != nullptr) budget_->Give(bytes_);
    budget_ = std::exchange(other.budget_, nullptr);
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

OptimumBudget::Charge::~Charge() {
  if (budget_ != nullptr) budget_->Give(bytes_);
}

OptimumBudget::Charge OptimumBudget::Take(double bytes, const std::string& what) {
  const std::lock_guard lock(mutex_);
  if (!(held_ + bytes <= static_cast<double>(maxBytes_))) {
    std::string message = "Lattice too large: " + what + " would take " + MebibytesText(bytes);
    if (held_ > 0) message += " beside the " + MebibytesText(held_) + " held already";
    RaiseFault(message + ", the limit is " + MebibytesText(static_cast<double>(maxBytes_)) +
               "; choose a coarser --optimum-step");
  }
  held_ += bytes;
  return Charge(this, bytes);
}

void OptimumBudget::Give(double bytes) {
  const std::lock_guard lock(mutex_);
  held_ -= bytes;
}

void OptimumBudget::Count(std::uint64_t cells) {
  const std::uint64_t total = cells_.fetch_add(cells, std::memory_order_relaxed) + cells;
  if (total > maxCells_) {
    RaiseFault("The optimum's search is too long: more than " + std::to_string(maxCells_) +
               " sets of rectangles looked at; choose a coarser --optimum-step, such as " +
               ShortestText(2 * step_));
  }
  Poll();
}

void OptimumBudget::Poll() {
  if (stopped_.load(std::memory_order_relaxed)) throw Stopped();
  if (!interrupted_ || std::this_thread::get_id() != caller_) return;
  const std::int64_t now = NowInNanoseconds();
  if (now < nextAsk_.load(std::memory_order_relaxed)) return;
  nextAsk_.store(now + std::chrono::nanoseconds(AskEvery).count(), std::memory_order_relaxed);
  if (interrupted_()) throw OptimumInterrupted();
}

Lattice::Lattice(const Box& start, double step) : start_(start), step_(step) {
  if (!(step > 0) || !std::isfinite(step)) RaiseFault("The lattice step must be a positive number");
  leftCount_ = PlacesBefore(start.XMin, start.XMax, step, 1);
  rightCount_ = PlacesBefore(start.XMax, start.XMin, step, -1);
  bottomCount_ = PlacesBefore(start.YMin, start.YMax, step, 1);
  topCount_ = PlacesBefore(start.YMax, start.YMin, step, -1);
}

LatticeAreas::LatticeAreas(const ContourPolygon& polygon, const Lattice& lattice, double leastArea,
                           const OptimumOptions& options)
    : polygon_(polygon), lattice_(lattice), ownBudget_(std::make_unique<OptimumBudget>(options)) {
  Build(leastArea, options, *ownBudget_);
}

LatticeAreas::LatticeAreas(const ContourPolygon& polygon, const Lattice& lattice, double leastArea,
                           const OptimumOptions& options, OptimumBudget& budget)
    : polygon_(polygon), lattice_(lattice) {
  Build(leastArea, options, budget);
}

void LatticeAreas::Build(double leastArea, const OptimumOptions& options, OptimumBudget& budget) {
  const ContourPolygon& polygon = polygon_;
  const Lattice& lattice = lattice_;
  const double height = polygon.Bounds.YMax - polygon.Bounds.YMin;
  const double width = polygon.Bounds.XMax - polygon.Bounds.XMin;
  // The margins' counts are derived at the top of this file.
  const double entryError =
      EntryRoundings * Epsilon *
      (height * VariationOf(polygon.X) + width * VariationOf(polygon.Y) + polygon.Area);
  areaError_ = EntriesPerArea * entryError + AreaRoundings * Epsilon * polygon.Area;

  const double lineCount =
      static_cast<double>(lattice.LeftCount()) + static_cast<double>(lattice.RightCount()) +
      static_cast<double>(lattice.BottomCount()) + static_cast<double>(lattice.TopCount());
  const OptimumBudget::Charge lines =
      budget.Take(sizeof(double) * lineCount,
                  "its " + std::to_string(static_cast<long long>(lineCount)) + " lines");
  std::vector<double> left = Lines(lattice.LeftCount(), [&](auto i) { return lattice.Left(i); });
  std::vector<double> right = Lines(lattice.RightCount(), [&](auto j) { return lattice.Right(j); });
  std::vector<double> bottom =
      Lines(lattice.BottomCount(), [&](auto k) { return lattice.Bottom(k); });
  std::vector<double> top = Lines(lattice.TopCount(), [&](auto l) { return lattice.Top(l); });

  // A rectangle keeps at most the contour's area on its side of each of its edges; that area,
  // read from a table of one row, is within an entry error and a rounding of it, far inside
  // 2·areaError_ (which also covers the rounding of the difference).
  const double least = leastArea - 2 * areaError_;
  if (least > 0) {
    // Each of these tables has one row, an entry a line.
    const int threads = ThreadCount(options, lineCount);
    const Outline upright = Upright(polygon), sideways = Sideways(polygon);
    std::vector<double> kept = AreaBelow(upright, left, threads, budget);
    for (double& area : kept)
      area = polygon.Area - area;
    left.resize(static_cast<std::size_t>(LastWithArea(kept, least) + 1));
    right.resize(static_cast<std::size_t>(
        LastWithArea(AreaBelow(upright, right, threads, budget), least) + 1));
    kept = AreaBelow(sideways, bottom, threads, budget);
    for (double& area : kept)
      area = polygon.Area - area;
    bottom.resize(static_cast<std::size_t>(LastWithArea(kept, least) + 1));
    top.resize(static_cast<std::size_t>(
        LastWithArea(AreaBelow(sideways, top, threads, budget), least) + 1));
  }
  limits_ = {
      static_cast<std::int64_t>(left.size()) - 1, static_cast<std::int64_t>(right.size()) - 1,
      static_cast<std::int64_t>(bottom.size()) - 1, static_cast<std::int64_t>(top.size()) - 1};
  if (left.empty() || right.empty() || bottom.empty() || top.empty()) return;

  // The merged lines, and where each family's lines went (kept with the table).
  const double kept = static_cast<double>(left.size() + right.size() + bottom.size() + top.size());
  const OptimumBudget::Charge merged = budget.Take(sizeof(double) * kept, "its merged lines");
  indexCharge_ = budget.Take(sizeof(std::size_t) * kept, "its index of lines");
  MergedLines across = Merge(left, right);
  MergedLines up = Merge(bottom, top);
  columns_ = across.Lines.size();
  rows_ = up.Lines.size();
  const int threads =
      ThreadCount(options, static_cast<double>(columns_) * static_cast<double>(rows_));
  table_ = PrefixTable(Upright(polygon), across.Lines, up.Lines, threads, budget, tableCharge_);
  columnOfLeft_ = std::move(across.OfFirst);
  columnOfRight_ = std::move(across.OfSecond);
  rowOfBottom_ = std::move(up.OfFirst);
  rowOfTop_ = std::move(up.OfSecond);
}

namespace {

double Limited(double value, double lo, double hi) {
  if (!(value > lo)) return lo;
  return value < hi ? value : hi;
}

/// The type I error of a rectangle holding `area` of the contour; never larger for more area.
double Type1For(double area, double contourArea) {
  const double inside = Limited(area, 0.0, contourArea);
  return Limited((contourArea - inside) / contourArea, 0.0, 1.0);
}

double Type2For(double area, double contourArea, double boxArea) {
  const double inside = Limited(area, 0.0, contourArea);
  return Limited((boxArea - inside) / boxArea, 0.0, 1.0);
}

}  // namespace

LatticeRectangle LatticeAreas::Rectangle(const LatticeMoves& moves) const {
  LatticeRectangle rectangle;
  rectangle.Moves = moves;
  rectangle.Rectangle = {lattice_.Left(moves.I), lattice_.Right(moves.J), lattice_.Bottom(moves.K),
                         lattice_.Top(moves.L)};
  const Box& box = rectangle.Rectangle;
  const double boxArea = (box.XMax - box.XMin) * (box.YMax - box.YMin);
  if (areaError_ > TrustedShare * boxArea) {
    // So thin a rectangle that the table's error is a noticeable share of its area: its
    // figures are clipped from the polygon itself.
    const ExactErrors exact = ExactErrorsOf(std::optional<ContourPolygon>(polygon_), box);
    rectangle.Type1 = exact.Type1.value_or(1);
    rectangle.Type2 = exact.Type2.value_or(1);
    return rectangle;
  }
  const double area = AreaInside(moves);
  rectangle.Type1 = Type1For(area, polygon_.Area);
  rectangle.Type2 = Type2For(area, polygon_.Area, boxArea);
  return rectangle;
}

namespace {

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

LatticeMoves InnerMoves(const Lattice& lattice, const Box& box) {
  auto first = [](double from, double to, double step, double towards, auto at) {
    // The fewest moves that bring the edge to `to` or past it.
    std::int64_t n = 0;
    const double estimate = std::floor(towards * (to - from) / step);
    if (estimate > 0 && estimate < static_cast<double>(MaxLinesPerAxis))
      n = static_cast<std::int64_t>(estimate);
    auto reached = [&](std::int64_t i) { return towards > 0 ? at(i) >= to : at(i) <= to; };
    while (n > 0 && reached(n - 1))
      --n;
    while (!reached(n) && n < MaxLinesPerAxis)
      ++n;
    return n;
  };
  const Box& s = lattice.Start();
  const double h = lattice.Step();
  return {first(s.XMin, box.XMin, h, 1, [&](auto i) { return lattice.Left(i); }),
          first(s.XMax, box.XMax, h, -1, [&](auto j) { return lattice.Right(j); }),
          first(s.YMin, box.YMin, h, 1, [&](auto k) { return lattice.Bottom(k); }),
          first(s.YMax, box.YMax, h, -1, [&](auto l) { return lattice.Top(l); })};
}

namespace {

double WholeTableBytesOf(const Lattice& lattice) {
  return static_cast<double>(lattice.LeftCount() + lattice.RightCount()) *
         static_cast<double>(lattice.BottomCount() + lattice.TopCount()) * sizeof(double);
}

/// The hint boxes on the lattice, each snapped inside, with their rectangles.
struct LatticeHints {
  std::vector<LatticeMoves> Moves;
  std::vector<Box> Rectangles;
};

void AddHints(const Lattice& lattice, const std::vector<Box>& boxes, LatticeHints& hints) {
  for (const Box& box : boxes) {
    const LatticeMoves moves = InnerMoves(lattice, box);
    const Box snapped{lattice.Left(moves.I), lattice.Right(moves.J), lattice.Bottom(moves.K),
                      lattice.Top(moves.L)};
    if (!(snapped.XMin < snapped.XMax && snapped.YMin < snapped.YMax)) continue;
    if (!hints.Moves.empty() && hints.Moves.back() == moves) continue;
    hints.Moves.push_back(moves);
    hints.Rectangles.push_back(snapped);
  }
}

/// For each threshold, the most area that a hint meeting it by a clear margin holds (by its
/// exact errors from the polygon itself); 0 where none does.
std::vector<double> AreasSureToBeHeld(const ContourPolygon& polygon, const LatticeHints& hints,
                                      const std::vector<double>& thresholds) {
  const std::vector<ExactErrors> errors = ExactErrorsOfRecords(polygon, hints.Rectangles);
  std::vector<double> areas;
  for (const double threshold : thresholds) {
    double most = 0;
    for (const ExactErrors& e : errors) {
      if (e.Type1 && e.Type2 && *e.Type2 <= threshold - HintMargin)
        most = std::max(most, (1 - *e.Type1 - HintMargin) * polygon.Area);
    }
    areas.push_back(most);
  }
  return areas;
}

/// Lattices coarser than this many places per edge are not searched for hints.
constexpr std::int64_t LeastCoarsePlaces = 8;

OptimumReport FindOptimaOn(const std::optional<ContourPolygon>& polygon, const Box& start,
                           double step, const std::vector<double>& thresholds,
                           const std::vector<Box>& hintBoxes, const OptimumOptions& options,
                           OptimumBudget& budget, bool mayCoarsen) {
  OptimumReport report;
  report.Best.resize(thresholds.size());
  report.Grid.emplace(start, step);
  if (!polygon || thresholds.empty()) return report;
  const Lattice& lattice = *report.Grid;
  if (lattice.LeftCount() == 0 || lattice.RightCount() == 0 || lattice.BottomCount() == 0 ||
      lattice.TopCount() == 0) {
    return report;
  }
  // The hints, their errors, and as many again from a coarser lattice.
  const OptimumBudget::Charge hintCharge =
      budget.Take(2 * (sizeof(LatticeMoves) + sizeof(Box) + sizeof(ExactErrors)) *
                      static_cast<double>(hintBoxes.size() + thresholds.size()),
                  "its hints");
  LatticeHints hints;
  AddHints(lattice, hintBoxes, hints);

  // The least area that the best rectangle of every threshold is sure to hold bounds the table
  // of a large lattice; a small one is made whole at once. Where no hint meets a threshold, the
  // best rectangles of a lattice of a multiple of the step, small enough to be tabled whole, are
  // hints too.
  double leastArea = 0;
  if (WholeTableBytesOf(lattice) > static_cast<double>(options.WholeTableBytes)) {
    std::vector<double> held = AreasSureToBeHeld(*polygon, hints, thresholds);
    if (mayCoarsen && std::find(held.begin(), held.end(), 0.0) != held.end()) {
      // Small enough to be tabled whole, and within the table's limit.
      const double limit = static_cast<double>(std::min(options.WholeTableBytes, options.MaxBytes));
      double coarse = 2 * step;
      while (WholeTableBytesOf(Lattice(start, coarse)) > limit &&
             Lattice(start, 2 * coarse).LeftCount() >= LeastCoarsePlaces &&
             Lattice(start, 2 * coarse).BottomCount() >= LeastCoarsePlaces) {
        coarse *= 2;
      }
      std::vector<Box> boxes;
      for (const auto& best :
           FindOptimaOn(polygon, start, coarse, thresholds, {}, options, budget, false).Best) {
        if (best) boxes.push_back(best->Rectangle);
      }
      AddHints(lattice, boxes, hints);
      held = AreasSureToBeHeld(*polygon, hints, thresholds);
    }
    leastArea = *std::min_element(held.begin(), held.end());
  }
  const LatticeAreas areas(*polygon, lattice, leastArea, options, budget);
  report.TableColumns = areas.Columns();
  report.TableRows = areas.Rows();
  for (std::size_t t = 0; t < thresholds.size(); ++t)
    report.Best[t] = BestRectangle(areas, thresholds[t], hints.Moves, options, budget);
  return report;
}

}  // namespace

OptimumReport FindOptima(const std::optional<ContourPolygon>& polygon, const Box& start,
                         double step, const std::vector<double>& thresholds,
                         const std::vector<Box>& hintBoxes, const OptimumOptions& options) {
  OptimumBudget budget(options);
  budget.SetStep(step);
  return FindOptimaOn(polygon, start, step, thresholds, hintBoxes, options, budget, true);
}

}  // namespace rectfit
