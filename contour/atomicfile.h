#pragma once

#include <string>
#include <string_view>

namespace rectfit {

/// Replaces the file `path` with `bytes` so that it is either the old file or the whole new one:
/// the bytes go to a temporary file in the same folder, which is synced and then renamed over
/// the target, and the folder is synced. A symbolic link is kept and the file it points to is
/// replaced; the new file keeps the old one's permissions. On any failure the temporary file is
/// removed, the old file stays as it was and the error is raised with the file error's message.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace rectfit
