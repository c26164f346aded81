/*
 * Runs the command-line program with `--best` and checks what the option adds to the plain text,
 * to the JSON and to the GeoJSON layer. Arguments go through RunWith, which gives back the exit
 * code, the standard output and the standard error. The JSON is searched as text: a test finds
 * where `"best"` starts and hands that position to NumberAfter, so that a key of the same name
 * earlier in the output is not read instead. Tests of layers also read back the file the run wrote
 * and compare it with the expected shape or with the run's own output.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "clirun.h"
#include "tempfolder.h"

namespace rectfit {
namespace {

using testing::RunWith;

/// The number that follows "key": in `json`, from `from` on.
double NumberAfter(const std::string& json, const std::string& key, std::size_t from = 0) {
  // The key has to be followed by a colon and exactly one space. A `from` of npos, left by an
  // earlier search that found nothing, finds nothing here either, so the failure is reported.
  const std::size_t at = json.find("\"" + key + "\": ", from);
  EXPECT_NE(at, std::string::npos) << key << " in " << json;
  if (at == std::string::npos) return 0;
  // The 4 counts the two quotes, the colon and the space: for `angle` the number starts 5 + 4 = 9
  // characters after `at`. strtod stops at the first character that can't belong to the number,
  // and gives 0 for text such as `null`.
  return std::strtod(json.c_str() + at + key.size() + 4, nullptr);
}

const std::vector<std::string> SmallEllipse{"--locale", "C", "--ellipse", "5", "3", "200"};

// Works on a copy, so the shared arguments stay the same for the next test. The extra arguments
// come after the common ones.
std::vector<std::string> With(std::vector<std::string> args) {
  std::vector<std::string> all = SmallEllipse;
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

// Two runs that differ only in `--best`: once the added member is cut out of the second output,
// the two have to be equal character for character.
TEST(BestCli, JsonAddsTheBestProvenAndLeavesTheRestAsItWas) {
  const auto plain = RunWith(With({"--json", "--optimum"}));
  const auto with = RunWith(With({"--json", "--optimum", "--best"}));
  ASSERT_EQ(with.code, 0) << with.err;
  // The comma and space before the key belong to the search text, so they are cut out together
  // with the member.
  const std::size_t at = with.out.find(", \"best\": {");
  ASSERT_NE(at, std::string::npos) << with.out;
  // The first `}}` closes the member and then the object around it. `end` is the member's own
  // brace, so `end + 1` below keeps the outer one. This needs `best` to be the last member and to
  // end in a plain value: the nested rectangle closes with a single brace.
  const std::size_t end = with.out.find("}}", at);
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(with.out.substr(0, at) + with.out.substr(end + 1), plain.out);
  const double type1 = NumberAfter(with.out, "exact_type1", at);
  const double bound = NumberAfter(with.out, "lower_bound", at);
  // No `--threshold` is given here, so this holds the run to 0.1 by default.
  EXPECT_LE(NumberAfter(with.out, "exact_type2", at), 0.1);
  EXPECT_LE(bound, type1);
  // With the check before it, this puts the error found between the lower bound and the bound plus
  // the tolerance, the same 1e-9 that the run has to report.
  EXPECT_LE(type1 - bound, 1e-9);
  EXPECT_EQ(NumberAfter(with.out, "tolerance", at), 1e-9);
  // Never worse than the best of the lattice's moves.
  EXPECT_LE(type1, NumberAfter(with.out, "exact_type1", with.out.find("\"optimum\"")));
}

TEST(BestCli, PlainLinesTheToleranceAndTheFrames) {
  // `text` may stand anywhere in the standard output, so a row can give just the fragment that
  // matters to it.
  struct Case {
    std::vector<std::string> args;
    std::string text;
  };
  const std::string shifted = std::string(RECTFIT_TEST_DATA) + "/shifted_square.txt";
  // The ru_RU rows need the decimal comma both accepted in an argument and printed. `0,09999` is
  // only the start of a number, so its further digits are free. In the row of the shifted file the
  // two rectangles differ by 2 in x and 1 in y: -2 becomes 0, and the top at 2 becomes 3.
  const std::vector<Case> cases{
      {{"--locale", "ru_RU", "--ellipse", "5", "3", "200", "--best", "--tolerance", "0,001"},
       "Лучший, допуск: 0,001\n"},
      {{"--locale", "ru_RU", "--ellipse", "5", "3", "200", "--best"},
       "Лучший, точная ошибка 2-го рода: 0,09999"},
      // A threshold below 0: none within it.
      {{"--locale", "C", "--threshold", "-0.5", "--best"},
       "Best rectangle: —\nBest, exact type I error: —\nBest, exact type II error: —\n"
       "Best, lower bound of the type I error: —\nBest, tolerance: —\n"},
      {{"--locale", "C", "--json", "--threshold", "-0.5", "--best"}, ", \"best\": null}"},
      // A rectangle is its own best, in the file's own coordinates too.
      {{"--locale", "C", "--json", "--best", "--file", shifted, "--step", "0.5"},
       "\"best\": {\"rectangle\": {\"xmin\": 0, \"xmax\": 4, \"ymin\": 0, \"ymax\": 3}, "
       "\"input_rectangle\": {\"xmin\": -2, \"xmax\": 2, \"ymin\": -1, \"ymax\": 2}, "
       "\"exact_type1\": 0, \"exact_type2\": 0, \"lower_bound\": 0, \"tolerance\": 1e-09}"},
      // At an angle: the angle and the corners in the input's coordinates.
      {With({"--json", "--best", "--angle", "30"}), "\"angle\": 30, \"corners\": [["},
  };
  for (const Case& c : cases) {
    const auto run = RunWith(c.args);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find(c.text), std::string::npos) << run.out;
  }
}

TEST(BestCli, OverEveryAngleTheJsonCarriesTheAngleAndTheCorners) {
  // The rectangle [0, 3] × [0, 1] turned by 30° about the origin: its own best at its angle.
  const testing::TempFolder folder;
  // The second corner is (3 cos 30°, 3 sin 30°) = (2.598, 1.5). Adding the short side (-0.5,
  // 0.866) gives the third, (2.098, 2.366). The last point repeats the first to close the contour.
  const std::string turned =
      folder.Write("turned.txt",
                   "0 0\n2.598076211353316 1.4999999999999998\n"
                   "2.098076211353316 2.3660254037844384\n-0.49999999999999994 0.8660254037844387\n"
                   "0 0\n");
  const auto run = RunWith({"--locale", "C", "--json", "--best", "--orientation", "best",
                            "--threshold", "0.1", "--tolerance", "1e-6", turned});
  ASSERT_EQ(run.code, 0) << run.err;
  const std::size_t at = run.out.find(", \"best\": {");
  ASSERT_NE(at, std::string::npos) << run.out;
  EXPECT_NEAR(NumberAfter(run.out, "angle", at), 30, 1e-6);
  EXPECT_NEAR(NumberAfter(run.out, "exact_type1", at), 0, 1e-12);
  EXPECT_EQ(NumberAfter(run.out, "lower_bound", at), 0);
  EXPECT_EQ(NumberAfter(run.out, "tolerance", at), 1e-6);
  EXPECT_NE(run.out.find("\"corners\": [[", at), std::string::npos) << run.out;
  // The L-shape's best is its bar at 0°, proven over every angle to the default tolerance.
  const std::string lshape = folder.Write("l.txt", "0 0\n4 0\n4 1\n1 1\n1 3\n0 3\n0 0\n");
  const auto plain = RunWith({"--locale", "C", "--best", "--orientation", "best", lshape});
  ASSERT_EQ(plain.code, 0) << plain.err;
  EXPECT_NE(plain.out.find("Best, angle: 0\n"), std::string::npos) << plain.out;
  // With the angle searched too, the default tolerance is 0.01, not the 1e-9 of the first test,
  // where the angle is fixed.
  EXPECT_NE(plain.out.find("Best, tolerance: 0.01\n"), std::string::npos) << plain.out;
  // The text stops before the third corner's y, so the height of the top edge is left open.
  EXPECT_NE(plain.out.find("Best corners: (0, 0) (4, 0) (4, "), std::string::npos) << plain.out;
  // The search over every angle needs a best rectangle to search for.
  const auto alone = RunWith({"--locale", "C", "--orientation", "best", lshape});
  EXPECT_EQ(alone.code, 2);
  EXPECT_NE(alone.err.find("--orientation best goes with --optimum or --best"), std::string::npos)
      << alone.err;
}

TEST(BestCli, EachFeatureOverEveryAngleGivesATurnedSquareItselfAndWritesItsCorners) {
  // The square [0, 4] × [0, 3] turned by 35° about the origin.
  const testing::TempFolder folder;
  // The second corner is (4 cos 35°, 4 sin 35°) = (3.277, 2.294). The side of length 3 adds
  // (-1.721, 2.457), which gives the third, (1.556, 4.752).
  const std::string layer = folder.Write(
      "turned.geojson",
      R"({"type": "FeatureCollection", "features": [{"type": "Feature", "properties": {}, )"
      R"("geometry": {"type": "Polygon", "coordinates": [[[0, 0], )"
      R"([3.276608177155967, 2.294305745404184], [1.555878868102829, 4.751761878271159], )"
      R"([-1.7207293090531381, 2.4574561328669753], [0, 0]]]}}]})");
  const std::string written = folder.File("boxes.geojson");
  const auto run = RunWith({"--locale", "C", "--jsonl", "--each-feature", "--best", "--orientation",
                            "best", "--threshold", "0.1", "--geojson-out", written, layer});
  ASSERT_EQ(run.code, 0) << run.err;
  const std::size_t at = run.out.find(", \"best\": {");
  ASSERT_NE(at, std::string::npos) << run.out;
  EXPECT_NEAR(NumberAfter(run.out, "angle", at), 35, 1e-6);
  EXPECT_NEAR(NumberAfter(run.out, "exact_type1", at), 0, 1e-12);
  // No `--tolerance` is given, so this is the default of the search over angles again, now for a
  // feature of a layer.
  EXPECT_EQ(NumberAfter(run.out, "tolerance", at), 1e-2);
  std::ifstream file(written);
  // The extra parentheses around the first iterator keep this from being parsed as the declaration
  // of a function.
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The layer written is the turned square: its corner at (1.556, 4.752) among them.
  EXPECT_NE(text.find("1.5558788"), std::string::npos) << text;
  // Only the leading digits are searched for, so the last places of the corner may differ by
  // rounding.
  EXPECT_NE(text.find("4.7517618"), std::string::npos) << text;
}

TEST(BestCli, BadTolerancesAreRefused) {
  // A tolerance without `--best`, one that is no number and one below 0. SmallEllipse is valid by
  // itself, so the refusal can only come from these arguments.
  const std::vector<std::vector<std::string>> cases{
      {"--tolerance", "0.1"},
      {"--best", "--tolerance", "x"},
      {"--best", "--tolerance", "-1e-9"},
  };
  for (const auto& args : cases) {
    const auto run = RunWith(With(args));
    EXPECT_EQ(run.code, 2) << args.back() << ": " << run.err;
    // A refused run must leave the standard output empty, so that a reader of it never takes part
    // of a result for a whole one.
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_NE(run.err.find("--tolerance"), std::string::npos) << run.err;
  }
}

/// An 8 x 5 square with a 2 x 2 hole and a 2 x 2 island at x 10..12: within 0.3 the best at all
/// reaches into the island to x = 32/3, type I 1/15; within 0.1 it is the square, type I 0.1.
constexpr const char* HoleAndIsland =
    R"({"type": "FeatureCollection", "features": [{"type": "Feature", "properties": {"name": )"
    R"("lake"}, "geometry": {"type": "MultiPolygon", "coordinates": [[[[0, 0], [8, 0], [8, 5], )"
    R"([0, 5], [0, 0]], [[1, 1], [1, 3], [3, 3], [3, 1], [1, 1]]], [[[10, 0], [12, 0], [12, 2], )"
    R"([10, 2], [10, 0]]]]}}]})";

TEST(BestCli, EachFeatureGetsItsBestAtAllAndTheLayerWrittenIsIt) {
  struct Case {
    const char* Threshold;
    double XMax, Type1;
  };
  // [0, 32/3] × [0, 5] has area 160/3 and holds 36 of the square and 4/3 of the island. The 16
  // left over is 0.3 of the rectangle, just the threshold, and the 8/3 of the island it misses is
  // 1/15 of the shape's 40. At 0.1 the square alone has the hole's 4 of 40 outside the shape and
  // misses the island's 4 of 40.
  const Case cases[] = {{"0.3", 32.0 / 3, 1.0 / 15}, {"0.1", 8, 0.1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Threshold);
    const testing::TempFolder folder;
    const std::string layer = folder.Write("lake.geojson", HoleAndIsland);
    const std::string written = folder.File("boxes.geojson");
    const auto run =
        RunWith({"--locale", "C", "--jsonl", "--each-feature", "--lines", "20", "--optimum",
                 "--best", "--threshold", c.Threshold, "--geojson-out", written, layer});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::size_t at = run.out.find(", \"best\": {");
    ASSERT_NE(at, std::string::npos) << run.out;
    EXPECT_NEAR(NumberAfter(run.out, "xmax", at), c.XMax, 1e-6);
    const double type1 = NumberAfter(run.out, "exact_type1", at);
    EXPECT_NEAR(type1, c.Type1, 1e-8);
    EXPECT_LE(type1 - NumberAfter(run.out, "lower_bound", at), 1e-9);
    // The layer written holds the best at all, not the lattice's optimum.
    std::ifstream file(written);
    const std::string collection((std::istreambuf_iterator<char>(file)),
                                 std::istreambuf_iterator<char>());
    // The layer holds a single feature, so a search from its start finds that feature's own
    // figure.
    EXPECT_NEAR(NumberAfter(collection, "type1"), type1, 1e-15) << collection;
    EXPECT_NEAR(NumberAfter(collection, "lower_bound"), NumberAfter(run.out, "lower_bound", at),
                1e-15)
        << collection;
    // The 8 is the length of `"xmax": `. The number is kept as text, so the ring below must show
    // the very digits the JSON printed.
    const std::size_t xmax = run.out.find("\"xmax\": ", at) + 8;
    const std::string right = run.out.substr(xmax, run.out.find(',', xmax) - xmax);
    // The ring starts at the lower left corner, runs counter-clockwise and ends on its first
    // point.
    EXPECT_NE(collection.find("[[[0, 0], [" + right + ", 0], [" + right + ", 5], [0, 5], [0, 0]]]"),
              std::string::npos)
        << right << " in " << collection;
  }
}

TEST(BestCli, TheLayerWrittenHasOneMemberOfEachFigureName) {
  // Input properties named as the figures added: the figures win, each name once.
  const char* layer =
      R"({"type": "FeatureCollection", "features": [{"type": "Feature", "properties": {"name": )"
      R"("lake", "type1": "given", "type2": 7, "moves": [1], "angle": null, "warnings": "w", )"
      R"("lower_bound": 9}, "geometry": {"type": "Polygon", "coordinates": [[[0, 0], [8, 0], )"
      R"([8, 5], [0, 5], [0, 0]]]}}]})";
  struct Case {
    std::vector<std::string> Options;
    std::vector<std::string> Names;
  };
  // Both rows expect the same names. `lower_bound` appears once either way, from the input or from
  // the run.
  const Case cases[] = {
      {{}, {"type1", "type2", "moves", "angle", "warnings", "lower_bound"}},
      {{"--best"}, {"type1", "type2", "moves", "angle", "warnings", "lower_bound"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Options.empty() ? "plain" : c.Options[0]);
    const testing::TempFolder folder;
    const std::string input = folder.Write("lake.geojson", layer);
    const std::string written = folder.File("boxes.geojson");
    std::vector<std::string> arguments = {"--locale", "C",  "--jsonl",       "--each-feature",
                                          "--lines",  "20", "--geojson-out", written};
    arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
    arguments.push_back(input);
    const auto run = RunWith(arguments);
    ASSERT_EQ(run.code, 0) << run.err;
    std::ifstream file(written);
    const std::string collection((std::istreambuf_iterator<char>(file)),
                                 std::istreambuf_iterator<char>());
    for (const std::string& name : c.Names) {
      // The key ends at the colon, so it matches whether or not a space comes before the value.
      const std::string key = "\"" + name + "\":";
      const std::size_t first = collection.find(key);
      ASSERT_NE(first, std::string::npos) << name << " in " << collection;
      // Searching on from `first + 1` finds a second member of that name, which many JSON readers
      // would silently merge with the first.
      EXPECT_EQ(collection.find(key, first + 1), std::string::npos) << name << " in " << collection;
    }
    EXPECT_NE(collection.find("\"name\":"), std::string::npos) << collection;
    // `given` is the input's value of `type1`, so it must be gone, while the input's `name`, which
    // no figure shares, has to stay.
    EXPECT_EQ(collection.find("given"), std::string::npos) << collection;
    // lower_bound is the input's own without --best, the figure's with it.
    EXPECT_EQ(collection.find("\"lower_bound\":9") != std::string::npos, c.Options.empty())
        << collection;
  }
}

}  // namespace
}  // namespace rectfit
