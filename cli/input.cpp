#include "cli/input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <functional>
#include <string_view>

#include "cli/json.h"
#include "cli/messages.h"
#include "io/fileerror.h"

namespace rectfit {

namespace {

constexpr std::size_t ChunkSize = 64 * 1024;
/// How long a FIFO without a writer is given for one to open it.
constexpr std::chrono::milliseconds WriterWait{2000};

/// An open descriptor of our own, closed when it goes out of scope.
class OwnDescriptor {
 public:
  explicit OwnDescriptor(int fd) : fd_(fd) {}
  OwnDescriptor(const OwnDescriptor&) = delete;
  OwnDescriptor& operator=(const OwnDescriptor&) = delete;
  ~OwnDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int Get() const { return fd_; }

 private:
  int fd_;
};

/// Waits until the FIFO `fd`, opened without waiting, has bytes or its writer has come and gone,
/// at most WriterWait. A FIFO that had no writer when it was opened reports neither until one
/// opens it, so a writer that starts with rectfit-cli is waited for, and without one the wait
/// ends and the reads that follow find the FIFO ended. Once the bytes come, the reads wait for
/// the writer as long as it keeps the FIFO open. Returns whether the wait ran out.
bool AwaitWriter(int fd) {
  pollfd ready{fd, POLLIN, 0};
  const auto until = std::chrono::steady_clock::now() + WriterWait;
  for (auto left = WriterWait; left.count() > 0;
       left = std::chrono::duration_cast<std::chrono::milliseconds>(
           until - std::chrono::steady_clock::now())) {
    const int readyCount = poll(&ready, 1, static_cast<int>(left.count()));
    if (readyCount > 0) return false;
    if (readyCount == 0 || errno != EINTR) return true;
  }
  return true;
}

bool IsStream(mode_t mode) {
  return S_ISFIFO(mode) || S_ISSOCK(mode) || S_ISCHR(mode);
}

/// Opens `path` without waiting for a FIFO's writer. Returns the descriptor when `path` is a
/// stream, made ready for waiting reads; -1 when it is anything else, for the reader to open.
/// `waitRanOut`, when given, tells whether a FIFO's wait for its writer ran out.
int OpenIfStream(const std::string& path, bool* waitRanOut = nullptr) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) RaiseFileError(errno, path);
  struct stat info {};
  const bool stream = fstat(fd, &info) == 0 && IsStream(info.st_mode);
  const bool ranOut = stream && S_ISFIFO(info.st_mode) && AwaitWriter(fd);
  if (waitRanOut != nullptr) *waitRanOut = ranOut;
  if (!stream || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    const int error = errno;
    close(fd);
    if (stream) RaiseFileError(error, path);
    return -1;
  }
  return fd;
}

/// Reads `fd` to its end, at most `limit` bytes, handing each chunk to `take`.
void ReadStream(int fd, std::size_t limit, const std::string& name,
                const std::function<void(std::string_view)>& take) {
  std::array<char, ChunkSize> chunk;
  for (std::size_t total = 0; total < limit;) {
    const ssize_t count = read(fd, chunk.data(), std::min(chunk.size(), limit - total));
    if (count == 0) return;
    if (count < 0) {
      if (errno == EINTR) continue;
      RaiseFileError(errno, name);
    }
    take({chunk.data(), static_cast<std::size_t>(count)});
    total += static_cast<std::size_t>(count);
  }
}

void WriteAll(int fd, std::string_view bytes, const std::string& name) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      RaiseFileError(errno, name);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

/// A memory file holding the bytes of the stream `fd`.
int HoldStream(int fd, const std::string& name) {
  const int held = memfd_create("contour", MFD_CLOEXEC);
  if (held < 0) RaiseFileError(errno, name);
  try {
    ReadStream(fd, MaxContourFileBytes + 1, name,
               [&](std::string_view bytes) { WriteAll(held, bytes, name); });
  } catch (...) {
    close(held);
    throw;
  }
  return held;
}

}  // namespace

std::string ShownInputName(const std::string& given) {
  return given == StandardStreamName ? std::string(StandardInputName) : given;
}

ContourInput::ContourInput(std::string given, const ContourLayout& layout)
    : given_(std::move(given)), shown_(ShownInputName(given_)), readerPath_(given_) {
  if (given_.empty()) RaiseFileFault(InvalidFilenameText);
  const ContourFormat format =
      FormatFor(given_ == StandardStreamName ? std::string() : given_, layout.Format);
  CheckLayoutFits(format, layout);
  if (given_ == StandardStreamName) {
    held_ = HoldStream(STDIN_FILENO, shown_);
  } else {
    const OwnDescriptor stream(OpenIfStream(given_));
    if (stream.Get() >= 0) held_ = HoldStream(stream.Get(), given_);
  }
  if (held_ >= 0) readerPath_ = "/proc/self/fd/" + std::to_string(held_);
  if (format != ContourFormat::Xy) HoldAsContourFile(layout, format);
}

ContourInput::ContourInput(const std::vector<Point>& points, std::string shown)
    : given_(shown), shown_(std::move(shown)) {
  HoldPoints(points);
}

void ContourInput::HoldAsContourFile(const ContourLayout& layout, ContourFormat format) {
  ContourLayout settled = layout;
  settled.Format = format;
  HoldPoints(ReadContourPoints(readerPath_, settled));
}

void ContourInput::HoldPoints(const std::vector<Point>& points) {
  std::string text;
  for (const Point& point : points)
    text += JsonNumber(point.X) + ' ' + JsonNumber(point.Y) + '\n';
  const int held = memfd_create("contour", MFD_CLOEXEC);
  if (held < 0) RaiseFileError(errno, shown_);
  try {
    WriteAll(held, text, shown_);
  } catch (...) {
    close(held);
    throw;
  }
  if (held_ >= 0) close(held_);
  held_ = held;
  readerPath_ = "/proc/self/fd/" + std::to_string(held_);
}

ContourInput::ContourInput(ContourInput&& other) noexcept
    : given_(std::move(other.given_)),
      shown_(std::move(other.shown_)),
      readerPath_(std::move(other.readerPath_)),
      held_(other.held_) {
  other.held_ = -1;
}

ContourInput::~ContourInput() {
  if (held_ >= 0) close(held_);
}

std::string ReadWholeText(const std::string& given) {
  if (given.empty()) RaiseFileFault(InvalidFilenameText);
  std::string text;
  const auto take = [&text](std::string_view bytes) { text += bytes; };
  // A byte beyond the bound, so that a longer list is told from one of the bound's length.
  const std::size_t readLimit = ListByteLimit + 1;
  bool waitRanOut = false;
  if (given == StandardStreamName) {
    ReadStream(STDIN_FILENO, readLimit, ShownInputName(given), take);
  } else {
    int fd = OpenIfStream(given, &waitRanOut);
    if (fd < 0) fd = open(given.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) RaiseFileError(errno, given);
    const OwnDescriptor file(fd);
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) RaiseFileError(EISDIR, given);
    if (S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > ListByteLimit)
      RaiseFileFault(ListTooLargeText);
    ReadStream(fd, readLimit, given, take);
  }
  if (text.size() > ListByteLimit) RaiseFileFault(ListTooLargeText);
  // A writer that comes after the wait would find no reader and wait for ever.
  if (text.empty() && waitRanOut) RaiseFileFault(NoWriterText);
  return text;
}

std::vector<std::string> ListedFiles(const std::string& given) {
  const std::string text = ReadWholeText(given);
  std::vector<std::string> files;
  int lineNumber = 0;
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t end = std::min(text.find('\n', from), text.size());
    std::string_view line(text.data() + from, end - from);
    from = end + 1;
    ++lineNumber;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.find('\0') != std::string_view::npos) RaiseFileFault(InvalidFilenameText, lineNumber);
    if (!line.empty()) files.emplace_back(line);
  }
  return files;
}

}  // namespace rectfit
