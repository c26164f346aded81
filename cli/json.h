#pragma once

#include <string>
#include <string_view>

namespace rectfit {

/// The shortest text that reads back as the same double.
std::string JsonNumber(double value);
/// A JSON string literal.
std::string JsonString(std::string_view text);

}  // namespace rectfit
