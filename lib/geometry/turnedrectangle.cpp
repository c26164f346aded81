/*
 * Gives each box of a run a colour and its four corners, shifting it back within the turned frame
 * before its corners are taken.
 */
#include "geometry/turnedrectangle.h"

#include "geometry/orientation.h"

namespace rectfit {

std::vector<TurnedRectangle> TurnedRectangles(double degrees, const std::vector<Box>& records,
                                              const std::optional<Box>& best, double shiftX,
                                              double shiftY, bool moves) {
  const Rotation rotation = RotationOf(degrees);
  std::vector<TurnedRectangle> drawn;
  const auto add = [&](Color colour, const Box& box) {
    // The shift is along the frame's axes, so it must come before the rotation.
    const Box unshifted{box.XMin + shiftX, box.XMax + shiftX, box.YMin + shiftY, box.YMax + shiftY};
    drawn.push_back({colour, CornersOf(unshifted, rotation)});
  };
  for (std::size_t r = 0; r < records.size(); ++r) {
    if (r == 0) {
      add(clBlack, records[r]);
    } else if (r + 1 < records.size() && moves) {
      add(clBlue, records[r]);
    }
  }
  // A single record stays black only; of four, 0 is black, 1 and 2 are blue with `moves`, and 3 is
  // red.
  if (records.size() > 1) add(clRed, records.back());
  if (best) add(clGreen, *best);
  return drawn;
}

}  // namespace rectfit
