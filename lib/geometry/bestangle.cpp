#include "geometry/bestangle.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <numbers>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/fault.h"
#include "geometry/exact.h"
#include "geometry/optimumthreads.h"
#include "geometry/orientation.h"

namespace rectfit {

namespace {

// ---- What the bound over an interval of angles rests on ----
//
// At angle θ a rectangle is a box B of the frame θ: its edges read in the shape turned by −θ
// (about a fixed centre, which keeps the figures near the origin). Take an interval
// [θm − δ, θm + δ] and θ in it. Let B′ be the box of the frame θm of B's size whose centre is
// B's centre in the plane: B, as it lies in the plane, is B′ turned about its own centre by
// θ − θm, so each of its points lies within 2ρ·sin(δ/2) ≤ ρδ = g of B′'s, ρ = d/2 half B's
// diagonal d. The shape's area inside B therefore lies between its areas at θm inside B′
// shrunk by g and B′ grown by g, which differ from its area inside B′ by at most
// E′ = 2(w + h)g = (w + h)·d·δ and E = E′ + 4g².
//
// A box at θ reaching beyond the shape's bounding box at θ loses nothing of its type I error and
// only lowers its type II error when cut back to it, so the least type I error at θ is that of
// boxes within it, which lies within G, the bounding box at θm grown by R·δ on each side (R the
// farthest corner of the shape from the centre): w ≤ W and h ≤ H, G's width and height.
//
// Let U be the least type I error found so far, A the shape's area. A box B within the threshold
// t at θ whose type I error is below U holds more than (1 − U)·A of the shape, so w·h > (1 − U)·A.
// At θm its B′ has a type II error of at most t + E′/(w·h) = t + f(w/h)·δ, f(r) =
// (1 + r)·√(1 + r²)/r, which grows as r leaves 1 either way; w/h lies between (1 − U)·A/H² and
// W²/((1 − U)·A), so f is at most its larger value at those two ends: B′ is within the relaxed
// threshold t′ = t + δ·max f. B's type I error at θ is at least B′'s at θm less E/A, E at most
// (W + H)·D·δ + D²δ² (D G's diagonal). So the least type I error over the interval, where it is
// below U, is at least L(t′) − E/A, L(t′) the proven lower bound of the best rectangle at all of
// the frame θm within t′, which holds over every box. An interval whose bound reaches U less the
// tolerance holds nothing better; any other is halved.
//
// Roundings. The corners turned to θ and to θm are each within TurnRoundings·ε·R of the exact
// turn, which moves the areas by at most that times the contour's length; E and E′ take it on,
// and each figure formed is widened by a few roundings.

constexpr double Epsilon = 0x1p-53;
constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double QuarterTurn = 90;
constexpr double RadiansPerDegree = std::numbers::pi / 180;

/// The rounding of a corner turned about the centre: the difference from the centre, the two
/// products and their sum, in units of the farthest corner's distance.
constexpr double TurnRoundings = 8;
/// Roundings of the slack terms' own products and sums, relative to their size.
constexpr double SlackRoundings = 16;

/// The quarter turn is first cut into this many intervals of angles.
constexpr int FirstIntervals = 90;
/// The angles of this many of the contour's longest edges are tried first: a rectangle given at
/// any angle meets its own there.
constexpr std::size_t EdgeSeeds = 8;

/// Each angle's own search is proven to this share of the tolerance, which leaves the rest to
/// the angle's slack.
constexpr double InnerShare = 0.25;

/// How the fault past the work limit begins, as each angle's search raises it too.
constexpr std::string_view TooLongText = "The best rectangle's search is too long";

/// How long a thread without an interval waits for one before it polls again.
constexpr std::chrono::milliseconds WaitBetweenPolls{10};

/// Type I figures closer than this tie (their own accuracy): the least type II error decides.
constexpr double TieFloor = 1e-13;

/// An interval of angles in degrees: its middle and its half-width.
struct Interval {
  double Middle = 0;
  double Half = 0;
};

/// The angle in [0°, 90°) whose frame is that of `degrees` (a quarter turn keeps every box's
/// set of rectangles the same).
double InQuarter(double degrees) {
  double angle = std::fmod(degrees, QuarterTurn);
  if (angle < 0) angle += QuarterTurn;
  return angle >= QuarterTurn ? 0 : angle;
}

/// What may be subtracted exactly from every coordinate in [lo, hi]: lo itself when all lie
/// within a factor of two of it, 0 otherwise.
double ExactShift(double lo, double hi) {
  if (lo > 0 && hi <= 2 * lo) return lo;
  if (hi < 0 && lo >= 2 * hi) return hi;
  return 0;
}

/// (1 + r)·√(1 + r²)/r: how fast a box of sides in the ratio r may leave its threshold as it
/// turns, in type II error per radian.
double Spread(double ratio) {
  return (1 + ratio) * std::sqrt(1 + ratio * ratio) / ratio;
}

Box BoundsOfPoints(const std::vector<Point>& points) {
  Box box{Infinity, -Infinity, Infinity, -Infinity};
  for (const Point& v : points) {
    box.XMin = std::min(box.XMin, v.X);
    box.XMax = std::max(box.XMax, v.X);
    box.YMin = std::min(box.YMin, v.Y);
    box.YMax = std::max(box.YMax, v.Y);
  }
  return box;
}

class TurnedSearch {
 public:
  TurnedSearch(const std::vector<Point>& corners, double threshold, const BestOptions& options)
      : threshold_(threshold), tolerance_(options.Tolerance), options_(options) {
    const Box bounds = BoundsOfPoints(corners);
    // Moved first by what every coordinate loses exactly, so that a shape far from the origin
    // keeps its digits, then about the middle of its bounding box.
    shift_ = {ExactShift(bounds.XMin, bounds.XMax), ExactShift(bounds.YMin, bounds.YMax)};
    centre_ = {
        (bounds.XMin - shift_.X) + ((bounds.XMax - shift_.X) - (bounds.XMin - shift_.X)) / 2,
        (bounds.YMin - shift_.Y) + ((bounds.YMax - shift_.Y) - (bounds.YMin - shift_.Y)) / 2};
    for (const Point& v : corners) {
      const Point about{(v.X - shift_.X) - centre_.X, (v.Y - shift_.Y) - centre_.Y};
      about_.push_back(about);
      reach_ = std::max(reach_, std::hypot(about.X, about.Y));
    }
    for (std::size_t i = 0; i < about_.size(); ++i) {
      const Point& a = about_[i];
      const Point& b = about_[(i + 1) % about_.size()];
      length_ += std::hypot(b.X - a.X, b.Y - a.Y);
    }
    turnError_ = TurnRoundings * Epsilon * reach_ * length_;
  }

  /// The angles of the longest edges, each taken into the quarter turn.
  std::vector<double> EdgeAngles() const {
    std::vector<std::pair<double, double>> edges;  // length, angle
    for (std::size_t i = 0; i < about_.size(); ++i) {
      const Point& a = about_[i];
      const Point& b = about_[(i + 1) % about_.size()];
      const double dx = b.X - a.X, dy = b.Y - a.Y;
      edges.push_back({std::hypot(dx, dy), InQuarter(std::atan2(dy, dx) / RadiansPerDegree)});
    }
    const std::size_t kept = std::min(EdgeSeeds, edges.size());
    std::partial_sort(edges.begin(), edges.begin() + static_cast<std::ptrdiff_t>(kept), edges.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<double> angles;
    for (std::size_t e = 0; e < kept; ++e)
      angles.push_back(edges[e].second);
    return angles;
  }

  /// Tries the best rectangle at all of the frame at `degrees` within the threshold.
  void Try(double degrees) {
    const std::optional<ContourPolygon> polygon = FrameAt(degrees);
    if (!polygon) return;
    const std::optional<BestFit> fit =
        Searched(*polygon, threshold_, tolerance_ * InnerShare, options_.Limits);
    if (fit) Offer(degrees, *fit);
  }

  /// The lower bound on the type I error of every rectangle within the threshold at any angle
  /// of `interval` (U where none goes below U, the least type I error found); the middle
  /// angle's best rectangles are offered on the way.
  double BoundOver(const Interval& interval, const OptimumOptions& inner) {
    const std::optional<ContourPolygon> polygon = FrameAt(interval.Middle);
    if (!polygon) return Infinity;
    const double least = Least();
    const double area = polygon->Area - turnError_;
    if (!(least < 1) || !(area > 0)) return -Infinity;  // nothing to bound the boxes' size by
    const double delta = interval.Half * RadiansPerDegree;
    const Box& b = polygon->Bounds;
    const double grow = reach_ * delta;
    const double width = (b.XMax - b.XMin) + 2 * grow, height = (b.YMax - b.YMin) + 2 * grow;
    const double diagonal = std::hypot(width, height);
    const double held = (1 - least) * area;
    const double slope = std::max(Spread(held / (height * height)), Spread(width * width / held));
    const double roundings = 1 + SlackRoundings * Epsilon;
    const double relaxed = threshold_ + (slope * delta + 2 * turnError_ / held) * roundings;
    const double grown = ((width + height) * diagonal * delta +
                          diagonal * diagonal * delta * delta + 2 * turnError_) *
                         roundings;
    const double angleGap = grown / area * roundings;
    const std::optional<BestFit> fit =
        Searched(*polygon, relaxed, std::max(tolerance_, angleGap) * InnerShare, inner);
    if (!fit) return Infinity;  // no rectangle at any angle of the interval meets the threshold
    if (fit->Type2 <= threshold_) Offer(interval.Middle, *fit);
    // No type I error is below 0: an answer within the tolerance of 0 settles every interval.
    const double bound = std::max(0.0, fit->LowerBound - angleGap - 4 * Epsilon);
    // Within the threshold at the middle angle, a rectangle may be better still than the one of
    // the relaxed threshold: worth a search where that could lower the answer by more than the
    // tolerance (less only spares no interval).
    if (bound < Least() - tolerance_ && fit->Type2 > threshold_ &&
        fit->Type1 < Least() - tolerance_) {
      const std::optional<BestFit> within =
          Searched(*polygon, threshold_, tolerance_ * InnerShare, inner);
      if (within) Offer(interval.Middle, *within);
    }
    return bound;
  }

  /// Bounds every interval of `stack` and halves those that may hold a better rectangle, the
  /// last given first, on the options' threads: each bounds one interval at a time, with one
  /// thread's search of its middle angle.
  void Search(std::vector<Interval> stack) {
    stack_ = std::move(stack);
    OptimumBudget budget(options_.Limits);
    const int threads = ThreadCount(options_.Limits);
    RunInParallel(threads, budget, [&](int t) {
      OptimumOptions inner = options_.Limits;
      inner.Threads = 1;
      inner.MaxBytes = options_.Limits.MaxBytes / static_cast<std::size_t>(threads);
      // The calling thread asks the caller; the others end their angle's search once any
      // thread has failed.
      if (t != 0) inner.Interrupted = [this] { return failed_.load(std::memory_order_relaxed); };
      try {
        SearchFrom(budget, inner);
      } catch (...) {
        failed_.store(true, std::memory_order_relaxed);
        throw;
      }
    });
  }

  /// Whether a rectangle within the threshold has been found.
  bool Found() {
    const std::lock_guard lock(mutex_);
    return best_.has_value();
  }

  /// Whether the answer so far is within the tolerance of 0, below which nothing goes.
  bool Settled() { return Least() <= tolerance_; }

  std::optional<BestTurnedFit> Answer() const {
    if (!best_) return std::nullopt;
    BestTurnedFit answer = *best_;
    answer.Fit.LowerBound = std::max(0.0, std::min({setAside_, answer.Fit.Type1}));
    answer.Fit.Tolerance = tolerance_;
    answer.Fit.Cells = cells_;
    answer.Intervals = intervals_;
    // The frame about the origin is the frame about the centre moved by the centre's own turn.
    const Rotation rotation = RotationOf(answer.Degrees);
    const Point offset = IntoFrame({centre_.X + shift_.X, centre_.Y + shift_.Y}, rotation);
    const Box& s = answer.Searched;
    answer.Fit.Rectangle = {s.XMin + offset.X, s.XMax + offset.X, s.YMin + offset.Y,
                            s.YMax + offset.Y};
    answer.Centre = {centre_.X + shift_.X, centre_.Y + shift_.Y};
    const std::array<Point, 4> about = CornersOf(s, rotation);
    for (std::size_t k = 0; k < about.size(); ++k)
      answer.Corners[k] = {(about[k].X + centre_.X) + shift_.X,
                           (about[k].Y + centre_.Y) + shift_.Y};
    return answer;
  }

 private:
  void SearchFrom(OptimumBudget& budget, const OptimumOptions& inner) {
    bool searched = false;
    while (const std::optional<Interval> interval = Take(searched, budget)) {
      searched = true;
      if (Settled()) {
        const std::lock_guard lock(mutex_);
        setAside_ = std::min(setAside_, 0.0);
        continue;
      }
      const double bound = BoundOver(*interval, inner);
      const std::lock_guard lock(mutex_);
      ++intervals_;
      if (bound >= LeastLocked() - tolerance_ || 2 * interval->Half <= AngleResolution) {
        setAside_ = std::min(setAside_, bound);
        continue;
      }
      const double quarter = interval->Half / 2;
      stack_.push_back({interval->Middle + quarter, quarter});
      stack_.push_back({interval->Middle - quarter, quarter});
      ready_.notify_all();
    }
  }

  /// The next interval, or nothing once every one is bounded. `searched`: the thread has bounded
  /// the one it took last.
  std::optional<Interval> Take(bool searched, OptimumBudget& budget) {
    std::unique_lock lock(mutex_);
    if (searched) --active_;
    while (stack_.empty() && active_ > 0) {
      ready_.wait_for(lock, WaitBetweenPolls);
      lock.unlock();
      budget.Poll();
      lock.lock();
    }
    lock.unlock();
    budget.Poll();
    lock.lock();
    if (stack_.empty()) {
      ready_.notify_all();
      return std::nullopt;
    }
    ++active_;
    const Interval interval = stack_.back();
    stack_.pop_back();
    return interval;
  }

  /// The shape turned by −degrees about the centre.
  std::optional<ContourPolygon> FrameAt(double degrees) const {
    return PolygonOfSimpleCorners(IntoFrame(about_, RotationOf(degrees)));
  }

  /// The best rectangle at all of one frame, its sets of rectangles counted against the limit.
  std::optional<BestFit> Searched(const ContourPolygon& polygon, double threshold, double tolerance,
                                  const OptimumOptions& limits) {
    const std::uint64_t most = options_.Limits.MaxCells;
    std::uint64_t used = 0;
    {
      const std::lock_guard lock(mutex_);
      used = cells_;
    }
    if (used >= most) TooLong();
    BestOptions options;
    options.Tolerance = tolerance;
    options.Limits = limits;
    options.Limits.MaxCells = most - used;
    std::optional<BestFit> fit;
    try {
      fit = FindBestFit(polygon, threshold, {}, options);
    } catch (const Fault& fault) {
      // The angle's search ran out of what was left: the limit is told whole.
      if (std::string_view(fault.what()).starts_with(TooLongText)) TooLong();
      throw;
    }
    if (fit) {
      const std::lock_guard lock(mutex_);
      cells_ += fit->Cells;
    }
    return fit;
  }

  [[noreturn]] void TooLong() const {
    RaiseFault(std::string(TooLongText) + ": more than " +
               std::to_string(options_.Limits.MaxCells) +
               " sets of rectangles looked at; choose a larger tolerance");
  }

  double Least() {
    const std::lock_guard lock(mutex_);
    return LeastLocked();
  }
  double LeastLocked() const { return best_ ? best_->Fit.Type1 : Infinity; }

  void Offer(double degrees, const BestFit& fit) {
    const std::lock_guard lock(mutex_);
    const bool better = !best_ || fit.Type1 < best_->Fit.Type1 - tie_ ||
                        (fit.Type1 <= best_->Fit.Type1 + tie_ && fit.Type2 < best_->Fit.Type2);
    if (!better) return;
    BestTurnedFit found;
    found.Degrees = degrees;
    found.Fit = fit;
    found.Searched = fit.Rectangle;
    best_ = found;
  }

  double threshold_;
  double tolerance_;
  BestOptions options_;
  Point shift_;
  Point centre_;
  std::vector<Point> about_;
  double reach_ = 0;
  double length_ = 0;
  double turnError_ = 0;
  double tie_ = TieFloor;
  std::optional<BestTurnedFit> best_;
  double setAside_ = Infinity;
  std::uint64_t cells_ = 0;
  std::uint64_t intervals_ = 0;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<Interval> stack_;
  int active_ = 0;
  std::atomic<bool> failed_{false};
};

}  // namespace

std::optional<BestTurnedFit> FindBestTurnedFit(const std::vector<Point>& corners, double threshold,
                                               const BestOptions& options) {
  if (!(threshold >= 0)) return std::nullopt;
  if (!(options.Tolerance >= 0)) RaiseFault("The tolerance must be a number of at least 0");
  if (corners.size() < 3) return std::nullopt;
  TurnedSearch search(corners, threshold, options);
  std::vector<double> seeds = search.EdgeAngles();
  seeds.push_back(0);
  for (const double degrees : seeds) {
    if (search.Settled()) break;
    search.Try(degrees);
  }
  // The bounds rest on a rectangle found within the threshold (its type I error below 1 bounds
  // the boxes' size). A shape for which no first angle has one has none the search could use:
  // rectangles inside it meet any threshold, so this is a shape of no inside to speak of.
  if (!search.Found()) return std::nullopt;
  std::vector<Interval> first;
  constexpr double Half = QuarterTurn / FirstIntervals / 2;
  // The last given is searched first: the intervals from 0° up.
  for (int k = FirstIntervals - 1; k >= 0; --k)
    first.push_back({(2 * k + 1) * Half, Half});
  search.Search(std::move(first));
  return search.Answer();
}

}  // namespace rectfit
