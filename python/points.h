#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "contour/contourformats.h"
#include "geometry/box.h"

namespace rectfit {

/// A contour handed in by a caller as a table of doubles in memory, one row per point (x, y),
/// with the rows and columns any number of bytes apart (a view of a NumPy array).
struct PointView {
  const char* Data = nullptr;
  std::ptrdiff_t RowStride = 0;
  std::ptrdiff_t ColumnStride = 0;
  int Count = 0;

  double X(int row) const { return At(row, 0); }
  double Y(int row) const { return At(row, 1); }

 private:
  double At(int row, int column) const {
    double value;
    std::memcpy(&value, Data + row * RowStride + column * ColumnStride, sizeof value);
    return value;
  }
};

/// The first row of `points` that holds a NaN or an infinity, or -1 when all are finite.
int FirstNonFiniteRow(const PointView& points);

/// The rows of `points` as the value API's points, in order.
std::vector<Point> VerticesOf(const PointView& points);

/// The rows of `points` as VerticesOf gives them, and whether every coordinate is finite: one
/// pass over the caller's memory where a check and a copy would take two.
std::pair<std::vector<Point>, bool> CheckedVerticesOf(const PointView& points);

/// A contour file's points in `layout` (its format settled by the name's suffix when Auto), as
/// they stand in the file.
std::vector<Point> ContourFilePoints(const std::string& fileName, const ContourLayout& layout);

}  // namespace rectfit
