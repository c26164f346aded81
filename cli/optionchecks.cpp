#include "cli/optionchecks.h"

#include <algorithm>
#include <string>

namespace rectfit {

namespace {

/// More digits than any count the options take; a longer text would not convert.
constexpr std::size_t MaxDigits = 9;

}  // namespace

CLI::Validator WholeNumber() {
  return CLI::Validator(
      [](std::string& text) {
        const bool digits =
            !text.empty() && text.size() <= MaxDigits &&
            std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
        return digits ? std::string() : "'" + text + "' is not a whole number of 0 or more";
      },
      "N");
}

}  // namespace rectfit
