#pragma once

#include <string>

namespace CLI {
class App;
}

namespace rectfit {

/// The option groups of rectfit-cli's --help, in the order it shows them.
inline constexpr const char* InputGroup = "Input";
inline constexpr const char* RunGroup = "Run";
inline constexpr const char* OutputGroup = "Outputs";
inline constexpr const char* OptimumGroup = "Optimum and frontier";
inline constexpr const char* BatchGroup = "Batch";
inline constexpr const char* OtherGroup = "Other";

/// rectfit-cli's --help: the usage line, the options of `app` by group with their descriptions
/// wrapped within 80 columns, three examples and the exit codes.
std::string HelpText(const CLI::App& app);

}  // namespace rectfit
