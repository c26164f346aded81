#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/point.h"
#include "io/fileerror.h"

namespace rectfit {

/// The layouts a contour can be read in besides the contour file's own (Xy: x y pairs separated
/// by white space). Auto picks by the file's name: .csv, .wkt, .geojson or .json, and the contour
/// file's layout for every other name, so that every file that read before reads the same.
enum class ContourFormat { Auto, Xy, Csv, Wkt, GeoJson };

/// The names the formats go by on the command line and in Python: "auto", "xy", "csv", "wkt",
/// "geojson".
inline constexpr std::string_view FormatNames = "xy|csv|wkt|geojson|auto";
std::optional<ContourFormat> FormatNamed(std::string_view name);
std::string_view NameOf(ContourFormat format);

/// Which contour to read and how: the format, and in GeoJSON the feature of a FeatureCollection
/// and the part of a MultiPolygon (both counted from 0).
struct ContourLayout {
  ContourFormat Format = ContourFormat::Auto;
  std::optional<std::size_t> Feature;
  std::optional<std::size_t> Part;
};

/// `asked`, with Auto settled by the suffix of `name` (the file's name as given).
ContourFormat FormatFor(const std::string& name, ContourFormat asked);

/// A fault of a file's text against its format: what is wrong, where (the line, or the JSON path
/// in the message) and the layout that was expected.
class LayoutFault : public FileFault {
 public:
  LayoutFault(const std::string& message, int line) : FileFault(message, 0, line) {}
};

/// The points of `bytes` in `format` (Csv, Wkt or GeoJson), in order, as they stand. A ring's
/// closing point, the first one again, is left out: the contour closes itself. Raises a
/// LayoutFault for text that does not fit the format, a FileFault with the reader's messages for
/// a number beyond the double range and for more points than a contour may have.
std::vector<Point> ParseContourText(std::string_view bytes, const ContourLayout& layout,
                                    ContourFormat format);

/// The points of the contour file `fileName` read in the layout's format (Auto settled by the
/// name), as they stand: the contour file's own reader for Xy, ParseContourText for the others.
/// The file's bounds (a regular file, at most MaxContourFileBytes) hold for every format.
std::vector<Point> ReadContourPoints(const std::string& fileName, const ContourLayout& layout);

}  // namespace rectfit
