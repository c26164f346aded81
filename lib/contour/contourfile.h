#pragma once

#include <functional>
#include <string>

#include "core/contourpoints.h"
#include "core/point.h"

namespace rectfit {

/// What a reader's caller wants besides the contour: the picture window's replay marks its
/// source as a file once the file is open, and records the amounts by which it shifted.
struct ContourReadOptions {
  std::function<void()> OnOpened;
  double* ShiftX = nullptr;  // set to the smallest x when it was negative and subtracted
  double* ShiftY = nullptr;
  /// Only the points, as they stand in the file: no shift, no extremes, no rectangle.
  bool AsRead = false;
  /// Shifts the contour so that its bounding box's lower-left corner is the origin, whatever
  /// the signs of its minima, so that the run does not depend on where the contour lies.
  bool ShiftToAxes = false;
  /// Set to the whole shape read by a reader of shapes (WKT, GeoJSON, CSV), so that one read
  /// gives the run its ring and the exact figures their shape; left alone for a contour file.
  Shape* WholeShape = nullptr;
  /// Set to whether a GeoJSON file's coordinates are longitude and latitude in degrees
  /// (GeoJsonInDegrees), false for the other formats; left alone for a contour file.
  bool* InDegrees = nullptr;
  /// Called with the whole shape a reader of shapes read, before the state takes its ring: it
  /// refuses a shape by raising.
  std::function<void(const Shape&)> CheckShape = nullptr;
};

/// Reads a contour text file into the contour arrays, shifts it onto the axes where a minimum is
/// negative (y first, then x) and sets the extremes and the starting rectangle. `counter` is the
/// point counter (LoopIndex in Calculate). Raises the file's errors with the system's messages,
/// as FileFaults: a number that is not one, or beyond the double range, and a point beyond the
/// capacity carry the line of the file they stand on.
void ReadContourFile(LoadedContour& state, const std::string& fileName, int& counter,
                     const ContourReadOptions& options = {});

/// What the reader does after the points: shifts points 1 to PointCount onto the axes where a
/// minimum is negative (y first, then x) and sets the extremes and the starting rectangle, so a
/// contour that comes from elsewhere runs as a file's does.
void PlaceFileContour(LoadedContour& state, const ContourReadOptions& options = {});

/// Makes `points` points 1 to N of `state`, with the counter one past the last, as the contour
/// file's reader leaves them, then places them as it does (unless options.AsRead).
void TakeReadPoints(LoadedContour& state, const std::vector<Point>& points, int& counter,
                    const ContourReadOptions& options);

/// Writes points 1 to PointCount in the fixed layout (four decimals, right-aligned in 8, CR LF),
/// replacing `fileName` only once the new contents are complete and on disk.
void WriteContourFile(const ContourPoints& state, const std::string& fileName);

}  // namespace rectfit
