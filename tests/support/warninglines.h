#pragma once

#include <sstream>
#include <string>
#include <string_view>

namespace rectfit::testing {

/// How rectfit-cli's warning lines begin.
inline constexpr std::string_view WarningPrefix = "rectfit-cli: warning: ";

/// `err` without rectfit-cli's warning lines: what a run said besides its warnings.
inline std::string WithoutWarnings(const std::string& err) {
  std::istringstream lines(err);
  std::string kept;
  for (std::string line; std::getline(lines, line);)
    if (!line.starts_with(WarningPrefix)) kept += line + '\n';
  // A last line without its line end stays without it.
  if (!err.empty() && err.back() != '\n' && !kept.empty()) kept.pop_back();
  return kept;
}

}  // namespace rectfit::testing
