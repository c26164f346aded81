#include "contour/contourformats.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <exception>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "contour/contourformat.h"
#include "contour/formattext.h"
#include "contour/geojsonreader.h"
#include "core/fault.h"

namespace rectfit {

using formats::NumberOf;
using formats::RaiseLayoutFault;
using formats::ShapeBuilder;
using formats::Shown;

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

constexpr std::string_view CsvLayout =
    "expected CSV: rows of x and y separated by ',', ';', a tab or spaces, with a header naming "
    "the columns x and y (in any order) or without one (x and y first), '#' starting a comment";
constexpr std::string_view WktLayout =
    "expected WKT: POLYGON ((x y, x y, ...)), the exterior ring first, then the holes, or "
    "MULTIPOLYGON (((x y, ...)), ...)";

struct FormatName {
  std::string_view Name;
  ContourFormat Format;
};
constexpr std::array<FormatName, 5> Names{{{"auto", ContourFormat::Auto},
                                           {"xy", ContourFormat::Xy},
                                           {"csv", ContourFormat::Csv},
                                           {"wkt", ContourFormat::Wkt},
                                           {"geojson", ContourFormat::GeoJson}}};

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// ---------------------------------------------------------------------------------------------
// CSV.

std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && blank(text.back()))
    text.remove_suffix(1);
  return text;
}

/// A field without its surrounding white space and double quotes.
std::string_view Unquoted(std::string_view field) {
  field = Trimmed(field);
  if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
    field = field.substr(1, field.size() - 2);
  return field;
}

/// The separator of a table whose first row is `row`: a tab, ';' or ',' where the row has one
/// (in this order), otherwise runs of spaces (' ').
char SeparatorOf(std::string_view row) {
  for (const char c : {'\t', ';', ','})
    if (row.find(c) != std::string_view::npos) return c;
  return ' ';
}

/// The fields of a row one at a time, so that a row of millions of fields costs no memory.
class FieldCursor {
 public:
  FieldCursor(std::string_view row, char separator) : row_(row), separator_(separator) {}

  /// The next field, or false after the last one.
  bool Next(std::string_view& field) {
    if (separator_ == ' ') {
      const std::size_t from = row_.find_first_not_of(" \t\r", at_);
      if (from == std::string_view::npos) return false;
      at_ = std::min(row_.find_first_of(" \t\r", from), row_.size());
      field = row_.substr(from, at_ - from);
      return true;
    }
    if (ended_) return false;
    const std::size_t end = row_.find(separator_, at_);
    ended_ = end == std::string_view::npos;
    field = Unquoted(row_.substr(at_, ended_ ? std::string_view::npos : end - at_));
    at_ = ended_ ? row_.size() : end + 1;
    return true;
  }

 private:
  std::string_view row_;
  char separator_;
  std::size_t at_ = 0;
  bool ended_ = false;
};

/// The lines of a text that carry a row: neither blank nor a '#' comment.
class CsvLines {
 public:
  explicit CsvLines(std::string_view text) : text_(text) {}
  /// The next row and its line (from 1), or false at the end.
  bool Next(std::string_view& row, int& line) {
    while (next_ <= text_.size()) {
      const std::size_t end = std::min(text_.find('\n', next_), text_.size());
      row = text_.substr(next_, end - next_);
      next_ = end + 1;
      line = ++line_;
      const std::string_view content = Trimmed(row);
      if (!content.empty() && content.front() != '#') return true;
    }
    return false;
  }

 private:
  std::string_view text_;
  std::size_t next_ = 0;
  int line_ = 0;
};

struct CsvColumns {
  std::size_t X = 0, Y = 1;
};

/// The number of a field; with ';', a tab or spaces between the fields a decimal comma is
/// taken too. False when it is none.
bool CsvValue(std::string_view field, char separator, double& value, int line) {
  if (separator == ',' || field.find(',') == std::string_view::npos ||
      field.find('.') != std::string_view::npos)
    return NumberOf(field, value, line);
  std::string text(field);
  std::replace(text.begin(), text.end(), ',', '.');
  return NumberOf(text, value, line);
}

bool NamedLike(std::string_view field, char name) {
  field = Unquoted(field);
  return field.size() == 1 && std::tolower(static_cast<unsigned char>(field[0])) == name;
}

/// The columns a header row names x and y, or nothing when `row` is not a header (x and y, the
/// first two fields, are numbers).
std::optional<CsvColumns> HeaderColumns(std::string_view row, char separator, int line) {
  FieldCursor first(row, separator);
  std::string_view x0, y0;
  double unused = 0;
  if (first.Next(x0) && first.Next(y0) && CsvValue(x0, separator, unused, line) &&
      CsvValue(y0, separator, unused, line))
    return std::nullopt;
  std::optional<std::size_t> x, y;
  FieldCursor fields(row, separator);
  std::string_view field;
  for (std::size_t c = 0; (!x || !y) && fields.Next(field); ++c) {
    if (!x && NamedLike(field, 'x')) x = c;
    if (!y && NamedLike(field, 'y')) y = c;
  }
  if (!x || !y)
    RaiseLayoutFault("the first row is neither numbers nor a header naming the columns x and y",
                     CsvLayout, line);
  return CsvColumns{*x, *y};
}

/// A number of a row, or the fault of a field that is none.
double CsvNumber(std::string_view field, char separator, std::string_view column, int line) {
  double value = 0;
  if (!CsvValue(field, separator, value, line))
    RaiseLayoutFault(std::string(InvalidNumericInputText) + ": " + Shown(field) + " in column " +
                         std::string(column),
                     CsvLayout, line);
  return value;
}

Shape ParseCsv(std::string_view text) {
  CsvLines lines(text);
  std::string_view row;
  int line = 0;
  ShapeBuilder shape;
  shape.BeginPart();
  shape.BeginRing();
  if (lines.Next(row, line)) {
    const char separator = SeparatorOf(row);
    const std::optional<CsvColumns> header = HeaderColumns(row, separator, line);
    const CsvColumns columns = header.value_or(CsvColumns{});
    const std::size_t needed = std::max(columns.X, columns.Y) + 1;
    for (bool more = !header || lines.Next(row, line); more; more = lines.Next(row, line)) {
      FieldCursor fields(row, separator);
      std::string_view field, x, y;
      std::size_t count = 0;
      for (; count < needed && fields.Next(field); ++count) {
        if (count == columns.X) x = field;
        if (count == columns.Y) y = field;
      }
      if (count < needed)
        RaiseLayoutFault("a row of " + std::to_string(count) + " field" + (count == 1 ? "" : "s") +
                             " where " + std::to_string(needed) + " are needed",
                         CsvLayout, line);
      const double xValue = CsvNumber(x, separator, "x", line);
      const double yValue = CsvNumber(y, separator, "y", line);
      if (!shape.Take({xValue, yValue})) formats::RaiseTooManyPoints(line);
    }
  }
  shape.EndRing();
  shape.EndPart();
  return shape.Finish();
}

// ---------------------------------------------------------------------------------------------
// WKT.

/// The words, numbers and punctuation of a WKT text, each with its line.
class WktScanner {
 public:
  explicit WktScanner(std::string_view text) : text_(text) {}

  int Line() {
    SkipSpace();
    return line_;
  }
  /// The next word or number (letters, digits, signs and points), empty when punctuation or
  /// the end follows.
  std::string_view Word() {
    SkipSpace();
    const std::size_t from = at_;
    while (at_ < text_.size() && IsWordChar(text_[at_]))
      ++at_;
    return text_.substr(from, at_ - from);
  }
  /// Takes `c` when it comes next.
  bool Accept(char c) {
    SkipSpace();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  void Expect(char c, std::string_view after) {
    if (!Accept(c)) Fail("'" + std::string(1, c) + "' expected " + std::string(after));
  }
  bool AtEnd() {
    SkipSpace();
    return at_ == text_.size();
  }
  /// What comes next, for a message: the next word or character, without taking it.
  std::string Next() {
    SkipSpace();
    if (at_ == text_.size()) return "the end of the text";
    std::size_t end = at_;
    while (end < text_.size() && IsWordChar(text_[end]))
      ++end;
    return Shown(text_.substr(at_, std::max<std::size_t>(end - at_, 1)));
  }
  [[noreturn]] void Fail(const std::string& what) {
    const int line = Line();
    RaiseLayoutFault(what, WktLayout, line);
  }

 private:
  static bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.' ||
           c == '_' || c == '=';
  }
  void SkipSpace() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) {
      if (text_[at_] == '\n') ++line_;
      ++at_;
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
  int line_ = 1;
};

/// One ring: "(x y, x y, ...)", each position with two to four numbers (z and m are passed over).
void WktRing(WktScanner& in, ShapeBuilder& shape) {
  in.Expect('(', "before a ring's first position");
  shape.BeginRing();
  do {
    const int line = in.Line();
    std::array<double, 4> values{};
    std::size_t count = 0;
    for (std::string_view word = in.Word(); !word.empty(); word = in.Word()) {
      if (count == values.size()) in.Fail("a position of more than 4 numbers");
      if (!NumberOf(word, values[count], line))
        in.Fail(std::string(InvalidNumericInputText) + ": " + Shown(word));
      ++count;
    }
    if (count < 2) in.Fail("a position of x and y expected, found " + in.Next());
    // A ring keeps its closing point, as a contour file does: the run needs the closing segment.
    if (!shape.Take({values[0], values[1]})) formats::RaiseTooManyPoints(line);
  } while (in.Accept(','));
  in.Expect(')', "after a ring's last position, found " + in.Next());
  shape.EndRing();
}

/// One polygon's rings: "((x y, ...), (x y, ...))", the exterior first, then its holes.
void WktPolygon(WktScanner& in, ShapeBuilder& shape, std::string_view after) {
  in.Expect('(', after);
  shape.BeginPart();
  do {
    WktRing(in, shape);
  } while (in.Accept(','));
  in.Expect(')', "after the last ring");
  shape.EndPart();
}

Shape ParseWkt(std::string_view text) {
  WktScanner in(text);
  std::string_view word = in.Word();
  // PostGIS's extended text puts the reference system first: SRID=4326;POLYGON(...).
  if (Lower(word).starts_with("srid=")) {
    in.Expect(';', "after SRID=N");
    word = in.Word();
  }
  const std::string kind = Lower(word);
  if (kind != "polygon" && kind != "multipolygon")
    in.Fail("the text begins with " + (word.empty() ? in.Next() : Shown(word)));
  const std::string name = kind == "polygon" ? "POLYGON" : "MULTIPOLYGON";
  const std::string dimensions = Lower(in.Word());
  if (dimensions == "empty") in.Fail(name + " EMPTY has no points");
  if (!dimensions.empty() && dimensions != "z" && dimensions != "m" && dimensions != "zm")
    in.Fail(Shown(dimensions) + " after " + name);
  ShapeBuilder shape;
  if (kind == "polygon") {
    WktPolygon(in, shape, "after POLYGON");
  } else {
    in.Expect('(', "after MULTIPOLYGON");
    do {
      WktPolygon(in, shape, "before a polygon's first ring");
    } while (in.Accept(','));
    in.Expect(')', "after the last polygon");
  }
  if (!in.AtEnd()) in.Fail("more text after the " + Lower(name) + ": " + in.Next());
  return shape.Finish();
}

/// Twice the area a ring encloses, whatever its orientation.
double DoubleArea(const Ring& ring) {
  double sum = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Point& a = ring[i];
    const Point& b = ring[(i + 1) % ring.size()];
    sum += a.X * b.Y - b.X * a.Y;
  }
  return std::abs(sum);
}

std::string_view KindOfFile(ContourFormat format) {
  switch (format) {
    case ContourFormat::Csv:
      return "a CSV file";
    case ContourFormat::Wkt:
      return "a WKT text";
    default:
      return "a contour file";
  }
}

}  // namespace

std::optional<ContourFormat> FormatNamed(std::string_view name) {
  for (const FormatName& entry : Names)
    if (entry.Name == name) return entry.Format;
  return std::nullopt;
}

std::string_view NameOf(ContourFormat format) {
  for (const FormatName& entry : Names)
    if (entry.Format == format) return entry.Name;
  return "auto";
}

ContourFormat FormatFor(const std::string& name, ContourFormat asked) {
  if (asked != ContourFormat::Auto) return asked;
  const std::string lower = Lower(name);
  if (lower.ends_with(".csv")) return ContourFormat::Csv;
  if (lower.ends_with(".wkt")) return ContourFormat::Wkt;
  if (lower.ends_with(".geojson") || lower.ends_with(".json")) return ContourFormat::GeoJson;
  return ContourFormat::Xy;
}

void CheckLayoutFits(ContourFormat format, const ContourLayout& layout) {
  if (layout.Feature && format != ContourFormat::GeoJson)
    throw LayoutFault("--feature picks a feature of a GeoJSON FeatureCollection; " +
                          std::string(KindOfFile(format)) + " holds one shape",
                      0);
  if (layout.Part && format != ContourFormat::GeoJson && format != ContourFormat::Wkt)
    throw LayoutFault("--part picks a part of a WKT or GeoJSON shape; " +
                          std::string(KindOfFile(format)) + " holds one ring",
                      0);
}

Shape ParseContourShape(std::string_view bytes, const ContourLayout& layout, ContourFormat format,
                        std::optional<std::size_t>* featureRead) {
  if (featureRead != nullptr) featureRead->reset();
  if (bytes.starts_with(ByteOrderMark)) bytes.remove_prefix(ByteOrderMark.size());
  CheckLayoutFits(format, layout);
  switch (format) {
    case ContourFormat::Csv:
      return ParseCsv(bytes);
    case ContourFormat::Wkt:
      return ParseWkt(bytes);
    case ContourFormat::GeoJson:
      return formats::ParseGeoJsonShape(bytes, layout, featureRead);
    default:
      RaiseFault("ParseContourShape takes CSV, WKT or GeoJSON");
  }
}

Shape ReadContourShape(const std::string& fileName, const ContourLayout& layout,
                       std::optional<std::size_t>* featureRead) {
  if (featureRead != nullptr) featureRead->reset();
  const ContourFormat format = FormatFor(fileName, layout.Format);
  CheckLayoutFits(format, layout);
  if (format != ContourFormat::Xy)
    return ParseContourShape(ReadContourFileBytes(fileName), layout, format, featureRead);
  // Room for the points as they come: the contour is only the reader's buffer.
  auto state = std::make_unique<LoadedContour>(0);
  int counter = 0;
  ContourReadOptions asRead;
  asRead.AsRead = true;
  ReadContourFile(*state, fileName, counter, asRead);
  Shape shape;
  Ring& ring = shape.Parts.emplace_back().Exterior;
  ring.reserve(static_cast<std::size_t>(state->PointCount));
  for (int i = 1; i <= state->PointCount; ++i)
    ring.push_back({state->PointX[i], state->PointY[i]});
  return shape;
}

Ring GreedyRing(const Shape& shape, std::optional<std::size_t> part) {
  const std::size_t count = shape.Parts.size();
  if (part) {
    if (*part >= count)
      throw LayoutFault("--part " + std::to_string(*part) + " of a shape of " +
                            std::to_string(count) + (count == 1 ? " part" : " parts") + " (0 to " +
                            std::to_string(count == 0 ? 0 : count - 1) + ")",
                        0);
    return shape.Parts[*part].Exterior;
  }
  if (count == 0) return {};
  std::size_t largest = 0;
  double largestArea = DoubleArea(shape.Parts[0].Exterior);
  for (std::size_t p = 1; p < count; ++p) {
    const double area = DoubleArea(shape.Parts[p].Exterior);
    if (area > largestArea) {
      largest = p;
      largestArea = area;
    }
  }
  return shape.Parts[largest].Exterior;
}

std::vector<Point> ParseContourText(std::string_view bytes, const ContourLayout& layout,
                                    ContourFormat format) {
  return GreedyRing(ParseContourShape(bytes, layout, format), layout.Part);
}

std::vector<Point> ReadContourPoints(const std::string& fileName, const ContourLayout& layout) {
  return GreedyRing(ReadContourShape(fileName, layout), layout.Part);
}

FeatureLayer ParseFeatureLayer(std::string_view bytes) {
  if (bytes.starts_with(ByteOrderMark)) bytes.remove_prefix(ByteOrderMark.size());
  return formats::ParseGeoJsonLayer(bytes);
}

FeatureLayer ReadFeatureLayer(const std::string& fileName) {
  return ParseFeatureLayer(ReadContourFileBytes(fileName));
}

namespace {

/// Longitudes and latitudes lie within these, as GeoJSON's own coordinates do.
constexpr double MostLongitude = 180;
constexpr double MostLatitude = 90;

/// OGC's names of longitude and latitude in degrees (WGS 84, NAD83, NAD27).
constexpr std::string_view DegreeCrsNames[] = {"CRS84", "CRS83", "CRS27"};

/// EPSG keeps the codes 4000 to 4999 for geographic systems (NAD27 4267, ETRS89 4258, WGS 84
/// 4326); its geocentric ones among them are in metres, which the degree ranges tell apart.
constexpr long FirstDegreeEpsg = 4000;
constexpr long LastDegreeEpsg = 4999;
constexpr std::string_view EpsgPrefix = "EPSG:";

/// Whether every point of every feature lies within the ranges of longitude and latitude.
bool InDegreeRanges(const FeatureLayer& layer) {
  const auto inRange = [](const Point& point) {
    return point.X >= -MostLongitude && point.X <= MostLongitude && point.Y >= -MostLatitude &&
           point.Y <= MostLatitude;
  };
  for (const Feature& feature : layer.Features) {
    if (!feature.Geometry) continue;
    for (const Part& part : feature.Geometry->Parts) {
      for (const Point& point : part.Exterior)
        if (!inRange(point)) return false;
      for (const Ring& hole : part.Holes)
        for (const Point& point : hole)
          if (!inRange(point)) return false;
    }
  }
  return true;
}

/// The EPSG code a crs name gives ("EPSG:4267", "urn:ogc:def:crs:EPSG::4267"), or 0.
long EpsgCodeOf(std::string_view crs) {
  const std::size_t at = crs.find(EpsgPrefix);
  if (at == std::string_view::npos) return 0;
  std::string_view code = crs.substr(at + EpsgPrefix.size());
  code = code.substr(0, code.find_first_not_of("0123456789.:"));
  if (const std::size_t colon = code.rfind(':'); colon != std::string_view::npos)
    code = code.substr(colon + 1);  // the URN's version, if any, before the code
  long number = 0;
  const auto [end, fault] = std::from_chars(code.data(), code.data() + code.size(), number);
  return fault == std::errc() && end == code.data() + code.size() ? number : 0;
}

/// Whether a crs name is one of longitude and latitude in degrees.
bool NamesDegrees(std::string_view crs) {
  const bool named =
      std::any_of(std::begin(DegreeCrsNames), std::end(DegreeCrsNames),
                  [&](std::string_view name) { return crs.find(name) != std::string::npos; });
  const long code = EpsgCodeOf(crs);
  return named || (code >= FirstDegreeEpsg && code <= LastDegreeEpsg);
}

}  // namespace

bool LayerInDegrees(const FeatureLayer& layer) {
  if (layer.Crs && !NamesDegrees(*layer.Crs)) return false;
  return InDegreeRanges(layer);
}

bool GeoJsonInDegrees(std::string_view text) {
  try {
    return LayerInDegrees(ParseFeatureLayer(text));
  } catch (const std::exception&) {
    return false;
  }
}

void ReadContourFileOfItsFormat(LoadedContour& state, const std::string& fileName, int& counter,
                                const ContourReadOptions& options) {
  if (FormatFor(fileName, ContourFormat::Auto) == ContourFormat::Xy) {
    ReadContourFile(state, fileName, counter, options);
    return;
  }
  const ContourFormat format = FormatFor(fileName, ContourFormat::Auto);
  const std::string bytes = ReadContourFileBytes(fileName);
  Shape shape = ParseContourShape(bytes, {}, format);
  if (options.CheckShape) options.CheckShape(shape);
  const std::vector<Point> points = GreedyRing(shape, std::nullopt);
  if (options.WholeShape != nullptr) *options.WholeShape = std::move(shape);
  if (options.InDegrees != nullptr)
    *options.InDegrees = format == ContourFormat::GeoJson && GeoJsonInDegrees(bytes);
  if (options.OnOpened) options.OnOpened();
  TakeReadPoints(state, points, counter, options);
}

}  // namespace rectfit
