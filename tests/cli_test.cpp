/*
 * Runs the command line inside the test process, with string streams standing in for stdout and
 * stderr, and compares the exit code and the text. Every test goes through RunWith; the larger
 * ones loop over a table whose row names label a failure. Exit code 0 comes with a result, 1 with
 * a number, calculation or file that fails, and 2 with an option that is unknown or short of
 * values. The tests that save a contour do it in a temporary folder.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "cli/cli.h"
#include "tempfolder.h"

namespace rectfit {
namespace {

// What one run leaves behind. The two streams are kept apart so that a test can require one of
// them to be empty.
struct CliRun {
  int code;
  std::string out, err;
};

// Takes the arguments without the program name, which it puts in front as argv[0].
CliRun RunWith(std::vector<std::string> args) {
  args.insert(args.begin(), "rectfit-cli");
  // These pointers lead into the strings of args, so args must not change from here until RunCli
  // returns. The program name goes in first because an insertion moves the strings, and the loop
  // takes references because a pointer into a copy would dangle.
  std::vector<const char*> argv;
  for (const auto& a : args)
    argv.push_back(a.c_str());
  std::ostringstream out, err;
  const int code = RunCli(static_cast<int>(argv.size()), argv.data(), out, err);
  return {code, out.str(), err.str()};
}

TEST(Cli, PlainOutputShowsTheThreeResults) {
  const CliRun run = RunWith({"--locale", "ru_RU"});
  EXPECT_EQ(run.code, 0) << run.err;
  // The first line is compared whole, up to its line break, so an extra or missing digit fails.
  // The decimal comma comes from the ru_RU locale.
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "Ошибка 1-го рода: 0,0966033375332495");
  EXPECT_NE(run.out.find("Ошибка 2-го рода: 0,0949"), std::string::npos);
  EXPECT_NE(run.out.find("Количество шагов: 8\n"), std::string::npos);
}

TEST(Cli, JsonCarriesTheRun) {
  const CliRun run = RunWith({"--json", "--locale", "C"});
  ASSERT_EQ(run.code, 0) << run.err;
  // The edges agree with the move count: from the box of the 5 by 3 ellipse, steps of 0.25 bring
  // left and right in three times each, to 4.25, and top and bottom once each, to 2.75, which
  // makes 8 moves.
  for (const char* piece :
       {"\"points\": 20000", "\"moves\": 8", "\"type1\": 0.09660333753324947",
        "\"type1_text\": \"0.0966033375332495\"", "\"xmin\": -4.25", "\"xmax\": 4.25",
        "\"ymin\": -2.75", "\"ymax\": 2.75", "\"edges\": ["}) {
    EXPECT_NE(run.out.find(piece), std::string::npos) << piece << " in " << run.out;
  }
}

TEST(Cli, ExitCodes) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;
    const char* err;
  };
  // At step 0.0001 a half-height of 3 is 30000 moves deep, so the limit of 10000 is met before the
  // rectangle can collapse. A null err means that only the exit code and the empty stdout are
  // checked.
  const Case cases[] = {
      {"bad step",
       {"--locale", "C", "--step", "0,25"},
       1,
       "'0,25' is not a valid floating point value.\n"},
      {"bad a",
       {"--locale", "C", "--ellipse", "0", "3", "10"},
       1,
       "Invalid floating point operation.\n"},
      {"too many moves",
       {"--locale", "C", "--ellipse", "5", "3", "10", "--step", "0.0001", "--threshold", "-1"},
       1,
       "Too many moves (more than 10000).\n"},
      {"unknown option", {"--bogus"}, 2, nullptr},
      {"ellipse needs three", {"--ellipse", "5", "3"}, 2, nullptr},
  };
  for (const auto& c : cases) {
    const CliRun run = RunWith(c.args);
    EXPECT_EQ(run.code, c.code) << c.name << ": " << run.err;
    // Comparing a std::string with a null pointer is undefined, so the rows without a text must
    // skip this.
    if (c.err != nullptr) {
      EXPECT_EQ(run.err, c.err) << c.name;
    }
    if (c.code != 0) {
      EXPECT_TRUE(run.out.empty()) << c.name;
    }
  }
}

TEST(Cli, HostileFieldsEndWithAResultOrTheSystemsError) {
  const std::string thousandLetters(1000, 'a');
  // This is 10 to the power 999, far above the largest double of about 1.8e308, hence the overflow
  // expected below.
  const std::string thousandDigitN = "1" + std::string(999, '0');
  const std::string thousandDigitThreshold = "0.0" + std::string(998, '9');  // rounds to 0.1
  const std::string defaults = "Количество шагов: 8\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;
    std::string piece;  // in stdout when the run succeeds, else all of stderr
  };
  const Case cases[] = {
      {"empty step", {"--step", ""}, 1, "'' is not a valid floating point value.\n"},
      {"empty threshold", {"--threshold", ""}, 1, "'' is not a valid floating point value.\n"},
      {"a thousand letters",
       {"--step", thousandLetters},
       1,
       "'" + thousandLetters + "' is not a valid floating point value.\n"},
      {"a thousand-digit n",
       {"--ellipse", "5", "3", thousandDigitN},
       1,
       "Floating point overflow.\n"},
      {"a thousand-digit threshold", {"--threshold", thousandDigitThreshold}, 0, defaults},
      {"blanks around the numbers", {"--step", " 0.25 ", "--threshold", "  0.1"}, 0, defaults},
      {"a and b near the double range",
       {"--ellipse", "1e200", "1e200", "10"},
       1,
       "Floating point overflow.\n"},
      // The square root of a negative number, at the second point.
      {"negative n", {"--ellipse", "5", "3", "-5"}, 1, "Invalid floating point operation.\n"},
      {"n = 1e10: the capacity",
       {"--ellipse", "5", "3", "1e10"},
       1,
       "Too many contour points (more than 100000).\n"},
      // Two points of zero area: the type I error divides 0 by 0.
      {"n between 0 and 1",
       {"--ellipse", "5", "3", "0.5"},
       1,
       "Invalid floating point operation.\n"},
      {"a fractional n", {"--ellipse", "5", "3", "2.5"}, 0, "Количество шагов: 7\n"},
      // No point at all, and an inverted rectangle: again 0 divided by 0.
      {"negative a", {"--ellipse", "-5", "3", "10"}, 1, "Invalid floating point operation.\n"},
      {"step 0 never collapses",
       {"--ellipse", "5", "3", "10", "--step", "0"},
       1,
       "Too many moves (more than 10000).\n"},
      {"a negative step grows the rectangle",
       {"--ellipse", "5", "3", "10", "--step", "-0.25"},
       1,
       "Too many moves (more than 10000).\n"},
  };
  for (const auto& c : cases) {
    // The locale is set ahead of each row's own arguments, so the decimal point does not depend on
    // the machine's settings.
    std::vector<std::string> args = {"--locale", "C"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun run = RunWith(args);
    EXPECT_EQ(run.code, c.code) << c.name << ": " << run.err;
    if (c.code == 0) {
      EXPECT_NE(run.out.find(c.piece), std::string::npos) << c.name << ": " << run.out;
      EXPECT_EQ(run.err, "") << c.name;
    } else {
      // The whole of stderr must match, so a second message or a missing line break fails too.
      EXPECT_EQ(run.err, c.piece) << c.name;
      EXPECT_TRUE(run.out.empty()) << c.name;
    }
  }
}

TEST(Cli, FileModeAndSave) {
  testing::TempFolder folder;
  const std::string diamond = std::string(RECTFIT_TEST_DATA) + "/diamond.txt";
  const std::string saved = folder.File("saved.txt");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;
    const char* piece;  // in stdout when the run succeeds, else all of stderr
  };
  // The order of the rows matters: the second writes the file that the third reads back, and the
  // check after the loop needs it as well.
  const Case cases[] = {
      {"diamond file",
       {"--json", "--locale", "C", "--file", diamond},
       0,
       "\"points\": 17, \"contour_area\": 2, \"start_error2\": 0.5, \"moves\": 5"},
      {"save alone saves the default ellipse",
       {"--locale", "C", "--save", saved},
       0,
       "Количество шагов: 8"},
      {"saved file read back",
       {"--json", "--locale", "C", "--file", saved},
       0,
       "\"points\": 20000"},
      {"missing file", {"--file", folder.File("none.txt")}, 1, "File not found.\n"},
      {"empty file name", {"--file", ""}, 1, "Invalid filename.\n"},
      {"directory", {"--file", folder.Path().string()}, 1, "File access denied.\n"},
      {"bad number",
       {"--file", std::string(RECTFIT_TEST_DATA) + "/decimal_comma.txt"},
       1,
       "Invalid numeric input.\n"},
      {"save into a missing folder",
       {"--save", folder.File("none/pts.txt")},
       1,
       "Invalid filename.\n"},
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
  // The first point is checked byte by byte: two columns of 8 characters and a CR LF make 18.
  EXPECT_EQ(testing::FileBytes(saved).substr(0, 18), " -5.0000  0.0000\r\n");
}

TEST(Cli, SaveOnAFullDiskKeepsTheEarlierFile) {
  testing::TempFolder folder;
  // Mounting needs rights that a test machine may not grant, so the test is then skipped rather
  // than failed.
  if (!folder.MountTmpfs("disk", 64 * 1024)) GTEST_SKIP() << "cannot mount a tmpfs here";
  const std::string file = folder.Write("disk/pts.txt", "earlier\r\n");
  // The default contour has 20000 points; at 18 bytes a line that is about 360000 bytes, well over
  // the 65536 of this disk.
  const CliRun run = RunWith({"--save", file});
  EXPECT_EQ(run.code, 1);
  // 28 is ENOSPC, the Linux error number for no space left on the device.
  EXPECT_EQ(run.err, "I/O error 28.\n");
  EXPECT_TRUE(run.out.empty());
  // The whole folder is compared, so a partly written file left beside the earlier one would fail
  // as surely as a changed pts.txt.
  const std::map<std::string, std::string> expected = {{"disk", "<dir>"},
                                                       {"disk/pts.txt", "earlier\r\n"}};
  EXPECT_EQ(testing::Snapshot(folder.Path()), expected);
}

}  // namespace
}  // namespace rectfit
