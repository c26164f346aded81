/*
 * Counts how many lines each edge of a start box can take as it moves inwards in whole steps, and
 * finds the moves that bring those edges to a given inner box. Both get a first guess by division,
 * which rounding can put off by one, and then settle it by comparing computed coordinates.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/fault.h"
#include "geometry/optimum.h"
#include "geometry/optimummargins.h"

namespace rectfit {

namespace {

/// How many i ≥ 0 have from + i·step on the near side of `limit` (towards = +1: below it,
/// −1: above it), counted with the coordinates' own arithmetic.
std::int64_t PlacesBefore(double from, double limit, double step, double towards) {
  if (!(towards * (limit - from) > 0)) return 0;
  const double estimate = std::ceil(towards * (limit - from) / step);
  // Written negated so that a NaN estimate is refused too, and placed before the cast, which is
  // undefined for a double beyond the integer's range.
  if (!(estimate <= static_cast<double>(MaxLinesPerAxis))) {
    throw LatticeStepFault(
        "Lattice too large: more than " + std::to_string(MaxLinesPerAxis) + " lines across", {});
  }
  auto at = [&](std::int64_t i) { return from + towards * static_cast<double>(i) * step; };
  auto inside = [&](std::int64_t i) { return towards > 0 ? at(i) < limit : at(i) > limit; };
  // From 0 to 1 in steps of 0.25 the estimate is 4: place 3 (0.75) is inside and place 4 (1) is
  // not, so 4 stands. Place 0 is known to be inside, hence at least 1.
  std::int64_t count = std::max<std::int64_t>(1, static_cast<std::int64_t>(estimate));
  while (count > 1 && !inside(count - 1))
    --count;
  while (inside(count))
    ++count;
  return count;
}

}  // namespace

Lattice::Lattice(const Box& start, double step) : start_(start), step_(step) {
  if (!(step > 0) || !std::isfinite(step)) RaiseFault("The lattice step must be a positive number");
  // Each edge is counted up to the opposite start edge on its own, so a left and a right line can
  // cross.
  leftCount_ = PlacesBefore(start.XMin, start.XMax, step, 1);
  rightCount_ = PlacesBefore(start.XMax, start.XMin, step, -1);
  bottomCount_ = PlacesBefore(start.YMin, start.YMax, step, 1);
  topCount_ = PlacesBefore(start.YMax, start.YMin, step, -1);
}

// The moves are not held below the lattice's counts.
LatticeMoves InnerMoves(const Lattice& lattice, const Box& box) {
  auto first = [](double from, double to, double step, double towards, auto at) {
    // The fewest moves that bring the edge to `to` or past it.
    std::int64_t n = 0;
    const double estimate = std::floor(towards * (to - from) / step);
    // A negative, NaN or huge estimate is not cast; the search then starts from 0.
    if (estimate > 0 && estimate < static_cast<double>(MaxLinesPerAxis))
      n = static_cast<std::int64_t>(estimate);
    auto reached = [&](std::int64_t i) { return towards > 0 ? at(i) >= to : at(i) <= to; };
    while (n > 0 && reached(n - 1))
      --n;
    // From 0 to 0.6 in steps of 0.25 the floor gives 2 (0.5), and this loop moves on to 3 (0.75).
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

}  // namespace rectfit
