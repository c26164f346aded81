#include "contour/atomicfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <random>

#include "contour/fileerror.h"
#include "core/fault.h"

namespace rectfit {

namespace {

// Link chains longer than this are loops, as the kernel counts them.
constexpr int MaxLinkDepth = 40;

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

/// The file that a write to `path` must replace: `path` itself, or, when it is a symbolic
/// link, the file at the end of its chain of links (which need not exist yet).
std::string ResolveLinks(std::string path) {
  for (int depth = 0; depth <= MaxLinkDepth; ++depth) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    // Some file systems report a link's size as 0, so the buffer does not rely on it.
    std::string target(std::max<std::size_t>(static_cast<std::size_t>(info.st_size) + 1, PATH_MAX),
                       '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length < 0) RaiseFileError(errno, path);
    target.resize(static_cast<std::size_t>(length));
    path = target.starts_with('/') ? target : FolderOf(path) + "/" + target;
  }
  RaiseFileError(ELOOP, path);
}

/// An open file descriptor that is closed when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int Get() const { return fd_; }

 private:
  int fd_;
};

/// A temporary file beside the target, removed again unless it has been renamed over it.
class TemporaryFile {
 public:
  TemporaryFile(const std::string& target, mode_t mode) {
    std::random_device random;
    // The name is cut so that the suffix still fits within a file name's 255 bytes.
    const std::string stem = FolderOf(target) + "/." + NameOf(target).substr(0, 200) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = stem + std::to_string(random() % 1000000) + ".tmp";
      fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd_ >= 0 || errno != EEXIST) break;
    }
    if (fd_ < 0) RaiseFileError(errno, path_);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) close(fd_);
    if (!renamed_) unlink(path_.c_str());
  }

  int Fd() const { return fd_; }
  const std::string& Path() const { return path_; }

  /// Closes the file; a failure to close is a failure of the write.
  void Close() {
    const int result = close(fd_);
    fd_ = -1;
    if (result != 0) RaiseFileError(errno, path_);
  }

  void RenameOver(const std::string& target) {
    if (rename(path_.c_str(), target.c_str()) != 0) RaiseFileError(errno, target);
    renamed_ = true;
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool renamed_ = false;
};

/// The umask applies to open()'s mode, so the old file's mode is set again explicitly.
void KeepModeAndOwner(const TemporaryFile& temporary, const struct stat& existing) {
  if (fchmod(temporary.Fd(), existing.st_mode & 07777) != 0)
    RaiseFileError(errno, temporary.Path());
  // Only root may give a file away; anyone else's new file keeps its creator as owner.
  const int ownerKept = fchown(temporary.Fd(), existing.st_uid, existing.st_gid);
  static_cast<void>(ownerKept);
}

void WriteAll(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      RaiseFileError(errno, path);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

/// Makes the rename itself durable. File systems that cannot sync a folder say EINVAL.
void SyncFolder(const std::string& folder) {
  Descriptor fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.Get() < 0) RaiseFileError(errno, folder);
  if (fsync(fd.Get()) != 0 && errno != EINVAL) RaiseFileError(errno, folder);
}

}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
  if (path.empty()) RaiseFileFault(InvalidFilenameText);
  const std::string target = ResolveLinks(path);
  struct stat existing {};
  const bool exists = stat(target.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) RaiseFileError(EISDIR, target);
  // The rename could replace a file that its owner made read-only; a plain write could not.
  if (exists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
    RaiseFileError(errno, target);

  // A new file gets 0666 less the umask, as a plain create would; a replaced one keeps its mode.
  TemporaryFile temporary(target, exists ? (existing.st_mode & 07777) : 0666);
  if (exists) KeepModeAndOwner(temporary, existing);
  WriteAll(temporary.Fd(), bytes, temporary.Path());
  if (fsync(temporary.Fd()) != 0) RaiseFileError(errno, temporary.Path());
  temporary.Close();
  temporary.RenameOver(target);
  SyncFolder(FolderOf(target));
}

}  // namespace rectfit
