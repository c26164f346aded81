#pragma once

#include <ostream>

namespace rectfit {

/// rectfit-cli: runs Calculate on the given inputs and prints the results. Returns the exit
/// code: 0 done, 1 an error of the system (its message on `err`), 2 a usage error.
int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace rectfit
