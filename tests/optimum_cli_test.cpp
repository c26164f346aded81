/*
 * The tests run the command line through RunWith and judge it by its exit code, output, error text
 * and the files it writes. Two of them set a run with --optimum against one without it, once as
 * JSON text and once pixel by pixel, to show that the option only adds. The frontier test reads
 * its CSV back through ReadAll and CsvRows, then holds the optimum rows against each other and
 * against the greedy rows. Tests that write files make a TempFolder of their own, so they share no
 * state.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "clirun.h"
#include "draw/surface.h"
#include "tempfolder.h"

namespace rectfit {
namespace {

using testing::RunWith;
using testing::TempFolder;

// Binary mode keeps the bytes as they were written. A file that cannot be opened reads as an empty
// string, which CsvRows turns into no rows.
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
      // Without a further comma the length is npos and the rest of the line is taken. After a
      // trailing comma `from` equals the line's length, which substr accepts and answers with an
      // empty field.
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
  // The numbers hang together: two moves of 0.25 that end at -4.5 and 4.5 started at -5 and 5, a
  // width of 10 or 40 steps, and likewise -3 to 3 makes 24. The text starts with its comma so that
  // cutting it out leaves well-formed JSON.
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
  // Each entry is searched for as one run of text, so it may hold just the lines that matter.
  // Doubling the step from 0,25 to 0,5 halves the lattice from 40 × 24 to 20 × 12. A missing
  // optimum still exits with 0.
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
  // Code 1 goes with a lattice step that is a number but cannot be used, being zero or too fine.
  // Code 2 goes with arguments refused as written: text for a number, falling bounds, a range with
  // step 0. An empty message leaves just the code and the silent output to check.
  const std::vector<Case> cases{
      {{"--optimum", "--optimum-step", "0"}, 1, "The lattice step must be a positive number.\n"},
      {{"--optimum", "--optimum-step", "x", "--locale", "C"}, 2, "--optimum-step: 'x'"},
      {{"--frontier", "f.csv", "--bounds", "0.1,x"}, 2, ""},
      {{"--frontier", "f.csv", "--bounds", "0.2,0.1"}, 2, ""},
      {{"--frontier", "f.csv", "--bounds", "0.1:0.2:0"}, 2, ""},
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

TEST(OptimumCli, PictureGainsOnlyTheGreenRectangle) {
  TempFolder folder;
  const std::string without = folder.File("without.png"), with = folder.File("with.png");
  ASSERT_EQ(RunWith({"--locale", "C", "--picture", without}).code, 0);
  ASSERT_EQ(RunWith({"--locale", "C", "--picture", with, "--optimum"}).code, 0);
  // One common format makes the pixels comparable with each other and with ToRgb, whatever format
  // the PNG loads as.
  const QImage a = QImage(QString::fromStdString(without)).convertToFormat(QImage::Format_RGB32);
  const QImage b = QImage(QString::fromStdString(with)).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(a.size(), b.size());
  // The four sides come to 2 × (9 + 5.25) × 81, about 2308 pixels for a line one pixel wide, so a
  // bound of 1000 leaves room for the covered parts. It also fails two images that both did not
  // load, whose sizes would agree.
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
        // A greedy row of type II 0.08 and type I 0.11 holds the optimum at bound 0.1 to at most
        // 0.11. The 1e-9 leaves out rows so close to the bound that rounding could put them on
        // either side.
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
        // Only exact colours count, so pixels blended with the background at a line's edge add
        // nothing.
        green += plot.pixel(x, y) == ToRgb(clGreen);
        blue += plot.pixel(x, y) == ToRgb(clBlue);
      }
    }
    EXPECT_GT(green, 200);
    EXPECT_GT(blue, 200);
  }
}

}  // namespace
}  // namespace rectfit
