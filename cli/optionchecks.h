#pragma once

#include <CLI/CLI.hpp>

namespace rectfit {

/// Checks that an option's text is a whole number of 0 or more before CLI11 converts it, so that
/// any other text is refused with a message that names the option and the text.
CLI::Validator WholeNumber();

}  // namespace rectfit
