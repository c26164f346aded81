/*
 * Tests the reading of contours from CSV, WKT and GeoJSON text, either as the flat points of one
 * ring or as shapes with parts and holes, along with the file reader's bounds and the parsing of
 * feature layers. Much of the work is in tables of cases that go through Check or CheckShape,
 * which compare the value returned or, where a fault is expected, its line and a piece of its
 * message. Tests that need a real file write it into a TempFolder, so that its suffix, size and
 * kind take part. The constant squares and rings are shared between tests and stay unchanged.
 */
#include "contour/contourformats.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "contour/contourfile.h"
#include "contour/contourformat.h"
#include "core/fault.h"
#include "tempfolder.h"
#include "testing.h"

namespace rectfit {
namespace {

using testing::TempFolder;

using Points = std::vector<std::pair<double, double>>;

// Pairs can be written as plain brace lists in the tables, and the test library prints them number
// by number when a comparison fails.
Points PairsOf(const std::vector<Point>& points) {
  Points pairs;
  for (const Point& p : points)
    pairs.emplace_back(p.X, p.Y);
  return pairs;
}

// No closing point: this is what a text gives that does not repeat its first point, as the CSV
// cases and the open WKT ring do. The readers tested here neither add nor drop that point.
const Points Square{{0, 0}, {4, 0}, {4, 3}, {0, 3}};
/// The same square as a WKT or GeoJSON ring has it: the closing point kept.
const Points ClosedSquare{{0, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 0}};

/// One file of a format: the points it holds, or the line (0: none) and a piece of the message
/// of its fault.
struct Case {
  const char* name;
  ContourFormat format;
  std::string text;
  Points points;
  // A case that expects a fault may still have 0 here: a --part beyond the shape's parts is a
  // fault that belongs to no line.
  int faultLine = 0;
  // Decides which way Check goes. Null means that the points must match; otherwise a fault must
  // come and the points are ignored, so such cases leave them as {}.
  const char* fault = nullptr;
  // The fields are filled by position, so a case that picks only a part has to write std::nullopt
  // for the feature first.
  std::optional<std::size_t> feature = std::nullopt, part = std::nullopt;
};

// The format is handed over as an argument, so the layout carries only the picks. A failure is
// recorded and the function returns normally, which lets the rest of the table run; the name in
// the message tells which case it was.
void Check(const Case& c) {
  ContourLayout layout;
  layout.Feature = c.feature;
  layout.Part = c.part;
  if (c.fault == nullptr) {
    try {
      // The doubles are compared exactly: 0.1 in a text must give the same double as 0.1 in the
      // source. The sign of a zero is not told apart, since -0.0 == 0.0.
      EXPECT_EQ(PairsOf(ParseContourText(c.text, layout, c.format)), c.points) << c.name;
    } catch (const std::exception& error) {
      // An unexpected exception is turned into a failure with the case's name. Let out, it would
      // end the whole test and the later cases would not run.
      ADD_FAILURE() << c.name << ": " << error.what();
    }
    return;
  }
  try {
    ParseContourText(c.text, layout, c.format);
    // Reached only if the call above returned. The parsed points are dropped, as the fault is all
    // that such a case asks for.
    ADD_FAILURE() << c.name << ": no fault";
  } catch (const FileFault& fault) {
    EXPECT_EQ(fault.Line(), c.faultLine) << c.name << ": " << fault.what();
    // Looks for the piece anywhere in the message, so a case can give just the reason and leave
    // out the layout hint that comes with it.
    EXPECT_NE(std::string(fault.what()).find(c.fault), std::string::npos)
        << c.name << ": " << fault.what();
  }
}

// These three are pieces of the hint that tells a user the layout expected. The tables look for
// the reason of a fault; the hint is looked for once for each format, at the end of its test.
constexpr const char* CsvExpected = "expected CSV: rows of x and y";
constexpr const char* WktExpected = "expected WKT: POLYGON ((x y, x y, ...))";
constexpr const char* JsonExpected = "expected GeoJSON: a Polygon or MultiPolygon, a Feature";

TEST(ContourFormats, Csv) {
  const ContourFormat csv = ContourFormat::Csv;
  // Two rules are easy to mix up here. With ';', a tab or spaces between the fields a comma is a
  // decimal one, so "0,5;1,25" is the point (0.5, 1.25). With ',' between them "0,5,1" is three
  // fields, of which the first two give (0, 5). A header decides the columns: under "id";"Y";"X"
  // the row 2;0;4 is the point (4, 0), and under a,b,x,y a row needs 4 fields to reach y. Blank
  // lines count towards the line of a fault, and an empty text gives no points rather than a
  // fault.
  const Case cases[] = {
      {"a header", csv, "x,y\n0,0\n4,0\n4,3\n0,3\n", Square},
      {"no header, CR LF", csv, "0,0\r\n4,0\r\n4,3\r\n0,3\r\n", Square},
      {"columns in another order among others, quoted", csv,
       "\"id\";\"Y\";\"X\"\n1;0;0\n2;0;4\n3;3;4\n4;3;0\n", Square},
      {"a byte-order mark, comments, blank lines and tabs", csv,
       "\xEF\xBB\xBF# traced by hand\nx\ty\n\n0\t0\n# the corner\n4\t0\n4\t3\n0\t3\n", Square},
      {"spaces, as the contour file", csv, "0 0\n  4   0\n4 3\n0 3\n", Square},
      {"a decimal comma with ';'", csv, "x;y\n0,5;1,25\n", {{0.5, 1.25}}},
      {"a decimal comma in a first row without a header",
       csv,
       "0,5;1,25\n2,5;3\n",
       {{0.5, 1.25}, {2.5, 3}}},
      {"and with a tab or spaces", csv, "0,5\t1\n2 \t 3\n", {{0.5, 1}, {2, 3}}},
      {"a comma that is no decimal one in a first row",
       csv,
       "1,5,5;1\n",
       {},
       1,
       "the first row is neither numbers nor a header"},
      {"an empty file", csv, "", {}},
      {"the shortest text of a double", csv, "0.1,-0\n", {{0.1, -0.0}}},
      {"a word in y", csv, "x,y\n0,0\n4,abc\n", {}, 3, "Invalid numeric input: 'abc' in column y"},
      // With ',' between the fields a comma is never a decimal one: other columns follow.
      {"a comma with ','", csv, "0,5,1\n1.5,2,5\n", {{0, 5}, {1.5, 2}}},
      {"no x and y in the header", csv, "a,b\n0,0\n", {}, 1, "a header naming the columns x"},
      {"a short row", csv, "x,y\n0,0\n\n4\n", {}, 4, "a row of 1 field where 2 are needed"},
      {"a short row under a header far right", csv, "a,b,x,y\n1,2,3\n", {}, 2, "4 are needed"},
      {"beyond the double range", csv, "0,0\n1e400,0\n", {}, 2, "Floating point overflow"},
      {"a long field is cut short",
       csv,
       "x,y\n0," + std::string(100000, '7') + "z\n",
       {},
       2,
       "Invalid numeric input: '7777777777777777777777777777777777777777...' in column y"},
  };
  for (const Case& c : cases)
    Check(c);
  // Every fault tells the layout expected.
  try {
    // The z in column y is on purpose no number, so that a fault is thrown whose hint can be
    // looked at.
    ParseContourText("x,y\n1,z\n", {}, csv);
  } catch (const LayoutFault& fault) {
    EXPECT_NE(std::string(fault.what()).find(CsvExpected), std::string::npos) << fault.what();
  }
}

TEST(ContourFormats, Wkt) {
  const ContourFormat wkt = ContourFormat::Wkt;
  const Case cases[] = {
      {"closed, as WKT has it", wkt, "POLYGON ((0 0, 4 0, 4 3, 0 3, 0 0))", ClosedSquare},
      {"lower case, a hole, lines", wkt,
       "polygon(\n  (0 0,4 0,4 3,0 3,0 0),\n  (1 1, 2 1, 2 2, 1 1)\n)\n", ClosedSquare},
      {"z and m, a reference system", wkt,
       "SRID=4326;POLYGON ZM ((0 0 9 1, 4 0 9 1, 4 3 9 1, 0 3 9 1, 0 0 9 1))", ClosedSquare},
      {"an open ring as it stands", wkt, "POLYGON ((0 0, 4 0, 4 3, 0 3))", Square},
      {"another geometry", wkt, "POINT (1 2)", {}, 1, "the text begins with 'POINT'"},
      {"empty", wkt, "POLYGON EMPTY", {}, 1, "POLYGON EMPTY has no points"},
      {"a word for a number",
       wkt,
       "POLYGON ((0 0, 4 0,\n 4 x, 0 3))",
       {},
       2,
       "Invalid numeric input: 'x'"},
      {"one number", wkt, "POLYGON ((0 0, 4))", {}, 1, "a position of x and y expected"},
      {"unclosed", wkt, "POLYGON ((0 0, 4 0, 4 3)\n", {}, 2, "')' expected after the last ring"},
      {"text after it",
       wkt,
       "POLYGON ((0 0, 4 0, 4 3)) x",
       {},
       1,
       "more text after the polygon: 'x'"},
      {"nothing", wkt, "", {}, 1, "the text begins with the end of the text"},
  };
  for (const Case& c : cases)
    Check(c);
  try {
    ParseContourText("LINESTRING (0 0)", {}, wkt);
  } catch (const LayoutFault& fault) {
    EXPECT_NE(std::string(fault.what()).find(WktExpected), std::string::npos) << fault.what();
  }
}

TEST(ContourFormats, GeoJson) {
  const ContourFormat json = ContourFormat::GeoJson;
  // This is a whole "coordinates" value of a Polygon, an array with one ring in it. Put into one
  // more array, it becomes a part of a MultiPolygon.
  const std::string ring = "[[[0,0],[4,0],[4,3],[0,3],[0,0]]]";
  // A triangle of area 0.5 against the 12 of the square, so that the choice of the largest part
  // has a clear answer.
  const std::string other = "[[[0,0],[1,0],[1,1],[0,0]]]";
  const std::string polygon = R"({"type":"Polygon","coordinates":)" + ring + "}";
  // The small part comes first, so a reader that simply took part 0 would fail the cases that
  // expect the square.
  const std::string multi = R"({"type":"MultiPolygon","coordinates":[)" + other + "," + ring + "]}";
  const auto feature = [](const std::string& geometry) {
    return R"({"type":"Feature","properties":{},"geometry":)" + geometry + "}";
  };
  const std::string point = R"({"type":"Point","coordinates":[1,2]})";
  // The features by index: 0 a Point, 1 the Polygon, 2 the MultiPolygon. With nothing picked the
  // Point has to be passed over to reach feature 1, while picking 0 outright is a fault.
  const std::string collection = R"({"type":"FeatureCollection","features":[)" + feature(point) +
                                 "," + feature(polygon) + "," + feature(multi) + "]}";
  const Case cases[] = {
      {"a Polygon", json, polygon, ClosedSquare},
      {"a Feature", json, feature(polygon), ClosedSquare},
      {"a collection's first Polygon", json, collection, ClosedSquare},
      {"a feature picked", json, collection, ClosedSquare, 0, nullptr, 1},
      {"a part of a MultiPolygon picked", json, multi, ClosedSquare, 0, nullptr, std::nullopt, 1},
      {"the part of a picked feature",
       json,
       collection,
       {{0, 0}, {1, 0}, {1, 1}, {0, 0}},
       0,
       nullptr,
       2,
       0},
      {"a MultiPolygon's greedy ring is its largest part's exterior", json, multi, ClosedSquare},
      {"and so in a collection", json, collection, ClosedSquare, 0, nullptr, 2},
      {"a part beyond",
       json,
       multi,
       {},
       0,
       "--part 2 of a shape of 2 parts (0 to 1)",
       std::nullopt,
       2},
      {"a feature beyond", json, collection, {}, 1, "$.features: --feature 3 of 3 features", 3},
      {"a feature that is no Polygon",
       json,
       collection,
       {},
       1,
       "$.features[0].geometry: a Point geometry",
       0},
      {"--feature outside a collection",
       json,
       polygon,
       {},
       1,
       "--feature picks a feature of a FeatureCollection",
       0},
      {"no Polygon in a collection",
       json,
       R"({"type":"FeatureCollection","features":[)" + feature(point) + "]}",
       {},
       1,
       "$.features: no Polygon or MultiPolygon among 1 features"},
      {"a position that is no pair",
       json,
       "{\"type\":\"Polygon\",\n\"coordinates\":[[[0,0],[4,\"a\"]]]}",
       {},
       2,
       "$.coordinates[0][1]: a position [x, y] of numbers expected, found [4,\"a\"]"},
      {"no coordinates", json, R"({"type":"Polygon"})", {}, 1, "$: no \"coordinates\" member"},
      {"no type", json, R"({"coordinates":[]})", {}, 1, "$: an object without a \"type\""},
      {"no object", json, "[1, 2]", {}, 1, "$: an object expected, found array"},
      {"a null geometry", json, feature("null"), {}, 1, "$.geometry: a feature without a geometry"},
      {"not JSON, on its line",
       json,
       "{\"type\": \"Polygon\",\n \"coordinates\": [[[0,0],]]}",
       {},
       2,
       "not JSON: syntax error"},
      {"a number beyond the double range",
       json,
       R"({"type":"Polygon","coordinates":[[[1e400,0]]]})",
       {},
       1,
       "Floating point overflow"},
  };
  for (const Case& c : cases)
    Check(c);
  try {
    // An object without a "type" is the shortest text that brings up a GeoJSON layout fault.
    ParseContourText("{}", {}, json);
  } catch (const LayoutFault& fault) {
    EXPECT_NE(std::string(fault.what()).find(JsonExpected), std::string::npos) << fault.what();
  }
}

TEST(ContourFormats, AutoGoesBySuffixAndReadsEveryOtherFileAsBefore) {
  // The case of the suffix does not matter, but its dot does: a file called just "csv" has no
  // suffix and falls to Xy, as do unknown suffixes and an empty name.
  for (const auto& [name, format] :
       std::vector<std::pair<std::string, ContourFormat>>{{"a.csv", ContourFormat::Csv},
                                                          {"A.CSV", ContourFormat::Csv},
                                                          {"a.wkt", ContourFormat::Wkt},
                                                          {"a.geojson", ContourFormat::GeoJson},
                                                          {"a.json", ContourFormat::GeoJson},
                                                          {"a.txt", ContourFormat::Xy},
                                                          {"csv", ContourFormat::Xy},
                                                          {"", ContourFormat::Xy}})
    EXPECT_EQ(FormatFor(name, ContourFormat::Auto), format) << name;
  // A format that is named wins over the suffix.
  EXPECT_EQ(FormatFor("a.csv", ContourFormat::Xy), ContourFormat::Xy);

  // A contour file of any other name reads through the contour file's own reader, quirks and
  // all: a lone x at the end has y = 0, and a line's notes after y are passed over.
  const TempFolder folder;
  // Four points, the last being the lone x, read as (0, 0). The 4.00005 would show up any rounding
  // done by one of the two readers and not by the other, since the comparison below is exact.
  const std::string text = "0 0 note\r\n4.00005 0\n4 3\n0";
  const std::string file = folder.Write("pts.txt", text);
  auto state = std::make_unique<LoadedContour>();
  ContourReadOptions asRead;
  asRead.AsRead = true;
  int counter = 0;
  ReadContourFile(*state, file, counter, asRead);
  // The default layout goes by the suffix, so .txt leads to the contour file's own reader.
  const std::vector<Point> points = ReadContourPoints(file, {});
  // Stops the test if the counts differ, as the loop below uses one count to index both results.
  ASSERT_EQ(points.size(), static_cast<std::size_t>(state->PointCount));
  for (std::size_t i = 0; i < points.size(); ++i) {
    // The loaded contour counts its points from 1, the vector from 0.
    EXPECT_EQ(points[i].X, state->PointX[i + 1]);
    EXPECT_EQ(points[i].Y, state->PointY[i + 1]);
  }
}

TEST(ContourFormats, TheContourFilesBoundsHoldForEveryFormat) {
  const TempFolder folder;
  // More points than a contour may have, with the line of the first one too many.
  std::string rows = "x,y\n";
  // The loop runs to MaxPoints inclusive and so writes MaxPoints + 1 rows, one more than fits.
  for (int i = 0; i <= MaxPoints; ++i)
    rows += "1,2\n";
  try {
    ReadContourPoints(folder.Write("many.csv", rows), {});
    ADD_FAILURE() << "no fault";
  } catch (const FileFault& fault) {
    EXPECT_EQ(std::string(fault.what()), TooManyPointsText);
    EXPECT_EQ(fault.Line(), MaxPoints + 2);
  }
  // A ring's positions, its closing one among them, fit the capacity as a contour file's points.
  for (const int extra : {0, 1}) {
    std::string ring = "POLYGON ((";
    // Writes one position to a line, and "0 0" closes the ring after the loop, equal to the first
    // position. With extra = 0 that makes MaxPoints positions in all, which just fit; with extra =
    // 1 it is one more.
    for (int i = 0; i < MaxPoints - 1 + extra; ++i)
      ring += std::to_string(i) + " " + std::to_string(i % 7) + ",\n";
    const std::string file = folder.Write("ring.wkt", ring + "0 0))");
    if (extra == 0) {
      EXPECT_EQ(ReadContourPoints(file, {}).size(), static_cast<std::size_t>(MaxPoints));
      continue;
    }
    try {
      ReadContourPoints(file, {});
      ADD_FAILURE() << "no fault";
    } catch (const FileFault& fault) {
      EXPECT_EQ(std::string(fault.what()), TooManyPointsText);
      // In this round the loop filled MaxPoints lines, so the closing position, the one too many,
      // stands on the line after them. There is no header to count here.
      EXPECT_EQ(fault.Line(), MaxPoints + 1);
    }
  }
  // A file larger than a contour file may be is refused before it is read.
  const std::string large = folder.Write("large.geojson", "");
  // Sets the length to one byte over the bound without writing the content. It is an ASSERT
  // because a file left empty would say nothing about the bound.
  ASSERT_EQ(truncate(large.c_str(), static_cast<off_t>(MaxContourFileBytes + 1)), 0);
  try {
    ReadContourPoints(large, {});
    ADD_FAILURE() << "no fault";
  } catch (const FileFault& fault) {
    EXPECT_EQ(std::string(fault.what()), ContourFileTooLargeText);
  }
  // Only regular files, as the contour file's reader: a folder is refused.
  try {
    ContourLayout wkt;
    // The format has to be named: a folder's path has no suffix of a format, and going by it would
    // lead to the contour file's own reader instead of the one meant here.
    wkt.Format = ContourFormat::Wkt;
    ReadContourPoints(folder.Path().string() + "/.", wkt);
    ADD_FAILURE() << "no fault";
  } catch (const FileFault& fault) {
    EXPECT_EQ(std::string(fault.what()), FileAccessDeniedText);
  }
}

/// A ring of the given corners, closed as a file's ring is.
Ring Closed(std::initializer_list<Point> corners) {
  Ring ring(corners);
  // Needs at least one corner, since front() of an empty ring is undefined.
  ring.push_back(ring.front());
  return ring;
}

// Outer has an area of 100 and Hole lies wholly inside it. Small, with an area of 0.5, lies apart
// to the right, so the two can be parts of one shape without touching.
const Ring Outer = Closed({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
const Ring Hole = Closed({{2, 2}, {4, 2}, {4, 4}, {2, 4}});
const Ring Small = Closed({{20, 0}, {21, 0}, {21, 1}});

/// One file of a format and the shape it holds, or the line and a piece of its fault.
struct ShapeCase {
  const char* name;
  ContourFormat format;
  std::string text;
  Shape shape;
  int faultLine = 0;
  // Null means that the shape must match; otherwise the shape is ignored and left as {}.
  const char* fault = nullptr;
  std::optional<std::size_t> feature = std::nullopt;
};

// One call serves both outcomes, so each branch first checks that it was the expected one and
// returns if not. That way a missing fault is reported once, without a comparison against the
// empty shape as well.
void CheckShape(const ShapeCase& c) {
  ContourLayout layout;
  layout.Feature = c.feature;
  try {
    const Shape shape = ParseContourShape(c.text, layout, c.format);
    if (c.fault != nullptr) {
      ADD_FAILURE() << c.name << ": no fault";
      return;
    }
    // Compares the whole shape: the order of its parts, their outer rings and holes, and the
    // closing points.
    EXPECT_EQ(shape, c.shape) << c.name;
  } catch (const FileFault& fault) {
    if (c.fault == nullptr) {
      ADD_FAILURE() << c.name << ": " << fault.what();
      return;
    }
    EXPECT_EQ(fault.Line(), c.faultLine) << c.name << ": " << fault.what();
    EXPECT_NE(std::string(fault.what()).find(c.fault), std::string::npos)
        << c.name << ": " << fault.what();
  }
}

/// A ring's positions as GeoJSON writes them.
std::string JsonRing(const Ring& ring) {
  std::string text = "[";
  // A text longer than the opening bracket already holds a position, and only then is a comma put
  // first. std::to_string writes six decimals, 10 as 10.000000, which is exact for the whole
  // numbers used here but would cut finer coordinates.
  for (const Point& p : ring)
    text += (text.size() > 1 ? "," : "") + ("[" + std::to_string(p.X) + "," + std::to_string(p.Y)) +
            "]";
  return text + "]";
}

TEST(ContourShapes, HolesAndPartsAreReadWhole) {
  const ContourFormat wkt = ContourFormat::Wkt;
  const ContourFormat json = ContourFormat::GeoJson;
  const Shape withHole{{Part{Outer, {Hole}}}};
  const Shape twoParts{{Part{Small, {}}, Part{Outer, {Hole}}}};
  // The bare "coordinates" value, not a geometry: the cases wrap it in an object themselves, which
  // lets them put "type" before or after it or nest it as a part.
  const std::string polygon = "[" + JsonRing(Outer) + "," + JsonRing(Hole) + "]";
  // The small triangle is wrapped into an array of rings of its own, while the polygon is one
  // already. The order matches that of the parts in twoParts.
  const std::string multi = "[[" + JsonRing(Small) + "]," + polygon + "]";
  const std::string multiGeometry = R"({"type":"MultiPolygon","coordinates":)" + multi + "}";
  const auto feature = [](const std::string& geometry) {
    return R"({"type":"Feature","properties":{"name":"x"},"geometry":)" + geometry + "}";
  };
  const ShapeCase cases[] = {
      {"a WKT polygon keeps its hole", wkt,
       "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 4 2, 4 4, 2 4, 2 2))", withHole},
      {"a WKT MULTIPOLYGON", wkt,
       "MULTIPOLYGON Z (((20 0 1, 21 0 1, 21 1 1, 20 0 1)),\n((0 0 1, 10 0 1, 10 10 1, 0 10 1, 0 "
       "0 1), (2 2 1, 4 2 1, 4 4 1, 2 4 1, 2 2 1)))",
       twoParts},
      {"a GeoJSON Polygon keeps its hole", json,
       R"({"type":"Polygon","coordinates":)" + polygon + "}", withHole},
      {"a GeoJSON MultiPolygon", json, multiGeometry, twoParts},
      {"a one-part MultiPolygon needs no part", json,
       R"({"type":"MultiPolygon","coordinates":[)" + polygon + "]}", withHole},
      {"the type after the coordinates", json,
       R"({"coordinates":)" + multi + R"(,"bbox":[0,0,21,10],"type":"MultiPolygon"})", twoParts},
      {"a collection's first feature, a MultiPolygon, read whole", json,
       R"({"type":"FeatureCollection","features":[{"type":"Feature","geometry":null},)" +
           feature(multiGeometry) + "," +
           feature(R"({"type":"Polygon","coordinates":)" + polygon + "}") + "]}",
       twoParts},
      {"a WKT MULTIPOLYGON unclosed",
       wkt,
       "MULTIPOLYGON (((0 0, 1 0, 1 1, 0 0))\n",
       {},
       2,
       "')' expected after the last polygon"},
      {"MULTIPOLYGON EMPTY", wkt, "MULTIPOLYGON EMPTY", {}, 1, "MULTIPOLYGON EMPTY has no points"},
      {"a MultiPolygon's empty part",
       json,
       "{\"type\":\"MultiPolygon\",\n\"coordinates\":[" + polygon + ",[]]}",
       {},
       2,
       "$.coordinates[1]: an array of rings expected, found an empty array"},
      {"a ring of numbers",
       json,
       R"({"type":"Polygon","coordinates":[[0,0,1,1]]})",
       {},
       1,
       "$.coordinates[0][0]: a position [x, y] of numbers expected, found a number"},
      {"a position nested deeper",
       json,
       R"({"type":"Polygon","coordinates":[[[[0,0]]]]})",
       {},
       1,
       "$.coordinates[0][0][0]: a number expected, found an array"},
      {"the text a syntax error last read is cut to its end",
       json,
       "{\"type\":" + std::string(1000, ' ') + "x}",
       {},
       1,
       "not JSON: syntax error while parsing value - invalid literal; last read: '...       "},
      {"a geometry's type is shown escaped",
       json,
       R"({"type":"\u001b[2J","coordinates":[]})",
       {},
       1,
       "$: a \\x1B[2J geometry"},
      {"a NUL and a terminal's escape in a field are shown escaped",
       ContourFormat::Csv,
       std::string("x,y\n0,1\0\x1B[2J\xC2\x9B\n", 16),
       {},
       2,
       "Invalid numeric input: '1\\x00\\x1B[2J\\u009B' in column y"},
  };
  for (const ShapeCase& c : cases)
    CheckShape(c);

  // The feature read is told: a front end names it.
  const std::string collection =
      R"({"type":"FeatureCollection","features":[{"type":"Feature","geometry":null},)" +
      feature(multiGeometry) + "]}";
  std::optional<std::size_t> read;
  ParseContourShape(collection, {}, json, &read);
  // Index 1, as the feature with the null geometry still counts.
  EXPECT_EQ(read, 1u);
  // The same variable is used again on purpose: it still holds 1, so this shows that a text
  // without features resets it.
  ParseContourShape(multiGeometry, {}, json, &read);
  EXPECT_EQ(read, std::nullopt);
}

TEST(ContourShapes, NestingBeyondAPositionIsALayoutFaultOnItsLine) {
  // So deep that a reader that recursed through the nesting would run the stack out.
  constexpr int Depth = 70000;
  const std::string deep = std::string(Depth, '[') + "0" + std::string(Depth, ']');
  const std::string polygon = "{\"type\": \"Polygon\",\n\"coordinates\": " + deep + "}";
  try {
    ParseContourShape(polygon, {}, ContourFormat::GeoJson);
    ADD_FAILURE() << "no fault";
  } catch (const LayoutFault& fault) {
    EXPECT_EQ(fault.Line(), 2);
    // rfind with position 0 can match only at the start, so the message has to begin with this
    // text. The path stops at three indexes, the first array too many, and does not list all
    // 70000.
    EXPECT_EQ(std::string(fault.what())
                  .rfind("$.coordinates[0][0][0]: a number expected, found "
                         "an array: a Polygon's coordinates nest 3 arrays "
                         "deep",
                         0),
              0u)
        << fault.what();
  }
  // So is it when the type comes after the coordinates, which are then read once it is known.
  try {
    ParseContourShape("{\n\"coordinates\": " + deep + R"(, "type": "MultiPolygon"})", {},
                      ContourFormat::GeoJson);
    ADD_FAILURE() << "no fault";
  } catch (const LayoutFault& fault) {
    EXPECT_EQ(fault.Line(), 2);
    EXPECT_NE(std::string(fault.what()).find("a MultiPolygon's coordinates nest 4 arrays deep"),
              std::string::npos)
        << fault.what();
  }
  // Nesting where nothing is read is passed over, however deep.
  const std::string square = R"({"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1],[0,0]]],)";
  // The four positions of the square, its closing one included, come through although "bbox" holds
  // the deep value.
  EXPECT_EQ(ParseContourText(square + R"("bbox":)" + deep + "}", {}, ContourFormat::GeoJson).size(),
            4u);
  // The properties are kept as the text they were written in, so their length is the 6 characters
  // of {"a":} plus the deep value between them. A single Feature makes a layer of one.
  EXPECT_EQ(
      ParseFeatureLayer(R"({"type":"Feature","geometry":null,"properties":{"a":)" + deep + "}}")
          .Features.front()
          .Properties.size(),
      std::string(R"({"a":})").size() + deep.size());
}

TEST(ContourShapes, TheGreedyRingIsTheLargestPartsExteriorUnlessOneIsPicked) {
  const Shape shape{{Part{Small, {}}, Part{Outer, {Hole}},
                     Part{Closed({{0, 0}, {-10, 0}, {-10, -10}, {0, -10}}), {}}}};
  // The hole is not taken off: Outer counts as 100 and not 96, which makes it equal to the third
  // part, and the earlier of the two is chosen.
  EXPECT_EQ(GreedyRing(shape, std::nullopt), Outer) << "the first of the two largest";
  // A picked part is returned whatever its size.
  EXPECT_EQ(GreedyRing(shape, 0), Small);
  try {
    GreedyRing(shape, 3);
    ADD_FAILURE() << "no fault";
  } catch (const LayoutFault& fault) {
    EXPECT_EQ(std::string(fault.what()), "--part 3 of a shape of 3 parts (0 to 2)");
  }
}

TEST(ContourShapes, AFeatureOrPartTheFormatCannotHoldIsRefused) {
  const TempFolder folder;
  // The files are written while the array is built, and their suffixes decide the format. Asking
  // for index 0 is refused as well: the option itself does not fit the format, whatever its value.
  const struct {
    std::string file;
    std::optional<std::size_t> feature, part;
    const char* fault;
  } cases[] = {
      {folder.Write("a.txt", "0 0\n1 0\n1 1\n"), 0, std::nullopt,
       "--feature picks a feature of a GeoJSON FeatureCollection; a contour file holds one shape"},
      {folder.Write("a.csv", "0,0\n1,0\n1,1\n"), std::nullopt, 0,
       "--part picks a part of a WKT or GeoJSON shape; a CSV file holds one ring"},
      {folder.Write("b.txt", "0 0\n1 0\n1 1\n"), std::nullopt, 0,
       "--part picks a part of a WKT or GeoJSON shape; a contour file holds one ring"},
      {folder.Write("a.wkt", "POLYGON ((0 0, 1 0, 1 1, 0 0))"), 1, std::nullopt,
       "--feature picks a feature of a GeoJSON FeatureCollection; a WKT text holds one shape"},
  };
  for (const auto& c : cases) {
    ContourLayout layout;
    layout.Feature = c.feature;
    layout.Part = c.part;
    try {
      ReadContourPoints(c.file, layout);
      ADD_FAILURE() << c.file << ": no fault";
    } catch (const LayoutFault& fault) {
      // The whole message is compared, because it must name both the option and the kind of file.
      EXPECT_EQ(std::string(fault.what()), c.fault);
    }
  }
  // A WKT polygon has its part 0.
  ContourLayout first;
  first.Part = 0;
  EXPECT_EQ(
      ReadContourPoints(folder.Write("b.wkt", "POLYGON ((0 0, 1 0, 1 1, 0 0))"), first).size(), 4u);
}

TEST(ContourShapes, ALayerHoldsEveryFeatureInOrder) {
  // The features differ in what they leave out: an id as a string, as a number or absent,
  // properties that are null or missing, and a geometry that is null, a Point or a shape.
  const std::string text = R"({"type": "FeatureCollection",
    "crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::2263"}},
    "features": [
      {"type": "Feature", "id": "a1", "properties": {"name": "one", "n": [1, 2]},
       "geometry": {"type": "Polygon", "coordinates": [[[0,0],[1,0],[1,1],[0,0]]]}},
      {"type": "Feature", "id": 7, "properties": null, "geometry": null},
      {"geometry": {"coordinates": [1, 2], "type": "Point"}, "type": "Feature"},
      {"type": "Feature", "id": 2.50, "geometry": {"type": "MultiPolygon",
       "coordinates": [[[[0,0],[1,0],[1,1],[0,0]]], [[[5,5],[6,5],[6,6],[5,5]]]]}}]})";
  const FeatureLayer layer = ParseFeatureLayer(text);
  // Kept as written, down to its spaces, and not put together anew.
  EXPECT_EQ(layer.Crs, R"({"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::2263"}})");
  // Also guards the loop below, which indexes the four expected entries by the layer's features.
  ASSERT_EQ(layer.Features.size(), 4u);
  const Ring triangle = Closed({{0, 0}, {1, 0}, {1, 1}});
  const Ring other = Closed({{5, 5}, {6, 5}, {6, 6}});
  // An id is given as text, so the number 2.50 keeps its last zero. Null and missing properties
  // both become {}. A Point has no shape but still tells its type, which sets it apart from a null
  // geometry with an empty type.
  const struct {
    std::optional<std::string> id;
    std::string properties;
    std::optional<Shape> geometry;
    std::string type;
  } expected[] = {
      {"a1", R"({"name": "one", "n": [1, 2]})", Shape{{Part{triangle, {}}}}, "Polygon"},
      {"7", "{}", std::nullopt, ""},
      {std::nullopt, "{}", std::nullopt, "Point"},
      {"2.50", "{}", Shape{{Part{triangle, {}}, Part{other, {}}}}, "MultiPolygon"},
  };
  for (std::size_t f = 0; f < layer.Features.size(); ++f) {
    const Feature& feature = layer.Features[f];
    // The index is the place in the file, so features without a shape are counted too.
    EXPECT_EQ(feature.Index, f);
    EXPECT_EQ(feature.Id, expected[f].id) << f;
    EXPECT_EQ(feature.Properties, expected[f].properties) << f;
    EXPECT_EQ(feature.Geometry, expected[f].geometry) << f;
    EXPECT_EQ(feature.GeometryType, expected[f].type) << f;
  }
  // A feature that is no object is a fault of the layer.
  try {
    ParseFeatureLayer(R"({"type": "FeatureCollection", "features": [1]})");
    ADD_FAILURE() << "no fault";
  } catch (const LayoutFault& fault) {
    EXPECT_NE(std::string(fault.what()).find("$.features[0]: an object expected, found number"),
              std::string::npos)
        << fault.what();
  }
}

}  // namespace
}  // namespace rectfit
