#include "io/atomicfile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <optional>
#include <random>

#include "core/fault.h"
#include "io/fileerror.h"

namespace rectfit {

namespace {

// Link chains longer than this are loops, as the kernel counts them.
constexpr int MaxLinkDepth = 40;

constexpr std::string_view FolderKeepsFileHint =
    "The folder does not let the file be replaced; the file is kept as it was.";
constexpr std::string_view NoReaderHint = "Nothing reads from the pipe.";
constexpr std::string_view ReadOnlyDescriptorHint = "The program has it open for reading only.";

/// A file error whose cause is certain: the system's text with what to do about it.
[[noreturn]] void RaiseFileErrorWithHint(int errnum, std::string_view text, std::string_view hint) {
  throw FileFault(WithHint(text, hint), errnum, 0);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ---- Temporary files removed on termination signals ----
//
// A signal handler may only use what is async-signal-safe, so the temporary files of the saves
// in progress are kept in a fixed table of atomic pointers that the handler walks. Signal
// dispositions belong to the whole process, so this table is the one process-wide state here;
// it is safe for saves on several threads at once.

constexpr std::size_t MaxSavesInProgress = 64;
constexpr std::array CleanedSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

std::array<std::atomic<const char*>, MaxSavesInProgress>& SavesInProgress() {
  static std::array<std::atomic<const char*>, MaxSavesInProgress> paths{};
  return paths;
}

extern "C" void RemoveTemporariesAndRaise(int signal) {
  for (const auto& slot : SavesInProgress())
    if (const char* path = slot.load()) unlink(path);
  // The signal is blocked while its handler runs, so it ends the program, with its default
  // action, as soon as the handler returns.
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  sigaction(signal, &defaultAction, nullptr);
  raise(signal);
}

/// Takes over the termination signals that still have their default action; a signal that is
/// ignored or has a handler of the program's own is left as it is.
void CleanUpOnSignals() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    for (const int signal : CleanedSignals) {
      struct sigaction current {};
      if (sigaction(signal, nullptr, &current) != 0) continue;
      if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
      struct sigaction cleanup {};
      cleanup.sa_handler = RemoveTemporariesAndRaise;
      sigemptyset(&cleanup.sa_mask);
      for (const int other : CleanedSignals)
        sigaddset(&cleanup.sa_mask, other);
      sigaction(signal, &cleanup, nullptr);
    }
  });
}

/// Holds a path in the table until it is released or goes out of scope. When the table is full
/// the save goes on without the cleanup.
class SignalCleanup {
 public:
  SignalCleanup() = default;
  SignalCleanup(const SignalCleanup&) = delete;
  SignalCleanup& operator=(const SignalCleanup&) = delete;
  ~SignalCleanup() { Release(); }

  void Hold(const char* path) {
    Release();
    CleanUpOnSignals();
    for (auto& slot : SavesInProgress()) {
      const char* expected = nullptr;
      if (slot.compare_exchange_strong(expected, path)) {
        slot_ = &slot;
        return;
      }
    }
  }

  void Release() {
    if (slot_ != nullptr) slot_->store(nullptr);
    slot_ = nullptr;
  }

 private:
  std::atomic<const char*>* slot_ = nullptr;
};

// ---- Where a save goes ----

/// The descriptor N when `path` names /proc/self/fd/N (or /dev/fd/N, or the same under the
/// process's own number or one of its threads): the program's own open file.
std::optional<int> OwnDescriptorNamed(const std::string& path) {
  const std::string name = NameOf(path);
  if (name.empty() || name.size() > 9 ||
      !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::array<char, PATH_MAX> folder{};
  if (realpath(FolderOf(path).c_str(), folder.data()) == nullptr) return std::nullopt;
  const std::string real = folder.data();
  const std::string process = "/proc/" + std::to_string(getpid());
  const bool ownFolder =
      real == process + "/fd" || (real.starts_with(process + "/task/") && real.ends_with("/fd") &&
                                  real.find('/', process.size() + 6) == real.size() - 3);
  if (!ownFolder) return std::nullopt;
  return std::stoi(name);
}

/// The target of a save: the program's own descriptor, or the file at the end of the chain of
/// symbolic links from `path` (which need not exist yet).
struct Target {
  std::optional<int> ownDescriptor;
  std::string path;
};

Target ResolveLinks(std::string path) {
  for (int depth = 0; depth <= MaxLinkDepth; ++depth) {
    if (const auto fd = OwnDescriptorNamed(path)) return {fd, path};
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return {std::nullopt, path};
    // Some file systems report a link's size as 0, so the buffer does not rely on it.
    std::string target(std::max<std::size_t>(static_cast<std::size_t>(info.st_size) + 1, PATH_MAX),
                       '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length < 0) RaiseFileError(errno, path);
    target.resize(static_cast<std::size_t>(length));
    path = target.starts_with('/') ? target : FolderOf(path).append("/").append(target);
  }
  RaiseFileError(ELOOP, path);
}

/// The standard output or error when `file` is the file that it writes to: a shell redirect
/// such as `>> log.txt` next to a save to log.txt.
std::optional<int> StandardStreamOf(const struct stat& file) {
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat open {};
    if (fstat(fd, &open) == 0 && open.st_dev == file.st_dev && open.st_ino == file.st_ino)
      return fd;
  }
  return std::nullopt;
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
  /// Closes it; a failure to close is a failure of the write.
  void Close(const std::string& path) {
    const int result = close(fd_);
    fd_ = -1;
    if (result != 0) RaiseFileError(errno, path);
  }

 private:
  int fd_;
};

/// Writes all of `bytes`, waiting where a pipe or terminal is full for the moment.
void WriteAll(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd ready{fd, POLLOUT, 0};
        poll(&ready, 1, -1);
        continue;
      }
      RaiseFileError(errno, path);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// ---- Streams ----

/// Writes through one of the program's own descriptors, after what the program has already
/// written there through the C library.
void WriteToOwnDescriptor(int fd, std::string_view bytes, const std::string& path) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) RaiseFileError(ENOENT, path);  // nothing is open under that number
  if ((flags & O_ACCMODE) == O_RDONLY)
    RaiseFileErrorWithHint(EBADF, FileAccessDeniedText, ReadOnlyDescriptorHint);
  if (fd == STDOUT_FILENO) std::fflush(stdout);
  if (fd == STDERR_FILENO) std::fflush(stderr);
  WriteAll(fd, bytes, path);
}

/// Writes to a terminal, another character device or a named pipe as a shell's `>` would,
/// except that a pipe nobody reads is refused instead of waited on.
void WriteToStream(const std::string& path, std::string_view bytes) {
  Descriptor fd(open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (fd.Get() < 0) {
    if (errno == ENXIO) RaiseFileErrorWithHint(ENXIO, FileAccessDeniedText, NoReaderHint);
    RaiseFileError(errno, path);
  }
  const int flags = fcntl(fd.Get(), F_GETFL);
  if (flags >= 0) fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK);
  WriteAll(fd.Get(), bytes, path);
  fd.Close(path);
}

// ---- Replacing a regular file ----

/// A temporary file beside the target, removed again unless it has been renamed over it, also
/// when a termination signal ends the program.
class TemporaryFile {
 public:
  TemporaryFile(const std::string& target, mode_t mode) {
    std::random_device random;
    // The process number keeps saves of several programs apart, the random part the saves of
    // one program and any file that an earlier run left; the name is cut so that the suffix
    // still fits within a file name's 255 bytes.
    const std::string stem = FolderOf(target) + "/." + NameOf(target).substr(0, 200) + "." +
                             std::to_string(getpid()) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = stem + std::to_string(random() % 1000000) + ".tmp";
      // Held before the file exists, so that no moment is left in which a signal leaves it.
      cleanup_.Hold(path_.c_str());
      fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd_ >= 0) break;
      cleanup_.Release();
      if (errno != EEXIST) break;
    }
    if (fd_ < 0) error_ = errno;
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) close(fd_);
    if (!renamed_ && fd_ != NotCreated) unlink(path_.c_str());
    cleanup_.Release();
  }

  /// The error that kept the file from being created, 0 when it was.
  int Error() const { return error_; }
  int Fd() const { return fd_; }
  const std::string& Path() const { return path_; }

  /// Closes the file; a failure to close is a failure of the write.
  void Close() {
    const int result = close(fd_);
    fd_ = Closed;
    if (result != 0) RaiseFileError(errno, path_);
  }

  /// The rename's error, 0 when the file has replaced the target.
  int RenameOver(const std::string& target) {
    if (rename(path_.c_str(), target.c_str()) != 0) return errno;
    renamed_ = true;
    cleanup_.Release();
    return 0;
  }

 private:
  static constexpr int NotCreated = -1;
  static constexpr int Closed = -2;

  std::string path_;
  SignalCleanup cleanup_;
  int fd_ = NotCreated;
  int error_ = 0;
  bool renamed_ = false;
};

/// Keeps the old file's owner and group where the saver may set them (only root may give a file
/// away, and anyone may pass it to a group of their own), then its permissions: the umask
/// applies to open()'s mode, and a change of owner clears the set-user and set-group bits.
void KeepOwnerAndMode(const TemporaryFile& temporary, const struct stat& existing) {
  if (fchown(temporary.Fd(), existing.st_uid, existing.st_gid) != 0) {
    const int groupKept = fchown(temporary.Fd(), static_cast<uid_t>(-1), existing.st_gid);
    static_cast<void>(groupKept);
  }
  if (fchmod(temporary.Fd(), existing.st_mode & 07777) != 0)
    RaiseFileError(errno, temporary.Path());
}

/// Makes the rename itself durable. File systems that cannot sync a folder say EINVAL.
void SyncFolder(const std::string& folder) {
  Descriptor fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.Get() < 0) RaiseFileError(errno, folder);
  if (fsync(fd.Get()) != 0 && errno != EINVAL) RaiseFileError(errno, folder);
}

/// A failure that the folder's permissions caused, while a plain write to the file was allowed.
[[noreturn]] void RaiseReplaceError(int error, const std::string& path, bool exists) {
  if (exists && (error == EACCES || error == EPERM))
    RaiseFileErrorWithHint(error, FileAccessDeniedText, FolderKeepsFileHint);
  RaiseFileError(error, path);
}

void ReplaceRegularFile(const std::string& target, const struct stat* existing,
                        std::string_view bytes, const AtomicWriteHooks& hooks) {
  const bool exists = existing != nullptr;
  // The rename could replace a file that its owner made read-only; a plain write could not.
  if (exists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
    RaiseFileError(errno, target);

  // A new file gets 0666 less the umask, as a plain create would; a replaced one keeps its mode.
  TemporaryFile temporary(target, exists ? (existing->st_mode & 07777) : 0666);
  if (temporary.Error() != 0) RaiseReplaceError(temporary.Error(), temporary.Path(), exists);
  if (exists) KeepOwnerAndMode(temporary, *existing);
  WriteAll(temporary.Fd(), bytes, temporary.Path());
  if (fsync(temporary.Fd()) != 0) RaiseFileError(errno, temporary.Path());
  temporary.Close();
  if (hooks.BeforeReplace) hooks.BeforeReplace(temporary.Path());
  if (const int error = temporary.RenameOver(target)) RaiseReplaceError(error, target, exists);
  SyncFolder(FolderOf(target));
}

}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view bytes,
                         const AtomicWriteHooks& hooks) {
  if (path.empty()) RaiseFileFault(InvalidFilenameText);
  const Target target = ResolveLinks(path);
  if (target.ownDescriptor) return WriteToOwnDescriptor(*target.ownDescriptor, bytes, path);

  struct stat existing {};
  if (stat(target.path.c_str(), &existing) != 0) {
    if (errno != ENOENT) RaiseFileError(errno, target.path);
    return ReplaceRegularFile(target.path, nullptr, bytes, hooks);
  }
  if (const auto fd = StandardStreamOf(existing)) return WriteToOwnDescriptor(*fd, bytes, path);
  if (S_ISREG(existing.st_mode)) return ReplaceRegularFile(target.path, &existing, bytes, hooks);
  if (S_ISCHR(existing.st_mode) || S_ISFIFO(existing.st_mode))
    return WriteToStream(target.path, bytes);
  // A directory, a socket or a block device.
  RaiseFileFault(FileAccessDeniedText);
}

}  // namespace rectfit
