// Both programs name the project and its version, as CMake's project() gives them, and end at
// once: the desktop program opens no window for it, nor for its usage text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process.h"

namespace rectfit::testing {
namespace {

TEST(Programs, PrintTheProjectsVersion) {
  for (const char* program : {RECTFIT_APP, RECTFIT_CLI}) {
    SCOPED_TRACE(program);
    const ProgramRun run = RunProgram(program, {"--version"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "rectfit " RECTFIT_PROJECT_VERSION "\n");
    EXPECT_EQ(run.err, "");
  }
}

TEST(Programs, TheDesktopProgramPrintsItsUsageForHelpWithoutAWindow) {
  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    const ProgramRun run = RunProgram(RECTFIT_APP, {option});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.starts_with("usage: rectfit [FILE]\n")) << run.out;
    EXPECT_NE(run.out.find("--version"), std::string::npos);
    EXPECT_EQ(run.err, "");
  }
}

// Without a display the desktop program says so and points to rectfit-cli, with exit code 1,
// whatever its arguments; its usage and version need none.
TEST(Programs, TheDesktopProgramWithoutADisplaySaysSoAndEndsWithOne) {
  const std::vector<std::string> noDisplay = {"-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM"};
  struct Row {
    const char* name;
    std::vector<std::string> display;  // env's arguments before the program
    std::vector<std::string> args;
  };
  const Row rows[] = {
      {"no display at all", {"-u", "DISPLAY"}, {}},
      {"no display and an unknown option", {"-u", "DISPLAY"}, {"--foo"}},
      {"a display that is not there", {"DISPLAY=:65000"}, {"contour.txt"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> args = noDisplay;
    args.insert(args.end(), row.display.begin(), row.display.end());
    args.push_back(RECTFIT_APP);
    args.insert(args.end(), row.args.begin(), row.args.end());
    const ProgramRun run = RunProgram("/usr/bin/env", args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "rectfit: there is no display to open a window on; rectfit-cli runs without one.\n");
  }
  const ProgramRun help = RunProgram("/usr/bin/env", {"-u", "DISPLAY", RECTFIT_APP, "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.starts_with("usage: rectfit [FILE]\n"));
}

}  // namespace
}  // namespace rectfit::testing
