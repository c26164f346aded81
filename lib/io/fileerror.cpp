/*
 * Turns an operating system error code and its path into a short message and throws it in a
 * FileFault. ENOENT alone looks at the disk again, so its message reflects the folder as it is at
 * that moment.
 */
#include "io/fileerror.h"

#include <sys/stat.h>

#include <cerrno>

#include "core/fault.h"

namespace rectfit {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // Without this case "/name" would give an empty folder name.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

namespace {

/// ENOENT means a missing file unless the folder that should hold it is missing too.
bool FolderMissing(const std::string& path) {
  struct stat info {};
  // Other stat failures, such as EACCES, leave the folder counted as present.
  if (stat(FolderOf(path).c_str(), &info) != 0) return errno == ENOENT || errno == ENOTDIR;
  return !S_ISDIR(info.st_mode);
}

}  // namespace

std::string FileErrorText(int errnum, const std::string& path) {
  switch (errnum) {
    case ENOENT:
      return FolderMissing(path) ? InvalidFilenameText : FileNotFoundText;
    case ENOTDIR:
      return InvalidFilenameText;
    case EMFILE:
    case ENFILE:
      return TooManyOpenFilesText;
    case EACCES:
    case EPERM:
    case EISDIR:
      return FileAccessDeniedText;
    default:
      return "I/O error " + std::to_string(errnum);
  }
}

void RaiseFileError(int errnum, const std::string& path) {
  throw FileFault(FileErrorText(errnum, path), errnum, 0);
}

void RaiseFileFault(const std::string& message, int line) {
  throw FileFault(message, 0, line);
}

}  // namespace rectfit
