#include "cli/optionchecks.h"

#include <algorithm>
#include <string>

namespace rectfit {

namespace {

/// More digits than any count the options take; a longer text would not convert.
constexpr std::size_t MaxDigits = 9;
const std::string MaxNumber(MaxDigits, '9');

}  // namespace

CLI::Validator WholeNumber() {
  return CLI::Validator(
      [](std::string& text) {
        const bool digits = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
          return c >= '0' && c <= '9';
        });
        if (!digits) return "'" + text + "' is not a whole number of 0 or more";
        if (text.size() > MaxDigits)
          return "'" + text + "' is too large (at most " + MaxNumber + ")";
        return std::string();
      },
      "N");
}

}  // namespace rectfit
