#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "contour/contourformat.h"
#include "contour/contourformats.h"

namespace rectfit {

/// The name that stands for standard input (and standard output) on the command line.
inline constexpr std::string_view StandardStreamName = "-";

/// The points of a contour file named on the command line, read once, for the run and for the
/// windows' replays alike.
///
/// "-" is standard input, read to its end. A path is opened once, without waiting, so that a
/// FIFO that no program writes to reads as empty at once instead of waiting for a writer: a pipe,
/// a FIFO, a socket or a character device (a terminal, /dev/stdin) is read to its end, and a
/// stream with a writer is read until the writer closes it; a regular file is read within the
/// contour file's bounds; anything else (a directory) is refused as the contour reader refuses
/// it. A stream is read up to the most bytes a contour file may hold and a byte more, so that an
/// endless one ends too and is refused by its size.
///
/// The bytes are read in the layout's format (CSV, WKT, GeoJSON, by `layout` or by the name's
/// suffix; the contour file's own layout otherwise), and the points are held as they stand.
class ContourInput {
 public:
  /// Reads `given` as above; raises the file errors (FileFault) of opening and reading it, and
  /// the faults of its text.
  explicit ContourInput(std::string given, const ContourLayout& layout = {});

  /// Points (turned into a frame, or sampled) held as a file's are, shown as `shown`.
  ContourInput(std::vector<Point> points, std::string shown);

  /// Replaces the points by `points`.
  void HoldPoints(std::vector<Point> points) { points_ = std::move(points); }

  /// The name that messages show.
  const std::string& Shown() const { return shown_; }
  /// The points as they stand in the input, before any shift.
  const std::vector<Point>& Points() const { return points_; }
  /// The whole shape of a CSV, WKT or GeoJSON input as read (the points are its greedy ring);
  /// none for the contour file's own layout, which holds one ring.
  const std::optional<Shape>& WholeShape() const { return shape_; }
  /// The feature of a GeoJSON FeatureCollection that was read.
  std::optional<std::size_t> FeatureRead() const { return featureRead_; }
  /// Whether the input is GeoJSON in longitude and latitude, so measured in square degrees.
  bool InDegrees() const { return inDegrees_; }

 private:
  std::string shown_;
  std::vector<Point> points_;
  std::optional<Shape> shape_;
  std::optional<std::size_t> featureRead_;
  bool inDegrees_ = false;
};

/// How messages show the contour file `given` on the command line.
std::string ShownInputName(const std::string& given);

/// The most bytes of a list of files.
inline constexpr std::size_t ListByteLimit = MaxContourFileBytes;
inline constexpr const char* ListTooLargeText =
    "List of files too large (more than 101000000 bytes).";
/// A FIFO list that stayed empty after the wait for its writer.
inline constexpr const char* NoWriterText = "No program wrote to the FIFO within 2 s.";

/// The bytes of the contour file `given` ("-" for standard input), read as ContourInput reads
/// a CSV, WKT or GeoJSON input: a stream to its end, a regular file within the contour file's
/// bounds. Raises the file errors (FileFault) of opening and reading it.
std::string ReadInputBytes(const std::string& given);

/// The whole text of `given` ("-" for standard input), a file or a stream read as ContourInput
/// reads one. Raises the file errors of opening and reading it, ListTooLargeText beyond
/// ListByteLimit bytes, and NoWriterText for a FIFO that no writer filled within the wait.
std::string ReadWholeText(const std::string& given);

/// The names in the list of files `given`, read as ReadWholeText reads it: one per line, a
/// line's CR LF end as its LF, empty lines skipped. A name with a NUL is an invalid filename
/// at its line. Raises the file errors (FileFault) of the list.
std::vector<std::string> ListedFiles(const std::string& given);

}  // namespace rectfit
