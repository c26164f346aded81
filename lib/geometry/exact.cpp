#include "geometry/exact.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <set>
#include <tuple>
#include <utility>

#include "core/fault.h"
#include "core/scratch.h"
#include "geometry/exactsum.h"
#include "geometry/greenterm.h"

namespace rectfit {

namespace {

// ---- Area inside a rectangle ----
//
// Green's theorem edge by edge (geometry/greenterm.h).

double EdgeTerm(double xa, double ya, double xb, double yb, const Box& box) {
  return green::EdgeTerm(xa, ya, xb, yb, box.XMin, box.XMax, box.YMin, box.YMax);
}

Box Intersection(const Box& a, const Box& b) {
  return {std::max(a.XMin, b.XMin), std::min(a.XMax, b.XMax), std::max(a.YMin, b.YMin),
          std::min(a.YMax, b.YMax)};
}

bool HasArea(const Box& box) {
  return box.XMin < box.XMax && box.YMin < box.YMax;
}

double AreaOf(const Box& box) {
  return (box.XMax - box.XMin) * (box.YMax - box.YMin);
}

/// value limited to [lo, hi] against rounding; a zero of either sign comes out as +0.
double Limited(double value, double lo, double hi) {
  if (!(value > lo)) return lo;
  return value < hi ? value : hi;
}

std::optional<double> Share(double part, double whole) {
  const double share = part / whole;
  if (!std::isfinite(share)) return std::nullopt;
  return Limited(share, 0.0, 1.0);
}

/// The polygon's area inside a rectangle and outside it, as sums that still carry their rounding
/// errors and in the polygon's orientation (negative for a clockwise one).
struct AreaSums {
  CompensatedSum Inside;
  CompensatedSum Outside;
};

/// The rectangle that the area sums clip to: `box` within the contour's bounds. Outside them there
/// is nothing to count; clipping to them also makes a rectangle that holds the whole contour sum
/// exactly the polygon's own terms.
Box ClipOf(const ContourPolygon& polygon, const Box& box) {
  return Intersection(box, polygon.Bounds);
}

/// The sums for `clip` (with area) from one pass over all edges.
AreaSums FreshSums(const ContourPolygon& polygon, const Box& clip) {
  AreaSums sums;
  const std::size_t edges = polygon.FullTerm.size();
  const double* x = polygon.X.data();
  const double* y = polygon.Y.data();
  for (std::size_t e = 0; e < edges; ++e) {
    const double term = EdgeTerm(x[e], y[e], x[e + 1], y[e + 1], clip);
    sums.Inside.Add(term);
    // Edges that the rectangle does not clip add exactly 0 here.
    sums.Outside.Add(polygon.FullTerm[e] - term);
  }
  return sums;
}

/// The polygon's area inside `box` and outside it.
struct AreaSplit {
  double Inside = 0;
  double Outside = 0;
};

AreaSplit SplitOf(const ContourPolygon& polygon, const AreaSums& sums) {
  return {Limited(polygon.Orientation * sums.Inside.Value(), 0.0, polygon.Area),
          Limited(polygon.Orientation * sums.Outside.Value(), 0.0, polygon.Area)};
}

ExactErrors ErrorsOf(const ContourPolygon& polygon, const AreaSplit& split, const Box& box) {
  ExactErrors errors;
  errors.Type1 = Share(split.Outside, polygon.Area);
  if (HasArea(box)) {
    const double area = AreaOf(box);
    errors.Type2 = Share(area - split.Inside, area);
  }
  return errors;
}

/// The edges ordered by where their extent along one axis begins, to find the few that reach into
/// a thin band across that axis. The longest edges are kept apart and always visited, so that one
/// long edge does not make every band visit the edges after it.
class BandIndex {
 public:
  /// Edge e runs from along[e] to along[e + 1].
  BandIndex(const std::vector<double>& along, std::size_t edges) {
    const double reach = ShortReach(along, edges);
    std::vector<std::pair<double, int>> order;
    order.reserve(edges);
    for (std::size_t e = 0; e < edges; ++e) {
      const int edge = static_cast<int>(e);
      if (std::fabs(along[e + 1] - along[e]) > reach) {
        long_.push_back(edge);
      } else {
        order.emplace_back(std::min(along[e], along[e + 1]), edge);
      }
    }
    std::sort(order.begin(), order.end());
    double furthest = -std::numeric_limits<double>::infinity();
    for (const auto& [start, edge] : order) {
      const std::size_t e = static_cast<std::size_t>(edge);
      furthest = std::max({furthest, along[e], along[e + 1]});
      start_.push_back(start);
      furthestEnd_.push_back(furthest);
      edge_.push_back(edge);
    }
  }

  /// Calls visit(e) for every edge whose extent meets the open band (lo, hi), and some others.
  template <typename Visit>
  void ForEachMeeting(double lo, double hi, Visit visit) const {
    for (const int edge : long_)
      visit(edge);
    // Before `first` every edge ends at lo or before it; once an edge starts at hi or after it,
    // so do all the later ones. Both are decided by comparisons alone.
    const auto first = std::partition_point(furthestEnd_.begin(), furthestEnd_.end(),
                                            [lo](double end) { return end <= lo; });
    const std::size_t from = static_cast<std::size_t>(first - furthestEnd_.begin());
    for (std::size_t i = from; i < start_.size() && start_[i] < hi; ++i)
      visit(edge_[i]);
  }

 private:
  /// The extent that all but the longest few edges stay within.
  static double ShortReach(const std::vector<double>& along, std::size_t edges) {
    std::vector<double> lengths(edges);
    for (std::size_t e = 0; e < edges; ++e)
      lengths[e] = std::fabs(along[e + 1] - along[e]);
    const std::size_t longCount = std::min(edges - 1, 16 + edges / 256);
    const auto at = lengths.end() - 1 - static_cast<std::ptrdiff_t>(longCount);
    std::nth_element(lengths.begin(), at, lengths.end());
    return *at;
  }

  std::vector<int> long_;
  std::vector<double> start_;        // ascending
  std::vector<double> furthestEnd_;  // the furthest end of the edges so far, ascending
  std::vector<int> edge_;
};

/// The area sums of a run of rectangles, each found from the one before when only one of its sides
/// has moved inwards: the area in the strip given up is taken from the edges that meet the strip
/// alone (by the same theorem across the strip, x and y exchanged for a strip across y). A
/// rectangle that is not of this kind, every FreshEvery-th one and one of less than half the area
/// of the last one summed afresh are summed afresh over all edges, so that rounding cannot build
/// up.
class StripSums {
 public:
  explicit StripSums(const ContourPolygon& polygon)
      : polygon_(polygon),
        acrossX_(polygon.X, polygon.FullTerm.size()),
        acrossY_(polygon.Y, polygon.FullTerm.size()) {}

  AreaSplit SplitFor(const Box& box) {
    const Box clip = ClipOf(polygon_, box);
    if (!HasArea(clip)) {
      valid_ = false;
      return {0, polygon_.Area};
    }
    const double area = AreaOf(clip);
    // The strips' roundings are of the size of the rectangle last summed afresh; against a
    // rectangle much smaller than that they would count for more than a few roundings.
    if (!valid_ || sinceFresh_ + 1 >= FreshEvery || area < freshArea_ / 2 || !Shrink(clip)) {
      sums_ = FreshSums(polygon_, clip);
      sinceFresh_ = 0;
      freshArea_ = area;
    } else {
      ++sinceFresh_;
    }
    valid_ = true;
    clip_ = clip;
    return SplitOf(polygon_, sums_);
  }

 private:
  static constexpr int FreshEvery = 256;

  /// Moves the sums from clip_ to `clip` when that is clip_ with one side moved inwards (or
  /// clip_ itself); false otherwise.
  bool Shrink(const Box& clip) {
    const bool sameX = clip.XMin == clip_.XMin && clip.XMax == clip_.XMax;
    const bool sameY = clip.YMin == clip_.YMin && clip.YMax == clip_.YMax;
    if (sameX && sameY) return true;
    if (sameY && clip.XMin == clip_.XMin && clip.XMax < clip_.XMax) {
      GiveUp(StripAcrossX(clip.XMax, clip_.XMax));
    } else if (sameY && clip.XMax == clip_.XMax && clip.XMin > clip_.XMin) {
      GiveUp(StripAcrossX(clip_.XMin, clip.XMin));
    } else if (sameX && clip.YMin == clip_.YMin && clip.YMax < clip_.YMax) {
      GiveUp(StripAcrossY(clip.YMax, clip_.YMax));
    } else if (sameX && clip.YMax == clip_.YMax && clip.YMin > clip_.YMin) {
      GiveUp(StripAcrossY(clip_.YMin, clip.YMin));
    } else {
      return false;
    }
    return true;
  }

  void GiveUp(const CompensatedSum& strip) {
    sums_.Inside.Subtract(strip);
    sums_.Outside.Add(strip);
  }

  /// The area in [lo, hi] × [YMin, YMax] of clip_, in the polygon's orientation.
  CompensatedSum StripAcrossX(double lo, double hi) const {
    const Box strip{lo, hi, clip_.YMin, clip_.YMax};
    const double* x = polygon_.X.data();
    const double* y = polygon_.Y.data();
    CompensatedSum sum;
    acrossX_.ForEachMeeting(
        lo, hi, [&](int e) { sum.Add(EdgeTerm(x[e], y[e], x[e + 1], y[e + 1], strip)); });
    return sum;
  }

  /// The area in [XMin, XMax] × [lo, hi] of clip_, in the polygon's orientation: x and y
  /// exchanged, which reverses the orientation.
  CompensatedSum StripAcrossY(double lo, double hi) const {
    const Box strip{lo, hi, clip_.XMin, clip_.XMax};
    const double* x = polygon_.X.data();
    const double* y = polygon_.Y.data();
    CompensatedSum sum;
    acrossY_.ForEachMeeting(
        lo, hi, [&](int e) { sum.Add(-EdgeTerm(y[e], x[e], y[e + 1], x[e + 1], strip)); });
    return sum;
  }

  const ContourPolygon& polygon_;
  BandIndex acrossX_;
  BandIndex acrossY_;
  AreaSums sums_;
  Box clip_;
  bool valid_ = false;
  int sinceFresh_ = 0;
  double freshArea_ = 0;
};

}  // namespace

double ContourAreaIn(const ContourPolygon& polygon, const Box& box) {
  const Box clip = ClipOf(polygon, box);
  if (!HasArea(clip)) return 0;
  return SplitOf(polygon, FreshSums(polygon, clip)).Inside;
}

double StripAreaAcrossX(const ContourPolygon& polygon, const std::vector<int>& edges,
                        const Box& strip) {
  const Box clip = ClipOf(polygon, strip);
  if (!HasArea(clip)) return 0;
  const double* x = polygon.X.data();
  const double* y = polygon.Y.data();
  CompensatedSum sum;
  for (const int e : edges)
    sum.Add(EdgeTerm(x[e], y[e], x[e + 1], y[e + 1], clip));
  return Limited(polygon.Orientation * sum.Value(), 0.0, polygon.Area);
}

double StripAreaAcrossY(const ContourPolygon& polygon, const std::vector<int>& edges,
                        const Box& strip) {
  const Box clip = ClipOf(polygon, strip);
  if (!HasArea(clip)) return 0;
  // x and y exchanged, which reverses the orientation.
  const Box swapped{clip.YMin, clip.YMax, clip.XMin, clip.XMax};
  const double* x = polygon.X.data();
  const double* y = polygon.Y.data();
  CompensatedSum sum;
  for (const int e : edges)
    sum.Add(-EdgeTerm(y[e], x[e], y[e + 1], x[e + 1], swapped));
  return Limited(polygon.Orientation * sum.Value(), 0.0, polygon.Area);
}

ExactErrors ExactErrorsOf(const std::optional<ContourPolygon>& polygon, const Box& box) {
  if (!polygon) return {};
  return ExactErrorsOf(*polygon, box);
}

ExactErrors ExactErrorsOf(const ContourPolygon& polygon, const Box& box) {
  const Box clip = ClipOf(polygon, box);
  const AreaSplit split =
      HasArea(clip) ? SplitOf(polygon, FreshSums(polygon, clip)) : AreaSplit{0, polygon.Area};
  return ErrorsOf(polygon, split, box);
}

ExactFigures ExactFiguresOf(const ContourPolygon& polygon, const Box& box) {
  const Box clip = ClipOf(polygon, box);
  if (!HasArea(clip)) return {ErrorsOf(polygon, AreaSplit{0, polygon.Area}, box), 0};
  const AreaSplit split = SplitOf(polygon, FreshSums(polygon, clip));
  return {ErrorsOf(polygon, split, box), split.Inside};
}

std::vector<ExactErrors> ExactErrorsOfRecords(const std::optional<ContourPolygon>& polygon,
                                              const std::vector<Box>& boxes) {
  std::vector<ExactErrors> errors(boxes.size());
  if (!polygon) return errors;
  StripSums sums(*polygon);
  for (std::size_t r = 0; r < boxes.size(); ++r)
    errors[r] = ErrorsOf(*polygon, sums.SplitFor(boxes[r]), boxes[r]);
  return errors;
}

}  // namespace rectfit
