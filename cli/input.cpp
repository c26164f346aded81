#include "cli/input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <functional>
#include <span>
#include <string_view>

#include "cli/features.h"
#include "cli/messages.h"
#include "contour/contourformat.h"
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

/// A path opened once: without waiting for a FIFO's writer, then made ready for waiting reads
/// once the writer came or the wait for one ran out.
class OpenedInput {
 public:
  explicit OpenedInput(const std::string& path)
      : file_(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
    if (file_.Get() < 0) RaiseFileError(errno, path);
    if (fstat(file_.Get(), &info_) != 0) RaiseFileError(errno, path);
    waitRanOut_ = S_ISFIFO(info_.st_mode) && AwaitWriter(file_.Get());
    if (fcntl(file_.Get(), F_SETFL, fcntl(file_.Get(), F_GETFL) & ~O_NONBLOCK) != 0)
      RaiseFileError(errno, path);
  }

  int Get() const { return file_.Get(); }
  mode_t Mode() const { return info_.st_mode; }
  std::uintmax_t Size() const { return static_cast<std::uintmax_t>(info_.st_size); }
  /// Whether a FIFO's wait for its writer ran out.
  bool WaitRanOut() const { return waitRanOut_; }

 private:
  OwnDescriptor file_;
  struct stat info_ {};
  bool waitRanOut_ = false;
};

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

/// The contour file's bytes from the descriptor `fd`, as the reader takes them.
class DescriptorSource : public ByteSource {
 public:
  DescriptorSource(int fd, const std::string& name) : fd_(fd), name_(name) {}
  std::size_t Read(std::span<char> buffer) override {
    for (;;) {
      const ssize_t count = read(fd_, buffer.data(), buffer.size());
      if (count >= 0) return static_cast<std::size_t>(count);
      if (errno != EINTR) RaiseFileError(errno, name_);
    }
  }

 private:
  int fd_;
  const std::string& name_;
};

/// The bytes of `fd` to its end, refused a byte beyond the most a contour file may hold.
std::string ReadBytes(int fd, const std::string& name) {
  std::string bytes;
  ReadStream(fd, MaxContourFileBytes + 1, name,
             [&bytes](std::string_view chunk) { bytes += chunk; });
  if (bytes.size() > MaxContourFileBytes) RaiseFileFault(ContourFileTooLargeText);
  return bytes;
}

/// Refuses an opened file that is neither a stream nor a regular file within the contour file's
/// bounds (its size is refused before anything is read).
void CheckContourFile(const OpenedInput& file) {
  if (IsStream(file.Mode())) return;
  // The code says which kind of file it was, for callers that report it.
  if (!S_ISREG(file.Mode()))
    throw FileFault(FileAccessDeniedText, S_ISDIR(file.Mode()) ? EISDIR : EACCES, 0);
  if (file.Size() > MaxContourFileBytes) RaiseFileFault(ContourFileTooLargeText);
}

/// What an input holds: its points, and for the formats of shapes the whole shape and the
/// feature read.
struct ReadInput {
  std::vector<Point> Points;
  std::optional<Shape> WholeShape;
  std::optional<std::size_t> FeatureRead;
  bool InDegrees = false;
};

/// What `fd` holds in `format`. The contour file's own layout is read as it comes, so that a
/// long stream costs no more memory than its points, and ends a byte beyond the most a contour
/// file may hold; the other formats are read whole to that byte first.
ReadInput ReadPoints(int fd, const std::string& name, const ContourLayout& layout,
                     ContourFormat format) {
  if (format == ContourFormat::Xy) {
    DescriptorSource source(fd, name);
    return {ReadContourPoints(source), std::nullopt, std::nullopt};
  }
  const std::string bytes = ReadBytes(fd, name);
  ReadInput read;
  read.WholeShape = ParseContourShape(bytes, layout, format, &read.FeatureRead);
  read.Points = GreedyRing(*read.WholeShape, layout.Part);
  read.InDegrees = format == ContourFormat::GeoJson && GeoJsonInDegrees(bytes);
  return read;
}

/// The points of the contour file `path` in `format`: a stream's to its end, a regular file's
/// within the contour file's bounds (its size is refused before anything is read), and anything
/// else refused as the contour reader refuses it.
ReadInput ReadFilePoints(const std::string& path, const ContourLayout& layout,
                         ContourFormat format) {
  const OpenedInput file(path);
  CheckContourFile(file);
  return ReadPoints(file.Get(), path, layout, format);
}

}  // namespace

std::string ShownInputName(const std::string& given) {
  return given == StandardStreamName ? std::string(StandardInputName) : given;
}

ContourInput::ContourInput(std::string given, const ContourLayout& layout)
    : shown_(ShownInputName(given)) {
  if (given.empty()) RaiseFileFault(InvalidFilenameText);
  const bool standardInput = given == StandardStreamName;
  const ContourFormat format = FormatFor(standardInput ? std::string() : given, layout.Format);
  CheckLayoutFits(format, layout);
  ReadInput read = standardInput ? ReadPoints(STDIN_FILENO, shown_, layout, format)
                                 : ReadFilePoints(given, layout, format);
  points_ = std::move(read.Points);
  shape_ = std::move(read.WholeShape);
  featureRead_ = read.FeatureRead;
  inDegrees_ = read.InDegrees;
}

ContourInput::ContourInput(std::vector<Point> points, std::string shown)
    : shown_(std::move(shown)), points_(std::move(points)) {}

std::string ReadInputBytes(const std::string& given) {
  if (given.empty()) RaiseFileFault(InvalidFilenameText);
  if (given == StandardStreamName) return ReadBytes(STDIN_FILENO, ShownInputName(given));
  const OpenedInput file(given);
  CheckContourFile(file);
  return ReadBytes(file.Get(), given);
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
    const OpenedInput file(given);
    waitRanOut = file.WaitRanOut();
    if (S_ISDIR(file.Mode())) RaiseFileError(EISDIR, given);
    if (S_ISREG(file.Mode()) && file.Size() > ListByteLimit) RaiseFileFault(ListTooLargeText);
    ReadStream(file.Get(), readLimit, given, take);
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
