#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "contour/contourfile.h"
#include "core/contourpoints.h"
#include "core/point.h"

namespace rectfit {

inline constexpr const char* InvalidNumericInputText = "Invalid numeric input";

/// The most bytes a contour file may hold: room for 100000 points with numbers of any sensible
/// length (a saved point takes 19 bytes) and lines that carry notes after y, with some to spare.
/// A larger file cannot be a contour the arrays hold; refusing it bounds a read's time.
inline constexpr std::size_t MaxBytesPerPoint = 1000;
inline constexpr std::size_t ContourFileSlack = 1000000;
inline constexpr std::size_t MaxContourFileBytes = MaxPoints * MaxBytesPerPoint + ContourFileSlack;
inline constexpr const char* ContourFileTooLargeText =
    "Contour file too large (more than 101000000 bytes).";
static_assert(MaxContourFileBytes == 101000000, "the message names the bound");

/// Where the reader takes a contour file's bytes from, a chunk at a time.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// Fills the front of `buffer` and returns how many bytes it holds; 0 at the end.
  virtual std::size_t Read(std::span<char> buffer) = 0;
};

/// The bytes of a contour file held in memory.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Read(std::span<char> buffer) override;

 private:
  std::string_view bytes_;
};

/// Reads the contour from `source` as from a contour file: the points, then the shift onto the
/// axes and the extremes and starting rectangle (options.OnOpened is not called here).
void ReadContour(LoadedContour& state, ByteSource& source, int& counter,
                 const ContourReadOptions& options = {});

/// Reads the contour file `fileName` into the contour arrays as ReadContourFile does, in the
/// format its name tells (Auto): a contour file by ReadContourFile itself, the others' points by
/// ReadContourPoints, then placed as a contour file's are; the others' whole shape goes to the
/// options' WholeShape when it is asked for.
void ReadContourFileOfItsFormat(LoadedContour& state, const std::string& fileName, int& counter,
                                const ContourReadOptions& options = {});

/// The points of a contour file read from `source` as they stand (no shift, no extremes), a
/// chunk at a time, with the reader's faults and its bound on the bytes.
std::vector<Point> ReadContourPoints(ByteSource& source);

/// The bytes of the contour file `fileName`, with the reader's bounds: a regular file of at most
/// MaxContourFileBytes. Raises the reader's file errors.
std::string ReadContourFileBytes(const std::string& fileName);

/// `value` with four decimals, right-aligned in 8 characters (longer texts are kept whole).
std::string FixedField(double value);

/// Appends one line of the contour file's text to `text`: x then y in their fields, CR LF.
void AppendContourLine(std::string& text, double x, double y);

/// The contour file's text of points 1 to PointCount: one line per point, x then y, CR LF.
std::string ContourText(const ContourPoints& state);

}  // namespace rectfit
