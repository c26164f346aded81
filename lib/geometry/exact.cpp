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
#include "geometry/greenterm.h"

namespace rectfit {

// ---- Exact orientation ----
//
// The sign of the cross product (b − a) × (c − a), decided exactly: a quick floating-point value
// with a bound on its rounding error, and when that does not settle the sign, the exact sum of
// the product's terms as a floating-point expansion. Exact as long as no product underflows.

namespace {

struct TwoTerm {
  double Hi;
  double Lo;
};

/// a + b as the rounded sum and its exact rounding error.
TwoTerm TwoSum(double a, double b) {
  const double sum = a + b;
  const double bVirtual = sum - a;
  const double aVirtual = sum - bVirtual;
  return {sum, (a - aVirtual) + (b - bVirtual)};
}

/// a × b as the rounded product and its exact rounding error.
TwoTerm TwoProduct(double a, double b) {
  const double product = a * b;
  return {product, std::fma(a, b, -product)};
}

/// An exact sum of doubles: components without overlap, smallest first, zeros left out.
class Expansion {
 public:
  void Add(double value) {
    double carry = value;
    int kept = 0;
    for (int i = 0; i < count_; ++i) {
      const TwoTerm sum = TwoSum(carry, components_[i]);
      if (sum.Lo != 0) components_[kept++] = sum.Lo;
      carry = sum.Hi;
    }
    if (carry != 0) components_[kept++] = carry;
    count_ = kept;
  }
  /// The sign of the sum is the sign of its largest component.
  int Sign() const {
    if (count_ == 0) return 0;
    return components_[count_ - 1] > 0 ? 1 : -1;
  }

 private:
  std::array<double, 32> components_{};
  int count_ = 0;
};

/// A sum that carries its rounding errors along (compensated summation), so that thousands of
/// edge terms add up to within a few roundings of the exact sum.
class CompensatedSum {
 public:
  void Add(double value) {
    const TwoTerm sum = TwoSum(sum_, value);
    sum_ = sum.Hi;
    error_ += sum.Lo;
  }
  void Add(const CompensatedSum& other) {
    Add(other.sum_);
    error_ += other.error_;
  }
  void Subtract(const CompensatedSum& other) {
    Add(-other.sum_);
    error_ -= other.error_;
  }
  double Value() const { return sum_ + error_; }

 private:
  double sum_ = 0;
  double error_ = 0;
};

int SignOf(double value) {
  return (value > 0) - (value < 0);
}

/// (p.Hi + p.Lo) × (q.Hi + q.Lo), term by term, added to `sum` with the given sign.
void AddProduct(Expansion& sum, TwoTerm p, TwoTerm q, double sign) {
  for (const double x : {p.Hi, p.Lo}) {
    for (const double y : {q.Hi, q.Lo}) {
      const TwoTerm product = TwoProduct(x, y);
      sum.Add(sign * product.Lo);
      sum.Add(sign * product.Hi);
    }
  }
}

int ExactOrientation(const Point& a, const Point& b, const Point& c) {
  Expansion sum;
  AddProduct(sum, TwoSum(b.X, -a.X), TwoSum(c.Y, -a.Y), 1);
  AddProduct(sum, TwoSum(b.Y, -a.Y), TwoSum(c.X, -a.X), -1);
  return sum.Sign();
}

/// +1 when c lies left of the line from a to b, −1 right of it, 0 on it.
int Orientation(const Point& a, const Point& b, const Point& c) {
  const double left = (b.X - a.X) * (c.Y - a.Y);
  const double right = (b.Y - a.Y) * (c.X - a.X);
  const double det = left - right;
  // Products of opposite signs, or a zero product (its factor is an exact 0), cannot cancel.
  if (left == 0 || right == 0 || (left > 0) != (right > 0)) return SignOf(det);
  constexpr double Epsilon = 0x1p-53;
  constexpr double ErrorBound = (3.0 + 16.0 * Epsilon) * Epsilon;
  if (std::fabs(det) >= ErrorBound * (std::fabs(left) + std::fabs(right))) return SignOf(det);
  return ExactOrientation(a, b, c);
}

bool LexLess(const Point& a, const Point& b) {
  return a.X < b.X || (a.X == b.X && a.Y < b.Y);
}

/// Whether c, on the line through a and b, lies within the segment from a to b.
bool WithinSegment(const Point& a, const Point& b, const Point& c) {
  return std::min(a.X, b.X) <= c.X && c.X <= std::max(a.X, b.X) && std::min(a.Y, b.Y) <= c.Y &&
         c.Y <= std::max(a.Y, b.Y);
}

}  // namespace

bool SegmentsMeet(const Point& p1, const Point& p2, const Point& q1, const Point& q2) {
  const int o1 = Orientation(p1, p2, q1);
  const int o2 = Orientation(p1, p2, q2);
  const int o3 = Orientation(q1, q2, p1);
  const int o4 = Orientation(q1, q2, p2);
  if (o1 * o2 < 0 && o3 * o4 < 0) return true;
  return (o1 == 0 && WithinSegment(p1, p2, q1)) || (o2 == 0 && WithinSegment(p1, p2, q2)) ||
         (o3 == 0 && WithinSegment(q1, q2, p1)) || (o4 == 0 && WithinSegment(q1, q2, p2));
}

namespace {

// ---- Simplicity ----

/// Whether the closed polygon through `corners` turns the same way at every corner (no corner
/// straight) and goes round once: then it is convex, so simple, and that takes one pass. Turning
/// one way by less than a half turn at each corner, the edges' directions go round steadily, and
/// their x extents change sign twice each time round (edges without one skipped); the turns are
/// the exact orientation tests, and the sign of a difference of doubles is exact.
template <class Corners>
bool TurnsOneWayOnce(const Corners& corners) {
  const std::size_t m = corners.size();
  if (m < 3) return false;
  int turn = 0, flips = 0, firstSign = 0, lastSign = 0;
  for (std::size_t i = 0; i < m; ++i) {
    const Point a = corners[i];
    const Point b = corners[(i + 1) % m];
    const int o = Orientation(a, b, corners[(i + 2) % m]);
    if (o == 0 || (turn != 0 && o != turn)) return false;
    turn = o;
    const int sign = SignOf(b.X - a.X);
    if (sign == 0) continue;
    if (lastSign == 0) {
      firstSign = sign;
    } else if (sign != lastSign) {
      ++flips;
    }
    lastSign = sign;
  }
  if (lastSign != firstSign) ++flips;  // from the last edge round to the first
  return flips == 2;
}

bool HasRepeatedCorner(std::vector<Point> corners) {
  std::sort(corners.begin(), corners.end(), LexLess);
  return std::adjacent_find(corners.begin(), corners.end()) != corners.end();
}

/// Whether the two edges at some corner run back over each other (a spike of zero width).
bool HasFoldBack(const std::vector<Point>& corners) {
  const std::size_t m = corners.size();
  for (std::size_t i = 0; i < m; ++i) {
    const Point& before = corners[(i + m - 1) % m];
    const Point& corner = corners[i];
    const Point& after = corners[(i + 1) % m];
    if (Orientation(before, corner, after) != 0) continue;
    // Collinear and both non-zero: the same direction exactly when the signs agree.
    if (SignOf(before.X - corner.X) == SignOf(after.X - corner.X) &&
        SignOf(before.Y - corner.Y) == SignOf(after.Y - corner.Y)) {
      return true;
    }
  }
  return false;
}

/// A sweep from left to right (lexicographically, so vertical edges need no special case) over
/// the polygon's edges, ordered bottom to top along the sweep. Two edges that meet are next to
/// each other at some moment before the sweep passes the leftmost point where any two meet, so
/// only edges that become neighbours are tested. Edges that share a corner meet there by
/// construction and are not tested (edges running back over each other are found before the
/// sweep); every other meeting is a self-intersection. The sweep ends at the first one found,
/// so the order it keeps is consistent for as long as it is used.
class CrossingSweep {
 public:
  CrossingSweep(const CrossingSweep&) = delete;
  CrossingSweep& operator=(const CrossingSweep&) = delete;

  explicit CrossingSweep(const std::vector<Point>& corners)
      : count_(static_cast<int>(corners.size())), status_(EdgeBelow{&edges_}) {
    for (int i = 0; i < count_; ++i) {
      const Point& a = corners[i];
      const Point& b = corners[(i + 1) % count_];
      edges_.push_back(LexLess(a, b) ? Edge{a, b, i} : Edge{b, a, i});
    }
  }

  bool FindsCrossing() {
    std::vector<Event> events;
    events.reserve(2 * edges_.size());
    for (const Edge& edge : edges_) {
      events.push_back({edge.Left, true, edge.Index});
      events.push_back({edge.Right, false, edge.Index});
    }
    // At one point, edges that end there leave before the edges that start there enter: an
    // edge and the next one of a chain never share the status.
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
      if (LexLess(a.At, b.At)) return true;
      if (LexLess(b.At, a.At)) return false;
      return !a.Starts && b.Starts;
    });
    where_.resize(edges_.size());
    for (const Event& event : events) {
      if (event.Starts ? Enter(event.EdgeIndex) : Leave(event.EdgeIndex)) return true;
    }
    return false;
  }

 private:
  struct Edge {
    Point Left, Right;  // Left before Right lexicographically
    int Index;
  };
  struct Event {
    Point At;
    bool Starts;
    int EdgeIndex;
  };

  /// The status order: whether edge i lies below edge j where both cross the sweep.
  struct EdgeBelow {
    const std::vector<Edge>* Edges;
    bool operator()(int i, int j) const {
      if (i == j) return false;
      const Edge& a = (*Edges)[i];
      const Edge& b = (*Edges)[j];
      if (StartsLater(a, b)) return LiesBelow(a, b);
      return !LiesBelow(b, a);
    }
    static bool StartsLater(const Edge& a, const Edge& b) {
      return LexLess(b.Left, a.Left) || (a.Left == b.Left && a.Index > b.Index);
    }
    /// Edge a, which started no earlier than b, against b: by a's start, or by a's end when it
    /// starts on b's line.
    static bool LiesBelow(const Edge& a, const Edge& b) {
      int side = Orientation(b.Left, b.Right, a.Left);
      if (side == 0) side = Orientation(b.Left, b.Right, a.Right);
      if (side == 0) return a.Index < b.Index;
      return side < 0;
    }
  };
  using Status = std::set<int, EdgeBelow>;

  bool Neighbours(int i, int j) const { return (i + 1) % count_ == j || (j + 1) % count_ == i; }

  bool Cross(int i, int j) const {
    if (Neighbours(i, j)) return false;
    return SegmentsMeet(edges_[i].Left, edges_[i].Right, edges_[j].Left, edges_[j].Right);
  }

  bool Enter(int edge) {
    const auto at = status_.insert(edge).first;
    where_[edge] = at;
    if (at != status_.begin() && Cross(*std::prev(at), edge)) return true;
    const auto above = std::next(at);
    return above != status_.end() && Cross(edge, *above);
  }

  bool Leave(int edge) {
    const auto at = where_[edge];
    const auto above = std::next(at);
    const bool meet =
        at != status_.begin() && above != status_.end() && Cross(*std::prev(at), *above);
    status_.erase(at);
    return meet;
  }

  int count_;
  std::vector<Edge> edges_;
  Status status_;
  std::vector<Status::iterator> where_;
};

/// Edges in contour order, grouped into a tree of runs of consecutive edges with their bounding
/// boxes. Two edges can only meet where their boxes do, and the runs of a contour that does not
/// fold on itself are compact, so pairs of runs whose boxes are apart are passed over at once and
/// the test takes about linear time. Every pair of edges that are not neighbours and whose boxes
/// meet is tested exactly. A contour whose runs overlap too much (a dense zigzag) would cost
/// quadratic time here: past a budget of pair tests the tree gives up and the sweep decides.
class RunTree {
 public:
  enum class Outcome { NoCrossing, Crossing, GaveUp };

  /// The boxes of the edges and the nodes over them, kept by each thread between tests.
  struct Arrays;

  RunTree(const std::vector<Point>& corners, Arrays& arrays)
      : count_(static_cast<int>(corners.size())),
        corners_(corners),
        boxes_(arrays.Boxes),
        nodes_(arrays.Nodes) {
    boxes_.clear();
    nodes_.clear();
    boxes_.reserve(corners.size());
    for (int i = 0; i < count_; ++i) {
      const Point& a = corners[static_cast<std::size_t>(i)];
      const Point& b = corners[static_cast<std::size_t>((i + 1) % count_)];
      boxes_.push_back(
          {std::min(a.X, b.X), std::max(a.X, b.X), std::min(a.Y, b.Y), std::max(a.Y, b.Y)});
    }
    nodes_.reserve(2 * corners.size() / LeafEdges + 2);
    Build(0, count_);
    budget_ = PairBudgetPerEdge * static_cast<long long>(count_);
  }

  Outcome Test() {
    if (FindsInside(0)) return crossing_ ? Outcome::Crossing : Outcome::GaveUp;
    return Outcome::NoCrossing;
  }

 private:
  static constexpr int LeafEdges = 8;
  static constexpr long long PairBudgetPerEdge = 64;

  struct Node {
    Box Bounds;
    int From, To;             // edges From .. To − 1
    int Low = -1, High = -1;  // children, −1 for a leaf
  };

 public:
  struct Arrays {
    std::vector<Box> Boxes;
    std::vector<Node> Nodes;
  };

 private:
  int Build(int from, int to) {
    const int index = static_cast<int>(nodes_.size());
    nodes_.push_back({boxes_[static_cast<std::size_t>(from)], from, to});
    if (to - from > LeafEdges) {
      const int middle = from + (to - from) / 2;
      const int low = Build(from, middle);
      const int high = Build(middle, to);
      Node& node = nodes_[static_cast<std::size_t>(index)];
      node.Low = low;
      node.High = high;
      node.Bounds = Union(nodes_[static_cast<std::size_t>(low)].Bounds,
                          nodes_[static_cast<std::size_t>(high)].Bounds);
    } else {
      Box& bounds = nodes_[static_cast<std::size_t>(index)].Bounds;
      for (int e = from + 1; e < to; ++e)
        bounds = Union(bounds, boxes_[static_cast<std::size_t>(e)]);
    }
    return index;
  }

  static Box Union(const Box& a, const Box& b) {
    return {std::min(a.XMin, b.XMin), std::max(a.XMax, b.XMax), std::min(a.YMin, b.YMin),
            std::max(a.YMax, b.YMax)};
  }

  static bool Meet(const Box& a, const Box& b) {
    return a.XMin <= b.XMax && b.XMin <= a.XMax && a.YMin <= b.YMax && b.YMin <= a.YMax;
  }

  /// Whether edges i and j (i < j) meet, or the budget ran out (true, to stop the search).
  bool Cross(int i, int j) {
    if (--budget_ < 0) return true;
    if (!Meet(boxes_[static_cast<std::size_t>(i)], boxes_[static_cast<std::size_t>(j)]))
      return false;
    // Neighbours meet at their shared corner by construction.
    if (j == i + 1 || (i == 0 && j == count_ - 1)) return false;
    const auto& c = corners_;
    const auto at = [&](int k) { return c[static_cast<std::size_t>(k % count_)]; };
    if (SegmentsMeet(at(i), at(i + 1), at(j), at(j + 1))) crossing_ = true;
    return crossing_;
  }

  bool FindsInside(int n) {
    const Node& node = nodes_[static_cast<std::size_t>(n)];
    if (node.Low < 0) {
      for (int i = node.From; i < node.To; ++i) {
        for (int j = i + 1; j < node.To; ++j) {
          if (Cross(i, j)) return true;
        }
      }
      return false;
    }
    return FindsInside(node.Low) || FindsInside(node.High) || FindsBetween(node.Low, node.High);
  }

  bool FindsBetween(int a, int b) {
    const Node& p = nodes_[static_cast<std::size_t>(a)];
    const Node& q = nodes_[static_cast<std::size_t>(b)];
    if (!Meet(p.Bounds, q.Bounds)) return false;
    if (p.Low < 0 && q.Low < 0) {
      for (int i = p.From; i < p.To; ++i) {
        if (!Meet(boxes_[static_cast<std::size_t>(i)], q.Bounds)) continue;
        for (int j = q.From; j < q.To; ++j) {
          if (Cross(std::min(i, j), std::max(i, j))) return true;
        }
      }
      return false;
    }
    // Open the larger run.
    if (q.Low < 0 || (p.Low >= 0 && p.To - p.From >= q.To - q.From))
      return FindsBetween(p.Low, b) || FindsBetween(p.High, b);
    return FindsBetween(a, q.Low) || FindsBetween(a, q.High);
  }

  int count_;
  const std::vector<Point>& corners_;
  std::vector<Box>& boxes_;
  std::vector<Node>& nodes_;
  long long budget_ = 0;
  bool crossing_ = false;
};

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

int ExactTurn(const Point& a, const Point& b, const Point& c) {
  return Orientation(a, b, c);
}

Point MeetingPoint(const Point& a, const Point& b, const Point& c, const Point& d) {
  // An end that lies on the other segment is a common point as it stands.
  for (const auto& [p, s, t] :
       {std::tuple{a, c, d}, std::tuple{b, c, d}, std::tuple{c, a, b}, std::tuple{d, a, b}}) {
    if (Orientation(s, t, p) == 0 && WithinSegment(s, t, p)) return p;
  }
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  const double ex = d.X - c.X, ey = d.Y - c.Y;
  const double along = ((c.X - a.X) * ey - (c.Y - a.Y) * ex) / (dx * ey - dy * ex);
  return {a.X + along * dx, a.Y + along * dy};
}

std::optional<Point> WhereNotSimple(const std::vector<Point>& corners) {
  const std::size_t m = corners.size();
  if (m < 3) return std::nullopt;
  for (std::size_t i = 0; i < m; ++i) {
    const Point& before = corners[(i + m - 1) % m];
    const Point& after = corners[(i + 1) % m];
    if (Orientation(before, corners[i], after) == 0 &&
        SignOf(before.X - corners[i].X) == SignOf(after.X - corners[i].X) &&
        SignOf(before.Y - corners[i].Y) == SignOf(after.Y - corners[i].Y))
      return corners[i];
  }
  for (std::size_t i = 0; i < m; ++i) {
    for (std::size_t j = i + 2; j < m; ++j) {
      if (i == 0 && j == m - 1) continue;  // neighbours across the closing corner
      const Point &a = corners[i], &b = corners[(i + 1) % m];
      const Point &c = corners[j], &d = corners[(j + 1) % m];
      if (SegmentsMeet(a, b, c, d)) return MeetingPoint(a, b, c, d);
    }
  }
  return std::nullopt;
}

namespace {

void DistinctCornersInto(const std::vector<Point>& points, std::vector<Point>& corners) {
  corners.clear();
  corners.reserve(points.size());
  for (const Point& p : points) {
    if (corners.empty() || !(p == corners.back())) corners.push_back(p);
  }
  while (corners.size() > 1 && corners.back() == corners.front())
    corners.pop_back();
}

}  // namespace

std::vector<Point> DistinctCorners(const std::vector<Point>& points) {
  std::vector<Point> corners;
  DistinctCornersInto(points, corners);
  return corners;
}

namespace {

/// The corners of a polygon's closed arrays X and Y, without the closing repeat, as points.
class CornerView {
 public:
  explicit CornerView(const ContourPolygon& polygon)
      : x_(polygon.X.data()), y_(polygon.Y.data()), size_(polygon.X.size() - 1) {}
  std::size_t size() const { return size_; }
  Point operator[](std::size_t i) const { return {x_[i], y_[i]}; }

 private:
  const double* x_;
  const double* y_;
  std::size_t size_;
};

/// IsSimplePolygon for corners that do not turn one way once.
bool IsSimpleWithoutTurning(const std::vector<Point>& corners) {
  if (HasFoldBack(corners)) return false;
  // A corner visited twice makes two edges that are not neighbours meet there, so the tree finds
  // it among the crossings; the sweep needs it found before.
  ThreadScratch<RunTree::Arrays> arrays;
  switch (RunTree(corners, *arrays).Test()) {
    case RunTree::Outcome::NoCrossing:
      return true;
    case RunTree::Outcome::Crossing:
      return false;
    case RunTree::Outcome::GaveUp:
      break;
  }
  if (HasRepeatedCorner(corners)) return false;
  return !CrossingSweep(corners).FindsCrossing();
}

/// The polygon's distinct corners (as DistinctCorners keeps them) into X and Y, the first
/// repeated at the end.
void TakeDistinctCorners(const std::vector<Point>& points, ContourPolygon& polygon) {
  std::vector<double>& x = polygon.X;
  std::vector<double>& y = polygon.Y;
  x.reserve(points.size() + 1);
  y.reserve(points.size() + 1);
  for (const Point& p : points) {
    if (x.empty() || !(p.X == x.back() && p.Y == y.back())) {
      x.push_back(p.X);
      y.push_back(p.Y);
    }
  }
  while (x.size() > 1 && x.back() == x.front() && y.back() == y.front()) {
    x.pop_back();
    y.pop_back();
  }
  if (x.empty()) return;
  x.push_back(x.front());
  y.push_back(y.front());
}

/// The bounds, edge terms, area and orientation of a polygon whose closed X and Y are filled;
/// nothing when it has no area.
std::optional<ContourPolygon> Finished(ContourPolygon polygon) {
  const std::size_t corners = polygon.X.size() - 1;
  const double* x = polygon.X.data();
  const double* y = polygon.Y.data();
  Box bounds{x[0], x[0], y[0], y[0]};
  for (std::size_t i = 0; i < corners; ++i) {
    bounds.XMin = std::min(bounds.XMin, x[i]);
    bounds.XMax = std::max(bounds.XMax, x[i]);
    bounds.YMin = std::min(bounds.YMin, y[i]);
    bounds.YMax = std::max(bounds.YMax, y[i]);
  }
  polygon.Bounds = bounds;
  // The area is the inside sum over the bounds themselves, so that a rectangle holding the
  // whole contour repeats these terms bit for bit and leaves exactly nothing outside.
  polygon.FullTerm.resize(corners);
  double* full = polygon.FullTerm.data();
  CompensatedSum total;
  for (std::size_t e = 0; e < corners; ++e) {
    const double term = EdgeTerm(x[e], y[e], x[e + 1], y[e + 1], bounds);
    full[e] = term;
    total.Add(term);
  }
  const double sum = total.Value();
  if (sum == 0 || !std::isfinite(sum)) return std::nullopt;
  polygon.Orientation = sum > 0 ? 1 : -1;
  polygon.Area = std::fabs(sum);
  return polygon;
}

}  // namespace

bool IsSimplePolygon(const std::vector<Point>& corners) {
  if (corners.size() < 3) return false;
  if (TurnsOneWayOnce(corners)) return true;
  return IsSimpleWithoutTurning(corners);
}

std::optional<ContourPolygon> MakeContourPolygon(const std::vector<Point>& points) {
  // The corners go straight into the polygon's arrays; a polygon that turns one way once is
  // simple from them alone, any other is tested as points.
  ContourPolygon polygon;
  TakeDistinctCorners(points, polygon);
  if (polygon.X.size() < 4) return std::nullopt;
  const CornerView corners(polygon);
  if (!TurnsOneWayOnce(corners)) {
    ThreadScratch<std::vector<Point>> scratch;
    std::vector<Point>& list = *scratch;
    list.resize(corners.size());
    for (std::size_t i = 0; i < list.size(); ++i)
      list[i] = corners[i];
    if (!IsSimpleWithoutTurning(list)) return std::nullopt;
  }
  return Finished(std::move(polygon));
}

std::optional<ContourPolygon> PolygonOfSimpleCorners(const std::vector<Point>& corners) {
  if (corners.size() < 3) return std::nullopt;
  ContourPolygon polygon;
  polygon.X.reserve(corners.size() + 1);
  polygon.Y.reserve(corners.size() + 1);
  for (const Point& v : corners) {
    polygon.X.push_back(v.X);
    polygon.Y.push_back(v.Y);
  }
  polygon.X.push_back(corners.front().X);
  polygon.Y.push_back(corners.front().Y);
  return Finished(std::move(polygon));
}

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
