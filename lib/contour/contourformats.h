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

/// The shape of `bytes` in `format` (Csv, Wkt or GeoJson), its points in order as they stand:
/// CSV a shape of one part of one ring; WKT a POLYGON with its holes or a MULTIPOLYGON; GeoJSON
/// a Polygon or MultiPolygon, a Feature's, or a FeatureCollection's feature that `layout` picks
/// (--feature N, by default the first Polygon or MultiPolygon). A ring keeps its closing point.
/// Raises a LayoutFault for text that does not fit the format or for a --feature or --part that
/// the format has no use for, a FileFault with the reader's messages for a number beyond the
/// double range and for more points in all the shape's rings than a contour may have.
/// `featureRead`, when given, is set to the index of the feature read from a FeatureCollection
/// (nothing for any other text).
Shape ParseContourShape(std::string_view bytes, const ContourLayout& layout, ContourFormat format,
                        std::optional<std::size_t>* featureRead = nullptr);

/// The shape of the contour file `fileName` read in the layout's format (Auto settled by the
/// name): the contour file's own reader for Xy (one part of one ring), ParseContourShape for the
/// others. The file's bounds (a regular file, at most MaxContourFileBytes) hold for every format.
Shape ReadContourShape(const std::string& fileName, const ContourLayout& layout,
                       std::optional<std::size_t>* featureRead = nullptr);

/// The ring that the greedy run takes: the exterior of part `part`, by default of the largest
/// part by area (the first of equal ones). Raises a LayoutFault for a part the shape does not
/// have.
Ring GreedyRing(const Shape& shape, std::optional<std::size_t> part);

/// Raises a LayoutFault when `layout` asks for a feature or a part that `format` (settled, not
/// Auto) cannot hold: --feature outside GeoJSON, --part in xy and CSV.
void CheckLayoutFits(ContourFormat format, const ContourLayout& layout);

/// The greedy's ring of ParseContourShape's shape (GreedyRing with the layout's part).
std::vector<Point> ParseContourText(std::string_view bytes, const ContourLayout& layout,
                                    ContourFormat format);

/// The greedy's ring of ReadContourShape's shape (GreedyRing with the layout's part).
std::vector<Point> ReadContourPoints(const std::string& fileName, const ContourLayout& layout);

/// A feature of a GeoJSON layer, for a run of each feature.
struct Feature {
  std::size_t Index = 0;          // in the collection, from 0
  std::optional<std::string> Id;  // a string id as it reads, a number's as it is written
  std::string Properties;         // the properties object as JSON text ({} when none)
  std::optional<Shape> Geometry;  // a Polygon's or MultiPolygon's; null or another type: none
  std::string GeometryType;       // the geometry's "type"; empty when it is null
};

/// The features of a GeoJSON layer, in order, and its "crs" member as JSON text, when it has one.
struct FeatureLayer {
  std::vector<Feature> Features;
  std::optional<std::string> Crs;
};

/// The features of the GeoJSON text `bytes`: a FeatureCollection's, or a Feature or a geometry
/// alone as one feature. Each feature's shape within a contour's bounds. Raises a LayoutFault
/// for text that does not fit GeoJSON.
FeatureLayer ParseFeatureLayer(std::string_view bytes);

/// ParseFeatureLayer of the file `fileName`, within the contour file's bounds.
FeatureLayer ReadFeatureLayer(const std::string& fileName);

/// Whether the layer's areas are in square degrees: GeoJSON is longitude and latitude unless a
/// crs member names another system, and its coordinates lie within those ranges.
bool LayerInDegrees(const FeatureLayer& layer);

/// Whether the GeoJSON `text` is in degrees, as LayerInDegrees tells. False for a text that
/// cannot be read as a layer (its run tells why).
bool GeoJsonInDegrees(std::string_view text);

}  // namespace rectfit
