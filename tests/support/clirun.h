#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "warninglines.h"

namespace rectfit::testing {

/// What one run of rectfit-cli in this process printed and returned.
struct CliRun {
  int code;
  std::string out, err;
};

/// Runs rectfit-cli's front end in this process with the given arguments.
inline CliRun RunWith(std::vector<std::string> args) {
  args.insert(args.begin(), "rectfit-cli");
  std::vector<const char*> argv;
  for (const auto& a : args)
    argv.push_back(a.c_str());
  std::ostringstream out, err;
  const int code = RunCli(static_cast<int>(argv.size()), argv.data(), out, err);
  return {code, out.str(), err.str()};
}

}  // namespace rectfit::testing
