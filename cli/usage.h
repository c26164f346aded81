#pragma once

#include <CLI/CLI.hpp>

namespace rectfit {

/// The check of --jobs: a whole number of threads, 0 or more.
CLI::Validator JobsCount();

/// Raises a UsageError for an option given without one that it refines, which would otherwise
/// be ignored without a word: --optimum-step without --optimum, --frontier or --frontier-plot,
/// and --bounds without --frontier or --frontier-plot.
void CheckRefinedOptions(const CLI::App& app);

}  // namespace rectfit
