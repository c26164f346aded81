/*
 * Turns a run's contour and rectangle fields into geometry types, and rebuilds the rectangle of
 * each record by replaying the chosen moves.
 */
#include "checks/runboxes.h"

#include <algorithm>

#include "engine/engine.h"

namespace rectfit {

std::optional<ContourPolygon> ContourPolygonOf(const ContourPoints& state) {
  std::vector<Point> points;
  // A negative count cast to size_t would ask for an enormous reservation.
  points.reserve(static_cast<std::size_t>(std::max(state.PointCount, 0)));
  for (int i = 1; i <= state.PointCount; ++i)
    points.push_back({state.PointX[i], state.PointY[i]});
  return MakeContourPolygon(points);
}

Box CurrentBox(const LoadedContour& contour) {
  return {contour.BoxXMin, contour.BoxXMax, contour.BoxYMin, contour.BoxYMax};
}

Box StartBox(const LoadedContour& contour) {
  return {contour.DataXMin, contour.DataXMax, contour.DataYMin, contour.DataYMax};
}

std::vector<Box> RecordBoxes(const Box& start, const std::vector<int>& chosenEdge, double step,
                             int stepCount) {
  std::vector<Box> boxes;
  if (stepCount < 1) return boxes;
  boxes.reserve(static_cast<std::size_t>(stepCount));
  Box box = start;
  boxes.push_back(box);
  // Record 1 has no move, so replay starts at entry 2: a stepCount of 3 reads entries 2 and 3, and
  // chosenEdge must hold at least 4 elements.
  for (int r = 2; r <= stepCount; ++r) {
    // The move itself, so every edge comes out bit for bit.
    MoveEdge(static_cast<Edge>(chosenEdge[static_cast<std::size_t>(r)]), step, box.XMin, box.XMax,
             box.YMin, box.YMax);
    boxes.push_back(box);
  }
  return boxes;
}

}  // namespace rectfit
