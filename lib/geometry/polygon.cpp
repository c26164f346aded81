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

// ---- Exact orientation ----
//
// The sign of the cross product (b − a) × (c − a), decided exactly: a quick floating-point value
// with a bound on its rounding error, and when that does not settle the sign, the exact sum of
// the product's terms as a floating-point expansion. Exact as long as no product underflows.

namespace {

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
    const double term = green::EdgeTerm(x[e], y[e], x[e + 1], y[e + 1], bounds.XMin, bounds.XMax,
                                        bounds.YMin, bounds.YMax);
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
}  // namespace rectfit
