// rectfit-cli's second round: the formats, files without --file, option faults, the help and
// the manual page, and the threads.

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include "clirun.h"
#include "core/processors.h"
#include "core/realformat.h"
#include "pipes.h"
#include "tempfolder.h"
#include "testing.h"

namespace rectfit {
namespace {

using testing::CliRun;
using testing::RunWith;
using testing::TempFolder;

using Json = nlohmann::json;

/// The results of a run without what names its input, to compare runs of one contour.
Json Figures(const CliRun& run) {
  // Text that isn't JSON throws here and fails the test. Erasing a key that is absent does
  // nothing, so runs of formats without features pass through as well. The points, the shift and
  // the warnings stay in and are compared.
  Json json = Json::parse(run.out);
  json["inputs"].erase("file");
  json["inputs"].erase("feature");
  return json;
}

/// GeoJSON's crs member of a projected system: without one, coordinates in the ranges of
/// longitude and latitude are degrees, and the run warns that its areas are square degrees.
constexpr const char* ProjectedCrs =
    R"("crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::3857"}}, )";

/// A contour far from the origin whose numbers take every digit of a double: every format must
/// give the run exactly the same points.
std::vector<std::pair<double, double>> AwkwardContour() {
  // Forty points whose radius alternates between 3.1 and 1.7, a star of twenty tips. The same
  // values come out at each call, which lets WriteFormats call it a second time for the closing
  // point.
  std::vector<std::pair<double, double>> points;
  for (int k = 0; k < 40; ++k) {
    const double angle = 6.283185307179586 * k / 40;
    const double radius = k % 2 == 0 ? 3.1 : 1.7;
    // Neither 0.1 nor 2e5 / 3 is exact in binary, so a reader or writer that drops a digit moves a
    // point and the comparison fails.
    points.emplace_back(1e6 + 0.1 + radius * std::cos(angle), -2e5 / 3 + radius * std::sin(angle));
  }
  return points;
}

// The paths of the files written, not their contents. `csvAsText` holds the same bytes as `csv`
// under a .txt name, so only `--format` can tell that it is CSV.
struct FormatFiles {
  std::string xy, csv, wkt, geojson, csvAsText;
};

FormatFiles WriteFormats(const TempFolder& folder) {
  // The CSV is made awkward on purpose: a UTF-8 byte order mark, a comment line, CRLF line ends,
  // semicolons, an extra id column and y before x. The columns have to be found by their names in
  // the header.
  std::string xy, csv = "\xEF\xBB\xBF# traced\r\nid;y;x\r\n", wkt = "POLYGON ((", ring;
  int id = 0;
  for (const auto& [x, y] : AwkwardContour()) {
    xy += ShortestText(x) + " " + ShortestText(y) + "\n";
    csv += std::to_string(++id) + ";" + ShortestText(y) + ";" + ShortestText(x) + "\r\n";
    wkt += ShortestText(x) + " " + ShortestText(y) + ", ";
    ring += "[" + ShortestText(x) + ", " + ShortestText(y) + "], ";
  }
  // Every format closes the ring with its first point, as a closed contour file does.
  const auto [x0, y0] = AwkwardContour().front();
  // This makes 41 points out of 40. The loop left a separator after each point of the WKT and of
  // the ring, so the closing point can follow directly.
  xy += ShortestText(x0) + " " + ShortestText(y0) + "\n";
  csv += std::to_string(++id) + ";" + ShortestText(y0) + ";" + ShortestText(x0) + "\r\n";
  wkt += ShortestText(x0) + " " + ShortestText(y0) + "))\n";
  ring += "[" + ShortestText(x0) + ", " + ShortestText(y0) + "]";
  const std::string polygon = R"({"type": "Polygon", "coordinates": [[)" + ring + "]]}";
  // The first feature has no geometry, so the shape is feature 1. The test reads the file both
  // with `--feature 1` and without it, and the second needs the empty feature passed over.
  const std::string geojson =
      std::string(R"({"type": "FeatureCollection", )") + ProjectedCrs +
      R"("features": [{"type": "Feature", "geometry": null},)"
      R"( {"type": "Feature", "properties": {"name": "shape"}, "geometry": )" +
      polygon + "}]}";
  return {folder.Write("c.txt", xy), folder.Write("c.csv", csv), folder.Write("c.wkt", wkt),
          folder.Write("c.geojson", geojson), folder.Write("csv-as.txt", csv)};
}

TEST(CliFormats, EveryFormatRunsAsTheContourFileOfItsPoints) {
  const TempFolder folder;
  const FormatFiles files = WriteFormats(folder);
  const std::vector<std::string> common{"--json", "--locale", "C", "-s", "0.3", "-t", "0.05"};
  // The common options go in front, so each case lists only what is its own. A run that fails is
  // reported here, and its output still goes on to the caller.
  const auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), common.begin(), common.end());
    const CliRun done = RunWith(args);
    EXPECT_EQ(done.code, 0) << done.err;
    return done;
  };
  // The plain contour file is the reference for each of the other formats.
  const Json expected = Figures(run({files.xy}));
  // The 40 points and the closing one, so the repeated point is counted and not dropped.
  EXPECT_EQ(expected["points"], 41);
  for (const auto& warning : expected["warnings"])
    EXPECT_NE(warning["code"], "not-closed");
  // The contour lies far from the origin, so the run must report a shift. Were it 0, the
  // comparisons below would say nothing of how the formats handle one.
  EXPECT_NE(expected["shift"]["y"], 0);
  for (const std::vector<std::string>& args : {std::vector<std::string>{files.csv},
                                               {files.wkt},
                                               {files.geojson},
                                               {"--feature", "1", files.geojson},
                                               {"--format", "csv", files.csvAsText},
                                               {"--format", "geojson", "--file", files.geojson}}) {
    EXPECT_EQ(Figures(run(args)), expected) << args.back();
  }

  // The windows' replays read the same points: the picture is the contour file's, pixel for
  // pixel, and --save writes the contour file's text.
  const std::string fromXy = folder.File("xy.png");
  // The reference picture and saved text, which the three runs below have to match byte for byte.
  run({files.xy, "--picture", fromXy, "--save", folder.File("xy.save")});
  for (const auto& [name, file] : {std::pair{"csv", files.csv}, std::pair{"wkt", files.wkt},
                                   std::pair{"geojson", files.geojson}}) {
    const std::string picture = folder.File(std::string(name) + ".png");
    const std::string saved = folder.File(std::string(name) + ".save");
    run({file, "--picture", picture, "--save", saved});
    EXPECT_EQ(testing::FileBytes(fromXy), testing::FileBytes(picture)) << name;
    EXPECT_EQ(testing::FileBytes(folder.File("xy.save")), testing::FileBytes(saved)) << name;
  }

  // Standard input has no suffix: the contour file's layout, unless --format says otherwise.
  testing::PipedInput wkt;
  wkt.bytes = testing::FileBytes(files.wkt);
  // The lone `-` stands for the standard input. The options repeat those of `common`, since the
  // figures depend on the step and the threshold.
  const auto piped = testing::RunPiped(
      RECTFIT_CLI, {"--json", "--locale", "C", "--format", "wkt", "-s", "0.3", "-t", "0.05", "-"},
      wkt);
  ASSERT_EQ(piped.exitCode, 0) << piped.err;
  Json fromStdin = Json::parse(piped.out);
  // Only `file` is removed here. `expected` has no `feature` either, so a WKT shape from the
  // standard input must not report one.
  fromStdin["inputs"].erase("file");
  EXPECT_EQ(fromStdin, expected);
}

/// The points of a contour file, one pair a line.
std::vector<std::pair<std::string, std::string>> PointTexts(const std::string& xy) {
  // The coordinates stay text, so the WKT and the GeoJSON get exactly the digits of the contour
  // file, with no conversion to round them.
  std::vector<std::pair<std::string, std::string>> points;
  std::istringstream lines(xy);
  std::string x, y;
  // Reads by white space, not by line, and stops at the end or at an x without a y.
  while (lines >> x >> y)
    points.emplace_back(x, y);
  return points;
}

// A closed ring in WKT or GeoJSON is the closed contour file of the same points: the same moves
// and figures, and no warning that it is open.
TEST(CliFormats, AClosedRingRunsAsTheClosedContourFile) {
  const TempFolder folder;
  const std::string star =
      testing::FileBytes(std::string(RECTFIT_TEST_DATA) + "/../../docs/contours/star.txt");
  // The step is kept as text, as it goes onto the command line: 0.1 for the star, 0.25 for the
  // triangle.
  for (const auto& [name, xy, step] :
       {std::tuple<std::string, std::string, std::string>{"star", star, "0.1"},
        {"triangle", "0 0\n4 0\n4 3\n0 0\n", "0.25"}}) {
    std::string wkt = "POLYGON ((", ring;
    for (const auto& [x, y] : PointTexts(xy)) {
      // `ring` being empty marks the first point for both texts, so the WKT has to be extended
      // before the ring. The other way round, its first point would get a comma in front.
      wkt += (ring.empty() ? "" : ", ") + x + " " + y;
      ring += (ring.empty() ? "[" : ", [") + x + ", " + y + "]";
    }
    const std::string geojson = std::string(R"({"type": "Polygon", )") + ProjectedCrs +
                                R"("coordinates": [[)" + ring + "]]}";
    const auto run = [&](const std::string& file) {
      const CliRun done = RunWith({"--json", "--locale", "C", "-s", step, "-t", "0.1", file});
      EXPECT_EQ(done.code, 0) << name << ": " << done.err;
      return Figures(done);
    };
    const Json expected = run(folder.Write(name + ".txt", xy));
    // Checked for the contour file alone. The warnings are part of the figures compared below, so
    // the other two formats are held to it too.
    for (const auto& json : expected["warnings"])
      EXPECT_NE(json["code"], "not-closed") << name;
    EXPECT_EQ(run(folder.Write(name + ".wkt", wkt + "))")), expected) << name;
    EXPECT_EQ(run(folder.Write(name + ".geojson", geojson)), expected) << name;
  }
}

TEST(CliFormats, FaultsNameTheFileTheLineOrPathAndTheLayout) {
  const TempFolder folder;
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::string> options;
    std::string message;  // all of stderr after "rectfit-cli: FILE"
  };
  const Case cases[] = {
      {"b.csv",
       "x,y\n0,0\n\n4,abc\n",
       {},
       ":4: Invalid numeric input: 'abc' in column y; expected CSV: rows of x and y"},
      {"b.wkt",
       "POLYGON ((0 0, 4 0,\n4 3, 0))",
       {},
       ":2: a position of x and y expected, found ')'; expected WKT: POLYGON ((x y, x y, ...))"},
      {"m.geojson",
       R"({"type": "MultiPolygon", "coordinates": [[[[0,0],[1,0],[1,1]]],[]]})",
       {},
       ":1: $.coordinates[1]: an array of rings expected, found an empty array; expected "
       "GeoJSON"},
      {"p.geojson",
       R"({"type": "MultiPolygon", "coordinates": [[[[0,0],[1,0],[1,1]]],[[[2,2],[3,2],[3,3]]]]})",
       {"--part", "2"},
       ": --part 2 of a shape of 2 parts (0 to 1)\n"},
      {"t.txt", "x,y\n0,0\n", {}, ":1: Invalid numeric input."},
      {"f.txt",
       "0 0\n1 0\n1 1\n",
       {"--feature", "0"},
       ": --feature picks a feature of a GeoJSON FeatureCollection; a contour file holds one "
       "shape.\n"},
      {"f.csv",
       "0,0\n1,0\n1,1\n",
       {"--part", "0"},
       ": --part picks a part of a WKT or GeoJSON shape; a CSV file holds one ring.\n"},
  };
  for (const Case& c : cases) {
    const std::string file = folder.Write(c.name, c.text);
    std::vector<std::string> args{"--locale", "C", file};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CliRun run = RunWith(args);
    // A fault in what was read exits with 1. So does a `--feature` or `--part` that doesn't suit
    // the file, unlike an option that is wrong by itself, which exits with 2.
    EXPECT_EQ(run.code, 1) << c.name;
    // `rfind` from position 0 finds the text only at the very start, so `message` may stop before
    // the end of the real one.
    EXPECT_EQ(run.err.rfind("rectfit-cli: " + file + c.message, 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

TEST(CliFormats, ControlCharactersOfTheCommandLineReachTheTerminalAsEscapes) {
  const TempFolder folder;
  const std::string square = std::string(RECTFIT_TEST_DATA) + "/square.txt";
  // A newline, a terminal's escape sequence and a C1 control introducer (U+009B) in UTF-8.
  const std::string name = folder.Write("sq\nuare\x1B[2J\xC2\x9B.txt", testing::FileBytes(square));
  const std::string shown = folder.File("sq\\x0Auare\\x1B[2J\\u009B.txt");
  // Only the path is made and no file is written, so the run has to fail to find it.
  const std::string missing = folder.File("no\x1B[31m");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string err;
  };
  // Each row takes the text into the message by another way: a file to read, two clashing outputs,
  // a locale, a number and an output over its input.
  const Case cases[] = {
      {"a file that is not there",
       {missing},
       "rectfit-cli: " + folder.File("no\\x1B[31m") + ": File not found.\n"},
      {"two outputs to one file",
       {"--save", name, "--records", name, square},
       "rectfit-cli: --save and --records write to the same file (" + shown + ")\n"},
      {"a locale's name",
       {"--locale", "x\x1B[2J"},
       "rectfit-cli: unknown locale 'x\\x1B[2J' (--list-locales lists the known ones)\n"},
      {"an option's value",
       {"--step", "1\x1B[2J"},
       "rectfit-cli: --step: '1\\x1B[2J' is not a valid floating point value.\n"},
      {"an output onto its input",
       {"--save", name, name},
       "rectfit-cli: --save writes to an input file (" + shown + ")\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CliRun run = RunWith(c.args);
    // The rows fail for different reasons, so only a code other than 0 is asked for here.
    EXPECT_NE(run.code, 0);
    // Only the first line is compared. A newline printed raw from the name would end that line
    // early and fail the check. With no newline at all, npos + 1 wraps to 0 and an empty text is
    // compared, which fails as well.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), c.err);
  }
}

TEST(CliFormats, AnInvalidShapeIsRefusedAsABatchOfFeaturesRefusesIt) {
  const TempFolder folder;
  // The same shape is given in both notations, so each file format must lead to the same `reason`.
  struct Case {
    const char* name;
    const char* geometry;  // as GeoJSON
    const char* wkt;
    std::vector<std::string> options;
    const char* reason;
  };
  // The hole starts at (20, 20), beyond a shell that ends at 10. The second part starts at (1, 1),
  // within the first part's 0 to 4. The second row adds an angle and the optimum, so the refusal
  // has to come before them with the same words and unturned coordinates.
  const Case cases[] = {
      {"hole outside its shell",
       R"({"type": "Polygon", "coordinates": [[[0,0],[10,0],[10,10],[0,10],[0,0]],
           [[20,20],[22,20],[22,22],[20,20]]]})",
       "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (20 20, 22 20, 22 22, 20 20))",
       {},
       "Invalid shape: a hole lies outside its shell at (20, 20)"},
      {"part inside another, at an angle",
       R"({"type": "MultiPolygon", "coordinates": [[[[0,0],[4,0],[4,4],[0,4],[0,0]]],
           [[[1,1],[2,1],[2,2],[1,2],[1,1]]]]})",
       "MULTIPOLYGON (((0 0, 4 0, 4 4, 0 4, 0 0)), ((1 1, 2 1, 2 2, 1 2, 1 1)))",
       {"--angle", "30", "--optimum"},
       "Invalid shape: two parts overlap at (1, 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string layer = folder.Write(
        "layer.geojson", std::string(R"({"type": "FeatureCollection", )") + ProjectedCrs +
                             R"("features": [{"type": "Feature", "properties": {}, "geometry": )" +
                             c.geometry + "}]}");
    // The shape as a feature of a layer comes first: its error and exit code are the pattern for
    // the plain runs below.
    std::vector<std::string> batch{"--locale", "C", "--each-feature", "--jsonl", layer};
    const CliRun features = RunWith(batch);
    // The layer has one feature, so the output is one line and parses as a single JSON value.
    ASSERT_EQ(Json::parse(features.out)["error"], c.reason);
    // The bare geometry, with no layer around it, once in each format.
    for (const std::string& file :
         {folder.Write("shape.wkt", c.wkt), folder.Write("shape.geojson", c.geometry)}) {
      std::vector<std::string> args{"--locale", "C", file};
      args.insert(args.end(), c.options.begin(), c.options.end());
      const CliRun plain = RunWith(args);
      EXPECT_EQ(plain.code, features.code);
      // The whole of the standard error is compared, so the refusal must be its single line, with
      // no warning or usage hint beside it.
      EXPECT_EQ(plain.err, "rectfit-cli: " + file + ": " + c.reason + "\n");
      EXPECT_EQ(plain.out, "");
      // The same arguments once more, now with the error expected as JSON on the standard output.
      args.push_back("--json");
      const CliRun json = RunWith(args);
      EXPECT_EQ(json.code, 1);
      const Json error = Json::parse(json.out);
      EXPECT_EQ(error["error"], c.reason);
      EXPECT_EQ(error["kind"], "run");
    }
  }
}

TEST(CliInput, FilesWithoutAnOptionAreFilesToRead) {
  const TempFolder folder;
  const FormatFiles files = WriteFormats(folder);
  // Two files in one run, first by position and then by `--file`. The outputs must be equal as a
  // whole, names and order included.
  const CliRun bare = RunWith({"--jsonl", "--locale", "C", files.wkt, files.csv});
  const CliRun named =
      RunWith({"--jsonl", "--locale", "C", "--file", files.wkt, "--file", files.csv});
  EXPECT_EQ(bare.code, 0) << bare.err;
  EXPECT_EQ(bare.out, named.out);
  EXPECT_NE(bare.out.find(files.wkt), std::string::npos);
  // --file ones first, then the others, in their order.
  const CliRun mixed = RunWith({"--jsonl", "--locale", "C", files.xy, "--file", files.csv});
  // The contour file comes first on the command line, but the CSV given by `--file` has to be
  // reported before it.
  EXPECT_LT(mixed.out.find(files.csv), mixed.out.find(files.xy));

  // Two files without a batch option, a file beside `--ellipse`, and `--format` or `--feature`
  // with no file to apply to.
  for (const std::vector<std::string>& args : {std::vector<std::string>{files.xy, files.csv},
                                               {"--ellipse", "5", "3", "10", files.xy},
                                               {"--format", "csv"},
                                               {"--feature", "0"}}) {
    const CliRun refused = RunWith(args);
    EXPECT_EQ(refused.code, 2) << args.front();
    EXPECT_NE(refused.err.find("Run with --help"), std::string::npos) << refused.err;
  }
}

TEST(CliUsage, OptionFaultsNameTheOptionAndExitWith2) {
  // `start` may be just the beginning of the message. A short option is reported by its long name:
  // `-s` as `--step`, `-t` as `--threshold`. The number of twenty digits doesn't fit into 64 bits
  // and must be called too large, not wrapped round or taken for no number.
  const struct {
    std::vector<std::string> args;
    const char* start;  // of stderr
  } cases[] = {
      {{"--threshold", "abc"},
       "rectfit-cli: --threshold: 'abc' is not a valid floating point value.\n"},
      {{"-s", "1,5"}, "rectfit-cli: --step: '1,5' is not a valid floating point value.\n"},
      {{"-t", ""}, "rectfit-cli: --threshold: '' is not a valid floating point value.\n"},
      {{"--ellipse", "5", "x", "10"},
       "rectfit-cli: --ellipse: 'x' is not a valid floating point value.\n"},
      {{"--format", "shp", "a.shp"}, "rectfit-cli: --format: 'shp' is not one of"},
      {{"--feature", "first", "a.json"},
       "rectfit-cli: --feature: 'first' is not a whole number of 0 or more\n"},
      {{"--threads", "many"},
       "rectfit-cli: --threads: 'many' is not a whole number of 0 or more\n"},
      {{"--part", "-1", "a.json"}, "rectfit-cli: --part: '-1' is not a whole number of 0 or more"},
      {{"--feature", "99999999999999999999", "a.json"},
       "rectfit-cli: --feature: '99999999999999999999' is too large (at most 999999999)\n"},
      {{"--jsonl", "-j", "x"}, "rectfit-cli: --jobs"},
  };
  for (const auto& c : cases) {
    // The C locale makes the comma in `1,5` a fault. In a locale with a decimal comma such a
    // number is accepted.
    std::vector<std::string> args{"--locale", "C"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun run = RunWith(args);
    EXPECT_EQ(run.code, 2) << c.start << run.err;
    EXPECT_EQ(run.err.rfind(c.start, 0), 0u) << run.err;
  }
}

/// The columns of a line of UTF-8 text.
std::size_t Columns(const std::string& line) {
  // Counts the bytes that begin a character. Continuation bytes have the form 10xxxxxx, so masking
  // with 0xC0 gives 0x80 and they are skipped: `×`, the bytes C3 97, counts as one column.
  std::size_t count = 0;
  for (const char c : line)
    count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

TEST(CliHelp, FitsIn80ColumnsByGroupAndTheManualPageHasEveryOption) {
  const CliRun help = RunWith({"--help"});
  ASSERT_EQ(help.code, 0);
  std::istringstream lines(help.out);
  std::vector<std::string> groups;
  int examples = 0;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(Columns(line), 80u) << line;
    // A heading starts in the first column and ends with a colon. The test for an empty line has
    // to come first, as `front` and `back` need a character.
    if (!line.empty() && line.back() == ':' && line.front() != ' ') groups.push_back(line);
    examples += line.starts_with("  rectfit-cli ") ? 1 : 0;
  }
  // Compares the order too, so a group that is moved, renamed or added has to be changed here as
  // well.
  EXPECT_EQ(groups, (std::vector<std::string>{"Input:", "Run:", "Outputs:", "Optimum and frontier:",
                                              "Batch:", "Other:", "Examples:"}));
  EXPECT_EQ(examples, 3);
  for (const char* shortOption : {"  -s, --step H", "  -t, --threshold T", "  -j, --jobs N"})
    EXPECT_NE(help.out.find(shortOption), std::string::npos) << shortOption;
  EXPECT_EQ(help.out.find("NONNEGATIVE"), std::string::npos);

  std::ifstream page(std::string(RECTFIT_TEST_DATA) + "/../../packaging/man/rectfit-cli.1");
  std::stringstream text;
  text << page.rdbuf();
  // A page that can't be opened gives empty text, and this says so once, not for each option.
  ASSERT_FALSE(text.str().empty());
  const std::regex longOption("--[a-z][a-z-]*");
  // A set, since the help may name an option in several places.
  std::set<std::string> options;
  for (auto at = std::sregex_iterator(help.out.begin(), help.out.end(), longOption);
       at != std::sregex_iterator(); ++at)
    options.insert(at->str());
  // Guards the loop below: if the pattern found nothing in the help, the loop would check nothing
  // and pass.
  EXPECT_GE(options.size(), 25u);
  for (const std::string& option : options) {
    // roff writes a dash as \-; the option's name must not go on (--file is not --files-from).
    std::string roff;
    for (const char c : option)
      roff += c == '-' ? std::string("\\-") : std::string(1, c);
    // Looks at each place the name occurs until one ends there. For `--file`, an `s` after it
    // means a longer word and a backslash means a further `\-`, so both are passed over.
    bool listed = false;
    for (std::size_t at = text.str().find(roff); at != std::string::npos && !listed;
         at = text.str().find(roff, at + 1)) {
      const char next = text.str()[at + roff.size()];
      listed = !(std::isalnum(static_cast<unsigned char>(next)) || next == '\\');
    }
    EXPECT_TRUE(listed) << option << " is not in rectfit-cli(1)";
  }
}

/// The text of the file `relative` to the checkout.
std::string CheckoutText(const std::string& relative) {
  // The test data lies two levels below the checkout. A file that can't be read gives an empty
  // text, which the caller has to check for.
  std::ifstream file(std::string(RECTFIT_TEST_DATA) + "/../../" + relative);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(CliHelp, ExitStatusNamesTheCodesOfTheManualPage) {
  // The page's codes: each number on the line after a .TP of its EXIT STATUS section.
  const std::string page = CheckoutText("packaging/man/rectfit-cli.1");
  const std::size_t section = page.find(".SH EXIT STATUS\n");
  ASSERT_NE(section, std::string::npos);
  // The section runs up to the next heading. If it is the last one, the length computed from npos
  // is larger than what is left, and `substr` stops at the end of the page.
  const std::string statuses = page.substr(section, page.find("\n.SH ", section + 1) - section);
  std::vector<std::string> paged;
  // The number must fill its line, as in `.TP`, then `2`, so numbers within the descriptions are
  // not taken for codes.
  const std::regex pagedCode("\n\\.TP\n([0-9]+)\n");
  for (auto at = std::sregex_iterator(statuses.begin(), statuses.end(), pagedCode);
       at != std::sregex_iterator(); ++at)
    paged.push_back((*at)[1]);
  // Without this, two empty lists would compare equal below.
  ASSERT_GE(paged.size(), 3u);

  // The help's: each number that begins an item of its "Exit status:" paragraph.
  const CliRun help = RunWith({"--help"});
  ASSERT_EQ(help.code, 0);
  const std::size_t line = help.out.find("Exit status: ");
  ASSERT_NE(line, std::string::npos);
  std::string paragraph = help.out.substr(line, help.out.find("\n\n", line) - line);
  // The help is wrapped to the terminal's width, so a code may start a new line after a comma.
  // With line ends turned into spaces, `,` and a `2` on the next line match as `, 2 `.
  std::replace(paragraph.begin(), paragraph.end(), '\n', ' ');
  std::vector<std::string> helped;
  // A code follows the paragraph's first colon or a comma and has a space after it. Another number
  // in the text must not stand like that, or it would be read as a code.
  const std::regex helpedCode("(?:: |, )([0-9]+) ");
  for (auto at = std::sregex_iterator(paragraph.begin(), paragraph.end(), helpedCode);
       at != std::sregex_iterator(); ++at)
    helped.push_back((*at)[1]);
  // The lists are compared in order, so the help and the page have to give the codes in the same
  // sequence.
  EXPECT_EQ(helped, paged) << paragraph;
}

TEST(Processors, FollowTheAffinityOfTheThreadThatAsks) {
  cpu_set_t allowed;
  // A pid of 0 means the calling thread, so this is the mask UsableProcessors is expected to
  // follow.
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  EXPECT_EQ(UsableProcessors(), static_cast<unsigned>(CPU_COUNT(&allowed)));
  // A thread kept to one processor, as under taskset -c N, counts one.
  std::thread([&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    // Takes the first processor that is allowed, which need not be number 0: in a container or
    // under taskset, asking for one outside the mask could fail.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &allowed)) {
        CPU_SET(cpu, &one);
        break;
      }
    }
    // The mask is set for this short-lived thread alone, so the tests that run later keep all
    // their processors. A failed ASSERT here leaves just the lambda, and the thread is still
    // joined.
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(UsableProcessors(), 1u);
  }).join();
}

TEST(CliThreads, TheOptimumAndTheFrontierAreTheSameOnAnyNumberOfThreads) {
  const TempFolder folder;
  // The output of each run followed by its frontier file, so a single comparison covers both.
  std::string bytes[2];
  for (const int threads : {1, 3}) {
    // Each run has a frontier file of its own, so the second can't pass by reading what the first
    // left. The names differ, so the output compared below must not contain them.
    const std::string frontier = folder.File("f" + std::to_string(threads) + ".csv");
    const CliRun run = RunWith({"--json", "--locale", "C", "--optimum", "--frontier", frontier,
                                "--threads", std::to_string(threads), "--ellipse", "5", "3", "60"});
    ASSERT_EQ(run.code, 0) << run.err;
    // Integer division turns 1 and 3 threads into the indexes 0 and 1.
    bytes[threads / 2] = run.out + testing::FileBytes(frontier);
  }
  EXPECT_EQ(bytes[0], bytes[1]);
}

}  // namespace
}  // namespace rectfit
