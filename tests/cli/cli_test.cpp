/*
 * Runs the command-line program through RunWith and checks what its user would see: the exit code,
 * the text on stdout and stderr, and the files left on disk. The table-driven tests list arguments
 * with the expected outcome and loop over them. Code 0 goes with results on stdout, 1 with a run
 * or a file that fails, and 2 with a command line that cannot be read. Records are read back
 * through ParseCsv and compared by column with the JSON of the same run or with figures worked by
 * hand. Two tests pass over the command line and drive the calculation directly on a fresh state.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "checks/runboxes.h"
#include "cli/cli.h"
#include "clirun.h"
#include "engine/engine.h"
#include "report/records.h"
#include "tempfolder.h"
#include "testing.h"
#include "windowstate.h"

namespace rectfit {
namespace {

using testing::CliRun;
using testing::RunWith;
using testing::TempFolder;
using testing::WithoutWarnings;

TEST(Cli, PlainOutputShowsTheThreeResults) {
  const CliRun run = RunWith({"--locale", "ru_RU"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "Ошибка 1-го рода: 0,0966033375332495");
  EXPECT_NE(run.out.find("Ошибка 2-го рода: 0,0949"), std::string::npos);
  EXPECT_NE(run.out.find("Количество шагов: 8\n"), std::string::npos);
}

// The error is checked as a number with 16 significant digits and as a text with 15. The bounds
// agree with the 8 moves: at 0.25 a move, x comes in from ±5 to ±4.25 in three moves a side and y
// from ±3 to ±2.75 in one, so 3 + 3 + 1 + 1 = 8.
TEST(Cli, JsonCarriesTheRun) {
  const CliRun run = RunWith({"--json", "--locale", "C"});
  ASSERT_EQ(run.code, 0) << run.err;
  for (const char* piece :
       {"\"points\": 20000", "\"moves\": 8", "\"type1\": 0.09660333753324947",
        "\"type1_text\": \"0.0966033375332495\"", "\"xmin\": -4.25", "\"xmax\": 4.25",
        "\"ymin\": -2.75", "\"ymax\": 2.75", "\"edges\": ["}) {
    EXPECT_NE(run.out.find(piece), std::string::npos) << piece << " in " << run.out;
  }
}

// The exact figures lie near the estimates without being equal to them: 0.09666044 against
// 0.09660334 for type I, and 0.08943682 against 0.0949 for type II. Eight decimals are compared
// and the later ones left open. The searched text spans a line break, which also fixes that the
// exact lines follow the number of moves.
TEST(Cli, ExactErrorsBesideTheResults) {
  const CliRun plain = RunWith({"--locale", "ru_RU"});
  ASSERT_EQ(plain.code, 0) << plain.err;
  // The default ellipse's final rectangle, as Boost.Geometry measures it to 1e-9.
  EXPECT_NE(plain.out.find("Количество шагов: 8\nТочная ошибка 1-го рода: 0,09666044"),
            std::string::npos)
      << plain.out;
  EXPECT_NE(plain.out.find("\nТочная ошибка 2-го рода: 0,08943682"), std::string::npos)
      << plain.out;

  const CliRun json = RunWith({"--json", "--locale", "C"});
  ASSERT_EQ(json.code, 0) << json.err;
  EXPECT_NE(json.out.find("\"exact_type1\": 0.09666044"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"exact_type2\": 0.08943682"), std::string::npos) << json.out;
}

using Table = std::vector<std::vector<std::string>>;

/// The lines of a CSV text, each split at its commas.
Table ParseCsv(const std::string& text) {
  // Quotes have no special meaning here, so a quoted field holding a comma would be split in two.
  // getline drops the newline, and a newline at the end of the text adds no row.
  Table table;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    // An empty field is kept, which the tests of blank exact figures rely on: "7,,1" gives "7", ""
    // and "1".
    for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
      fields.push_back(line.substr(start, comma - start));
    // What follows the last comma is a field too, so a line ending in a comma gets an empty last
    // field and a line without commas gives one field.
    fields.push_back(line.substr(start));
    table.push_back(fields);
  }
  return table;
}

// A file that cannot be opened reads as an empty text and so gives an empty table, which callers
// must catch by checking the size before they index a row.
Table ReadCsv(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return ParseCsv(std::string(std::istreambuf_iterator<char>(in), {}));
}

/// The text of a JSON number field, as printed.
std::string JsonField(const std::string& json, const std::string& name) {
  // The quotes belong to the pattern: with them "type1" matches neither "exact_type1" nor
  // "type1_text".
  const std::size_t at = json.find("\"" + name + "\": ");
  if (at == std::string::npos) return "missing";
  // The 4 counts the two quotes, the colon and the space around the name. The value ends at the
  // next comma or closing brace, so this suits plain numbers but not arrays or texts that hold a
  // comma.
  const std::size_t start = at + name.size() + 4;
  return json.substr(start, json.find_first_of(",}", start) - start);
}

// A run has one record for its start and one for each move, so the default 8 moves give 9 records.
// With the threshold 0.25 nothing moves: an ellipse fills π/4 of its bounding box, which makes the
// starting type II error about 0.215, already below the threshold.
TEST(Cli, RecordsOnePerRecordEndingAtTheResults) {
  const TempFolder folder;
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::size_t records;
  } cases[] = {
      {"default run", {}, 9},
      {"no move", {"--threshold", "0.25"}, 1},
      {"long run", {"--ellipse", "5", "3", "1000", "--step", "0.001", "--threshold", "0.02"}, 3329},
  };
  for (const auto& c : cases) {
    const std::string file = folder.File("records.csv");
    // The C locale gives the JSON a decimal point, so its number texts can be compared directly
    // with the CSV fields.
    std::vector<std::string> args{"--json", "--locale", "C", "--records", file};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun run = RunWith(args);
    ASSERT_EQ(run.code, 0) << c.name << ": " << run.err;
    const Table table = ReadCsv(file);
    // The extra row is the header. This must be an ASSERT, because the rows indexed below exist
    // only if the size is right.
    ASSERT_EQ(table.size(), c.records + 1) << c.name;
    EXPECT_EQ(table[0], ParseCsv(std::string(RecordsHeader))[0]) << c.name;
    for (std::size_t r = 1; r < table.size(); ++r)
      ASSERT_EQ(table[r].size(), 22u) << c.name << ", row " << r;

    const std::vector<std::string>& first = table[1];
    EXPECT_EQ(first[0], "1") << c.name;
    EXPECT_EQ(first[1], "0") << c.name;
    EXPECT_EQ(first[6], "0") << c.name;
    EXPECT_EQ(first[7], JsonField(run.out, "start_error2")) << c.name;

    // In the run without moves this is the same row as the first, so that row must satisfy both
    // sets of checks.
    const std::vector<std::string>& last = table.back();
    EXPECT_EQ(last[0], std::to_string(c.records)) << c.name;
    // Pairs a CSV column, counted from 0, with the JSON field that must hold the same text.
    // Comparing texts rather than numbers also catches a difference in how the two outputs print a
    // double.
    const std::pair<int, const char*> matches[] = {
        {2, "xmin"},  {3, "xmax"},  {4, "ymin"},        {5, "ymax"},
        {6, "type1"}, {7, "type2"}, {8, "exact_type1"}, {9, "exact_type2"}};
    for (const auto& [column, name] : matches)
      EXPECT_EQ(last[column], JsonField(run.out, name)) << c.name << ": " << name;
  }
}

// Works the figures by hand on a diamond of area 2 in a 2 by 2 box. Seven rows are the header, the
// start and five moves. Figures that a double holds exactly are compared as text; quotients such
// as 1.1875 / 3.0625 go through EXPECT_DOUBLE_EQ.
TEST(Cli, RecordsOfTheDiamondRun) {
  auto s = testing::FreshState();
  testing::LoadFileContour(*s, testing::Diamond(), 0.25, 0.12);
  // The order matters: the contour is loaded before CalculateRun makes the run, StartRun prepares
  // it for IterateMoves, and RecordsCsv reads the state only after the moves are done.
  RunContext run = CalculateRun(*s);
  StartRun(*s, run);
  IterateMoves(*s, run);
  const Table table = ParseCsv(RecordsCsv(*s, *s, ContourPolygonOf(*s)));
  ASSERT_EQ(table.size(), 7u);

  // Record 3: the bottom edge moved, after the right edge; each move cut 0.09375 by the
  // estimate, while the rectangle [0, 1.75] × [0.25, 2] cuts two corners of 0.0625 each.
  const std::vector<std::string>& record3 = table[3];
  EXPECT_EQ(std::vector<std::string>(record3.begin(), record3.begin() + 7),
            (std::vector<std::string>{"3", "4", "0", "1.75", "0.25", "2", "0.09375"}));
  EXPECT_DOUBLE_EQ(std::stod(record3[7]), 0.275510204081632653);
  // The two cut corners make 0.125, and 0.125 / 2 = 0.0625 of the diamond. What stays inside is
  // 1.875, so 1.1875 of the rectangle's 3.0625 lies outside the diamond, which is the next figure
  // checked.
  EXPECT_EQ(record3[8], "0.0625");
  EXPECT_DOUBLE_EQ(std::stod(record3[9]), (3.0625 - 1.875) / 3.0625);
  EXPECT_EQ(record3[17], "0.09375");

  // The final rectangle [0.25, 1.5] × [0.25, 1.75]: estimated 0.6875, exactly 0.4375 / 2.
  const std::vector<std::string>& last = table[6];
  EXPECT_EQ(std::vector<std::string>(last.begin(), last.begin() + 7),
            (std::vector<std::string>{"6", "3", "0.25", "1.5", "0.25", "1.75", "0.6875"}));
  // The estimate 0.1 is below the threshold 0.12 the run was given. The exact share below is
  // larger: the rectangle's area is 1.25 × 1.5 = 1.875, of which 2 − 0.4375 = 1.5625 is diamond,
  // leaving 0.3125 / 1.875, about 0.167.
  EXPECT_DOUBLE_EQ(std::stod(last[7]), 0.1);
  EXPECT_EQ(last[8], "0.21875");
  EXPECT_DOUBLE_EQ(std::stod(last[9]), (1.875 - 1.5625) / 1.875);
}

TEST(Cli, RecordsWithoutExactFigures) {
  const struct {
    const char* name;
    testing::Points points;
    double step;
    double threshold;
    std::size_t row;
    const char* exact1;
    const char* exact2;
  } cases[] = {
      {"self-intersecting contour", {{0, 0}, {4, 4}, {4, 0}, {0, 2}, {0, 0}}, 0.5, 0.1, 11, "", ""},
      {"rectangle of zero width", testing::Diamond(), 0.5, -1, 7, "1", ""},
      {"inverted rectangle", testing::Diamond(), 0.5, -1, 8, "1", ""},
  };
  for (const auto& c : cases) {
    auto s = testing::FreshState();
    testing::LoadFileContour(*s, c.points, c.step, c.threshold);
    RunContext run = CalculateRun(*s);
    StartRun(*s, run);
    IterateMoves(*s, run);
    const Table table = ParseCsv(RecordsCsv(*s, *s, ContourPolygonOf(*s)));
    ASSERT_LT(c.row, table.size()) << c.name;
    EXPECT_EQ(table[c.row][8], c.exact1) << c.name;
    EXPECT_EQ(table[c.row][9], c.exact2) << c.name;
  }
}

// The records are written before the results are printed, so a failure to save leaves stdout
// empty. The folder named in the path must not be created on the way.
TEST(Cli, RecordsThatCannotBeSavedStopBeforeTheResults) {
  const TempFolder folder;
  const std::string file = folder.File("missing/records.csv");
  const CliRun run = RunWith({"--locale", "C", "--records", file});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "rectfit-cli: " + file + ": Invalid filename.\n");
  EXPECT_TRUE(run.out.empty());
  EXPECT_FALSE(std::filesystem::exists(folder.File("missing")));
}

// Code 2 marks a command line that cannot be understood, code 1 a run that starts and fails. The
// text "0,25" is refused because the C locale has a decimal point. In the case of too many moves,
// a step of 0.0001 would need 60000 moves to close even the 6-wide side of the box, far beyond the
// limit of 10000.
TEST(Cli, ExitCodes) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;
    const char* err;
  };
  const Case cases[] = {
      {"bad step",
       {"--locale", "C", "--step", "0,25"},
       2,
       "rectfit-cli: --step: '0,25' is not a valid floating point value.\nRun with --help for more "
       "information.\n"},
      {"bad a",
       {"--locale", "C", "--ellipse", "0", "3", "10"},
       1,
       "rectfit-cli: Invalid floating point operation.\n"},
      {"too many moves",
       {"--locale", "C", "--ellipse", "5", "3", "10", "--step", "0.0001", "--threshold", "-1"},
       1,
       "rectfit-cli: Too many moves (more than 10000).\n"},
      {"unknown option", {"--bogus"}, 2, nullptr},
      {"ellipse needs three", {"--ellipse", "5", "3"}, 2, nullptr},
  };
  for (const auto& c : cases) {
    const CliRun run = RunWith(c.args);
    EXPECT_EQ(run.code, c.code) << c.name << ": " << run.err;
    // A null err leaves the message unchecked; those cases fix the exit code and the empty stdout
    // alone.
    if (c.err != nullptr) {
      EXPECT_EQ(run.err, c.err) << c.name;
    }
    if (c.code != 0) {
      EXPECT_TRUE(run.out.empty()) << c.name;
    }
  }
}

// The exit code tells where a number fails. The digit 1 with 999 zeros is beyond the range of a
// double and fails while the option is read, with code 2. The value 1e200 can be read, but a
// product of two such sizes is near 1e400, so the run itself overflows and ends with code 1.
TEST(Cli, HostileFieldsEndWithAResultOrTheSystemsError) {
  // The message must repeat the refused text in full, so a cut at some buffer length would fail
  // the comparison.
  const std::string thousandLetters(1000, 'a');
  const std::string thousandDigitN = "1" + std::string(999, '0');
  const std::string thousandDigitThreshold = "0.0" + std::string(998, '9');  // rounds to 0.1
  const std::string defaults = "Moves: 8\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;
    std::string piece;  // in stdout when the run succeeds, else all of stderr
  };
  const Case cases[] = {
      // A text that does not convert is a mistake of the command line, told with its option.
      {"empty step",
       {"--step", ""},
       2,
       "rectfit-cli: --step: '' is not a valid floating point value.\nRun with --help for more "
       "information.\n"},
      {"empty threshold",
       {"--threshold", ""},
       2,
       "rectfit-cli: --threshold: '' is not a valid floating point value.\nRun with --help for "
       "more information.\n"},
      {"a thousand letters",
       {"--step", thousandLetters},
       2,
       "rectfit-cli: --step: '" + thousandLetters +
           "' is not a valid floating point value.\nRun with --help for more information.\n"},
      {"a thousand-digit n",
       {"--ellipse", "5", "3", thousandDigitN},
       2,
       "rectfit-cli: --ellipse: Floating point overflow.\nRun with --help for more information.\n"},
      {"a thousand-digit threshold", {"--threshold", thousandDigitThreshold}, 0, defaults},
      {"blanks around the numbers", {"--step", " 0.25 ", "--threshold", "  0.1"}, 0, defaults},
      {"a and b near the double range",
       {"--ellipse", "1e200", "1e200", "10"},
       1,
       "rectfit-cli: Floating point overflow.\n"},
      // The square root of a negative number, at the second point.
      {"negative n",
       {"--ellipse", "5", "3", "-5"},
       1,
       "rectfit-cli: Invalid floating point operation.\n"},
      {"n = 1e10: the capacity",
       {"--ellipse", "5", "3", "1e10"},
       1,
       "rectfit-cli: Too many contour points (more than 100000).\n"},
      // Two points of zero area: the type I error divides 0 by 0.
      {"n between 0 and 1",
       {"--ellipse", "5", "3", "0.5"},
       1,
       "rectfit-cli: Invalid floating point operation.\n"},
      {"a fractional n", {"--ellipse", "5", "3", "2.5"}, 0, "Moves: 7\n"},
      // No point at all, and an inverted rectangle: again 0 divided by 0.
      {"negative a",
       {"--ellipse", "-5", "3", "10"},
       1,
       "rectfit-cli: Invalid floating point operation.\n"},
      {"step 0 never collapses",
       {"--ellipse", "5", "3", "10", "--step", "0"},
       1,
       "rectfit-cli: Too many moves (more than 10000). The step must be above 0.\n"},
      {"a negative step grows the rectangle",
       {"--ellipse", "5", "3", "10", "--step", "-0.25"},
       1,
       "rectfit-cli: Too many moves (more than 10000). The step must be above 0.\n"},
      // A positive step that is too small for the contour is not told from one that fits.
      {"a step too small for the records",
       {"--ellipse", "5", "3", "10", "--step", "0.0001", "--threshold", "-1"},
       1,
       "rectfit-cli: Too many moves (more than 10000).\n"},
  };
  for (const auto& c : cases) {
    // Fixing the locale first keeps the decimal point and the language of the messages independent
    // of the environment the tests run in.
    std::vector<std::string> args = {"--locale", "C"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun run = RunWith(args);
    EXPECT_EQ(run.code, c.code) << c.name << ": " << run.err;
    if (c.code == 0) {
      EXPECT_NE(run.out.find(c.piece), std::string::npos) << c.name << ": " << run.out;
      // A successful run may print warnings, which are filtered out here; whatever remains on
      // stderr fails the test.
      EXPECT_EQ(WithoutWarnings(run.err), "") << c.name;
    } else {
      EXPECT_EQ(run.err, c.piece) << c.name;
      EXPECT_TRUE(run.out.empty()) << c.name;
    }
  }
}

// The order of the cases matters: the second writes the file that the third reads back, and the
// check after the loop looks at its bytes. The diamond's area 2 in a box of area 4 gives the
// starting error 0.5.
TEST(Cli, FileModeAndSave) {
  TempFolder folder;
  const std::string diamond = std::string(RECTFIT_TEST_DATA) + "/diamond.txt";
  const std::string saved = folder.File("saved.txt");
  const std::string missing = folder.File("none.txt");
  const std::string decimalComma = std::string(RECTFIT_TEST_DATA) + "/decimal_comma.txt";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;
    std::string piece;  // in stdout when the run succeeds, else all of stderr
  };
  const Case cases[] = {
      {"diamond file",
       {"--json", "--locale", "C", "--file", diamond},
       0,
       "\"points\": 17, \"contour_area\": 2, \"start_error2\": 0.5, \"moves\": 5"},
      {"save alone saves the default ellipse", {"--locale", "C", "--save", saved}, 0, "Moves: 8"},
      {"saved file read back",
       {"--json", "--locale", "C", "--file", saved},
       0,
       "\"points\": 20000"},
      {"missing file", {"--file", missing}, 1, "rectfit-cli: " + missing + ": File not found.\n"},
      {"empty file name", {"--file", ""}, 1, "rectfit-cli: '': Invalid filename.\n"},
      {"directory",
       {"--file", folder.Path().string()},
       1,
       "rectfit-cli: " + folder.Path().string() + ": File access denied.\n"},
      {"bad number",
       {"--file", decimalComma},
       1,
       "rectfit-cli: " + decimalComma + ":1: Invalid numeric input.\n"},
      {"save into a missing folder",
       {"--save", folder.File("none/pts.txt")},
       1,
       "rectfit-cli: " + folder.File("none/pts.txt") + ": Invalid filename.\n"},
  };
  for (const auto& c : cases) {
    const CliRun run = RunWith(c.args);
    EXPECT_EQ(run.code, c.code) << c.name << ": " << run.err;
    if (c.code == 0) {
      EXPECT_NE(run.out.find(c.piece), std::string::npos) << c.name << ": " << run.out;
    } else {
      EXPECT_EQ(run.err, c.piece) << c.name;
      EXPECT_TRUE(run.out.empty()) << c.name;
    }
  }
  // Two numbers of 8 characters with four decimals, then a carriage return and a newline: 8 + 8 +
  // 2 = 18 bytes for the first point, (-5, 0).
  EXPECT_EQ(testing::FileBytes(saved).substr(0, 18), " -5.0000  0.0000\r\n");
}

/// A diamond 20 by 12 at the scale 1`exponent`, with points along its sides so that its run
/// needs moves.
std::string DiamondAtScale(const std::string& exponent) {
  // The first corner is repeated at the end so that the last side can read its far corner at side
  // + 1.
  constexpr int Corners[5][2] = {{10, 0}, {0, 6}, {-10, 0}, {0, -6}, {10, 0}};
  constexpr int PointsPerSide = 10;
  std::string text;
  for (int side = 0; side < 4; ++side) {
    for (int along = 0; along < PointsPerSide; ++along) {
      // Dividing by a double keeps the fractions: the second point of the first side is (9, 0.6),
      // where whole-number division would give y = 0.
      const auto at = [&](int axis) {
        return Corners[side][axis] +
               (Corners[side + 1][axis] - Corners[side][axis]) * along / double{PointsPerSide};
      };
      // std::to_string prints six decimals and would turn 1e-150 into zeros, so the number is
      // printed at scale 1 and the exponent appended, as in "0.600000e-150".
      text += std::to_string(at(0)) + exponent + " " + std::to_string(at(1)) + exponent + "\n";
    }
  }
  return text;
}

// The diamond's area at scale 1 is 20 × 12 / 2 = 120, and areas shrink with the square of the
// scale. At 1e-155 it is 1.2e-308, just below the smallest normal double; at 1e-165 it would be
// 1.2e-328, which rounds to 0. The step shrinks with the contour. The advice to scale up belongs
// to the diamonds alone, as the bow tie's two halves cancel at whatever size.
TEST(Cli, AContourTooSmallToMeasureSaysSo) {
  struct Case {
    const char* name;
    std::string contour;
    const char* step;
    int code;
    const char* err;  // after "rectfit-cli: FILE: "
  };
  const Case cases[] = {
      {"a diamond at 1e-150, areas near 1e-298: runs as at scale 1", DiamondAtScale("e-150"),
       "0.25e-150", 0, ""},
      {"at 1e-155 the areas fall among the subnormal doubles: a quotient overflows",
       DiamondAtScale("e-155"), "0.25e-155", 1,
       "Floating point overflow. The contour is too small to measure: scale its "
       "coordinates "
       "up.\n"},
      {"at 1e-165 the areas are 0: 0 is divided by 0", DiamondAtScale("e-165"), "0.25e-165", 1,
       "Invalid floating point operation. The contour is too small to measure: scale "
       "its "
       "coordinates up.\n"},
      // A bow tie has no area at any scale: the size is not the cause.
      {"a bow tie at 1e-160", "0 0\n1e-160 1e-160\n1e-160 0\n0 1e-160\n0 0\n", "0.25e-160", 1,
       "Floating point overflow.\n"},
  };
  const testing::TempFolder folder;
  for (const auto& c : cases) {
    const std::string file = folder.Write("tiny.txt", c.contour);
    const CliRun run =
        RunWith({"--locale", "C", "--file", file, "--step", c.step, "--threshold", "0.1"});
    EXPECT_EQ(run.code, c.code) << c.name << ": " << run.err;
    EXPECT_EQ(WithoutWarnings(run.err), c.code == 0 ? "" : "rectfit-cli: " + file + ": " + c.err)
        << c.name;
  }
}

// The default ellipse has 20000 points at about 18 bytes a line, some 360 KB, so a disk of 64 KB
// fills up partway through the save. The test is skipped where a tmpfs cannot be mounted.
TEST(Cli, SaveOnAFullDiskKeepsTheEarlierFile) {
  TempFolder folder;
  if (!folder.MountTmpfs("disk", 64 * 1024)) GTEST_SKIP() << "cannot mount a tmpfs here";
  const std::string file = folder.Write("disk/pts.txt", "earlier\r\n");
  const CliRun run = RunWith({"--save", file});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "rectfit-cli: " + file + ": I/O error 28 (No space left on device).\n");
  EXPECT_TRUE(run.out.empty());
  // Comparing the whole folder shows both that the old text survived and that no partly written or
  // temporary file was left beside it.
  const std::map<std::string, std::string> expected = {{"disk", "<dir>"},
                                                       {"disk/pts.txt", "earlier\r\n"}};
  EXPECT_EQ(testing::Snapshot(folder.Path()), expected);
}

/// The whole text of the file at `path`, or "(none)" when there is none.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Keeps a missing file apart from an empty one, which gives an empty text.
  if (!in) return "(none)";
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A run that draws the graph is Calculate's on the windows' state (the drawing part replays it);
// every other is the value API's. Both must print, save and record the same bytes, and fail the
// same way, whatever the shift, the frame, the locale or the fault.
TEST(Cli, ARunThatDrawsTheGraphGivesTheFiguresOfOneThatDoesNot) {
  const TempFolder folder;
  const std::string below = folder.Write("below.txt", "-5 -3\r\n4 -3\r\n4 7\r\n-1 2\r\n-5 7\r\n");
  // A shape 3 by 2 placed a million units from the origin, where lost digits in the coordinates
  // would show most easily in the compared figures.
  const std::string far = folder.Write("far.txt",
                                       "1e6 1e6\r\n1000003 1e6\r\n1000003 1000002\r\n"
                                       "1000001 1000001\r\n1e6 1000002\r\n");
  const std::string crossed = folder.Write("crossed.txt", "0 0\r\n2 0\r\n0 2\r\n2 2\r\n");
  const std::string faulty = folder.Write("faulty.txt", "1 2\r\n3 x\r\n");
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--ellipse", "4", "1", "300", "--step", "0.1"},
      {below},
      {below, "--shift-to-axes"},
      {below, "--angle", "30", "--shift-to-axes"},
      {far, "--step", "0.05", "--threshold", "0.02"},
      {far, "--locale", "ru_RU", "--step", "0,5"},
      {crossed},
      {"--format", "wkt", folder.Write("shape.wkt", "POLYGON((0 0, 4 0, 4 3, 1 2, 0 3, 0 0))")},
      {below, "--step", "0"},
      {faulty},
      {folder.File("missing.txt")},
  };
  for (const std::vector<std::string>& inputs : cases) {
    // Saving and recording on each run makes the comparison cover the files as well as the
    // streams. The inputs come last, so a case can still add its own locale, step or contour.
    std::vector<std::string> args = {"--json", "--save", folder.File("saved.txt"), "--records",
                                     folder.File("records.csv")};
    args.insert(args.end(), inputs.begin(), inputs.end());
    // Starts without files from the case before; a run that fails before saving must then read as
    // "(none)".
    std::filesystem::remove(folder.File("saved.txt"));
    std::filesystem::remove(folder.File("records.csv"));
    const CliRun values = RunWith(args);
    const std::string saved = FileText(folder.File("saved.txt"));
    const std::string records = FileText(folder.File("records.csv"));
    // Removed again so that the second run has to write its own files. Otherwise files left by the
    // first would match themselves.
    std::filesystem::remove(folder.File("saved.txt"));
    std::filesystem::remove(folder.File("records.csv"));
    args.insert(args.end(), {"--graph", folder.File("graph.png")});
    const CliRun replayed = RunWith(args);
    // The leading :: is needed because inside rectfit the plain name testing finds
    // rectfit::testing.
    const std::string shown = ::testing::PrintToString(inputs);
    EXPECT_EQ(replayed.code, values.code) << shown;
    EXPECT_EQ(replayed.out, values.out) << shown;
    // The graph window's own messages, if any, come after the run's lines.
    EXPECT_EQ(replayed.err.substr(0, values.err.size()), values.err) << shown;
    EXPECT_EQ(FileText(folder.File("saved.txt")), saved) << shown;
    EXPECT_EQ(FileText(folder.File("records.csv")), records) << shown;
  }
}

}  // namespace
}  // namespace rectfit
