#include "cli/pngfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <cerrno>
#include <cstdio>

#include "app/state/fault.h"

namespace rectfit {

namespace {

/// The message for an operating system error code.
[[noreturn]] void RaiseFileError(int code) {
  switch (code) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
      RaiseFault("Invalid filename");
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      RaiseFault("File access denied");
    case EMFILE:
    case ENFILE:
      RaiseFault("Too many open files");
    default:
      RaiseFault("I/O error " + std::to_string(code));
  }
}

/// A new file beside the target; removed again unless it was renamed onto the target.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& target) : path_(target + ".XXXXXX") {
    fd_ = mkstemp(path_.data());
    if (fd_ < 0) RaiseFileError(errno);
  }
  ~TemporaryFile() {
    if (fd_ >= 0) close(fd_);
    if (!renamed_) unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  /// mkstemp creates the file for its owner only; this gives it the permissions of a new file.
  void SetNewFilePermissions() {
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd_, 0666 & ~mask) != 0) Fail();
  }

  void Write(const char* data, std::size_t size) {
    while (size > 0) {
      const ssize_t written = write(fd_, data, size);
      if (written < 0) {
        if (errno == EINTR) continue;
        Fail();
      }
      data += written;
      size -= static_cast<std::size_t>(written);
    }
  }

  /// Forces the contents to disk, closes the file and puts it in the target's place.
  void Replace(const std::string& target) {
    if (fsync(fd_) != 0) Fail();
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) RaiseFileError(errno);
    if (std::rename(path_.c_str(), target.c_str()) != 0) RaiseFileError(errno);
    renamed_ = true;
  }

 private:
  [[noreturn]] void Fail() { RaiseFileError(errno); }

  std::string path_;
  int fd_ = -1;
  bool renamed_ = false;
};

}  // namespace

void WritePng(const QImage& image, const std::string& fileName) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Encoding into memory fails only when memory does.
  if (!image.save(&buffer, "PNG")) RaiseFileError(ENOMEM);
  TemporaryFile file(fileName);
  file.SetNewFilePermissions();
  file.Write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  file.Replace(fileName);
}

}  // namespace rectfit
