#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/mman.h>

#include "core/fault.h"
#include "geometry/greenterm.h"
#include "geometry/latticefigures.h"
#include "geometry/optimum.h"
#include "geometry/optimummargins.h"
#include "geometry/optimumthreads.h"

namespace rectfit {

namespace {

/// A rectangle whose area is so small that the table's area error is more than this share of
/// it takes its figures from the polygon instead: its type II error from the table could be off
/// by more than a millionth.
constexpr double TrustedShare = 1e-6;

/// The size of a huge page, where the tables' memory begins.
constexpr std::size_t HugePageBytes = std::size_t{2} << 20;

/// The fewest entries of the table that a thread of its own fills.
constexpr double EntriesPerRun = 1 << 16;

/// Columns of the table a thread fills before it polls.
constexpr std::size_t ColumnsPerPoll = 16;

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
/// the x axis (see the entry margin, optimummargins.h). The polygon and the lattice stay the same,
/// only moved. Otherwise nothing moves: then every |y| is below twice the height already. Rows
/// beyond the outline are moved to its floor or ceiling, which changes none of their areas.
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

/// A contour whose type I figures tie across more than this cannot rank the lattice's
/// rectangles: nearly all of them tie, so the search can discard none and keeps thousands side
/// by side (a needle of area 1e-150 turned by a few degrees: its figures are noise).
constexpr double MostTypeOneTie = 1e-4;

/// Raises the system's error when the figures of a contour of `area`, each within `areaError`
/// of the exact one, are too coarse to tell its rectangles apart.
void RefuseUntellableFigures(double areaError, double area) {
  if (!(TieAreaErrors * areaError <= MostTypeOneTie * area))
    RaiseFault(std::string(UntellableFiguresText));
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
  // The margins' counts are derived in geometry/optimummargins.h.
  const double entryError =
      EntryRoundings * Epsilon *
      (height * VariationOf(polygon.X) + width * VariationOf(polygon.Y) + polygon.Area);
  areaError_ = EntriesPerArea * entryError + AreaRoundings * Epsilon * polygon.Area;
  RefuseUntellableFigures(areaError_, polygon.Area);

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

}  // namespace rectfit
