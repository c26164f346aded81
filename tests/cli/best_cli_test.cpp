#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "clirun.h"

namespace rectfit {
namespace {

using testing::RunWith;

/// The number that follows "key": in `json`, from `from` on.
double NumberAfter(const std::string& json, const std::string& key, std::size_t from = 0) {
  const std::size_t at = json.find("\"" + key + "\": ", from);
  EXPECT_NE(at, std::string::npos) << key << " in " << json;
  if (at == std::string::npos) return 0;
  return std::strtod(json.c_str() + at + key.size() + 4, nullptr);
}

const std::vector<std::string> SmallEllipse{"--locale", "C", "--ellipse", "5", "3", "200"};

std::vector<std::string> With(std::vector<std::string> args) {
  std::vector<std::string> all = SmallEllipse;
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

TEST(BestCli, JsonAddsTheBestProvenAndLeavesTheRestAsItWas) {
  const auto plain = RunWith(With({"--json", "--optimum"}));
  const auto with = RunWith(With({"--json", "--optimum", "--best"}));
  ASSERT_EQ(with.code, 0) << with.err;
  const std::size_t at = with.out.find(", \"best\": {");
  ASSERT_NE(at, std::string::npos) << with.out;
  const std::size_t end = with.out.find("}}", at);
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(with.out.substr(0, at) + with.out.substr(end + 1), plain.out);
  const double type1 = NumberAfter(with.out, "exact_type1", at);
  const double bound = NumberAfter(with.out, "lower_bound", at);
  EXPECT_LE(NumberAfter(with.out, "exact_type2", at), 0.1);
  EXPECT_LE(bound, type1);
  EXPECT_LE(type1 - bound, 1e-9);
  EXPECT_EQ(NumberAfter(with.out, "tolerance", at), 1e-9);
  // Never worse than the best of the lattice's moves.
  EXPECT_LE(type1, NumberAfter(with.out, "exact_type1", with.out.find("\"optimum\"")));
}

TEST(BestCli, PlainLinesTheToleranceAndTheFrames) {
  struct Case {
    std::vector<std::string> args;
    std::string text;
  };
  const std::string shifted = std::string(RECTFIT_TEST_DATA) + "/shifted_square.txt";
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

TEST(BestCli, BadTolerancesAreRefused) {
  const std::vector<std::vector<std::string>> cases{
      {"--tolerance", "0.1"},
      {"--best", "--tolerance", "x"},
      {"--best", "--tolerance", "-1e-9"},
  };
  for (const auto& args : cases) {
    const auto run = RunWith(With(args));
    EXPECT_EQ(run.code, 2) << args.back() << ": " << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_NE(run.err.find("--tolerance"), std::string::npos) << run.err;
  }
  // Not silently left out of a feature batch.
  const std::string layer = std::string(RECTFIT_TEST_DATA) + "/missing.geojson";
  const auto batch = RunWith({"--jsonl", "--each-feature", "--best", layer});
  EXPECT_EQ(batch.code, 2) << batch.err;
  EXPECT_NE(batch.err.find("--best takes a single contour, not --each-feature"), std::string::npos)
      << batch.err;
}

}  // namespace
}  // namespace rectfit
