#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "core/limits.h"

namespace rectfit {

/// A contour's points as the readers write them and the runs read them: points 1 to PointCount
/// of two arrays indexed from 1 (element 0 is unused). The arrays grow, zero filled, as points
/// come (MakeRoomForPoint), never beyond MaxPoints; what lies beyond PointCount is what earlier
/// contours left there.
struct ContourPoints {
  ContourPoints() : ContourPoints(MaxPoints) {}
  /// Room for `room` points to start with (at least one, at most MaxPoints).
  explicit ContourPoints(int room)
      : PointX(RoomFor(room, MaxPoints)), PointY(RoomFor(room, MaxPoints)) {}

  /// Makes point k (1 to MaxPoints) a place to write, zero if it is new.
  void MakeRoomForPoint(int k) {
    if (static_cast<std::size_t>(k) >= PointX.size()) GrowPoints(k);
  }

  int PointCount = 0;
  std::vector<double> PointX;
  std::vector<double> PointY;

  /// Element 0 and entries 1 to `count`, at least one, at most `limit`.
  static std::size_t RoomFor(int count, int limit) {
    return static_cast<std::size_t>(std::clamp(count, 1, limit)) + 1;
  }
  /// Doubles the room (or more, to reach `index`), up to `limit`.
  static std::size_t Grown(std::size_t size, int index, int limit) {
    return std::min(std::max(2 * size, static_cast<std::size_t>(index) + 1),
                    static_cast<std::size_t>(limit) + 1);
  }

 private:
  void GrowPoints(int k) {
    const std::size_t size = Grown(PointX.size(), k, MaxPoints);
    PointX.resize(size);
    PointY.resize(size);
  }
};

/// A contour as a reader or the sampling leaves it: its points, their extremes and the
/// rectangle a run starts from (the extremes). A reader that fails half way leaves what it wrote.
struct LoadedContour : ContourPoints {
  using ContourPoints::ContourPoints;

  double DataXMax = 0, DataXMin = 0, DataYMax = 0, DataYMin = 0;
  double BoxXMax = 0, BoxXMin = 0, BoxYMax = 0, BoxYMin = 0;
};

}  // namespace rectfit
