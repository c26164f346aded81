#pragma once

#include <string>

namespace rectfit {

inline constexpr const char* FileNotFoundText = "File not found";
inline constexpr const char* InvalidFilenameText = "Invalid filename";
inline constexpr const char* TooManyOpenFilesText = "Too many open files";
inline constexpr const char* FileAccessDeniedText = "File access denied";

/// The folder part of `path`: everything before its last "/", "." when there is none.
std::string FolderOf(const std::string& path);

/// The message of a failed file operation on `path`, from the operating system's error code:
/// "File not found", "Invalid filename" (a folder of the path is missing), "Too many open
/// files", "File access denied", or "I/O error N" for every other cause.
std::string FileErrorText(int errnum, const std::string& path);

/// Raises FileErrorText(errnum, path) as the system's error.
[[noreturn]] void RaiseFileError(int errnum, const std::string& path);

}  // namespace rectfit
