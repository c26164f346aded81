#pragma once

#include <string>

#include "core/fault.h"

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

/// A failed file operation: the system's message, with the operating system's error code and the
/// path it concerned, for callers that report them (such as the Python module's OSError).
class FileFault : public Fault {
 public:
  FileFault(const std::string& message, int errnum, std::string path)
      : Fault(message), errnum_(errnum), path_(std::move(path)) {}
  int ErrorCode() const { return errnum_; }
  const std::string& Path() const { return path_; }

 private:
  int errnum_;
  std::string path_;
};

/// Raises FileErrorText(errnum, path) as the system's error.
[[noreturn]] void RaiseFileError(int errnum, const std::string& path);

/// Raises `message` as the error of a file operation on `path` that failed with `errnum`.
[[noreturn]] void RaiseFileFault(const std::string& message, int errnum, const std::string& path);

}  // namespace rectfit
