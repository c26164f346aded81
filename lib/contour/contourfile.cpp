#include "contour/contourfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "contour/contourformat.h"
#include "core/decimal.h"
#include "core/fault.h"
#include "io/atomicfile.h"
#include "io/fileerror.h"

namespace rectfit {

namespace {

constexpr std::size_t ChunkSize = 64 * 1024;
constexpr int EndOfFile = -1;
constexpr int CtrlZ = 26;
constexpr int LineFeed = 10;
constexpr int LastWhiteSpace = 32;  // every byte up to this code separates numbers
constexpr double MinimumSeed = 1e20;
constexpr double MaximumSeed = -1e20;

/// The file's bytes one at a time, taken from the source a chunk at a time. Ctrl+Z ends the
/// file wherever it stands. A source that holds more than a contour file may is refused once
/// that much has been read, however the bytes arrive.
class ByteCursor {
 public:
  // Only the bytes a read put there are looked at, so the chunk is not cleared first: a small
  // file would cost more in clearing than in reading.
  explicit ByteCursor(ByteSource& source)
      : source_(source), buffer_(std::make_unique_for_overwrite<char[]>(ChunkSize)) {}

  /// The next byte (0 to 255), or EndOfFile when no byte is left or the next one is Ctrl+Z.
  int Peek() {
    if (next_ == end_ && !Refill()) return EndOfFile;
    const int c = static_cast<unsigned char>(buffer_[next_]);
    return c == CtrlZ ? EndOfFile : c;
  }
  void Advance() {
    if (buffer_[next_] == LineFeed) ++line_;
    ++next_;
  }
  /// The line of the next byte, counted from 1.
  int Line() const { return line_; }
  /// The bytes from the next one to the end of the chunk read so far (Peek first, so that
  /// there is one); Skip(n) passes n of them, none of them a line feed.
  std::string_view Ahead() const { return {buffer_.get() + next_, end_ - next_}; }
  void Skip(std::size_t n) { next_ += n; }

 private:
  bool Refill() {
    if (ended_) return false;
    end_ = source_.Read({buffer_.get(), ChunkSize});
    next_ = 0;
    ended_ = end_ == 0;
    read_ += end_;
    if (read_ > MaxContourFileBytes) RaiseFileFault(ContourFileTooLargeText);
    return !ended_;
  }

  ByteSource& source_;
  std::unique_ptr<char[]> buffer_;
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  std::size_t read_ = 0;
  bool ended_ = false;
  int line_ = 1;
};

/// Skips white space, line feeds included; false when nothing but the end of the file follows.
bool SkipWhiteSpace(ByteCursor& in) {
  for (int c = in.Peek(); c != EndOfFile; c = in.Peek()) {
    if (c > LastWhiteSpace) return true;
    in.Advance();
  }
  return false;
}

/// Reads the next number into `value` and the line its text begins on into `line`; false when
/// its text is not a number. Where only white space is left before the end of the file the
/// number is 0. A number of any length is read whole with bounded memory.
bool ReadNumber(ByteCursor& in, double& value, int& line) {
  const bool more = SkipWhiteSpace(in);
  line = in.Line();
  if (!more) {
    value = 0.0;
    return true;
  }
  // A number ends at the first white space (Ctrl+Z among it). One that the chunk holds whole is
  // converted where it stands; one that runs past the chunk's end goes byte by byte.
  const std::string_view ahead = in.Ahead();
  std::size_t length = 0;
  while (length < ahead.size() && static_cast<unsigned char>(ahead[length]) > LastWhiteSpace)
    ++length;
  try {
    if (length < ahead.size()) {
      in.Skip(length);
      return ConvertDecimal(ahead.substr(0, length), value);
    }
    DecimalScanner scanner;
    for (int c = in.Peek(); c > LastWhiteSpace; c = in.Peek()) {
      scanner.Feed(static_cast<char>(c));
      in.Advance();
    }
    if (!scanner.Valid()) return false;
    value = scanner.Value();
  } catch (const Fault& fault) {
    // A number beyond the double range: the same fault, told with the line it stands on.
    RaiseFileFault(fault.what(), line);
  }
  return true;
}

/// Skips the bytes up to and including the next line feed, or to the end of the file.
void SkipLine(ByteCursor& in) {
  for (int c = in.Peek(); c != EndOfFile; c = in.Peek()) {
    in.Advance();
    if (c == LineFeed) return;
  }
}

struct Extremes {
  double XMin = MinimumSeed, XMax = MaximumSeed, YMin = MinimumSeed, YMax = MaximumSeed;

  void Take(double x, double y) {
    if (XMin > x) XMin = x;
    if (XMax < x) XMax = x;
    if (YMin > y) YMin = y;
    if (YMax < y) YMax = y;
  }
};

/// Reads points until only white space is left; returns how many were read. A bad number
/// ends the reading once its line has been skipped, with the points before it stored.
int ReadPoints(ContourPoints& state, ByteCursor& in, int& k) {
  k = 1;
  while (SkipWhiteSpace(in)) {
    if (k > MaxPoints) RaiseFileFault(std::string(TooManyPointsText), in.Line());
    state.MakeRoomForPoint(k);
    double x = 0, y = 0;
    int line = 0;
    bool valid = ReadNumber(in, x, line);
    if (valid) {
      state.PointX[k] = x;
      valid = ReadNumber(in, y, line);
      if (valid) state.PointY[k] = y;
    }
    SkipLine(in);
    if (!valid) RaiseFileFault(InvalidNumericInputText, line);
    ++k;
  }
  return k - 1;
}

/// Moves the coordinates onto the axis when their minimum is negative, or whenever it is not 0
/// with `always`; returns the amount subtracted, 0 when nothing moved (a minimum of -0.0 moves
/// nothing).
double ShiftOntoAxis(std::span<double> values, double& minimum, double& maximum, bool always) {
  if (!(minimum < 0) && !(always && minimum != 0)) return 0;
  const double shift = minimum;
  for (double& value : values)
    value = FiniteOrFault(value - shift);
  maximum = FiniteOrFault(maximum - shift);
  minimum = 0;
  return shift;
}

void SetExtremesAndRectangle(LoadedContour& state, const Extremes& extremes) {
  state.DataXMax = extremes.XMax;
  state.DataXMin = extremes.XMin;
  state.DataYMax = extremes.YMax;
  state.DataYMin = extremes.YMin;
  state.BoxXMax = state.DataXMax;
  state.BoxXMin = state.DataXMin;
  state.BoxYMax = state.DataYMax;
  state.BoxYMin = state.DataYMin;
}

/// A contour file opened for reading. Only regular files are read: a FIFO or a device could
/// block or never end, so they are refused like a directory. A file larger than a contour file
/// may be is refused before anything is read, so that a huge or sparse file fails at once.
class FileSource : public ByteSource {
 public:
  explicit FileSource(const std::string& fileName) : fileName_(fileName) {
    // Non-blocking, so that opening a FIFO without a writer returns at once.
    fd_ = open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) RaiseFileError(errno, fileName);
    struct stat info {};
    if (fstat(fd_, &info) != 0) {
      const int error = errno;
      close(fd_);
      RaiseFileError(error, fileName);
    }
    if (!S_ISREG(info.st_mode)) {
      close(fd_);
      // The code says which kind of file it was, for callers that report it.
      throw FileFault(FileAccessDeniedText, S_ISDIR(info.st_mode) ? EISDIR : EACCES, 0);
    }
    if (static_cast<std::uintmax_t>(info.st_size) > MaxContourFileBytes) {
      close(fd_);
      RaiseFileFault(ContourFileTooLargeText);
    }
    size_ = static_cast<std::size_t>(info.st_size);
  }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  ~FileSource() override { close(fd_); }

  /// The file's size when it was opened.
  std::size_t Size() const { return size_; }

  std::size_t Read(std::span<char> buffer) override {
    for (;;) {
      const ssize_t count = read(fd_, buffer.data(), buffer.size());
      if (count >= 0) return static_cast<std::size_t>(count);
      if (errno != EINTR) RaiseFileError(errno, fileName_);
    }
  }

 private:
  std::string fileName_;
  int fd_ = -1;
  std::size_t size_ = 0;
};

/// Whether the fourth decimal of `magnitude` is a true tie: its fifth decimal is 5 with nothing
/// after it, which for a double means that 32 times it is an odd integer.
bool IsTie(double magnitude) {
  const double scaled = magnitude * 32;
  return std::isfinite(scaled) && std::fmod(scaled, 2.0) == 1.0;
}

/// `magnitude` in fixed notation with `decimals` decimals, rounded as printf rounds: to nearest
/// of the exact binary value, a tie to even.
std::string Fixed(double magnitude, int decimals) {
  // The largest double has 309 integer digits.
  std::array<char, 400> text;
  const auto result = std::to_chars(text.data(), text.data() + text.size(), magnitude,
                                    std::chars_format::fixed, decimals);
  return std::string(text.data(), result.ptr);
}

/// A non-negative value with four decimals, rounded to nearest and a tie away from zero.
std::string FourDecimals(double magnitude) {
  if (!IsTie(magnitude)) return Fixed(magnitude, 4);
  // A tie has five decimals and ends in 125, 375, 625 or 875, so rounding it away from zero
  // raises its fourth decimal, a 2 or a 7, by one and never carries.
  std::string text = Fixed(magnitude, 5);
  text.pop_back();
  ++text.back();
  return text;
}

}  // namespace

std::size_t MemorySource::Read(std::span<char> buffer) {
  const std::size_t count = std::min(buffer.size(), bytes_.size());
  std::memcpy(buffer.data(), bytes_.data(), count);
  bytes_.remove_prefix(count);
  return count;
}

void ReadContour(LoadedContour& state, ByteSource& source, int& counter,
                 const ContourReadOptions& options) {
  ByteCursor in(source);
  state.PointCount = 0;
  state.PointCount = ReadPoints(state, in, counter);
  if (!options.AsRead) PlaceFileContour(state, options);
}

void TakeReadPoints(LoadedContour& state, const std::vector<Point>& points, int& counter,
                    const ContourReadOptions& options) {
  state.PointCount = 0;
  counter = 1;
  for (const Point& point : points) {
    state.MakeRoomForPoint(counter);
    state.PointX[counter] = point.X;
    state.PointY[counter] = point.Y;
    ++counter;
  }
  state.PointCount = counter - 1;
  if (!options.AsRead) PlaceFileContour(state, options);
}

void PlaceFileContour(LoadedContour& state, const ContourReadOptions& options) {
  Extremes extremes;
  for (int i = 1; i <= state.PointCount; ++i)
    extremes.Take(state.PointX[i], state.PointY[i]);

  const auto points = static_cast<std::size_t>(state.PointCount);
  const double shiftY = ShiftOntoAxis(std::span(state.PointY).subspan(1, points), extremes.YMin,
                                      extremes.YMax, options.ShiftToAxes);
  if (shiftY != 0 && options.ShiftY != nullptr) *options.ShiftY = shiftY;
  const double shiftX = ShiftOntoAxis(std::span(state.PointX).subspan(1, points), extremes.XMin,
                                      extremes.XMax, options.ShiftToAxes);
  if (shiftX != 0 && options.ShiftX != nullptr) *options.ShiftX = shiftX;
  SetExtremesAndRectangle(state, extremes);
}

std::vector<Point> ReadContourPoints(ByteSource& source) {
  // Room for the points as they come: the contour is only the reader's buffer.
  auto state = std::make_unique<LoadedContour>(0);
  int counter = 0;
  ContourReadOptions asRead;
  asRead.AsRead = true;
  ReadContour(*state, source, counter, asRead);
  std::vector<Point> points;
  points.reserve(static_cast<std::size_t>(state->PointCount));
  for (int i = 1; i <= state->PointCount; ++i)
    points.push_back({state->PointX[i], state->PointY[i]});
  return points;
}

void ReadContourFile(LoadedContour& state, const std::string& fileName, int& counter,
                     const ContourReadOptions& options) {
  if (fileName.empty()) RaiseFileFault(InvalidFilenameText);
  FileSource file(fileName);
  if (options.OnOpened) options.OnOpened();
  ReadContour(state, file, counter, options);
}

std::string ReadContourFileBytes(const std::string& fileName) {
  if (fileName.empty()) RaiseFileFault(InvalidFilenameText);
  FileSource file(fileName);
  std::string bytes;
  // Room for the whole file and the chunk that finds its end: grown by doubling, the text would
  // take up to three times its size while it moves.
  bytes.reserve(file.Size() + ChunkSize);
  for (std::size_t count = 1; count > 0;) {
    const std::size_t had = bytes.size();
    bytes.resize(had + ChunkSize);
    count = file.Read({bytes.data() + had, ChunkSize});
    bytes.resize(had + count);
    // The size was checked on opening; a file that grows since is refused as the reader does.
    if (bytes.size() > MaxContourFileBytes) RaiseFileFault(ContourFileTooLargeText);
  }
  return bytes;
}

std::string FixedField(double value) {
  // The sign bit decides, so -0.0 and values that round to zero from below keep their "-".
  std::string text = (std::signbit(value) ? "-" : "") + FourDecimals(std::fabs(value));
  constexpr std::size_t Width = 8;
  if (text.size() < Width) text.insert(0, Width - text.size(), ' ');
  return text;
}

void AppendContourLine(std::string& text, double x, double y) {
  const std::string yField = FixedField(y);
  text += FixedField(x);
  // A y that fills its field would run into x and could not be read back.
  if (yField.front() != ' ') text += ' ';
  text += yField;
  text += "\r\n";
}

std::string ContourText(const ContourPoints& state) {
  std::string text;
  text.reserve(static_cast<std::size_t>(std::max(state.PointCount, 0)) * 19);
  for (int i = 1; i <= state.PointCount; ++i)
    AppendContourLine(text, state.PointX[i], state.PointY[i]);
  return text;
}

void WriteContourFile(const ContourPoints& state, const std::string& fileName) {
  WriteFileAtomically(fileName, ContourText(state));
}

}  // namespace rectfit
