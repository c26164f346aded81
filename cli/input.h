#pragma once

#include <string>
#include <vector>

#include "contour/contourformat.h"
#include "contour/contourformats.h"

namespace rectfit {

/// The name that stands for standard input (and standard output) on the command line.
inline constexpr std::string_view StandardStreamName = "-";

/// A contour file named on the command line, ready for the contour reader, which reads regular
/// files only (a window's replay reads the file again, and a stream cannot be read twice).
///
/// "-" is standard input, read to its end. A path that names a pipe, a FIFO, a socket or a
/// character device (a terminal, /dev/stdin) is read to its end too, once: it is opened without
/// waiting, so that a FIFO that no program writes to reads as empty at once instead of waiting
/// for a writer, and a stream with a writer is read until the writer closes it. The bytes are
/// held in an anonymous memory file that the reader opens as a regular file. Every other path
/// goes to the reader as given. A stream is read up to the most bytes a contour file may hold and
/// a byte more, so that an endless one ends too and the reader refuses it by its size.
///
/// A file in another format than the contour file's (CSV, WKT, GeoJSON, by `layout` or by the
/// name's suffix) is read by its reader, and its points are held in the contour file's layout,
/// each number in the shortest text that reads back as the same double, so that the run and the
/// windows' replays read exactly those points.
class ContourInput {
 public:
  /// Opens `given` as above; raises the file errors (FileFault) of opening and reading it, and
  /// the faults of its text for a file in another format.
  explicit ContourInput(std::string given, const ContourLayout& layout = {});
  ContourInput(ContourInput&& other) noexcept;
  ContourInput& operator=(ContourInput&&) = delete;
  ContourInput(const ContourInput&) = delete;
  ContourInput& operator=(const ContourInput&) = delete;
  ~ContourInput();

  /// Points (turned into a frame, or sampled) held in the contour file's layout as a format's
  /// are, shown as `shown`.
  ContourInput(const std::vector<Point>& points, std::string shown);

  /// Replaces what the reader reads by `points`, held as above.
  void HoldPoints(const std::vector<Point>& points);

  /// The name that messages show.
  const std::string& Shown() const { return shown_; }
  /// The path for the reader.
  const std::string& ReaderPath() const { return readerPath_; }

 private:
  /// Reads the file at the reader's path in `format` and holds its points as a contour file.
  void HoldAsContourFile(const ContourLayout& layout, ContourFormat format);

  std::string given_, shown_, readerPath_;
  int held_ = -1;  // the memory file that holds a stream's bytes, or the points of a format
};

/// How messages show the contour file `given` on the command line.
std::string ShownInputName(const std::string& given);

/// The most bytes of a list of files.
inline constexpr std::size_t ListByteLimit = MaxContourFileBytes;
inline constexpr const char* ListTooLargeText =
    "List of files too large (more than 101000000 bytes).";
/// A FIFO list that stayed empty after the wait for its writer.
inline constexpr const char* NoWriterText = "No program wrote to the FIFO within 2 s.";

/// The whole text of `given` ("-" for standard input), a file or a stream read as ContourInput
/// reads one. Raises the file errors of opening and reading it, ListTooLargeText beyond
/// ListByteLimit bytes, and NoWriterText for a FIFO that no writer filled within the wait.
std::string ReadWholeText(const std::string& given);

/// The names in the list of files `given`, read as ReadWholeText reads it: one per line, a
/// line's CR LF end as its LF, empty lines skipped. A name with a NUL is an invalid filename
/// at its line. Raises the file errors (FileFault) of the list.
std::vector<std::string> ListedFiles(const std::string& given);

}  // namespace rectfit
