#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "clirun.h"
#include "draw/surface.h"
#include "process.h"
#include "tempfolder.h"

namespace rectfit {
namespace {

using testing::ProgramRun;
using testing::RunProgram;
using testing::RunWith;
using testing::TempFolder;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    while (true) {
      const std::size_t at = line.find(',', from);
      fields.push_back(line.substr(from, at == std::string::npos ? at : at - from));
      if (at == std::string::npos) break;
      from = at + 1;
    }
    rows.push_back(fields);
  }
  return rows;
}

TEST(OptimumCli, JsonAddsTheOptimumAndLeavesTheRestAsItWas) {
  const auto plain = RunWith({"--locale", "C", "--json"});
  const auto with = RunWith({"--locale", "C", "--json", "--optimum"});
  ASSERT_EQ(with.code, 0) << with.err;
  const std::string member =
      ", \"optimum\": {\"rectangle\": {\"xmin\": -4.5, \"xmax\": 4.5, \"ymin\": -2.75, "
      "\"ymax\": 2.5}, \"input_rectangle\": {\"xmin\": -4.5, \"xmax\": 4.5, \"ymin\": -2.75, "
      "\"ymax\": 2.5}, \"exact_type1\": 0.0914445875246175, \"exact_type2\": "
      "0.09387048025017411, \"moves\": {\"left\": 2, \"right\": 2, \"bottom\": 1, \"top\": 2}, "
      "\"lattice\": {\"step\": 0.25, \"left\": 40, \"right\": 40, \"bottom\": 24, \"top\": 24}}";
  const std::size_t at = with.out.find(member);
  ASSERT_NE(at, std::string::npos) << with.out;
  EXPECT_EQ(with.out.substr(0, at) + with.out.substr(at + member.size()), plain.out);
}

TEST(OptimumCli, PlainLinesInTheLocale) {
  struct Case {
    std::vector<std::string> args;
    std::string lines;
  };
  const std::string bowtie = std::string(RECTFIT_DOCS_CONTOURS) + "/bowtie.txt";
  const std::string shifted = std::string(RECTFIT_TEST_DATA) + "/shifted_square.txt";
  const std::vector<Case> cases{
      {{"--locale", "ru_RU", "--optimum"},
       "Оптимум: [-4,5; 4,5] × [-2,75; 2,5]\n"
       "Оптимум, точная ошибка 1-го рода: 0,0914445875246175\n"
       "Оптимум, точная ошибка 2-го рода: 0,0938704802501741\n"
       "Оптимум, шагов слева, справа, снизу, сверху: 2 2 1 2\n"
       "Решётка оптимума: 40 × 24\n"},
      {{"--locale", "ru_RU", "--optimum", "--optimum-step", "0,5"}, "Решётка оптимума: 20 × 12\n"},
      // Not a simple polygon: no optimum.
      {{"--locale", "C", "--file", bowtie, "--step", "0.5", "--optimum"},
       "Optimum: —\nOptimum, exact type I error: —\nOptimum, exact type II error: —\n"
       "Optimum, moves from the left, right, bottom, top: —\nOptimum lattice: 8 × 8\n"},
      // A threshold below 0: none within it.
      {{"--locale", "C", "--threshold", "-0.5", "--optimum"}, "Optimum: —\n"},
      // The file's shift shows in the JSON's input rectangle.
      {{"--locale", "C", "--json", "--optimum", "--file", shifted, "--step", "0.5"},
       "\"input_rectangle\": {\"xmin\": -2, \"xmax\": 2, \"ymin\": -1, \"ymax\": 2}, "
       "\"exact_type1\": 0, "},
  };
  for (const Case& c : cases) {
    const auto run = RunWith(c.args);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find(c.lines), std::string::npos) << run.out;
  }
}

TEST(OptimumCli, BadRequestsAreRefused) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string message;
  };
  const std::vector<Case> cases{
      {{"--optimum", "--optimum-step", "0"}, 1, "The lattice step must be a positive number.\n"},
      {{"--optimum", "--optimum-step", "x", "--locale", "C"}, 2, "--optimum-step: 'x'"},
      {{"--frontier", "f.csv", "--bounds", "0.1,x"}, 2, ""},
      {{"--frontier", "f.csv", "--bounds", "0.2,0.1"}, 2, ""},
      {{"--frontier", "f.csv", "--bounds", "0.1:0.2:0"}, 2, ""},
      // Type II errors lie in [0, 1]: wider bounds once drew ten million tick labels.
      {{"--frontier-plot", "f.png", "--bounds", "0,1e6"}, 2, "[0, 1]"},
      {{"--frontier-plot", "f.png", "--bounds", "0,1e10"}, 2, "[0, 1]"},
      {{"--frontier", "f.csv", "--bounds", "-0.1,0.5"}, 2, "[0, 1]"},
      {{"--frontier", "f.csv", "--bounds", "0:2:0.5"}, 2, "[0, 1]"},
      {{"--locale", "C", "--optimum", "--optimum-step", "0.00001"}, 1, "Lattice too large"},
  };
  for (const Case& c : cases) {
    const auto run = RunWith(c.args);
    EXPECT_EQ(run.code, c.code) << c.args.back() << ": " << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
    if (!c.message.empty()) {
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
  }
  const auto large = RunWith({"--locale", "C", "--optimum", "--optimum-step", "0.00001"});
  EXPECT_NE(large.err.find("coarser --optimum-step"), std::string::npos) << large.err;
}

TEST(OptimumCli, PlainRectanglesAreInTheFilesCoordinates) {
  // A file below the axes runs shifted onto them; its plain rectangles were the shifted ones,
  // "[0; 2] × [0; 2]" for a square at [-10; -8] × [-9; -7], where the JSON's input_rectangle
  // was right.
  TempFolder folder;
  const std::string square = folder.Write("square.txt", "-10 -9\n-8 -9\n-8 -7\n-10 -7\n-10 -9\n");
  const std::string shown = "[-10; -8] × [-9; -7]";
  const auto run = RunWith({"--locale", "C", "--file", square, "--optimum", "--best"});
  ASSERT_EQ(run.code, 0) << run.err;
  for (const char* label : {"Optimum: ", "Best rectangle: "})
    EXPECT_NE(run.out.find(label + shown + "\n"), std::string::npos) << label << run.out;
}

TEST(OptimumCli, ARunErrorIsAnErrorObjectWithJsonToo) {
  // stdout once stayed empty for every fault but the command line's.
  TempFolder folder;
  const std::string needle =
      folder.Write("needle.txt",
                   "-0.0 123456.789\n1.5e-323 1e-09\n1.5e-323 5e-324\n1e-154 0.1\n"
                   "-0.0 123456.789\n");
  struct Case {
    const char* Name;
    std::vector<std::string> Args;
    std::string Error, Kind;
  };
  const std::vector<Case> cases{
      {"too many moves", {"--step", "0"}, "Too many moves (more than 10000).", "capacity"},
      {"lattice too large",
       {"--optimum", "--optimum-step", "0.00001"},
       "; choose a coarser --optimum-step.",
       "capacity"},
      {"figures too coarse at an angle",
       {"--file", needle, "-s", "7", "-t", "1", "--optimum", "--orientation", "best"},
       "The contour's area is too small beside its extent to tell the lattice's rectangles "
       "apart.",
       "run"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"--locale", "C", "--json"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    const auto run = RunWith(args);
    EXPECT_EQ(run.code, 1) << c.Name << ": " << run.err;
    EXPECT_NE(run.err.find(c.Error), std::string::npos) << c.Name << ": " << run.err;
    EXPECT_NE(run.out.find(c.Error), std::string::npos) << c.Name << ": " << run.out;
    EXPECT_NE(run.out.find("\"kind\": \"" + c.Kind + "\""), std::string::npos)
        << c.Name << ": " << run.out;
  }
  // A threshold below 0 is met by no rectangle: answered at once, searched nowhere.
  const auto none = RunWith({"--locale", "C", "--ellipse", "5", "3", "1000", "-s", "0.01", "-t",
                             "-1", "--optimum", "--orientation", "best", "--threads", "2"});
  EXPECT_EQ(none.code, 0) << none.err;
  EXPECT_NE(none.out.find("Best orientation: \u2014"), std::string::npos) << none.out;
}

TEST(OptimumCli, PictureGainsOnlyTheGreenRectangle) {
  TempFolder folder;
  const std::string without = folder.File("without.png"), with = folder.File("with.png");
  ASSERT_EQ(RunWith({"--locale", "C", "--picture", without}).code, 0);
  ASSERT_EQ(RunWith({"--locale", "C", "--picture", with, "--optimum"}).code, 0);
  const QImage a = QImage(QString::fromStdString(without)).convertToFormat(QImage::Format_RGB32);
  const QImage b = QImage(QString::fromStdString(with)).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(a.size(), b.size());
  int changed = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) == b.pixel(x, y)) continue;
      ++changed;
      ASSERT_EQ(b.pixel(x, y), ToRgb(clGreen)) << x << ", " << y;
    }
  }
  // The rectangle's four sides, 9 by 5.25 units at 81 pixels a unit, less what the black and
  // red lines already cover.
  EXPECT_GT(changed, 1000);
}

TEST(OptimumCli, TheFrontierNeverRisesAndTheGreedyNeverBeatsIt) {
  TempFolder folder;
  const std::string star = std::string(RECTFIT_DOCS_CONTOURS) + "/star.txt";
  for (const std::vector<std::string>& inputs :
       {std::vector<std::string>{"--locale", "C"},
        std::vector<std::string>{"--locale", "C", "--file", star, "--step", "0.1"}}) {
    std::vector<std::string> args = inputs;
    const std::string csv = folder.File("frontier.csv"), png = folder.File("frontier.png");
    for (const std::string& a :
         {std::string("--frontier"), csv, std::string("--frontier-plot"), png})
      args.push_back(a);
    const auto run = RunWith(args);
    ASSERT_EQ(run.code, 0) << run.err;
    const auto rows = CsvRows(ReadAll(csv));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].size(), 13u);
    std::vector<std::pair<double, double>> optimum;  // bound, least type I
    std::vector<std::pair<double, double>> greedy;   // type II, type I
    for (std::size_t r = 1; r < rows.size(); ++r) {
      ASSERT_EQ(rows[r].size(), 13u) << r;
      if (rows[r][0] == "optimum") {
        if (rows[r][3].empty()) continue;
        const double bound = std::stod(rows[r][1]);
        EXPECT_LE(std::stod(rows[r][4]), bound) << r;
        optimum.emplace_back(bound, std::stod(rows[r][3]));
      } else {
        ASSERT_EQ(rows[r][0], "greedy");
        // The run goes on to the collapse: its last rectangles may have no area, so no figures.
        if (rows[r][4].empty()) continue;
        greedy.emplace_back(std::stod(rows[r][4]), std::stod(rows[r][3]));
      }
    }
    EXPECT_EQ(optimum.size(), 50u);
    ASSERT_GT(greedy.size(), 10u);
    EXPECT_EQ(greedy[0].second, 0);  // the starting rectangle holds the whole contour
    for (std::size_t b = 1; b < optimum.size(); ++b)
      EXPECT_LE(optimum[b].second, optimum[b - 1].second) << optimum[b].first;
    for (const auto& [bound, least] : optimum) {
      for (const auto& [type2, type1] : greedy) {
        if (type2 <= bound - 1e-9) {
          EXPECT_LE(least, type1 + 1e-12) << bound;
        }
      }
    }
    const QImage plot = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(plot.size(), QSize(850, 600));
    int green = 0, blue = 0;
    for (int y = 0; y < plot.height(); ++y) {
      for (int x = 0; x < plot.width(); ++x) {
        green += plot.pixel(x, y) == ToRgb(clGreen);
        blue += plot.pixel(x, y) == ToRgb(clBlue);
      }
    }
    EXPECT_GT(green, 200);
    EXPECT_GT(blue, 200);
  }
}

/// AddressSanitizer reserves terabytes of address space at start, which no address space limit
/// leaves it: the runs under such a limit are for the builds without it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool AddressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool AddressSanitized = true;
#else
constexpr bool AddressSanitized = false;
#endif
#else
constexpr bool AddressSanitized = false;
#endif

/// rectfit-cli in a child shell that first runs `limits` (ulimit commands), as a container's or a
/// login's limits would be; its peak memory is the child's own, as /usr/bin/time -v tells it.
ProgramRun RunLimited(const std::string& limits, const std::vector<std::string>& args) {
  std::vector<std::string> shell{"-c", limits + "; exec \"$0\" \"$@\"", RECTFIT_CLI};
  shell.insert(shell.end(), args.begin(), args.end());
  return RunProgram("/bin/sh", shell);
}

std::string GreedyRows(const std::string& csv) {
  std::string rows;
  for (const auto& row : CsvRows(csv)) {
    if (row[0] != "greedy") continue;
    for (const std::string& field : row)
      rows += field + ',';
    rows += '\n';
  }
  return rows;
}

TEST(OptimumCli, TheGreedySeriesIsAFreshRunWhateverTheThreshold) {
  // It once went on from where the thresholded run stopped: 45 rows at 0.1, 53 at 0.3, 2 at −1,
  // and a division by zero at 0 and 0.01.
  TempFolder folder;
  const std::string csv = folder.File("frontier.csv");
  ASSERT_EQ(RunWith({"--locale", "C", "--threshold", "0.5", "--frontier", csv}).code, 0);
  const std::string expected = GreedyRows(ReadAll(csv));
  EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 53);
  for (const char* threshold : {"0.1", "0.3", "-1", "0", "0.01"}) {
    const auto run = RunWith({"--locale", "C", "--threshold", threshold, "--frontier", csv});
    EXPECT_EQ(run.code, 0) << threshold << ": " << run.err;
    EXPECT_EQ(GreedyRows(ReadAll(csv)), expected) << threshold;
  }
}

TEST(OptimumCli, AGreedySeriesEndedByAFaultKeepsItsRowsAndNamesTheFile) {
  // The thresholded run stops at its start; the series goes on, and its first move overflows.
  TempFolder folder;
  const std::string contour = folder.File("big.txt"), csv = folder.File("frontier.csv");
  std::ofstream(contour) << "0 0\n1e10 0\n1e10 1e10\n0 1e10\n";
  const auto run = RunWith({"--locale", "C", "--file", contour, "--step", "1e300", "--threshold",
                            "2", "--frontier", csv});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "rectfit-cli: " + csv + ": Floating point overflow.\n");
  EXPECT_EQ(GreedyRows(ReadAll(csv)), "greedy,,1,0,0,0,1e+10,0,1e+10,,,,,\n");
}

TEST(OptimumCli, ThreadsThatCannotStartNeverAbort) {
  // Every thread reserves a stack of the stack limit: under a 1 GB stack and a 3 GB address
  // space only a thread or two can start. It once ended in std::terminate (exit 134).
  if (AddressSanitized) GTEST_SKIP() << "an address space limit leaves AddressSanitizer no room";
  const std::string limits = "ulimit -s 1000000 && ulimit -v 3000000";
  const std::vector<std::string> optimum{
      "--locale", "C",           "--optimum", "--ellipse",      "5",    "3", "2000", "--step",
      "0.01",     "--threshold", "0.05",      "--optimum-step", "0.002"};
  const ProgramRun free = RunLimited("true", optimum);
  ASSERT_EQ(free.exitCode, 0) << free.err;
  const ProgramRun bound = RunLimited(limits, optimum);
  EXPECT_EQ(bound.signal, 0);
  EXPECT_EQ(bound.exitCode, 0) << bound.err;
  EXPECT_EQ(bound.out, free.out);

  std::vector<std::string> batch{"--locale", "C", "--jsonl", "--jobs", "40"};
  for (int f = 0; f < 40; ++f) {
    batch.push_back("--file");
    batch.push_back(std::string(RECTFIT_DOCS_CONTOURS) + "/star.txt");
  }
  const ProgramRun jobs = RunLimited(limits, batch);
  EXPECT_EQ(jobs.signal, 0);
  EXPECT_EQ(jobs.exitCode, 1);
  EXPECT_NE(jobs.err.find("choose fewer --jobs."), std::string::npos) << jobs.err;
}

TEST(OptimumCli, EveryAllocationOfTheOptimumCountsAgainstItsLimit) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int code;
    std::string message;
  };
  if (AddressSanitized) GTEST_SKIP() << "an address space limit leaves AddressSanitizer no room";
  TempFolder folder;
  // A square with two spikes 1e-14 wide, to the left and the right: millions of rectangles tie
  // in their type I error (4.9 GB once, for tied rectangles the rule never chooses).
  const std::string spikes = folder.File("spikes.txt");
  std::ofstream(spikes) << "0 0\n1 0\n1 0.5\n3 0.5\n3 0.50000000000001\n1 0.50000000000001\n"
                           "1 1\n0 1\n0 0.50000000000001\n-2 0.50000000000001\n-2 0.5\n0 0.5\n";
  const std::vector<Case> cases{
      // Its lines alone were made before the table's size was checked (6.4 GB, 26 s).
      {"lines", {"--optimum", "--optimum-step", "1e-7"}, 1, "choose a coarser --optimum-step."},
      {"tied rectangles",
       {"--file", spikes, "--step", "0.01", "--threshold", "0.6", "--optimum", "--optimum-step",
        "0.0002"},
       0,
       ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"--locale", "C"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Bounded, so that the old faults end in "Out of memory" rather than filling the machine.
    const ProgramRun run = RunLimited("ulimit -v 4000000", args);
    EXPECT_EQ(run.exitCode, c.code) << c.what << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
    EXPECT_LT(run.peakMemoryKb, 400 * 1024) << c.what;
  }
}

TEST(OptimumCli, TheWindowsDrawingsKeepAShapesWholeFigures) {
  // With --picture or --graph the run is the windows' own, to be replayed: it once took the
  // greedy's ring alone, so a square with a hole got exact type II 0, no "part-of-shape" and
  // the ring's optimum.
  const TempFolder folder;
  const std::string shapes[] = {
      folder.Write("hole.wkt", "POLYGON ((0 0, 10 0, 10 8, 0 8, 0 0), (2 2, 5 2, 5 5, 2 5, 2 2))"),
      folder.Write("parts.wkt",
                   "MULTIPOLYGON (((-20 -10, -12 -10, -12 -4, -20 -4, -20 -10)), "
                   "((-8 -10, -2 -10, -2 -1, -8 -1, -8 -10)))"),
  };
  for (const std::string& shape : shapes) {
    SCOPED_TRACE(shape);
    const std::vector<std::string> args = {"--locale", "C", "--file", shape, "--json", "--optimum"};
    const auto plain = RunWith(args);
    ASSERT_EQ(plain.code, 0) << plain.err;
    ASSERT_NE(plain.out.find("\"part-of-shape\""), std::string::npos) << plain.out;
    for (const char* drawing : {"--picture", "--graph"}) {
      std::vector<std::string> drawn = args;
      drawn.insert(drawn.end(), {drawing, folder.File("drawing.png")});
      const auto run = RunWith(drawn);
      ASSERT_EQ(run.code, 0) << run.err;
      EXPECT_EQ(run.out, plain.out) << drawing;
    }
  }
}

}  // namespace
}  // namespace rectfit
