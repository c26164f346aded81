#pragma once

#include <algorithm>

namespace rectfit::green {

// By Green's theorem a polygon's area inside [x0, x1] × [y0, y1] is the sum over its edges of the
// integral, against the edge's direction in x, of clamp(y, y0, y1) − y0 over the part of the edge
// with x0 ≤ x ≤ x1. Each edge's integral is exact for its straight line: at most three pieces
// (below, within and above the band), each a rectangle or a trapezoid.

/// The mean of clamp(y, y0, y1) − y0 while y runs linearly from ya to yb (y0 < y1).
inline double MeanClampedHeight(double ya, double yb, double y0, double y1) {
  const double lo = std::min(ya, yb);
  const double hi = std::max(ya, yb);
  const double height = y1 - y0;
  if (hi <= y0) return 0;
  if (lo >= y1) return height;
  if (lo >= y0) {
    if (hi <= y1) return ((ya - y0) + (yb - y0)) / 2;
    // Leaves the band through the top: a trapezoid up to y1, then the full height.
    return ((y1 - lo) * (height + (lo - y0)) / 2 + height * (hi - y1)) / (hi - lo);
  }
  const double top = hi - y0;
  // Enters the band through the bottom, and leaves it through the top when hi is above y1.
  if (hi <= y1) return top * top / 2 / (hi - lo);
  return (height * height / 2 + height * (hi - y1)) / (hi - lo);
}

/// y on the line through (xl, yl) and (xr, yr) at x, xl < x < xr.
inline double HeightAt(double xl, double yl, double xr, double yr, double x) {
  return yl + (yr - yl) * ((x - xl) / (xr - xl));
}

/// The part of an edge between x = x0 and x = x1: from (U, YU) to (W, YW), U < W, and whether the
/// edge runs towards smaller x (its term then counts positive).
struct EdgePiece {
  double U, W, YU, YW;
  bool Leftwards;
};

/// The part of the edge from (xa, ya) to (xb, yb) within x0 ≤ x ≤ x1; false when it has no width
/// there (a vertical edge has none anywhere).
inline bool ClipEdge(double xa, double ya, double xb, double yb, double x0, double x1,
                     EdgePiece& piece) {
  if (xa == xb) return false;
  const bool leftwards = xa > xb;
  const double xl = leftwards ? xb : xa, yl = leftwards ? yb : ya;
  const double xr = leftwards ? xa : xb, yr = leftwards ? ya : yb;
  const double u = std::max(xl, x0);
  const double w = std::min(xr, x1);
  if (!(u < w)) return false;
  piece.U = u;
  piece.W = w;
  piece.YU = u == xl ? yl : HeightAt(xl, yl, xr, yr, u);
  piece.YW = w == xr ? yr : HeightAt(xl, yl, xr, yr, w);
  piece.Leftwards = leftwards;
  return true;
}

/// The edge's term of the polygon's area inside [x0, x1] × [y0, y1] (positive for an edge
/// running towards smaller x, so a counter-clockwise polygon sums to its area). Heights are taken
/// from y0, so the sum keeps its accuracy for contours far from the origin.
inline double EdgeTerm(double xa, double ya, double xb, double yb, double x0, double x1, double y0,
                       double y1) {
  EdgePiece piece;
  if (!ClipEdge(xa, ya, xb, yb, x0, x1, piece)) return 0;
  const double term = (piece.W - piece.U) * MeanClampedHeight(piece.YU, piece.YW, y0, y1);
  return piece.Leftwards ? term : -term;
}

}  // namespace rectfit::green
