#include "contour/contourformats.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <nlohmann/json.hpp>

#include "contour/contourformat.h"
#include "core/decimal.h"
#include "core/fault.h"
#include "core/state.h"

namespace rectfit {

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

constexpr std::string_view CsvLayout =
    "expected CSV: rows of x and y separated by ',', ';', a tab or spaces, with a header naming "
    "the columns x and y (in any order) or without one (x and y first), '#' starting a comment";
constexpr std::string_view WktLayout =
    "expected WKT: POLYGON ((x y, x y, ...)), the exterior ring first";
constexpr std::string_view GeoJsonLayout =
    "expected GeoJSON: a Polygon, a Feature with one, or a FeatureCollection (by default its "
    "first Polygon)";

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

/// A piece of the file's text as a message shows it: in quotes, and cut short when long, since
/// a field or a word may run to the file's whole size.
constexpr std::size_t MaxShownBytes = 40;
std::string Cut(std::string_view text) {
  if (text.size() <= MaxShownBytes) return std::string(text);
  std::size_t cut = MaxShownBytes;
  // Not inside a UTF-8 character.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
    --cut;
  return std::string(text.substr(0, cut)) + "...";
}
std::string Shown(std::string_view text) {
  return "'" + Cut(text) + "'";
}

[[noreturn]] void RaiseLayoutFault(const std::string& what, std::string_view layout, int line) {
  throw LayoutFault(what + "; " + std::string(layout), line);
}

/// The points so far, refused beyond `limit` at `line`.
void Take(std::vector<Point>& points, Point point, int line, std::size_t limit = MaxPoints) {
  if (points.size() >= limit) RaiseFileFault(std::string(TooManyPointsText), line);
  points.push_back(point);
}

/// The number of `text` as the contour file's reader converts one; false when it is not one. A
/// number beyond the double range is the reader's fault, at `line`.
bool NumberOf(std::string_view text, double& value, int line) {
  try {
    return ConvertDecimal(text, value);
  } catch (const Fault& fault) {
    RaiseFileFault(fault.what(), line);
  }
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

std::vector<std::string_view> Fields(std::string_view row, char separator) {
  std::vector<std::string_view> fields;
  if (separator == ' ') {
    for (std::size_t at = 0; at < row.size();) {
      const std::size_t from = row.find_first_not_of(" \t\r", at);
      if (from == std::string_view::npos) break;
      at = std::min(row.find_first_of(" \t\r", from), row.size());
      fields.push_back(row.substr(from, at - from));
    }
    return fields;
  }
  for (std::size_t from = 0;;) {
    const std::size_t at = row.find(separator, from);
    fields.push_back(Unquoted(row.substr(from, at == std::string_view::npos ? at : at - from)));
    if (at == std::string_view::npos) return fields;
    from = at + 1;
  }
}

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

/// The columns a header row names x and y, or nothing when `fields` are not a header (x and y,
/// the first two, are numbers).
std::optional<CsvColumns> HeaderColumns(const std::vector<std::string_view>& fields, int line) {
  double unused = 0;
  if (fields.size() >= 2 && NumberOf(fields[0], unused, line) && NumberOf(fields[1], unused, line))
    return std::nullopt;
  std::optional<std::size_t> x, y;
  for (std::size_t c = 0; c < fields.size(); ++c) {
    const std::string name = Lower(Unquoted(fields[c]));
    if (name == "x" && !x) x = c;
    if (name == "y" && !y) y = c;
  }
  if (!x || !y)
    RaiseLayoutFault("the first row is neither numbers nor a header naming the columns x and y",
                     CsvLayout, line);
  return CsvColumns{*x, *y};
}

/// A number of a row; with ';', a tab or spaces between the fields a decimal comma is taken too.
double CsvNumber(std::string_view field, char separator, std::string_view column, int line) {
  std::string text(field);
  if (separator != ',' && text.find('.') == std::string::npos)
    std::replace(text.begin(), text.end(), ',', '.');
  double value = 0;
  if (!NumberOf(text, value, line))
    RaiseLayoutFault(std::string(InvalidNumericInputText) + ": " + Shown(field) + " in column " +
                         std::string(column),
                     CsvLayout, line);
  return value;
}

std::vector<Point> ParseCsv(std::string_view text) {
  CsvLines lines(text);
  std::string_view row;
  int line = 0;
  std::vector<Point> points;
  if (!lines.Next(row, line)) return points;
  const char separator = SeparatorOf(row);
  std::vector<std::string_view> fields = Fields(row, separator);
  const std::optional<CsvColumns> header = HeaderColumns(fields, line);
  const CsvColumns columns = header.value_or(CsvColumns{});
  const std::size_t needed = std::max(columns.X, columns.Y) + 1;
  for (bool more = !header || lines.Next(row, line); more; more = lines.Next(row, line)) {
    fields = Fields(row, separator);
    if (fields.size() < needed)
      RaiseLayoutFault("a row of " + std::to_string(fields.size()) + " field" +
                           (fields.size() == 1 ? "" : "s") + " where " + std::to_string(needed) +
                           " are needed",
                       CsvLayout, line);
    const double x = CsvNumber(fields[columns.X], separator, "x", line);
    const double y = CsvNumber(fields[columns.Y], separator, "y", line);
    Take(points, {x, y}, line);
  }
  return points;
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
std::vector<Point> WktRing(WktScanner& in) {
  in.Expect('(', "before a ring's first position");
  std::vector<Point> points;
  int line = 0;
  do {
    line = in.Line();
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
    Take(points, {values[0], values[1]}, line);
  } while (in.Accept(','));
  in.Expect(')', "after a ring's last position, found " + in.Next());
  return points;
}

std::vector<Point> ParseWkt(std::string_view text) {
  WktScanner in(text);
  std::string_view word = in.Word();
  // PostGIS's extended text puts the reference system first: SRID=4326;POLYGON(...).
  if (Lower(word).starts_with("srid=")) {
    in.Expect(';', "after SRID=N");
    word = in.Word();
  }
  if (Lower(word) != "polygon")
    in.Fail("the text begins with " + (word.empty() ? in.Next() : Shown(word)));
  const std::string dimensions = Lower(in.Word());
  if (dimensions == "empty") in.Fail("POLYGON EMPTY has no points");
  if (!dimensions.empty() && dimensions != "z" && dimensions != "m" && dimensions != "zm")
    in.Fail(Shown(dimensions) + " after POLYGON");
  in.Expect('(', "after POLYGON");
  std::vector<Point> exterior = WktRing(in);
  // The holes are checked for their syntax only.
  while (in.Accept(','))
    WktRing(in);
  in.Expect(')', "after the last ring");
  if (!in.AtEnd()) in.Fail("more text after the polygon: " + in.Next());
  return exterior;
}

// ---------------------------------------------------------------------------------------------
// GeoJSON.

using Json = nlohmann::json;

[[noreturn]] void RaiseJsonFault(const std::string& path, const std::string& what) {
  RaiseLayoutFault(path + ": " + what, GeoJsonLayout, 0);
}

/// The line of byte `offset` of `text`, counted from 1.
int LineAt(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + offset, '\n'));
}

/// nlohmann's message without its exception tag and position (the line goes with the fault).
std::string ParseErrorText(const std::string& what) {
  std::string text = what.substr(what.find("] ") == std::string::npos ? 0 : what.find("] ") + 2);
  if (text.starts_with("parse error at line")) text = text.substr(text.find(": ") + 2);
  return text;
}

Json ParseJson(std::string_view text) {
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::parse_error& error) {
    RaiseLayoutFault("not JSON: " + ParseErrorText(error.what()), GeoJsonLayout,
                     LineAt(text, error.byte == 0 ? 0 : error.byte - 1));
  } catch (const Json::out_of_range&) {
    // A number beyond the double range, as the contour file's reader tells it.
    RaiseFileFault(std::string(OverflowText));
  }
}

std::string TypeOf(const Json& value, const std::string& path) {
  if (!value.is_object())
    RaiseJsonFault(path, "an object expected, found " + std::string(value.type_name()));
  const auto type = value.find("type");
  if (type == value.end() || !type->is_string())
    RaiseJsonFault(path, "an object without a \"type\"");
  return type->get<std::string>();
}

const Json& Member(const Json& object, const char* name, const std::string& path) {
  const auto member = object.find(name);
  if (member == object.end()) RaiseJsonFault(path, std::string("no \"") + name + "\" member");
  return *member;
}

const Json& ArrayOf(const Json& value, const std::string& path, std::string_view what) {
  if (!value.is_array() || value.empty())
    RaiseJsonFault(path,
                   std::string(what) + " expected, found " +
                       (value.is_array() ? std::string("an empty array") : value.type_name()));
  return value;
}

/// The exterior ring of Polygon coordinates at `path`.
std::vector<Point> JsonRing(const Json& rings, const std::string& path) {
  const std::string ringPath = path + "[0]";
  const Json& ring = ArrayOf(ArrayOf(rings, path, "an array of rings")[0], ringPath,
                             "a ring, an array of positions");
  std::vector<Point> points;
  for (std::size_t p = 0; p < ring.size(); ++p) {
    const std::string at = ringPath + "[" + std::to_string(p) + "]";
    const Json& position = ring[p];
    if (!position.is_array() || position.size() < 2 || !position[0].is_number() ||
        !position[1].is_number())
      RaiseJsonFault(at, "a position [x, y] of numbers expected, found " + Cut(position.dump()));
    Take(points, {position[0].get<double>(), position[1].get<double>()}, 0);
  }
  return points;
}

/// The exterior ring of the geometry at `path`; `inCollection` when another feature could be
/// picked instead.
std::vector<Point> GeometryRing(const Json& geometry, const std::string& path,
                                const ContourLayout& layout, bool inCollection) {
  if (geometry.is_null()) RaiseJsonFault(path, "a feature without a geometry");
  const std::string type = TypeOf(geometry, path);
  const std::string coordinates = path + ".coordinates";
  if (type == "Polygon") {
    if (layout.Part) RaiseJsonFault(path, "--part picks a part of a MultiPolygon, not a Polygon");
    return JsonRing(Member(geometry, "coordinates", path), coordinates);
  }
  if (type == "MultiPolygon") {
    const Json& parts =
        ArrayOf(Member(geometry, "coordinates", path), coordinates, "an array of polygons");
    const std::string count = std::to_string(parts.size());
    if (!layout.Part)
      RaiseJsonFault(path, "a MultiPolygon of " + count + " parts: pick one with --part P (0 to " +
                               std::to_string(parts.size() - 1) + ")" +
                               (inCollection ? " or another feature with --feature N" : ""));
    if (*layout.Part >= parts.size())
      RaiseJsonFault(path, "--part " + std::to_string(*layout.Part) + " of a MultiPolygon of " +
                               count + " parts (0 to " + std::to_string(parts.size() - 1) + ")");
    return JsonRing(parts[*layout.Part], coordinates + "[" + std::to_string(*layout.Part) + "]");
  }
  RaiseJsonFault(path, "a " + type + " geometry");
}

/// The feature of a collection that the layout picks: --feature N, or the first Polygon (the
/// first MultiPolygon with --part).
std::size_t ChosenFeature(const Json& features, const ContourLayout& layout) {
  const std::string count = std::to_string(features.size());
  if (layout.Feature) {
    if (*layout.Feature >= features.size())
      RaiseJsonFault("$.features",
                     "--feature " + std::to_string(*layout.Feature) + " of " + count + " features");
    return *layout.Feature;
  }
  const std::string wanted = layout.Part ? "MultiPolygon" : "Polygon";
  std::optional<std::size_t> multi;
  for (std::size_t f = 0; f < features.size(); ++f) {
    const Json& feature = features[f];
    if (!feature.is_object()) continue;
    const auto geometry = feature.find("geometry");
    if (geometry == feature.end() || !geometry->is_object()) continue;
    const auto type = geometry->find("type");
    if (type == geometry->end() || !type->is_string()) continue;
    if (*type == wanted) return f;
    if (*type == "MultiPolygon" && !multi) multi = f;
  }
  // No Polygon: a MultiPolygon tells its parts and how to pick one.
  if (multi) return *multi;
  RaiseJsonFault("$.features", "no " + wanted + " among " + count + " features");
}

std::vector<Point> ParseGeoJson(std::string_view text, const ContourLayout& layout) {
  const Json document = ParseJson(text);
  const std::string type = TypeOf(document, "$");
  if (type == "FeatureCollection") {
    const Json& features =
        ArrayOf(Member(document, "features", "$"), "$.features", "an array of features");
    const std::size_t f = ChosenFeature(features, layout);
    const std::string path = "$.features[" + std::to_string(f) + "]";
    if (TypeOf(features[f], path) != "Feature") RaiseJsonFault(path, "a feature expected");
    return GeometryRing(Member(features[f], "geometry", path), path + ".geometry", layout, true);
  }
  if (layout.Feature) RaiseJsonFault("$", "--feature picks a feature of a FeatureCollection");
  if (type == "Feature")
    return GeometryRing(Member(document, "geometry", "$"), "$.geometry", layout, false);
  return GeometryRing(document, "$", layout, false);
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

std::vector<Point> ParseContourText(std::string_view bytes, const ContourLayout& layout,
                                    ContourFormat format) {
  if (bytes.starts_with(ByteOrderMark)) bytes.remove_prefix(ByteOrderMark.size());
  switch (format) {
    case ContourFormat::Csv:
      return ParseCsv(bytes);
    case ContourFormat::Wkt:
      return ParseWkt(bytes);
    case ContourFormat::GeoJson:
      return ParseGeoJson(bytes, layout);
    default:
      RaiseFault("ParseContourText takes CSV, WKT or GeoJSON");
  }
}

std::vector<Point> ReadContourPoints(const std::string& fileName, const ContourLayout& layout) {
  const ContourFormat format = FormatFor(fileName, layout.Format);
  if (format != ContourFormat::Xy) {
    return ParseContourText(ReadContourFileBytes(fileName), layout, format);
  }
  // Room for the points as they come, no records: the state is only the reader's buffer.
  auto state = std::make_unique<State>(CapacityFor(0, 1));
  ContourReadOptions asRead;
  asRead.AsRead = true;
  ReadContourFile(*state, fileName, state->LoopIndex, asRead);
  std::vector<Point> points;
  points.reserve(static_cast<std::size_t>(state->PointCount));
  for (int i = 1; i <= state->PointCount; ++i)
    points.push_back({state->PointX[i], state->PointY[i]});
  return points;
}

}  // namespace rectfit
