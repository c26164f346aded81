#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace rectfit {

/// What a test may do in the middle of a save.
struct AtomicWriteHooks {
  /// Called once the temporary file holds the whole new contents, before it replaces the target.
  std::function<void(const std::string& temporaryPath)> BeforeReplace;
};

/// Writes `bytes` to `path`.
///
/// A regular file (or a new one) is replaced so that it is either the old file or the whole new
/// one: the bytes go to a temporary file in the same folder, which is synced and then renamed over
/// the target, and the folder is synced. A symbolic link is kept and the file it points to is
/// replaced; the new file keeps the old one's permissions, and its owner and group where the saver
/// may set them. On any failure, and on SIGTERM, SIGHUP, SIGINT or SIGQUIT during the save, the
/// temporary file is removed and the old file stays as it was; the error is raised with the file
/// error's message.
///
/// What the program has open for writing itself (`/dev/stdout`, `/dev/fd/N`, or a file that is
/// its standard output or error) is written through that descriptor, so that a shell's `>>` keeps
/// what the file held; a terminal, another character device or a named pipe is written as a
/// stream. Neither is ever replaced, and a write to them cannot be undone when it fails half way.
/// A socket, a block device and a directory are refused with "File access denied".
void WriteFileAtomically(const std::string& path, std::string_view bytes,
                         const AtomicWriteHooks& hooks = {});

}  // namespace rectfit
