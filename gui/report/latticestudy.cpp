/*
 * Pairs the polygon to search with the rectangle its lattice starts from, and runs StudyLattice on
 * them once, while a LatticeStudy is constructed.
 */
#include "report/latticestudy.h"

#include "checks/runboxes.h"
#include "geometry/shape.h"
#include "rectfit/staterun.h"

namespace rectfit {

StudiedShape StudiedContourOf(const ContourPoints& contour) {
  return {ContourPolygonOf(contour), std::nullopt};
}

StudiedShape StudiedWholeShapeOf(const Shape& shape, double shiftX, double shiftY) {
  std::vector<Point> chain = ChainOf(shape);
  // The chain is moved in place before the bounds and the polygon are taken, so both lie in the
  // run's frame: with shiftX = 10 a corner at x = 12 goes to x = 2.
  for (Point& corner : chain) {
    if (shiftX != 0) corner.X -= shiftX;
    if (shiftY != 0) corner.Y -= shiftY;
  }
  // The bounds of the moved chain, as Run::LatticeStart takes them, so that the lattice is the
  // command line's bit for bit.
  const Box bounds = BoundsOf(Shape{{Part{chain, {}}}});
  return {PolygonOfSimpleCorners(chain), bounds};
}

LatticeStudy::LatticeStudy(const EngineState& state, const RunCounters& counters,
                           const std::optional<ContourPolygon>& polygon, double step,
                           const std::vector<double>& bounds, const OptimumOptions& options)
    : frontier_(StudyLattice(state, counters, polygon, step, bounds, options)) {}

// Unlike the constructor above, this one also passes the shape's start, which is empty for a shape
// from StudiedContourOf.
LatticeStudy::LatticeStudy(const EngineState& state, const RunCounters& counters,
                           const StudiedShape& shape, double step,
                           const std::vector<double>& bounds, const OptimumOptions& options)
    : frontier_(StudyLattice(state, counters, shape.Polygon, step, bounds, options,
                             shape.LatticeStart)) {}

}  // namespace rectfit
