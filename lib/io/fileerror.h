#pragma once

#include <string>

#include "core/fault.h"

namespace rectfit {

/// An error of a file, with the system's message as every other fault. It also keeps what a
/// command line can add to name the cause: the operating system's error code behind the message
/// (0 when there is none) and, for a fault in a contour file's text, the line it stands on (0
/// when it has none).
class FileFault : public Fault {
 public:
  FileFault(const std::string& message, int errorCode, int line)
      : Fault(message), errorCode_(errorCode), line_(line) {}
  int ErrorCode() const { return errorCode_; }
  int Line() const { return line_; }

 private:
  int errorCode_;
  int line_;
};

inline constexpr const char* FileNotFoundText = "File not found";
inline constexpr const char* InvalidFilenameText = "Invalid filename";
inline constexpr const char* TooManyOpenFilesText = "Too many open files";
inline constexpr const char* FileAccessDeniedText = "File access denied";

/// The folder part of `path`: everything before its last "/", "." when there is none.
std::string FolderOf(const std::string& path);

/// The message of a failed file operation on `path`, from the operating system's error code:
/// "File not found", "Invalid filename" (a folder of the path is missing), "Too many open
/// files", "File access denied" (no permission, or a folder), or "I/O error N" for every other
/// cause (a read-only file system among them: the user may write there but nobody can).
std::string FileErrorText(int errnum, const std::string& path);

/// Raises FileErrorText(errnum, path) as the system's error, a FileFault that keeps `errnum`.
[[noreturn]] void RaiseFileError(int errnum, const std::string& path);

/// Raises the system's `message` about a file as a FileFault, at `line` of its text when it
/// is not 0.
[[noreturn]] void RaiseFileFault(const std::string& message, int line = 0);

}  // namespace rectfit
