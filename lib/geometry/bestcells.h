#pragma once

// The cells of the best rectangle's search, what their bounds rest on (the rounding margins,
// tied by static_asserts) and the areas of a cell's frame of live edges; private to the
// search (best.cpp).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <vector>

#include "geometry/box.h"
#include "geometry/exact.h"
#include "geometry/greenterm.h"

namespace rectfit::bestcells {

constexpr double Epsilon = 0x1p-53;
constexpr double Infinity = std::numeric_limits<double>::infinity();

// ---- What the bounds rest on ----
//
// A set of rectangles (a cell) gives each edge an interval. Every rectangle of the cell lies
// within its outer rectangle (each edge at the outer end of its interval) and holds its inner
// one. Write A(R) for the contour's area inside R, |R| for R's own area, t for the threshold.
//
// First order. No rectangle of the cell holds more of the contour than the outer one, so its
// type I error is at least the outer one's. Each leaves at least the inner one's area outside
// the contour, o, and holds at most the outer one's, a; its type II error o'/(o' + a') is at
// least o/(o + a), so the cell goes when (1 − t)·o > t·a.
//
// Second order. Let C be the cell's centre rectangle and u_s how far edge s of a rectangle R of
// the cell lies outside C's (negative inside). Moving the edges of C one at a time to R's, the
// left and right edge each add the contour's area in the strip between the old and the new
// edge across C's height, exactly; the bottom and top edges add their strips across R's width
// rather than C's, which differ by the corners, at most |u_b|·(|u_l| + |u_r|) and |u_t|·(|u_l|
// + |u_r|). So A(R) = A(C) + Σ S_s(u_s) + E with |E| ≤ P = (w_l + w_r)(w_b + w_t), w_s the
// half-width of edge s's interval, and S_s the strip area of edge s alone: a function of one
// variable. Likewise |R| = |C| + Σ m_s·u_s + E', |E'| ≤ P, m_s the length of C's edge s. The
// best rectangle of the cell within the threshold is then bounded by a problem in separate
// variables, max Σ S_s(u_s) subject to Σ (S_s(u_s) − (1 − t)·m_s·u_s) ≥ K, whose Lagrangian
// bound, for any weight θ in [0, 1), is (Σ_s max_u (S_s(u) − θ·(1 − t)·m_s·u) − θ·K)/(1 − θ),
// and which has no solution when Σ_s max_u (S_s(u) − (1 − t)·m_s·u) < K. Each one-variable
// maximum is taken exactly: S_s is the integral of the contour's chord along the moving edge,
// and the chord is linear between the places where the edge passes a corner of the contour that
// lies within C's extent, or where an edge of the contour crosses C's other two edges; so S_s is
// quadratic between those places, and three values of it give it. Near a computed place, within
// its rounding, only S_s's growth is used. The bound is exact up to P, which falls with the
// square of the cell's size: the search closes in on the optimum without a number of cells that
// grows with the inverse of the tolerance.
//
// Roundings. Every strip area is clipped from the polygon as the exact errors are
// (ContourAreaIn): each edge's term is a few roundings of at most its width times the height
// clipped, its interpolated heights rounded at the contour's distance from the x axis (and the
// strips across y likewise), and the sum is compensated (the lattice's table entries have the
// same form, 16 roundings of H·V_X + W·V_Y + A, with heights taken nearer). Twice that count,
// with distances from the axes in place of the contour's height and width, bounds such an area's
// error. A cell's own areas (outer, inner, centre) come from its frame (FrameAreas): the live
// edges' terms as above, and the fixed ones as sums of w·(y_a + y_b)/2 and of w (w an edge's
// signed width) taken once, compensated: each fixed term within FrameTermRoundings of |w|·Y (the
// width, the sum of heights, the product), and the sums, their products by y0 and y1 − y0 and
// the final additions within FrameSumRoundings of Y·V_X + A. AreaError, AreaErrorRoundings times
// ε·(Y·V_X + X·V_Y + X·H + Y·W + A), holds both. Each bound below widens its figures by whole
// multiples of AreaError and by a few roundings of the largest products it forms.
constexpr double LatticeEntryRoundings = 16;
constexpr double FrameTermRoundings = 3;
constexpr double FrameSumRoundings = 8;
constexpr double AreaErrorRoundings = 48;
static_assert(AreaErrorRoundings >=
              2 * LatticeEntryRoundings + FrameTermRoundings + FrameSumRoundings);

/// The errors of a rectangle's own figures: its box area (two differences and a product), the
/// difference from the area inside and the division, with room.
constexpr double FigureRoundings = 8;
/// A cell's first-order test compares (1 − t)·o with t·a: both areas read within AreaError
/// (the outer area's error counts against either side), the inner box area and the products.
constexpr double FirstOrderAreaErrors = 4;
constexpr double FirstOrderBoxRoundings = 16;
static_assert(FirstOrderAreaErrors >= 2 && FirstOrderBoxRoundings >= 2 * FigureRoundings);
/// A quadratic piece of a strip area read from three values, each within AreaError: between
/// its ends the interpolant is within the Lebesgue constant of three equally spaced nodes,
/// 5/4, of the exact quadratic.
constexpr double QuadraticLebesgue = 1.25;
constexpr double PieceAreaErrors = 2;
static_assert(PieceAreaErrors >= QuadraticLebesgue && PieceAreaErrors >= 1);
/// Roundings of a piece's maximum: its coefficients and the value at the stationary point.
constexpr double PieceRoundings = 16;
/// A place computed from an edge crossing a line (one difference, a product, a quotient and a
/// sum) lies within this many roundings of its coordinates' magnitude of the exact one.
constexpr double PlaceRoundings = 16;

/// More places than this along one edge's interval, and the strip is bounded by its growth
/// alone on UniformPieces equal pieces.
constexpr std::size_t MostPlaces = 32;
constexpr int UniformPieces = 8;

/// A cell whose corners' term is more than this share of the contour's area keeps its first-order
/// bound: the second-order one, that much wider than the best within the cell, seldom settles it
/// and clips each strip at dozens of places from hundreds of edges; its halves try again.
constexpr double CoarseCornerShare = 1.0 / 512;

/// The Lagrangian weight is searched on [0, 1 − LeastWeightGap] in this many golden steps: they
/// leave it within 0.618^60 < 3e-13 of the best weight, where the bound, whose slope in the
/// weight is of the size of the areas, lies within some 1e-12 of the contour's area of its least
/// (any weight's bound holds; this one is within a thousandth of the default tolerance).
constexpr int WeightSteps = 60;
constexpr double LeastWeightGap = 0x1p-30;

/// A cell whose corners' term is within this many area errors is not halved further: its bound
/// is then set by the areas' accuracy, which halving does not improve. (Only where the threshold
/// leaves no room, at 0, does that accuracy stand between the bound and the tolerance.)
constexpr double ResolutionAreaErrors = 4;

/// Steps of the search that brings a rectangle just beyond the threshold back within it, the
/// least share of the way it tells apart, and how near the threshold its type II error may stop.
constexpr int PolishSteps = 16;
constexpr double LeastPolishStep = 0x1p-40;
constexpr double CloseEnoughToThreshold = 1e-13;

/// How far a candidate's rough figures may stray from its exact ones, in area errors: within
/// this of the threshold or of the least type I error found, its exact figures decide. (A rough
/// figure further off only loses a candidate: no bound rests on them.)
constexpr double RoughAreaErrors = 8;

/// Where a cell's centre is beyond the threshold, its relaxation's rectangle is brought back
/// from the best so far only while the contour has at most this many times the edges that reach
/// into the cell: the steps' frame is built from every edge. (Where the threshold leaves no
/// room, on a contour of few edges, that polish finds the answer; on one of thousands it costs
/// most of the search, and the inward moves close in as well.)
constexpr std::size_t AnchorFrameShare = 32;

/// How long a thread without a cell waits for one before it polls again.
constexpr std::chrono::milliseconds WaitBetweenPolls{10};

/// Cells looked at between two polls of the caller's wish to stop.
constexpr std::uint64_t CellsPerPoll = 64;

/// Type I figures closer than this tie (their own accuracy): the least type II error decides.
constexpr double TieFloor = 1e-13;

/// The coarse lattice whose optimum starts the search: this many lines across the contour's
/// longer side.
constexpr double StartLatticeLines = 64;

enum Side { Left = 0, Right = 1, Bottom = 2, Top = 3 };
constexpr int Sides = 4;

/// +1 where a larger coordinate moves the edge outwards.
constexpr double Outwards(int side) {
  return side == Right || side == Top ? 1 : -1;
}

struct Span {
  double Lo = 0, Hi = 0;
};

/// A set of rectangles: an interval for each edge.
struct Cell {
  std::array<Span, Sides> Edge;
};

inline Box OuterOf(const Cell& c) {
  return {c.Edge[Left].Lo, c.Edge[Right].Hi, c.Edge[Bottom].Lo, c.Edge[Top].Hi};
}
inline Box InnerOf(const Cell& c) {
  return {c.Edge[Left].Hi, c.Edge[Right].Lo, c.Edge[Bottom].Hi, c.Edge[Top].Lo};
}
inline double Middle(const Span& s) {
  return s.Lo + (s.Hi - s.Lo) / 2;
}
inline Box CentreOf(const Cell& c) {
  return {Middle(c.Edge[Left]), Middle(c.Edge[Right]), Middle(c.Edge[Bottom]), Middle(c.Edge[Top])};
}
inline bool HasArea(const Box& b) {
  return b.XMin < b.XMax && b.YMin < b.YMax;
}
inline double AreaOf(const Box& b) {
  return (b.XMax - b.XMin) * (b.YMax - b.YMin);
}

/// Edge `side` of `box`.
inline double& EdgeOf(Box& box, int side) {
  switch (side) {
    case Left:
      return box.XMin;
    case Right:
      return box.XMax;
    case Bottom:
      return box.YMin;
    default:
      return box.YMax;
  }
}
inline double EdgeOf(const Box& box, int side) {
  Box copy = box;
  return EdgeOf(copy, side);
}

/// The contour's area inside any rectangle whose edges lie within a cell's intervals, from the
/// few edges whose terms differ between such rectangles: the others' terms are fixed (0, the full
/// height between the bottom and the top edge, or their height above the bottom edge) and summed
/// once. A half of the cell starts from its frame and sorts only the edges still live there.
class FrameAreas {
 public:
  /// The frame of `cell` over every edge of the contour.
  FrameAreas(const ContourPolygon& polygon, const Cell& cell) : polygon_(&polygon) {
    SetRanges(cell);
    for (std::size_t e = 0; e + 1 < polygon.X.size(); ++e) {
      Sort(e);
      if (Reaches(e)) reaching_.push_back(static_cast<int>(e));
    }
  }

  /// The frame of `cell`, which lies within `parent`'s cell.
  FrameAreas(const FrameAreas& parent, const Cell& cell)
      : polygon_(parent.polygon_),
        fullHeightWidth_(parent.fullHeightWidth_),
        heightMoment_(parent.heightMoment_),
        heightWidth_(parent.heightWidth_) {
    SetRanges(cell);
    // Every edge live in the parent reaches into its intervals, and an edge the parent fixed
    // stays fixed the same way in a smaller cell; both lists are in the contour's order.
    auto live = parent.live_.begin();
    for (const int edge : parent.reaching_) {
      const std::size_t e = static_cast<std::size_t>(edge);
      for (; live != parent.live_.end() && *live < edge; ++live)
        Sort(static_cast<std::size_t>(*live));
      if (live != parent.live_.end() && *live == edge) {
        Sort(e);
        ++live;
      }
      if (Reaches(e)) reaching_.push_back(edge);
    }
    for (; live != parent.live_.end(); ++live)
      Sort(static_cast<std::size_t>(*live));
  }

  /// The area inside `box`, whose edges lie within the cell's intervals (or a rounding beyond).
  double Inside(const Box& box) const {
    const double x0 = std::clamp(box.XMin, range_[Left].Lo, range_[Left].Hi);
    const double x1 = std::clamp(box.XMax, range_[Right].Lo, range_[Right].Hi);
    const double y0 = std::clamp(box.YMin, range_[Bottom].Lo, range_[Bottom].Hi);
    const double y1 = std::clamp(box.YMax, range_[Top].Lo, range_[Top].Hi);
    if (!(x0 < x1 && y0 < y1)) return 0;
    const double* x = polygon_->X.data();
    const double* y = polygon_->Y.data();
    Sum sum;
    for (const int e : live_)
      sum.Add(green::EdgeTerm(x[e], y[e], x[e + 1], y[e + 1], x0, x1, y0, y1));
    sum.Add(fullHeightWidth_.Value() * (y1 - y0));
    sum.Add(heightMoment_.Value());
    sum.Add(-(heightWidth_.Value() * y0));
    return std::clamp(polygon_->Orientation * sum.Value(), 0.0, polygon_->Area);
  }

  /// The edges whose extent across x reaches into or touches the left or the right edge's
  /// interval, or across y the bottom or the top edge's, in the contour's order.
  const std::vector<int>& Reaching() const { return reaching_; }

 private:
  /// A sum that carries its rounding error along.
  class Sum {
   public:
    void Add(double value) {
      const double total = sum_ + value;
      const double virtualValue = total - sum_;
      error_ += (sum_ - (total - virtualValue)) + (value - virtualValue);
      sum_ = total;
    }
    double Value() const { return sum_ + error_; }

   private:
    double sum_ = 0, error_ = 0;
  };

  void SetRanges(const Cell& cell) {
    const Box& b = polygon_->Bounds;
    // The exact figures clip a rectangle to the contour's bounds; so does Inside.
    for (int s = 0; s < Sides; ++s) {
      const Span& e = cell.Edge[static_cast<std::size_t>(s)];
      const bool across = s == Left || s == Right;
      const double lo = across ? b.XMin : b.YMin, hi = across ? b.XMax : b.YMax;
      range_[static_cast<std::size_t>(s)] = {std::clamp(e.Lo, lo, hi), std::clamp(e.Hi, lo, hi)};
    }
  }

  static bool Meet(double a, double b, const Span& span) {
    return std::min(a, b) <= span.Hi && span.Lo <= std::max(a, b);
  }

  bool Reaches(std::size_t e) const {
    const std::vector<double>& x = polygon_->X;
    const std::vector<double>& y = polygon_->Y;
    return Meet(x[e], x[e + 1], range_[Left]) || Meet(x[e], x[e + 1], range_[Right]) ||
           Meet(y[e], y[e + 1], range_[Bottom]) || Meet(y[e], y[e + 1], range_[Top]);
  }

  /// Adds edge e's term to the fixed sums where it is the same for every rectangle of the cell,
  /// and to the live edges otherwise.
  void Sort(std::size_t e) {
    const double xa = polygon_->X[e], xb = polygon_->X[e + 1];
    const double ya = polygon_->Y[e], yb = polygon_->Y[e + 1];
    if (xa == xb) return;  // no width anywhere
    const double xl = std::min(xa, xb), xr = std::max(xa, xb);
    if (xr <= range_[Left].Lo || xl >= range_[Right].Hi) return;  // beside every rectangle
    const double lo = std::min(ya, yb), hi = std::max(ya, yb);
    const bool widthFixed = xl >= range_[Left].Hi && xr <= range_[Right].Lo;
    if (widthFixed && hi <= range_[Bottom].Lo) return;  // below every bottom edge
    const double signedWidth = xa > xb ? xr - xl : xl - xr;
    if (widthFixed && lo >= range_[Top].Hi) {
      fullHeightWidth_.Add(signedWidth);
    } else if (widthFixed && lo >= range_[Bottom].Hi && hi <= range_[Top].Lo) {
      heightMoment_.Add(signedWidth * ((ya + yb) / 2));
      heightWidth_.Add(signedWidth);
    } else {
      live_.push_back(static_cast<int>(e));
    }
  }

  const ContourPolygon* polygon_;
  std::array<Span, Sides> range_;
  std::vector<int> live_;
  std::vector<int> reaching_;
  /// Signed widths of the edges above every top edge; moments and widths of those between every
  /// bottom and every top edge.
  Sum fullHeightWidth_, heightMoment_, heightWidth_;
};

}  // namespace rectfit::bestcells
