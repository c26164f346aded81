#include "geometry/shape.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "core/fault.h"
#include "core/realformat.h"

namespace rectfit {

namespace {

/// More pieces than this on one segment would pass every contour's limit of points anyway.
constexpr std::size_t MostPiecesPerSegment = std::size_t{1} << 24;

/// One ring of a shape, its corners distinct, with where it belongs.
struct RingOfShape {
  std::vector<Point> Corners;
  std::size_t Part = 0;
  bool Hole = false;
  const Ring* Given = nullptr;
  Box Bounds;
};

bool LexLess(const Point& a, const Point& b) {
  return a.X < b.X || (a.X == b.X && a.Y < b.Y);
}

Box BoundsOfPoints(const std::vector<Point>& points) {
  Box bounds{points[0].X, points[0].X, points[0].Y, points[0].Y};
  for (const Point& v : points) {
    bounds.XMin = std::min(bounds.XMin, v.X);
    bounds.XMax = std::max(bounds.XMax, v.X);
    bounds.YMin = std::min(bounds.YMin, v.Y);
    bounds.YMax = std::max(bounds.YMax, v.Y);
  }
  return bounds;
}

bool Within(const Box& inner, const Box& outer) {
  return outer.XMin <= inner.XMin && inner.XMax <= outer.XMax && outer.YMin <= inner.YMin &&
         inner.YMax <= outer.YMax;
}

bool BoxesMeet(const Box& a, const Box& b) {
  return a.XMin <= b.XMax && b.XMin <= a.XMax && a.YMin <= b.YMax && b.YMin <= a.YMax;
}

std::vector<RingOfShape> RingsOf(const Shape& shape) {
  std::vector<RingOfShape> rings;
  for (std::size_t p = 0; p < shape.Parts.size(); ++p) {
    const Part& part = shape.Parts[p];
    rings.push_back({DistinctCorners(part.Exterior), p, false, &part.Exterior, {}});
    for (const Ring& hole : part.Holes)
      rings.push_back({DistinctCorners(hole), p, true, &hole, {}});
  }
  return rings;
}

/// Where v lies against the closed ring: inside, outside or on its boundary.
enum class Side { Inside, Outside, OnBoundary };

Side SideOf(const Point& v, const std::vector<Point>& ring) {
  bool inside = false;
  const std::size_t m = ring.size();
  for (std::size_t e = 0; e < m; ++e) {
    const Point& p = ring[e];
    const Point& q = ring[(e + 1) % m];
    const int turn = ExactTurn(p, q, v);
    if (turn == 0 && std::min(p.X, q.X) <= v.X && v.X <= std::max(p.X, q.X) &&
        std::min(p.Y, q.Y) <= v.Y && v.Y <= std::max(p.Y, q.Y))
      return Side::OnBoundary;
    // Edges that cross the horizontal line through v, half-open so a corner on it counts once.
    if (p.Y <= v.Y && v.Y < q.Y && turn > 0) inside = !inside;
    if (q.Y <= v.Y && v.Y < p.Y && turn < 0) inside = !inside;
  }
  return inside ? Side::Inside : Side::Outside;
}

/// Whether ring a lies inside ring b, given that they do not cross: by the first corner of a off
/// b's boundary, or, when they touch, by every such corner (which must agree).
struct Containment {
  bool Inside = false;
  bool Consistent = true;
};

Containment ContainmentOf(const RingOfShape& a, const RingOfShape& b, bool touching) {
  if (!Within(a.Bounds, b.Bounds)) return {};
  std::optional<bool> inside;
  for (const Point& v : a.Corners) {
    const Side side = SideOf(v, b.Corners);
    if (side == Side::OnBoundary) continue;
    const bool here = side == Side::Inside;
    if (inside && *inside != here) return {false, false};
    inside = here;
    if (!touching) break;
  }
  if (inside) return {*inside, true};
  // Every corner lies on b: an edge's inside, which meets b at single points at most, tells.
  const std::size_t m = a.Corners.size();
  for (std::size_t e = 0; e < m; ++e) {
    const Point& p = a.Corners[e];
    const Point& q = a.Corners[(e + 1) % m];
    const Side side = SideOf({p.X / 2 + q.X / 2, p.Y / 2 + q.Y / 2}, b.Corners);
    if (side != Side::OnBoundary) return {side == Side::Inside, true};
  }
  return {};
}

/// An edge of some ring.
struct RingEdge {
  Point A, B;
  std::size_t Ring;
  std::size_t Index;  // of A among its ring's corners
  double XMin, XMax, YMin, YMax;
};

/// How two edges of different rings meet.
enum class Meeting { Apart, Touch, Cross, Overlap };

Meeting MeetingOf(const RingEdge& p, const RingEdge& q) {
  if (!SegmentsMeet(p.A, p.B, q.A, q.B)) return Meeting::Apart;
  const int o1 = ExactTurn(p.A, p.B, q.A), o2 = ExactTurn(p.A, p.B, q.B);
  const int o3 = ExactTurn(q.A, q.B, p.A), o4 = ExactTurn(q.A, q.B, p.B);
  if (o1 * o2 < 0 && o3 * o4 < 0) return Meeting::Cross;
  if (o1 == 0 && o2 == 0) {
    // On one line: they share an edge when their extents along it overlap by more than a point.
    const bool alongX = std::max(p.XMax - p.XMin, q.XMax - q.XMin) > 0;
    const double lo = alongX ? std::max(p.XMin, q.XMin) : std::max(p.YMin, q.YMin);
    const double hi = alongX ? std::min(p.XMax, q.XMax) : std::min(p.YMax, q.YMax);
    if (lo < hi) return Meeting::Overlap;
  }
  return Meeting::Touch;
}

bool OnEdge(const Point& v, const RingEdge& e) {
  return ExactTurn(e.A, e.B, v) == 0 && e.XMin <= v.X && v.X <= e.XMax && e.YMin <= v.Y &&
         v.Y <= e.YMax;
}

/// The one point of two edges that touch: a corner of one lying on the other, exactly.
Point TouchPointOf(const RingEdge& p, const RingEdge& q) {
  if (OnEdge(q.A, p)) return q.A;
  if (OnEdge(q.B, p)) return q.B;
  if (OnEdge(p.A, q)) return p.A;
  return p.B;
}

/// Where a ring's boundary runs from a point on it: the corners it comes from and goes to.
struct Rays {
  Point From, To;
};

/// The ring's rays at `at`, a point of `edge`: along its neighbouring edges at a corner, along
/// the edge itself inside it.
Rays RaysAt(const Point& at, const RingEdge& edge, const std::vector<RingOfShape>& rings) {
  const std::vector<Point>& corners = rings[edge.Ring].Corners;
  const std::size_t m = corners.size();
  if (at == edge.A) return {corners[(edge.Index + m - 1) % m], edge.B};
  if (at == edge.B) return {edge.A, corners[(edge.Index + 2) % m]};
  return {edge.A, edge.B};
}

int SignOf(double value) {
  return (value > 0) - (value < 0);
}

/// Whether d lies on the ray from o through u, decided exactly.
bool OnRay(const Point& o, const Point& u, const Point& d) {
  return ExactTurn(o, u, d) == 0 && SignOf(u.X - o.X) == SignOf(d.X - o.X) &&
         SignOf(u.Y - o.Y) == SignOf(d.Y - o.Y);
}

/// Whether the ray from o through d lies strictly inside the angle swept counter-clockwise from
/// the ray through u to the ray through v (neither of which it is on).
bool InSweep(const Point& o, const Point& u, const Point& v, const Point& d) {
  const int uv = ExactTurn(o, u, v);
  const int ud = ExactTurn(o, u, d);
  const int dv = ExactTurn(o, d, v);
  if (uv > 0) return ud > 0 && dv > 0;
  if (uv < 0) return ud > 0 || dv > 0;
  return ud > 0;  // u and v opposite: the half-plane left of u
}

/// Whether two rings that meet at `at` cross there rather than touch: one ray of the second on
/// each side of the first's two. A ray along one of the first's is a shared edge, told apart.
bool CrossAt(const Point& at, const Rays& first, const Rays& second) {
  for (const Point& d : {second.From, second.To}) {
    if (OnRay(at, first.From, d) || OnRay(at, first.To, d)) return false;
  }
  return InSweep(at, first.From, first.To, second.From) !=
         InSweep(at, first.From, first.To, second.To);
}

/// Each pair of rings that touch, with the first distinct points where they do: two are enough
/// to tell a pair that touches more than once.
using Touches = std::map<std::pair<std::size_t, std::size_t>, std::vector<Point>>;

/// Points a pair of rings keeps.
constexpr std::size_t TouchPointsKept = 2;

void AddTouch(Touches& touches, std::size_t a, std::size_t b, const Point& at) {
  std::vector<Point>& points = touches[std::minmax(a, b)];
  if (points.size() < TouchPointsKept &&
      std::find(points.begin(), points.end(), at) == points.end())
    points.push_back(at);
}

/// Every pair of edges of different rings whose boxes meet, by a sweep along x; the first fault
/// ends it. The pairs of rings that touch are collected with where they touch.
std::optional<ShapeFault> CrossingOfRings(const std::vector<RingOfShape>& rings, Touches& touch) {
  std::vector<RingEdge> edges;
  for (std::size_t r = 0; r < rings.size(); ++r) {
    const std::vector<Point>& c = rings[r].Corners;
    for (std::size_t e = 0; e < c.size(); ++e) {
      const Point& a = c[e];
      const Point& b = c[(e + 1) % c.size()];
      edges.push_back({a, b, r, e, std::min(a.X, b.X), std::max(a.X, b.X), std::min(a.Y, b.Y),
                       std::max(a.Y, b.Y)});
    }
  }
  std::sort(edges.begin(), edges.end(),
            [](const RingEdge& a, const RingEdge& b) { return a.XMin < b.XMin; });
  std::vector<std::size_t> active;
  for (std::size_t e = 0; e < edges.size(); ++e) {
    const RingEdge& edge = edges[e];
    std::erase_if(active, [&](std::size_t a) { return edges[a].XMax < edge.XMin; });
    for (const std::size_t a : active) {
      const RingEdge& other = edges[a];
      if (other.Ring == edge.Ring || other.YMax < edge.YMin || edge.YMax < other.YMin) continue;
      switch (MeetingOf(other, edge)) {
        case Meeting::Apart:
          break;
        case Meeting::Touch: {
          const Point at = TouchPointOf(other, edge);
          if (CrossAt(at, RaysAt(at, other, rings), RaysAt(at, edge, rings)))
            return ShapeFault{"two rings cross", at};
          AddTouch(touch, other.Ring, edge.Ring, at);
          break;
        }
        case Meeting::Cross:
          return ShapeFault{"two rings cross", MeetingPoint(other.A, other.B, edge.A, edge.B)};
        case Meeting::Overlap:
          return ShapeFault{"two rings share an edge",
                            MeetingPoint(other.A, other.B, edge.A, edge.B)};
      }
    }
    active.push_back(e);
  }
  return std::nullopt;
}

std::optional<ShapeFault> FaultOfRing(const RingOfShape& ring, const Ring& given) {
  for (const Point& v : given) {
    if (!std::isfinite(v.X) || !std::isfinite(v.Y))
      return ShapeFault{"a coordinate is not finite", v};
  }
  if (ring.Corners.size() < 3)
    return ShapeFault{"a ring has fewer than three corners", given.empty() ? Point{} : given[0]};
  if (!IsSimplePolygon(ring.Corners))
    return ShapeFault{"a ring crosses itself",
                      WhereNotSimple(ring.Corners).value_or(ring.Corners[0])};
  return std::nullopt;
}

/// The rings' faults one by one, with each ring's bounds filled in.
std::optional<ShapeFault> FaultOfRings(std::vector<RingOfShape>& rings) {
  for (RingOfShape& ring : rings) {
    if (auto fault = FaultOfRing(ring, *ring.Given)) return fault;
    ring.Bounds = BoundsOfPoints(ring.Corners);
  }
  return std::nullopt;
}

/// The faults of how the rings lie to one another, once no two of them cross.
class RingPlaces {
 public:
  RingPlaces(const std::vector<RingOfShape>& rings, const Touches& touch)
      : rings_(rings), touch_(touch) {}

  std::optional<ShapeFault> Fault() const {
    for (std::size_t a = 0; a < rings_.size(); ++a) {
      for (std::size_t b = 0; b < rings_.size(); ++b) {
        if (a == b) continue;
        // A hole is held to its own shell wherever it lies.
        const bool ownShell = rings_[a].Hole && !rings_[b].Hole && rings_[a].Part == rings_[b].Part;
        if (!ownShell && !BoxesMeet(rings_[a].Bounds, rings_[b].Bounds)) continue;
        if (auto fault = FaultOfPair(a, b)) return fault;
      }
    }
    return std::nullopt;
  }

 private:
  /// Ring a against ring b.
  std::optional<ShapeFault> FaultOfPair(std::size_t a, std::size_t b) const {
    const RingOfShape& ra = rings_[a];
    const RingOfShape& rb = rings_[b];
    const Containment inB = Contained(a, b);
    const Point at = ra.Corners[0];
    if (!inB.Consistent) return ShapeFault{"two rings cross", at};
    if (ra.Part == rb.Part) {
      if (ra.Hole && !rb.Hole && !inB.Inside)
        return ShapeFault{"a hole lies outside its shell", at};
      if (ra.Hole && rb.Hole && inB.Inside)
        return ShapeFault{"a hole lies inside another hole", at};
      return std::nullopt;
    }
    // A part inside another must lie in one of its holes, as an island in a lake.
    if (ra.Hole || rb.Hole || !inB.Inside) return std::nullopt;
    for (std::size_t h = b + 1; h < rings_.size() && rings_[h].Hole; ++h) {
      if (Contained(a, h).Inside) return std::nullopt;
    }
    return ShapeFault{"two parts overlap", at};
  }

  Containment Contained(std::size_t a, std::size_t b) const {
    return ContainmentOf(rings_[a], rings_[b], touch_.contains(std::minmax(a, b)));
  }

  const std::vector<RingOfShape>& rings_;
  const Touches& touch_;
};

/// Two rings of one part that touch at two points cut its interior in two.
std::optional<ShapeFault> DoubleTouchOf(const std::vector<RingOfShape>& rings,
                                        const Touches& touches) {
  for (const auto& [pair, points] : touches) {
    if (rings[pair.first].Part == rings[pair.second].Part && points.size() > 1)
      return ShapeFault{"two rings touch at two points", points[1]};
  }
  return std::nullopt;
}

/// Rings of one part that touch in a cycle, each at its own point, cut its interior apart: the
/// rings and their touch points, joined where they meet, must make a forest.
std::optional<ShapeFault> TouchCycleOf(const std::vector<RingOfShape>& rings,
                                       const Touches& touches) {
  std::map<Point, std::size_t, bool (*)(const Point&, const Point&)> pointNodes(LexLess);
  std::vector<std::size_t> parent(rings.size());
  for (std::size_t r = 0; r < rings.size(); ++r)
    parent[r] = r;
  auto root = [&](std::size_t node) {
    while (parent[node] != node)
      node = parent[node] = parent[parent[node]];
    return node;
  };
  std::set<std::pair<std::size_t, std::size_t>> joined;
  for (const auto& [pair, points] : touches) {
    if (rings[pair.first].Part != rings[pair.second].Part) continue;
    const Point& at = points[0];
    const auto [node, added] = pointNodes.try_emplace(at, parent.size());
    if (added) parent.push_back(node->second);
    for (const std::size_t ring : {pair.first, pair.second}) {
      if (!joined.insert({ring, node->second}).second) continue;
      const std::size_t a = root(ring), b = root(node->second);
      if (a == b) return ShapeFault{"touching rings cut the interior apart", at};
      parent[a] = b;
    }
  }
  return std::nullopt;
}

/// The ring oriented (counter-clockwise, or clockwise for a hole) and turned to start at its
/// least corner.
std::vector<Point> ChainRing(std::vector<Point> corners, bool hole) {
  if ((SignedAreaOf(corners) > 0) == hole) std::reverse(corners.begin(), corners.end());
  std::rotate(corners.begin(), std::min_element(corners.begin(), corners.end(), LexLess),
              corners.end());
  return corners;
}

}  // namespace

std::optional<ShapeFault> ShapeFaultOf(const Shape& shape) {
  if (shape.Parts.empty()) return ShapeFault{"the shape has no parts", {}};
  std::vector<RingOfShape> rings = RingsOf(shape);
  if (auto fault = FaultOfRings(rings)) return fault;
  if (rings.size() == 1) return std::nullopt;
  Touches touch;
  if (auto fault = CrossingOfRings(rings, touch)) return fault;
  if (auto fault = DoubleTouchOf(rings, touch)) return fault;
  if (auto fault = RingPlaces(rings, touch).Fault()) return fault;
  return TouchCycleOf(rings, touch);
}

void RequireValidShape(const Shape& shape) {
  if (const std::optional<ShapeFault> fault = ShapeFaultOf(shape)) {
    RaiseFault("Invalid shape: " + fault->Reason + " at (" + ShortestText(fault->At.X) + ", " +
               ShortestText(fault->At.Y) + ")");
  }
}

std::vector<Point> ChainOf(const Shape& shape) {
  if (RingCountOf(shape) == 1) return DistinctCorners(shape.Parts[0].Exterior);
  std::vector<std::vector<Point>> rings;
  for (const RingOfShape& ring : RingsOf(shape))
    rings.push_back(ChainRing(ring.Corners, ring.Hole));
  // In the order of their least corners, the bridges out run left to right, and each crosses a
  // column of the optimum's table at most once each way.
  std::sort(rings.begin(), rings.end(),
            [](const auto& a, const auto& b) { return LexLess(a.front(), b.front()); });
  std::vector<Point> chain;
  for (const std::vector<Point>& ring : rings) {
    chain.insert(chain.end(), ring.begin(), ring.end());
    chain.push_back(ring.front());
  }
  // Back along the bridges; the closing edge runs from the second ring's start to the first's.
  for (std::size_t r = rings.size() - 1; r-- > 1;)
    chain.push_back(rings[r].front());
  return chain;
}

std::optional<ContourPolygon> ShapePolygonOf(const Shape& shape) {
  return PolygonOfSimpleCorners(ChainOf(shape));
}

Box BoundsOf(const Shape& shape) {
  std::vector<Point> all;
  for (const Part& part : shape.Parts)
    all.insert(all.end(), part.Exterior.begin(), part.Exterior.end());
  if (all.empty()) return {};
  return BoundsOfPoints(all);
}

double SignedAreaOf(const Ring& ring) {
  if (ring.size() < 3) return 0;
  // Taken from the first corner, so a ring far from the origin keeps its accuracy.
  const Point& o = ring[0];
  double twice = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Point& p = ring[i];
    const Point& q = ring[(i + 1) % ring.size()];
    twice += (p.X - o.X) * (q.Y - o.Y) - (q.X - o.X) * (p.Y - o.Y);
  }
  return twice / 2;
}

std::size_t LargestPartOf(const Shape& shape) {
  std::size_t best = 0;
  double most = -1;
  for (std::size_t p = 0; p < shape.Parts.size(); ++p) {
    double area = std::fabs(SignedAreaOf(shape.Parts[p].Exterior));
    for (const Ring& hole : shape.Parts[p].Holes)
      area -= std::fabs(SignedAreaOf(hole));
    if (area > most) {
      most = area;
      best = p;
    }
  }
  return best;
}

std::vector<Point> Densified(const std::vector<Point>& points, double longest) {
  if (!(longest > 0) || !std::isfinite(longest) || points.empty()) return points;
  std::vector<Point> dense;
  dense.reserve(points.size());
  dense.push_back(points.front());
  for (std::size_t i = 1; i < points.size(); ++i) {
    const Point& p = points[i - 1];
    const Point& q = points[i];
    const double length = std::hypot(q.X - p.X, q.Y - p.Y);
    const double pieces = std::ceil(length / longest);
    // A segment too long to count its pieces is left to the run's own faults.
    if (pieces > 1 && pieces < static_cast<double>(MostPiecesPerSegment)) {
      const auto count = static_cast<std::size_t>(pieces);
      for (std::size_t k = 1; k < count; ++k) {
        const double t = static_cast<double>(k) / pieces;
        dense.push_back({p.X + (q.X - p.X) * t, p.Y + (q.Y - p.Y) * t});
      }
    }
    dense.push_back(q);
  }
  return dense;
}

std::size_t RingCountOf(const Shape& shape) {
  std::size_t count = 0;
  for (const Part& part : shape.Parts)
    count += 1 + part.Holes.size();
  return count;
}

std::vector<Point> ShiftedChainOf(const Shape& shape, double shiftX, double shiftY) {
  std::vector<Point> chain = ChainOf(shape);
  for (Point& corner : chain) {
    if (shiftX != 0) corner.X -= shiftX;
    if (shiftY != 0) corner.Y -= shiftY;
  }
  return chain;
}

std::vector<Ring> OtherRingsOf(const Shape& shape, std::size_t runPart) {
  std::vector<Ring> others;
  for (std::size_t p = 0; p < shape.Parts.size(); ++p) {
    if (p != runPart) others.push_back(shape.Parts[p].Exterior);
    others.insert(others.end(), shape.Parts[p].Holes.begin(), shape.Parts[p].Holes.end());
  }
  return others;
}

}  // namespace rectfit
