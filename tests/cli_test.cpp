#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "cli/cli.h"

namespace rectfit {
namespace {

struct CliRun {
  int code;
  std::string out, err;
};

CliRun RunWith(std::vector<std::string> args) {
  args.insert(args.begin(), "rectfit-cli");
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
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "Ошибка 1-го рода: 0,0966033375332495");
  EXPECT_NE(run.out.find("Ошибка 2-го рода: 0,0949"), std::string::npos);
  EXPECT_NE(run.out.find("Количество шагов: 8\n"), std::string::npos);
}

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
    if (c.err != nullptr) {
      EXPECT_EQ(run.err, c.err) << c.name;
    }
    if (c.code != 0) {
      EXPECT_TRUE(run.out.empty()) << c.name;
    }
  }
}

}  // namespace
}  // namespace rectfit
