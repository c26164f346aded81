#pragma once

#include <string>
#include <string_view>

namespace rectfit {

/// Replaces the file at `path` with `bytes` only once they are complete and on disk: writes a
/// temporary file in the same folder, flushes it and renames it over `path`. Raises
/// "I/O error N" with the operating system's error code when any step fails.
void WriteTextFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace rectfit
