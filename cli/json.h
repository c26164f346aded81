#pragma once

#include <string>
#include <string_view>

namespace rectfit {

/// The version of the JSON layout that every object carries as "schema"; raised on any change
/// that a reader written for the previous one would not take.
inline constexpr int JsonSchemaVersion = 1;

/// The shortest text that reads back as the same double.
std::string JsonNumber(double value);
/// A JSON string literal, always valid UTF-8: a byte that is not part of a UTF-8 character
/// becomes U+FFFD.
std::string JsonString(std::string_view text);
/// A name (of a file, as the system hands it over): a JSON string when it is valid UTF-8, else
/// {"text": its lossy text, "bytes": its bytes in base64}, so that no byte of it is lost.
std::string JsonName(std::string_view name);
/// Whether `text` is valid UTF-8.
bool IsUtf8(std::string_view text);

}  // namespace rectfit
