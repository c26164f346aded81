#pragma once

// The GeoJSON reader: a streaming parse that builds only the shapes and the features' texts it
// hands over, never a tree of the whole document, so that its memory stays near the file's size
// and no nesting, however deep, runs the stack out.

#include <cstddef>
#include <optional>
#include <string_view>

#include "contour/contourformats.h"

namespace rectfit::formats {

/// The shape of the GeoJSON `text` that `layout` picks: a Polygon or MultiPolygon, a Feature's,
/// or a FeatureCollection's feature (--feature N, by default the first Polygon or MultiPolygon),
/// whose index goes to `featureRead` when it is given.
Shape ParseGeoJsonShape(std::string_view text, const ContourLayout& layout,
                        std::optional<std::size_t>* featureRead = nullptr);

/// Every feature of the GeoJSON `text`: a FeatureCollection's in order, or a Feature or a
/// geometry alone as the one feature.
FeatureLayer ParseGeoJsonLayer(std::string_view text);

}  // namespace rectfit::formats
