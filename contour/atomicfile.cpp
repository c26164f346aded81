#include "contour/atomicfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "app/state/fault.h"

namespace rectfit {

namespace {

[[noreturn]] void RaiseIoError(int code) {
  RaiseFault("I/O error " + std::to_string(code));
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      RaiseIoError(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

void WriteTextFileAtomically(const std::string& path, std::string_view bytes) {
  std::string pattern = path + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) RaiseIoError(errno);
  try {
    // mkstemp makes the file private; give it the permissions a newly created file gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd, 0666 & ~mask) != 0) RaiseIoError(errno);
    WriteAll(fd, bytes);
    if (::fsync(fd) != 0) RaiseIoError(errno);
  } catch (...) {
    ::close(fd);
    ::unlink(name.data());
    throw;
  }
  if (::close(fd) != 0) {
    const int code = errno;
    ::unlink(name.data());
    RaiseIoError(code);
  }
  if (::rename(name.data(), path.c_str()) != 0) {
    const int code = errno;
    ::unlink(name.data());
    RaiseIoError(code);
  }
}

}  // namespace rectfit
