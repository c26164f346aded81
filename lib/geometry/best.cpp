#include "geometry/best.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/fault.h"
#include "geometry/bestcells.h"
#include "geometry/greenterm.h"
#include "geometry/optimumthreads.h"

namespace rectfit {

namespace {

using namespace bestcells;

/// One piece of a strip's area along its edge's interval, positions Lo < Hi: either quadratic
/// (three values) or known only to grow outwards.
struct Piece {
  double Lo = 0, Hi = 0;
  double AtLo = 0, AtMiddle = 0, AtHi = 0;
  bool Quadratic = false;
};

/// The largest value of S(u) − slope·u over a piece, and where.
struct PieceBest {
  double Value = -Infinity;
  double At = 0;
};

struct Assessment {
  bool MayHold = false;
  double LowerBound = 0;
  /// The bound is as close as the areas' accuracy lets it be: halving the cell cannot raise it
  /// by more than a few area errors.
  bool AtResolution = false;
  /// The contour's area in the outer and the inner rectangle, where they were clipped (a half
  /// that keeps one of them takes it from here).
  std::optional<double> OuterArea, InnerArea;
  /// The cell's frame, for its halves; only while the cell may hold the answer.
  std::optional<FrameAreas> Frame;
};

/// What the threads of one search share: the least type I error found within the threshold
/// (only ever lowered, so a late view of it only prunes less) and the cells looked at.
struct SharedBounds {
  std::atomic<double> LeastType1{Infinity};
  std::atomic<std::uint64_t> Cells{0};
};

struct AssessedCell {
  Cell Rectangles;
  Assessment Bounds;
};

/// The cells waiting to be searched, shared by the threads: the last given is taken first. A
/// thread that finds none waits while others search theirs, as they give back their halves.
class CellStack {
 public:
  explicit CellStack(OptimumBudget& budget) : budget_(budget) {}

  void Give(AssessedCell cell) {
    {
      const std::lock_guard lock(mutex_);
      cells_.push_back(std::move(cell));
    }
    ready_.notify_one();
  }

  /// The next cell, or nothing once every cell is searched. `searched`: the thread has searched
  /// the cell it took last.
  std::optional<AssessedCell> Take(bool searched) {
    std::unique_lock lock(mutex_);
    if (searched) --active_;
    while (cells_.empty() && active_ > 0) {
      ready_.wait_for(lock, WaitBetweenPolls);
      lock.unlock();
      budget_.Poll();  // a thread that failed never comes back: this one stops too
      lock.lock();
    }
    if (cells_.empty()) {
      ready_.notify_all();  // every cell is searched
      return std::nullopt;
    }
    ++active_;
    AssessedCell cell = std::move(cells_.back());
    cells_.pop_back();
    return cell;
  }

 private:
  OptimumBudget& budget_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<AssessedCell> cells_;
  int active_ = 0;
};

class BestSearch {
 public:
  BestSearch(const ContourPolygon& polygon, double threshold, const BestOptions& options,
             OptimumBudget& budget, SharedBounds& shared)
      : polygon_(polygon),
        threshold_(threshold),
        tolerance_(options.Tolerance),
        maxCells_(options.Limits.MaxCells),
        budget_(budget),
        shared_(shared) {
    const Box& b = polygon.Bounds;
    double variationX = 0, variationY = 0;
    for (std::size_t e = 0; e + 1 < polygon.X.size(); ++e) {
      variationX += std::fabs(polygon.X[e + 1] - polygon.X[e]);
      variationY += std::fabs(polygon.Y[e + 1] - polygon.Y[e]);
    }
    const double reachX = std::max(std::fabs(b.XMin), std::fabs(b.XMax));
    const double reachY = std::max(std::fabs(b.YMin), std::fabs(b.YMax));
    error_ = AreaErrorRoundings * Epsilon *
             (reachY * variationX + reachX * variationY + reachX * (b.YMax - b.YMin) +
              reachY * (b.XMax - b.XMin) + polygon.Area);
    tie_ = std::max(TieFloor, 8 * error_ / polygon.Area);
  }

  /// Takes `box` as the answer when it is within the threshold and better than the one so far.
  bool Offer(const Box& box) {
    if (!HasArea(box)) return false;
    return Offer(box, ExactErrorsOf(polygon_, box));
  }

  /// The same with the box's errors at hand.
  bool Offer(const Box& box, const ExactErrors& errors) {
    if (!errors.Type1 || !errors.Type2 || !(*errors.Type2 <= threshold_)) return false;
    const double type1 = *errors.Type1, type2 = *errors.Type2;
    const bool better = Better(type1, type2, best_);
    Lower(type1);
    if (better) best_ = BestFit{box, type1, type2, 0, tolerance_};
    return true;
  }

  /// Whether figures type1 and type2 go before `than`'s: a lower type I error beyond their
  /// tie, or a tie and a lower type II error.
  bool Better(double type1, double type2, const std::optional<BestFit>& than) const {
    return !than || type1 < than->Type1 - tie_ ||
           (type1 <= than->Type1 + tie_ && type2 < than->Type2);
  }

  /// The answer of several searches of one contour and threshold, each of its share of the
  /// cells: the best rectangle by the same rule, the least of their bounds.
  static std::optional<BestFit> Answer(const std::vector<BestSearch>& searches) {
    std::optional<BestFit> fit;
    double setAside = Infinity;
    std::uint64_t cells = 0;
    for (const BestSearch& search : searches) {
      setAside = std::min(setAside, search.setAside_);
      cells += search.cells_;
      if (const auto& b = search.best_; b && search.Better(b->Type1, b->Type2, fit)) fit = *b;
    }
    if (!fit) return std::nullopt;
    fit->LowerBound = std::max(0.0, std::min({searches.front().Least(), setAside, fit->Type1}));
    fit->Cells = cells;
    return fit;
  }

  /// The same search for another thread: the same figures and the answer found so far.
  BestSearch Fellow() const {
    BestSearch fellow = *this;
    fellow.setAside_ = Infinity;
    fellow.cells_ = 0;
    return fellow;
  }

  /// Searches the cells of `stack` until none is left: each taken is halved and its halves put
  /// back, the more promising one on top, so that the threads together go depth first.
  void SearchFrom(CellStack& stack) {
    bool searched = false;
    while (const std::optional<AssessedCell> taken = stack.Take(searched)) {
      searched = true;
      const Cell& cell = taken->Rectangles;
      const Assessment& assessment = taken->Bounds;
      if (!assessment.MayHold || !Worth(assessment)) continue;
      Cell low, high;
      const int side = Halve(cell, assessment, low, high);
      if (side < 0) continue;
      auto [lowBound, highBound] = AssessHalves(low, high, side, assessment);
      if (highBound.LowerBound < lowBound.LowerBound) {
        std::swap(low, high);
        std::swap(lowBound, highBound);
      }
      stack.Give({high, std::move(highBound)});
      stack.Give({low, std::move(lowBound)});
    }
  }

  AssessedCell Assessed(const Cell& cell) {
    return {cell, Assess(cell, FrameAreas(polygon_, cell))};
  }

 private:
  /// A lower bound on the type I error of a rectangle holding at most `area` (exactly).
  double Type1Below(double area) const {
    return std::max(0.0, 1 - (area + error_) / polygon_.Area - 4 * Epsilon);
  }

  double Least() const { return shared_.LeastType1.load(std::memory_order_relaxed); }

  /// A cell whose bound is at least this holds nothing better by more than the tolerance: the
  /// least found less the tolerance, and a tie more, since the answer may lie a tie above the
  /// least (ties go to the least type II error) and must stay within the tolerance of every
  /// bound set aside. (Never above the least itself: at tolerance 0 the bound must reach it.)
  double Settling() const { return Least() - tolerance_ + std::min(tie_, tolerance_); }

  void Lower(double type1) {
    double current = Least();
    while (type1 < current &&
           !shared_.LeastType1.compare_exchange_weak(current, type1, std::memory_order_relaxed)) {
    }
  }

  void Count() {
    if (++cells_ % CellsPerPoll != 0) return;
    const std::uint64_t total =
        shared_.Cells.fetch_add(CellsPerPoll, std::memory_order_relaxed) + CellsPerPoll;
    if (total > maxCells_) {
      RaiseFault("The best rectangle's search is too long: more than " + std::to_string(maxCells_) +
                 " sets of rectangles looked at; choose a larger tolerance");
    }
    budget_.Poll();
  }

  /// Whether a cell's bound leaves room below the answer so far; records it as set aside if not.
  bool Worth(const Assessment& assessment) {
    if (assessment.LowerBound < Settling() && !assessment.AtResolution) return true;
    setAside_ = std::min(setAside_, assessment.LowerBound);
    return false;
  }

  /// Halves the cell across its widest edge interval into `low` and `high`; false (and the
  /// cell set aside) when no interval can be halved.
  int Halve(const Cell& cell, const Assessment& assessment, Cell& low, Cell& high) {
    int widest = -1;
    double width = 0;
    for (int s = 0; s < Sides; ++s) {
      const Span& e = cell.Edge[static_cast<std::size_t>(s)];
      const double middle = Middle(e);
      if (!(e.Lo < middle && middle < e.Hi)) continue;  // cannot be halved
      if (e.Hi - e.Lo > width) {
        width = e.Hi - e.Lo;
        widest = s;
      }
    }
    if (widest < 0) {
      setAside_ = std::min(setAside_, assessment.LowerBound);
      return -1;
    }
    low = cell;
    high = cell;
    const double middle = Middle(cell.Edge[static_cast<std::size_t>(widest)]);
    low.Edge[static_cast<std::size_t>(widest)].Hi = middle;
    high.Edge[static_cast<std::size_t>(widest)].Lo = middle;
    return widest;
  }

  /// The halves' assessments: the half that keeps the outer end of the halved interval has the
  /// cell's outer rectangle, the other its inner one.
  std::pair<Assessment, Assessment> AssessHalves(const Cell& low, const Cell& high, int side,
                                                 const Assessment& whole) {
    const bool lowKeepsOuter = Outwards(side) < 0;
    const FrameAreas& frame = *whole.Frame;
    return {Assess(low, frame, lowKeepsOuter ? whole.OuterArea : std::nullopt,
                   lowKeepsOuter ? std::nullopt : whole.InnerArea),
            Assess(high, frame, lowKeepsOuter ? std::nullopt : whole.OuterArea,
                   lowKeepsOuter ? whole.InnerArea : std::nullopt)};
  }

  /// The bounds of `cell`, which lies within the cell of `parent`.
  Assessment Assess(const Cell& cell, const FrameAreas& parent,
                    std::optional<double> outerKnown = std::nullopt,
                    std::optional<double> innerKnown = std::nullopt) {
    Count();
    Assessment result;
    const Box outer = OuterOf(cell);
    if (!HasArea(outer)) return result;
    const FrameAreas& frame = result.Frame.emplace(parent, cell);
    const double outerArea = outerKnown ? *outerKnown : frame.Inside(outer);
    result.OuterArea = outerArea;
    result.MayHold = true;
    result.LowerBound = Type1Below(outerArea + error_);
    const Box inner = InnerOf(cell);
    if (!HasArea(inner)) return result;
    const double innerArea = innerKnown ? *innerKnown : frame.Inside(inner);
    result.InnerArea = innerArea;
    const double innerOutside = AreaOf(inner) - innerArea;
    const double t = threshold_;
    if ((1 - t) * innerOutside - t * outerArea >
        FirstOrderAreaErrors * error_ + FirstOrderBoxRoundings * Epsilon * AreaOf(outer)) {
      result.MayHold = false;
      result.Frame.reset();
      return result;
    }
    if (result.LowerBound >= Settling()) return result;
    SecondOrder(cell, outer, frame, result);
    if (!result.MayHold) result.Frame.reset();
    return result;
  }

  /// The edges that reach into the span across x (for the left and right edges) or across y,
  /// or touch it.
  /// `reaching`: the frame's edges, which hold every such edge of a cell within the contour's
  /// bounds.
  std::vector<int> EdgesMeeting(int side, const Span& span,
                                const std::vector<int>& reaching) const {
    const bool across = side == Left || side == Right;
    const std::vector<double>& along = across ? polygon_.X : polygon_.Y;
    std::vector<int> edges;
    for (const int edge : reaching) {
      const std::size_t e = static_cast<std::size_t>(edge);
      const double lo = std::min(along[e], along[e + 1]), hi = std::max(along[e], along[e + 1]);
      if (lo <= span.Hi && span.Lo <= hi) edges.push_back(edge);
    }
    return edges;
  }

  /// The strip's area between the centre's edge `side` and `position`: positive outwards.
  /// `edges`: those that reach into the span the position lies in.
  double StripArea(const Box& centre, int side, double position,
                   const std::vector<int>& edges) const {
    const double base = EdgeOf(centre, side);
    if (position == base) return 0;
    Box strip = centre;
    const bool across = side == Left || side == Right;
    const double lo = std::min(base, position), hi = std::max(base, position);
    if (across) {
      strip.XMin = lo;
      strip.XMax = hi;
    } else {
      strip.YMin = lo;
      strip.YMax = hi;
    }
    const double area = across ? StripAreaAcrossX(polygon_, edges, strip)
                               : StripAreaAcrossY(polygon_, edges, strip);
    return (position - base) * Outwards(side) > 0 ? area : -area;
  }

  /// The places within `span` where the strip's area of edge `side` may stop being quadratic.
  std::vector<double> Places(const Box& centre, int side, const Span& span,
                             const std::vector<int>& edges) const {
    const bool across = side == Left || side == Right;
    const std::vector<double>& along = across ? polygon_.X : polygon_.Y;
    const std::vector<double>& other = across ? polygon_.Y : polygon_.X;
    const double c0 = across ? centre.YMin : centre.XMin;
    const double c1 = across ? centre.YMax : centre.XMax;
    const double reach = std::max({std::fabs(c0), std::fabs(c1)});
    const double pad = PlaceRoundings * Epsilon * reach;
    std::vector<double> places;
    // A corner within the span, and an edge crossing a line within it, belong to an edge that
    // reaches into the span.
    for (const int e : edges) {
      const std::size_t i = static_cast<std::size_t>(e);
      for (const std::size_t v : {i, i + 1}) {
        const double a = along[v];
        if (span.Lo < a && a < span.Hi && c0 - pad <= other[v] && other[v] <= c1 + pad)
          places.push_back(a);
      }
      for (const double level : {c0, c1}) {
        const double y0 = other[i] - level, y1 = other[i + 1] - level;
        if (!((y0 < 0 && y1 > 0) || (y0 > 0 && y1 < 0))) continue;
        const double at = along[i] + (along[i + 1] - along[i]) * (y0 / (y0 - y1));
        if (span.Lo < at && at < span.Hi) places.push_back(at);
      }
    }
    // A run of the contour along one line gives many corners at one place.
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    return places;
  }

  /// The pieces of edge `side`'s strip area over its interval.
  std::vector<Piece> Pieces(const Box& centre, int side, const Span& span,
                            const FrameAreas& frame) const {
    std::vector<Piece> pieces;
    const std::vector<int> edges = EdgesMeeting(side, span, frame.Reaching());
    // Neighbouring pieces share their ends: each end's area is clipped once.
    std::array<std::pair<double, double>, 2> known{{{Infinity, 0}, {Infinity, 0}}};
    auto area = [&](double position) {
      for (const auto& [at, value] : known) {
        if (at == position) return value;
      }
      const double value = StripArea(centre, side, position, edges);
      known = {known[1], {position, value}};
      return value;
    };
    auto grows = [&](double lo, double hi) {
      pieces.push_back({lo, hi, area(lo), 0, area(hi), false});
    };
    const std::vector<double> places = Places(centre, side, span, edges);
    if (places.size() > MostPlaces) {
      double lo = span.Lo;
      for (int k = 1; k <= UniformPieces; ++k) {
        const double hi =
            k == UniformPieces ? span.Hi : span.Lo + (span.Hi - span.Lo) * k / UniformPieces;
        grows(lo, hi);
        lo = hi;
      }
      return pieces;
    }
    const double reach = std::max(std::fabs(span.Lo), std::fabs(span.Hi));
    const double pad = 2 * PlaceRoundings * Epsilon * reach;
    double from = span.Lo;
    for (const double place : places) {
      const double lo = std::max(from, place - pad);
      const double hi = std::min(span.Hi, place + pad);
      if (from < lo) {
        const double middle = from + (lo - from) / 2;
        pieces.push_back({from, lo, area(from), area(middle), area(lo), true});
      }
      if (lo < hi) grows(lo, hi);
      from = std::max(from, hi);
    }
    if (from < span.Hi) {
      const double middle = from + (span.Hi - from) / 2;
      pieces.push_back({from, span.Hi, area(from), area(middle), area(span.Hi), true});
    }
    return pieces;
  }

  /// A piece with what its maximum against any slope needs, worked out once: u = how far the
  /// edge lies outside the centre's at its ends, the quadratic's coefficients in the share s of
  /// the way from Lo to Hi, and the sizes its roundings are counted against.
  struct PreparedPiece {
    Piece Of;
    double ULo = 0, UHi = 0, Du = 0, B = 0, C = 0;
    double Values = 0, Reaches = 0, AreaErrors = 0;
  };

  PreparedPiece Prepared(const Piece& p, double base, double outwards) const {
    PreparedPiece q{p};
    q.ULo = (p.Lo - base) * outwards;
    q.UHi = (p.Hi - base) * outwards;
    q.Du = q.UHi - q.ULo;
    q.B = -3 * p.AtLo + 4 * p.AtMiddle - p.AtHi;
    q.C = 2 * p.AtLo - 4 * p.AtMiddle + 2 * p.AtHi;
    q.Values = std::fabs(p.AtLo) + std::fabs(p.AtMiddle) + std::fabs(p.AtHi);
    q.Reaches = std::fabs(q.ULo) + std::fabs(q.UHi);
    q.AreaErrors = (p.Quadratic ? PieceAreaErrors : 1) * error_;
    return q;
  }

  /// max over the piece of S(u) − slope·u.
  static PieceBest BestOfPiece(const PreparedPiece& q, double slope) {
    const Piece& p = q.Of;
    PieceBest best;
    if (!p.Quadratic) {
      // S grows outwards: at most its outer end's value, less the slope at its inner end.
      const bool hiOutside = q.UHi > q.ULo;
      best.Value = (hiOutside ? p.AtHi : p.AtLo) - slope * std::min(q.ULo, q.UHi);
      best.At = hiOutside ? p.Hi : p.Lo;
    } else {
      auto value = [&](double s) {
        return p.AtLo + s * (q.B + s * q.C) - slope * (q.ULo + s * q.Du);
      };
      double s = value(1) > value(0) ? 1 : 0;
      if (q.C < 0) {
        const double stationary = (slope * q.Du - q.B) / (2 * q.C);
        if (stationary > 0 && stationary < 1 && value(stationary) > value(s)) s = stationary;
      }
      best.Value = value(s) + PieceRoundings * Epsilon * (q.Values + std::fabs(slope) * q.Reaches);
      best.At = p.Lo + s * (p.Hi - p.Lo);
    }
    best.Value += q.AreaErrors;
    return best;
  }

  struct Strip {
    std::vector<PreparedPiece> Parts;
    double Slope = 0;  // (1 − t)·m_s
  };

  static PieceBest BestOfStrip(const Strip& strip, double weight) {
    PieceBest best;
    for (const PreparedPiece& p : strip.Parts) {
      const PieceBest b = BestOfPiece(p, weight * strip.Slope);
      if (b.Value > best.Value) best = b;
    }
    return best;
  }

  void SecondOrder(const Cell& cell, const Box& outer, const FrameAreas& frame,
                   Assessment& result) {
    const Box centre = CentreOf(cell);
    const double t = std::min(threshold_, 1.0);
    const double width = centre.XMax - centre.XMin, height = centre.YMax - centre.YMin;
    std::array<double, Sides> half{};
    for (int s = 0; s < Sides; ++s) {
      const Span& e = cell.Edge[static_cast<std::size_t>(s)];
      const double base = EdgeOf(centre, s);
      half[static_cast<std::size_t>(s)] = std::max(base - e.Lo, e.Hi - base);
    }
    const double corners = (half[Left] + half[Right]) * (half[Bottom] + half[Top]);
    result.AtResolution = corners <= ResolutionAreaErrors * error_;
    if (corners > CoarseCornerShare * polygon_.Area) return;
    const double centreArea = frame.Inside(centre);
    const double outerBox = AreaOf(outer);
    const double bound = (1 - t) * (width * height - corners) - centreArea - corners - 2 * error_ -
                         2 * FirstOrderBoxRoundings * Epsilon * (outerBox + centreArea);
    std::array<Strip, Sides> strips;
    for (int s = 0; s < Sides; ++s) {
      Strip& strip = strips[static_cast<std::size_t>(s)];
      const double base = EdgeOf(centre, s);
      for (const Piece& p : Pieces(centre, s, cell.Edge[static_cast<std::size_t>(s)], frame))
        strip.Parts.push_back(Prepared(p, base, Outwards(s)));
      strip.Slope = (1 - t) * (s == Left || s == Right ? height : width);
    }
    const double stripRoundings = FirstOrderBoxRoundings * Epsilon * outerBox;
    auto sum = [&](double weight) {
      double total = 0;
      for (const Strip& strip : strips)
        total += BestOfStrip(strip, weight).Value + stripRoundings;
      return total;
    };
    if (sum(1) - bound < 0) {
      result.MayHold = false;
      return;
    }
    auto objective = [&](double weight) { return (sum(weight) - weight * bound) / (1 - weight); };
    // The type I bound that a weight's value gives. Every weight's is a bound, so the search
    // stops as soon as one settles the cell.
    auto boundFrom = [&](double value) {
      const double most = centreArea + error_ + corners + value;
      return Type1Below(most + 8 * Epsilon * (std::fabs(centreArea) + corners + std::fabs(value)));
    };
    auto settles = [&](double value) { return boundFrom(value) >= Settling(); };
    // The bound is convex in weight / (1 − weight), so unimodal in the weight: a golden search.
    constexpr double Golden = 0.6180339887498949;
    double lo = 0, hi = 1 - LeastWeightGap;
    double x1 = hi - Golden * (hi - lo), x2 = lo + Golden * (hi - lo);
    double f1 = objective(x1), f2 = objective(x2);
    for (int k = 0; k < WeightSteps; ++k) {
      if (f1 <= f2) {
        hi = x2;
        x2 = x1;
        f2 = f1;
        x1 = hi - Golden * (hi - lo);
        f1 = objective(x1);
      } else {
        lo = x1;
        x1 = x2;
        f1 = f2;
        x2 = lo + Golden * (hi - lo);
        f2 = objective(x2);
      }
      if (settles(std::min(f1, f2))) break;
    }
    double weight = f1 <= f2 ? x1 : x2;
    double least = std::min(f1, f2);
    if (const double atZero = objective(0); atZero <= least) {
      least = atZero;
      weight = 0;
    }
    result.LowerBound = std::max(result.LowerBound, boundFrom(least));
    if (result.LowerBound >= Settling()) return;

    // The relaxation's own best rectangle, and the centre: candidates near the optimum.
    Box relaxed = centre;
    for (int s = 0; s < Sides; ++s)
      EdgeOf(relaxed, s) = BestOfStrip(strips[static_cast<std::size_t>(s)], weight).At;
    // The candidates lie within the cell: their areas come from the frame, and only a promising
    // one's exact figures are taken.
    const ExactErrors centreErrors = RoughErrorsOf(frame, centre);
    const bool centreWithin = OfferRough(centre, centreErrors);
    if (!HasArea(relaxed)) return;
    const ExactErrors relaxedErrors = RoughErrorsOf(frame, relaxed);
    if (OfferRough(relaxed, relaxedErrors)) return;
    // Beyond the threshold: worth bringing back within it only while that may lower the answer
    // by more than the tolerance.
    auto worth = [&] {
      return relaxedErrors.Type1 && *relaxedErrors.Type1 < Least() - tolerance_ - tie_;
    };
    if (!worth()) return;
    if (centreWithin) {
      Polish(frame, centre, centreErrors, relaxed, relaxedErrors);
    } else if (best_ && polygon_.FullTerm.size() <= AnchorFrameShare * frame.Reaching().size()) {
      // From the best so far, outside the cell, the steps' frame is built from every edge.
      const Box anchor = best_->Rectangle;
      const ExactErrors anchorErrors{best_->Type1, best_->Type2};
      Polish(FrameAreas(polygon_, CellJoining(anchor, relaxed)), anchor, anchorErrors, relaxed,
             relaxedErrors);
    }
    for (int s = 0; s < Sides && worth(); ++s) {
      const Span& e = cell.Edge[static_cast<std::size_t>(s)];
      Box inwards = relaxed;
      EdgeOf(inwards, s) = Outwards(s) > 0 ? e.Lo : e.Hi;
      if (!HasArea(inwards)) continue;
      const ExactErrors inwardsErrors = RoughErrorsOf(frame, inwards);
      if (OfferRough(inwards, inwardsErrors))
        Polish(frame, inwards, inwardsErrors, relaxed, relaxedErrors);
    }
  }

  /// The smallest cell that holds both rectangles.
  static Cell CellJoining(const Box& a, const Box& b) {
    Cell cell;
    for (int s = 0; s < Sides; ++s) {
      const double p = EdgeOf(a, s), q = EdgeOf(b, s);
      cell.Edge[static_cast<std::size_t>(s)] = {std::min(p, q), std::max(p, q)};
    }
    return cell;
  }

  /// A candidate's figures from the frame's areas: close to its exact ones, enough to steer by.
  ExactErrors RoughErrorsOf(const FrameAreas& frame, const Box& box) const {
    if (!HasArea(box)) return {1.0, std::nullopt};
    const double inside = frame.Inside(box);
    const double area = AreaOf(box);
    return {std::clamp(1 - inside / polygon_.Area, 0.0, 1.0),
            std::clamp((area - inside) / area, 0.0, 1.0)};
  }

  /// Offers `box` by its exact figures where its rough ones say it may be within the threshold
  /// and may be an answer; whether it is within the threshold (by the exact figures where taken).
  bool OfferRough(const Box& box, const ExactErrors& rough) {
    if (!rough.Type1 || !rough.Type2) return false;
    const double slack = RoughAreaErrors * error_;
    if (*rough.Type2 > threshold_ + slack / AreaOf(box)) return false;
    // Worse than the least found by more than two ties it is no thread's answer (each thread's
    // best lies within a tie of every figure it lowered the least to) and lowers nothing.
    if (*rough.Type1 > Least() + 2 * tie_ + slack / polygon_.Area)
      return *rough.Type2 <= threshold_;
    return Offer(box, ExactErrorsOf(polygon_, box));
  }

  /// From `within` (within the threshold) towards `beyond` (not), as far as the threshold allows:
  /// regula falsi on the type II error's excess over the threshold along the segment, its
  /// Illinois form, which keeps a bracket and closes in faster than halving.
  /// The steps' figures are the frame's (which must hold the segment); the end is offered by
  /// its exact ones.
  void Polish(const FrameAreas& frame, const Box& within, const ExactErrors& withinErrors,
              const Box& beyond, const ExactErrors& beyondErrors) {
    auto at = [&](double s) {
      return Box{within.XMin + s * (beyond.XMin - within.XMin),
                 within.XMax + s * (beyond.XMax - within.XMax),
                 within.YMin + s * (beyond.YMin - within.YMin),
                 within.YMax + s * (beyond.YMax - within.YMax)};
    };
    auto excess = [&](const ExactErrors& e) { return e.Type2.value_or(1) - threshold_; };
    double lo = 0, hi = 1;
    double atLo = excess(withinErrors);
    double atHi = excess(beyondErrors);
    if (!(atLo <= 0 && atHi > 0)) return;
    std::optional<ExactErrors> found;
    int kept = 0;  // which end the last step kept: −1 the low one, +1 the high one
    for (int k = 0; k < PolishSteps && hi - lo > LeastPolishStep; ++k) {
      double s = (lo * atHi - hi * atLo) / (atHi - atLo);
      if (!(s > lo && s < hi)) s = lo + (hi - lo) / 2;
      const ExactErrors e = RoughErrorsOf(frame, at(s));
      const double value = excess(e);
      if (value <= 0) {
        lo = s;
        atLo = value;
        found = e;
        if (kept == -1) atHi /= 2;
        kept = -1;
        if (atLo > -CloseEnoughToThreshold) break;
      } else {
        hi = s;
        atHi = value;
        if (kept == 1) atLo /= 2;
        kept = 1;
      }
    }
    if (found) OfferRough(at(lo), *found);
  }

  const ContourPolygon& polygon_;
  double threshold_;
  double tolerance_;
  std::uint64_t maxCells_;
  OptimumBudget& budget_;
  double error_ = 0;
  double tie_ = 0;
  SharedBounds& shared_;
  std::optional<BestFit> best_;
  double setAside_ = Infinity;
  std::uint64_t cells_ = 0;
};

/// The polygon moved so that its lower-left corner is the origin, where every coordinate lies
/// within a factor of two of that corner's (so that each difference is exact); nothing where
/// the contour is no further from the axes than its own size.
struct Levelled {
  std::optional<ContourPolygon> Polygon;
  double X = 0, Y = 0;
};

/// What may be subtracted exactly from every coordinate in [lo, hi]: lo itself when all lie
/// within a factor of two of it, 0 otherwise.
double ExactShift(double lo, double hi) {
  if (lo > 0 && hi <= 2 * lo) return lo;
  if (hi < 0 && lo >= 2 * hi) return hi;
  return 0;
}

Levelled LevelledOf(const ContourPolygon& polygon) {
  Levelled levelled;
  levelled.X = ExactShift(polygon.Bounds.XMin, polygon.Bounds.XMax);
  levelled.Y = ExactShift(polygon.Bounds.YMin, polygon.Bounds.YMax);
  if (levelled.X == 0 && levelled.Y == 0) return levelled;
  std::vector<Point> corners;
  for (std::size_t i = 0; i + 1 < polygon.X.size(); ++i)
    corners.push_back({polygon.X[i] - levelled.X, polygon.Y[i] - levelled.Y});
  levelled.Polygon = PolygonOfSimpleCorners(corners);
  return levelled;
}

}  // namespace

std::optional<BestFit> FindBestFit(const ContourPolygon& polygon, double threshold,
                                   const std::vector<Box>& hints, const BestOptions& options) {
  if (!(threshold >= 0)) return std::nullopt;
  if (!(options.Tolerance >= 0)) RaiseFault("The tolerance must be a number of at least 0");
  OptimumBudget budget(options.Limits);
  const Levelled levelled = LevelledOf(polygon);
  const ContourPolygon& frame = levelled.Polygon ? *levelled.Polygon : polygon;
  SharedBounds shared;
  BestSearch search(frame, threshold, options, budget, shared);
  const Box& bounds = frame.Bounds;
  search.Offer(bounds);
  for (const Box& hint : hints) {
    search.Offer({hint.XMin - levelled.X, hint.XMax - levelled.X, hint.YMin - levelled.Y,
                  hint.YMax - levelled.Y});
  }
  // A coarse lattice's optimum is found in moments and starts the search near the answer.
  const double side = std::max(bounds.XMax - bounds.XMin, bounds.YMax - bounds.YMin);
  // Its few sets of rectangles are the lattice search's, not this search's, to count.
  OptimumOptions coarseOptions = options.Limits;
  coarseOptions.MaxCells = OptimumOptions{}.MaxCells;
  const OptimumReport coarse =
      FindOptima(frame, bounds, side / StartLatticeLines, {threshold}, {}, coarseOptions);
  for (const auto& best : coarse.Best) {
    if (best) search.Offer(best->Rectangle);
  }
  const Span x{bounds.XMin, bounds.XMax}, y{bounds.YMin, bounds.YMax};
  const int threads = ThreadCount(options.Limits);
  CellStack stack(budget);
  stack.Give(search.Assessed(Cell{{x, x, y, y}}));
  std::vector<BestSearch> searches(static_cast<std::size_t>(threads), search.Fellow());
  // A part whose thread could not start runs after the first, on the calling thread: it finds
  // the stack searched and ends at once.
  RunInParallel(threads, budget,
                [&](int t) { searches[static_cast<std::size_t>(t)].SearchFrom(stack); });
  searches.push_back(search);
  std::optional<BestFit> fit = BestSearch::Answer(searches);
  if (fit) {
    Box& r = fit->Rectangle;
    r = {r.XMin + levelled.X, r.XMax + levelled.X, r.YMin + levelled.Y, r.YMax + levelled.Y};
  }
  return fit;
}

}  // namespace rectfit
