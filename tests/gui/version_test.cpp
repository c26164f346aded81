// Both programs name the project and its version, as CMake's project() gives them, and end at
// once: the desktop program opens no window for it, nor for its usage text.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace rectfit::testing
