/*
 * Checks of the command line beyond single conversions: one validates a thread count's text, the
 * other looks at which options were given together.
 */
#include "cli/usage.h"

#include <charconv>
#include <string>

#include "cli/outputs.h"

namespace rectfit {

CLI::Validator JobsCount() {
  return CLI::Validator(
      [](const std::string& text) -> std::string {
        int jobs = 0;
        const char* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data(), end, jobs);
        // An empty result means accepted. "4x" stops before the end, "-1" parses but is negative,
        // and a number too large for int sets the error.
        if (error == std::errc() && stop == end && jobs >= 0) return {};
        return text + " is not a number of threads (0 or more; 0: one per processor)";
      },
      "");
}

void CheckRefinedOptions(const CLI::App& app) {
  const auto given = [&app](const char* option) { return app.count(option) > 0; };
  const bool frontier = given("--frontier") || given("--frontier-plot");
  if (given("--optimum-step") && !given("--optimum") && !frontier)
    throw UsageError("--optimum-step needs --optimum, --frontier or --frontier-plot");
  if (given("--bounds") && !frontier)
    throw UsageError("--bounds needs --frontier or --frontier-plot");
}

}  // namespace rectfit
