/*
 * Holds the reading and writing of contour files to exact values, fault texts and bytes on disk.
 * The reading tests mark a State with sentinels, run the read through ReadOutcome, which turns a
 * fault into its text, and compare points, count and extremes, so what a failed read left alone
 * shows as clearly as what a good one changed. The writing tests compare the text made from a
 * State, read saved ellipses back, and check a temporary folder's contents after good and failed
 * saves. Situations that need another user or a lower descriptor limit run in a forked child,
 * which sends its result text back through a pipe.
 */
#include "contour/contourfile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>

#include "calculate/calculate.h"
#include "contour/contourformat.h"
#include "contour/ellipse.h"
#include "core/fault.h"
#include "io/atomicfile.h"
#include "tempfolder.h"
#include "testing.h"
#include "windowstate.h"

namespace rectfit {
namespace {

using testing::FileBytes;
using testing::FreshState;
using testing::Points;
using testing::Snapshot;
using testing::TempFolder;

constexpr double Untouched = 77;  // what the extremes and the rectangle hold before a read

std::string DataFile(const std::string& name) {
  return std::string(RECTFIT_TEST_DATA) + "/" + name;
}

using testing::FaultText;

/// Equal, and of the same sign: tells -0.0 from 0.0.
bool Same(double a, double b) {
  // The comparison alone calls -0.0 and 0.0 equal, hence the sign test. A NaN is equal to nothing,
  // so it fails here even against itself.
  return a == b && std::signbit(a) == std::signbit(b);
}

/// A state whose extremes, rectangle and point count show whether a read updated them.
std::unique_ptr<State> MarkedState() {
  auto s = FreshState();
  // 99 differs from the 0 that a read leaves after a syntax error, so the count also tells a file
  // refused at opening (still 99) from one whose reading had begun.
  s->PointCount = 99;
  s->DataXMin = s->DataXMax = s->DataYMin = s->DataYMax = Untouched;
  s->BoxXMin = s->BoxXMax = s->BoxYMin = s->BoxYMax = Untouched;
  return s;
}

// Returns the text of the fault the read raised, or an empty string when it raised none, so
// success and failure can stand in the same column of a case table.
std::string ReadOutcome(State& s, const std::string& file, const ContourReadOptions& options = {}) {
  return FaultText([&] { ReadContourFile(s, file, s.LoopIndex, options); });
}

struct Extremes {
  double XMin, XMax, YMin, YMax;
};

// A successful read gives the data extremes and the rectangle the same four values, so one set of
// expectations serves both. The comparison is exact and minds the sign of zero.
void ExpectExtremesAndRectangle(const State& s, const Extremes& e, const std::string& name) {
  EXPECT_TRUE(Same(s.DataXMin, e.XMin)) << name << ": DataXMin " << s.DataXMin;
  EXPECT_TRUE(Same(s.DataXMax, e.XMax)) << name << ": DataXMax " << s.DataXMax;
  EXPECT_TRUE(Same(s.DataYMin, e.YMin)) << name << ": DataYMin " << s.DataYMin;
  EXPECT_TRUE(Same(s.DataYMax, e.YMax)) << name << ": DataYMax " << s.DataYMax;
  EXPECT_TRUE(Same(s.BoxXMin, e.XMin)) << name << ": BoxXMin";
  EXPECT_TRUE(Same(s.BoxXMax, e.XMax)) << name << ": BoxXMax";
  EXPECT_TRUE(Same(s.BoxYMin, e.YMin)) << name << ": BoxYMin";
  EXPECT_TRUE(Same(s.BoxYMax, e.YMax)) << name << ": BoxYMax";
}

// The state's points count from 1 and the expected ones from 0, hence the i + 1. The number of
// points is left to the caller, because after a fault PointCount is 0 while the points stored
// earlier are still in the arrays.
void ExpectPoints(const State& s, const Points& points, const std::string& name) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_TRUE(Same(s.PointX[i + 1], points[i].first)) << name << ": x of point " << i + 1;
    EXPECT_TRUE(Same(s.PointY[i + 1], points[i].second)) << name << ": y of point " << i + 1;
  }
}

TEST(ReadContourFile, EdgeCasesOfTheFormat) {
  struct Case {
    const char* name;
    const char* file;
    Points points;  // after the read; on an error the points stored before it
    Extremes extremes;
    const char* error = nullptr;
  };
  // Also the expected result for the shifted square: a negative minimum is moved to 0, so both
  // files must end in the same points. The last corner repeats the first and counts as a point of
  // its own.
  const Points square = {{0, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 0}};
  // A y that never comes counts as 0: the last line with only x = 3 gives the point (3, 0) and
  // pulls the minimum of y down to 0. The minimum -0.0 is not below zero, so it causes no shift
  // and must keep its sign.
  const Case cases[] = {
      {"square", "square.txt", square, {0, 4, 0, 3}, nullptr},
      {"shifted square, y first then x", "shifted_square.txt", square, {0, 4, 0, 3}, nullptr},
      // White space after the last line feed adds no point, so nothing is shifted to 0.
      {"trailing empty line", "trailing_empty_line.txt", {{1, 1}, {3, 1}, {3, 2}}, {1, 3, 1, 2}},
      {"trailing blanks", "trailing_blanks.txt", {{1, 1}, {3, 2}}, {1, 3, 1, 2}},
      {"last line with only x", "last_line_only_x.txt", {{1, 1}, {3, 0}}, {1, 3, 0, 1}},
      {"extra numbers on a line", "extra_numbers.txt", {{1.5, 2.5}}, {1.5, 1.5, 2.5, 2.5}},
      {"y on the next line", "y_next_line.txt", {{1.5, 2.5}}, {1.5, 1.5, 2.5, 2.5}},
      {"Ctrl+Z ends the file", "ctrl_z.txt", {{1, 1}, {2, 2}}, {1, 2, 1, 2}},
      {"CR alone ends no line", "cr_only.txt", {{1, 1}, {3, 3}}, {1, 3, 1, 3}},
      {"numbers longer than 64 bytes",
       "long_numbers.txt",
       {{1.5, 2.5}, {1, 0.1}},
       {1, 1.5, 0.1, 2.5}},
      {"NUL bytes are white space", "nul_bytes.txt", {{1, 2}}, {1, 1, 2, 2}},
      {"minimum -0.0 shifts nothing", "negative_zero.txt", {{-0.0, 1}, {1, 2}}, {-0.0, 1, 1, 2}},
      {"empty file keeps the seeds", "empty.txt", {}, {1e20, -1e20, 1e20, -1e20}},
      {"decimal comma", "decimal_comma.txt", {}, {}, "Invalid numeric input"},
      {"bad number after two points",
       "bad_third_line.txt",
       {{1, 1}, {2, 2}},
       {},
       "Invalid numeric input"},
      {"x and y run together", "glued.txt", {}, {}, "Invalid numeric input"},
      {"beyond the double range", "overflow.txt", {}, {}, "Floating point overflow"},
  };
  for (const auto& c : cases) {
    auto s = MarkedState();
    EXPECT_EQ(ReadOutcome(*s, DataFile(c.file)), c.error ? c.error : "") << c.name;
    ExpectPoints(*s, c.points, c.name);
    if (c.error == nullptr) {
      EXPECT_EQ(s->PointCount, static_cast<int>(c.points.size())) << c.name;
      ExpectExtremesAndRectangle(*s, c.extremes, c.name);
    } else {
      // A fault sets the count back to 0 but leaves extremes and rectangle as they were before the
      // read; they change only when the whole file was good.
      EXPECT_EQ(s->PointCount, 0) << c.name;
      ExpectExtremesAndRectangle(*s, {Untouched, Untouched, Untouched, Untouched}, c.name);
    }
  }
}

TEST(ReadContourFile, NumbersAcrossTheEndOfAReadAreReadWhole) {
  // The reader takes the file 64 KiB at a time: a number the chunk holds whole is converted where
  // it stands, one that runs past its end byte by byte; either way to the same value and faults.
  constexpr std::size_t Chunk = 64 * 1024;
  const TempFolder folder;
  // The x below has 18 characters. With 17 bytes left its last digit falls into the next chunk,
  // with 18 it ends exactly at the chunk's end, and with 19 the blank after it still fits. With 25
  // the y, six characters after that blank, ends at the border too. The small values cut x near
  // its start or in the middle.
  for (const std::size_t before : {1, 2, 9, 17, 18, 19, 25}) {
    const std::string lead(Chunk - before, ' ');
    const std::string name = std::to_string(before) + " bytes before the end";
    auto s = MarkedState();
    EXPECT_EQ(
        ReadOutcome(*s, folder.Write("across.txt", lead + "12345.678901234567 0.25e1\n7 8\n")), "")
        << name;
    ExpectPoints(*s, {{12345.678901234567, 2.5}, {7, 8}}, name);
    EXPECT_EQ(s->PointCount, 2) << name;
    // The second decimal point is the tenth character, so with 9 bytes left it is the first byte
    // of the next chunk: the fault must be found although the part before the border is a good
    // number.
    auto bad = MarkedState();
    EXPECT_EQ(ReadOutcome(*bad, folder.Write("bad.txt", lead + "1.2345678.9012345 1\n")),
              "Invalid numeric input")
        << name;
    // With 17 bytes left the cut runs through the exponent, so e99 stands before the border and
    // the last 9 behind it. The overflow must be reported just as for a number in one piece.
    auto huge = MarkedState();
    EXPECT_EQ(ReadOutcome(*huge, folder.Write("huge.txt", lead + "1.234567890123e999 1\n")),
              "Floating point overflow")
        << name;
  }
}

TEST(ReadContourFile, TextsTheSyntaxRejects) {
  const TempFolder folder;
  // The C library's strtod would take inf, nan and 0x10, so these hold the reader to its own
  // narrower syntax. No text ends in a line feed, so an unfinished number such as "1e+" has to be
  // rejected at the end of the data as well.
  for (const char* text : {"abc 1", "inf 1", "nan 1", "0x10 1", "1 +", "1 1e", "1 .", "1 1.5.5",
                           "1 1e+", "\xff 1", "1 - 2"}) {
    auto s = MarkedState();
    EXPECT_EQ(ReadOutcome(*s, folder.Write("rejected.txt", text)), "Invalid numeric input") << text;
  }
}

TEST(ReadContourFile, ReportsTheOpenedFileAndTheShifts) {
  auto s = MarkedState();
  bool opened = false;
  double shiftX = Untouched, shiftY = Untouched;
  // The callback is told of the opening, and the two pointers receive the shifts. The shifts are
  // the negative minima themselves, here -2 and -1, and not the amounts added to the points.
  const ContourReadOptions options{[&] { opened = true; }, &shiftX, &shiftY};
  EXPECT_EQ(ReadOutcome(*s, DataFile("shifted_square.txt"), options), "");
  EXPECT_TRUE(opened);
  EXPECT_EQ(shiftX, -2);
  EXPECT_EQ(shiftY, -1);

  // Nothing negative: the shifts are left to the caller's own reset.
  shiftX = shiftY = Untouched;
  EXPECT_EQ(ReadOutcome(*s, DataFile("square.txt"), options), "");
  EXPECT_EQ(shiftX, Untouched);
  EXPECT_EQ(shiftY, Untouched);

  // Cleared because the earlier reads set it; otherwise the check after the failed opening could
  // not show that the callback stayed uncalled.
  opened = false;
  EXPECT_EQ(ReadOutcome(*s, DataFile("missing.txt"), options), "File not found");
  EXPECT_FALSE(opened);
}

std::string Repeated(const std::string& line, int times) {
  std::string text;
  text.reserve(line.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i)
    text += line;
  return text;
}

TEST(ReadContourFile, HostileInputsEndWithAResultOrAnError) {
  struct Case {
    const char* name;
    std::function<std::string()> bytes;
    int points;  // PointCount afterwards
    const char* error;
  };
  // The bounds are tried from both sides: MaxPoints lines and an empty one still fit, one more
  // point does not. The length of a number is no fault in itself: ten million sevens overflow a
  // double, while ten million zeros before a 1 are simply 1 and give one point without a y.
  const Case cases[] = {
      {"full capacity with an empty last line",
       [] { return Repeated("1 2\r\n", MaxPoints) + "\r\n"; }, MaxPoints, ""},
      {"one point beyond the capacity", [] { return Repeated("1 2\r\n", MaxPoints + 1); }, 0,
       TooManyPointsText.data()},
      {"200000 points", [] { return Repeated("1 2\n", 200000); }, 0, TooManyPointsText.data()},
      {"a million blanks", [] { return std::string(1000000, ' '); }, 0, ""},
      {"10 MB of digits", [] { return std::string(10000000, '7'); }, 0, "Floating point overflow"},
      {"10 MB of zeros before a 1", [] { return std::string(10000000, '0') + "1"; }, 1, ""},
      {"1 MiB of random bytes",
       [] {
         // The fixed seed matters: the C++ standard defines this generator's sequence, so the
         // bytes, and with them the expected fault, are the same on each run.
         std::mt19937 random(1);
         std::string bytes(1 << 20, '\0');
         for (char& byte : bytes)
           byte = static_cast<char>(random());
         return bytes;
       },
       0, "Invalid numeric input"},
  };
  const TempFolder folder;
  for (const auto& c : cases) {
    auto s = MarkedState();
    EXPECT_EQ(ReadOutcome(*s, folder.Write("hostile.txt", c.bytes())), c.error) << c.name;
    EXPECT_EQ(s->PointCount, c.points) << c.name;
  }
}

/// A file of `bytes` followed by NUL bytes up to `size`: sparse, so it takes no room on disk.
std::string SparseFile(const TempFolder& folder, const std::string& bytes, std::uintmax_t size) {
  // The bytes are written first and the file is then extended; resize_file fills the added part
  // with zeros. The size must not be below the length of the bytes, or they would be cut.
  const std::string file = folder.Write("sparse.txt", bytes);
  std::filesystem::resize_file(file, size);
  return file;
}

constexpr std::uintmax_t GiB = std::uintmax_t{1} << 30;
const std::string Square = "0 0\n4 0\n4 3\n0 3\n";

TEST(ReadContourFile, FilesBeyondTheSizeBoundFailBeforeTheyAreRead) {
  struct Case {
    const char* name;
    std::uintmax_t size;
    int points;  // PointCount afterwards; an oversized file is refused as it opens
    const char* error;
  };
  // The bound itself is still allowed and one byte more is not. A count of 99 proves that the
  // refusal came before the state was touched. The accepted file gives 4 points, since Square,
  // unlike the closed square above, does not repeat its first corner.
  const Case cases[] = {
      {"a sparse 10 GiB file", 10 * GiB, 99, ContourFileTooLargeText},
      {"a square, then NUL bytes to 2 GiB", 2 * GiB, 99, ContourFileTooLargeText},
      {"a square, then NUL bytes to one byte beyond the bound", MaxContourFileBytes + 1, 99,
       ContourFileTooLargeText},
      // NUL bytes separate numbers like blanks, so the square is all there is.
      {"a square, then NUL bytes up to the bound", MaxContourFileBytes, 4, ""},
  };
  for (const auto& c : cases) {
    const TempFolder folder;
    auto s = MarkedState();
    EXPECT_EQ(ReadOutcome(*s, SparseFile(folder, Square, c.size)), c.error) << c.name;
    EXPECT_EQ(s->PointCount, c.points) << c.name;
  }
}

/// Blanks without end, as a pipe could deliver them; counts what was taken.
class EndlessBlanks : public ByteSource {
 public:
  // Fills whatever buffer it is given and so never signals an end; the reader has to stop by
  // itself.
  std::size_t Read(std::span<char> buffer) override {
    std::fill(buffer.begin(), buffer.end(), ' ');
    taken += buffer.size();
    return buffer.size();
  }
  std::uintmax_t taken = 0;
};

TEST(ReadContour, ASourceWithoutEndIsRefusedOnceItExceedsTheBound) {
  auto s = MarkedState();
  EndlessBlanks source;
  EXPECT_EQ(FaultText([&] { ReadContour(*s, source, s->LoopIndex); }), ContourFileTooLargeText);
  // A source has no size to ask for beforehand, so the refusal can come only after more than the
  // bound was taken. The second limit allows for reading in chunks, but by no more than 1 MiB. The
  // count is 0 here and not 99, because reading had begun.
  EXPECT_GT(source.taken, MaxContourFileBytes);
  EXPECT_LE(source.taken, MaxContourFileBytes + 1024 * 1024);
  EXPECT_EQ(s->PointCount, 0);
}

/// Runs `action` in a child process and returns the text it returned: for changes (the user,
/// the limits) that must not reach the test process.
std::string InChildProcess(const std::function<std::string()>& action) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    // Each side closes the end it does not use. The parent's loop ends when read returns 0, which
    // happens only once no process holds the write end open, its own copy included.
    close(pipeEnds[0]);
    const std::string text = action();
    const ssize_t written = write(pipeEnds[1], text.data(), text.size());
    // _exit skips the exit handlers and the flushing of stdio buffers copied from the parent, so
    // the child cannot print the test's pending output a second time or go on running tests.
    _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  close(pipeEnds[1]);
  std::string text;
  char buffer[256];
  // The pipe is emptied before the child is waited for. The other way round, a text larger than
  // the pipe's buffer would leave the child stuck in write and the parent in waitpid.
  for (ssize_t count; (count = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(count));
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return text;
}

constexpr uid_t Nobody = 65534;

/// Reads `file` as a user whom its permissions deny. Root passes every permission check, so
/// the read then runs in a child process that has become nobody.
std::string ReadWithoutPermission(const TempFolder& folder, const std::string& file) {
  chmod(file.c_str(), 0);
  const auto read = [file] {
    auto s = FreshState();
    return ReadOutcome(*s, file);
  };
  if (geteuid() != 0) return read();
  chmod(folder.Path().c_str(), 0711);  // nobody may pass through the folder, not read the file
  return InChildProcess([&] {
    // The group has to change first: once setuid has given up root, the process may no longer set
    // its group.
    if (setgid(Nobody) != 0 || setuid(Nobody) != 0) return std::string("cannot become nobody");
    return read();
  });
}

/// Reads `file` with every file descriptor that the process may have in use.
std::string ReadWithNoDescriptorLeft(const std::string& file) {
  return InChildProcess([&] {
    // dup returns the lowest free number, which becomes the limit, so all the numbers below it are
    // taken and the next open must fail. If 0 to 2 are in use, the pipe gets 3 and 4, the child
    // closes 3, and the limit becomes 3. Lowering it does not close descriptor 4, so the result
    // can still be sent.
    const int lowestFree = dup(STDERR_FILENO);
    close(lowestFree);
    const rlimit limit{static_cast<rlim_t>(lowestFree), static_cast<rlim_t>(lowestFree)};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return std::string("setrlimit failed");
    auto s = FreshState();
    return ReadOutcome(*s, file);
  });
}

TEST(ReadContourFile, FileErrorsByCause) {
  struct Case {
    const char* name;
    std::function<std::string(const TempFolder&)> outcome;
    const char* error;
  };
  const auto readFile = [](const std::string& file) {
    auto s = FreshState();
    return ReadOutcome(*s, file);
  };
  // A name whose last part is absent counts as not found, while a path that fails earlier, at a
  // folder that is absent or is really a file, counts as an invalid name.
  const Case cases[] = {
      {"missing file", [&](const TempFolder& f) { return readFile(f.File("none.txt")); },
       "File not found"},
      {"missing folder", [&](const TempFolder& f) { return readFile(f.File("none/pts.txt")); },
       "Invalid filename"},
      {"a file used as a folder",
       [&](const TempFolder& f) { return readFile(f.Write("pts.txt", "1 1\n") + "/pts.txt"); },
       "Invalid filename"},
      {"empty name", [&](const TempFolder&) { return readFile(""); }, "Invalid filename"},
      {"a directory", [&](const TempFolder& f) { return readFile(f.Path().string()); },
       "File access denied"},
      {"a FIFO without a writer",
       [&](const TempFolder& f) {
         // A plain open of a FIFO for reading blocks until a writer appears. No one writes to this
         // one, so the read has to end in a fault instead of hanging the test.
         const std::string fifo = f.File("pipe.txt");
         mkfifo(fifo.c_str(), 0644);
         return readFile(fifo);
       },
       "File access denied"},
      {"no read permission",
       [&](const TempFolder& f) { return ReadWithoutPermission(f, f.Write("pts.txt", "1 1\n")); },
       "File access denied"},
      {"no file descriptor left",
       [&](const TempFolder& f) { return ReadWithNoDescriptorLeft(f.Write("pts.txt", "1 1\n")); },
       "Too many open files"},
  };
  for (const auto& c : cases) {
    const TempFolder folder;
    EXPECT_EQ(c.outcome(folder), c.error) << c.name;
  }
}

TEST(ReadContourFile, FileThatVanishesBeforeCalculateIsNotFound) {
  const TempFolder folder;
  FieldForm form;
  form.RadioButton1 = false;
  form.OpenDialogFileName = folder.Write("pts.txt", "0 0\n1 0\n1 1\n0 1\n0 0\n");
  // The name stays in the form while the file is gone, as when it is deleted between choosing and
  // calculating. The source kind is set even so, and the count of moves reads "0".
  std::filesystem::remove(form.OpenDialogFileName);
  auto s = MarkedState();
  EXPECT_EQ(FaultText([&] { Calculate(*s, form); }), "File not found");
  EXPECT_EQ(s->SourceKind, ContourKind::Points);
  EXPECT_EQ(form.Edit[MovesEdit], "0");
}

TEST(WriteContourFile, FixedLayout) {
  struct Case {
    const char* name;
    double x, y;
    const char* line;  // without its CR LF
  };
  // Both numbers are padded to eight characters with four decimals, so a line normally has 16. A y
  // of eight characters would touch x and gets one extra blank, 17 in all. 0.03125 is an exact tie
  // in binary and goes up to 0.0313, where rounding to even would give 0.0312. 0.00015 is stored
  // slightly below its decimal value and 0.00025 slightly above, hence 0.0001 and 0.0003.
  const Case cases[] = {
      {"first point of the default ellipse", -5, 0, " -5.0000  0.0000"},
      {"negative zero keeps its sign", 5, -0.0, "  5.0000 -0.0000"},
      {"rounded to four decimals", 4.999, 0.05999699992500627, "  4.9990  0.0600"},
      {"ties away from zero", 0.03125, -0.03125, "  0.0313 -0.0313"},
      {"tie above a 7", 2.96875, -1.09375, "  2.9688 -1.0938"},
      {"nearest of the binary value", 0.00015, 0.00025, "  0.0001  0.0003"},
      {"rounds to zero from below", -0.00004, 0.00004, " -0.0000  0.0000"},
      // A y that fills its field is set apart from x; everything else keeps its bytes.
      {"y of eight characters", -4.086987651215031e-15, -10, " -0.0000 -10.0000"},
      {"positive y of eight characters", 0, 100, "  0.0000 100.0000"},
      {"y of seven characters", 0, -9.9999, "  0.0000 -9.9999"},
      {"long x needs no separator", 12345678.25, 0, "12345678.2500  0.0000"},
      {"large magnitude written whole", 1e20, 0, "100000000000000000000.0000  0.0000"},
  };
  auto s = FreshState();
  s->PointCount = 1;
  for (const auto& c : cases) {
    s->PointX[1] = c.x;
    s->PointY[1] = c.y;
    EXPECT_EQ(ContourText(*s), std::string(c.line) + "\r\n") << c.name;
  }
}

TEST(WriteContourFile, NoPointsGiveAnEmptyFile) {
  const TempFolder folder;
  const std::string file = folder.Write("pts.txt", "old contents\r\n");
  auto s = FreshState();
  s->PointCount = 0;
  WriteContourFile(*s, file);
  EXPECT_EQ(FileBytes(file), "");
}

// Only the second semi-axis is set; the other fields keep the form's defaults, which the tests
// below expect to give 20000 points starting at x = -5.
std::unique_ptr<State> Ellipse(const char* b) {
  FieldForm form;
  form.Edit[SemiAxisBEdit] = b;
  auto s = FreshState();
  GenerateEllipse(*s, form, s->LoopIndex);
  return s;
}

// Lines count from 1. Each step goes to the next CR LF and past its two bytes, so the text must
// have at least `number` lines.
std::string Line(const std::string& text, int number) {
  std::size_t start = 0;
  for (int i = 1; i < number; ++i)
    start = text.find("\r\n", start) + 2;
  return text.substr(start, text.find("\r\n", start) - start);
}

TEST(WriteContourFile, SavedEllipsesReadBackShiftedOntoTheAxes) {
  struct Case {
    const char* name;
    const char* b;
    int lineNumber;
    const char* line;
    double height;
  };
  // The 20000 points start at the left end, so half a turn later, at 1 + 10000, comes the right
  // end, and at 1 + 15000 the bottom. There y = -10 fills its eight characters and is set apart by
  // a blank, which the read below has to cope with.
  const Case cases[] = {
      {"default ellipse", "3", 10001, "  5.0000 -0.0000", 6},
      {"b = 10, its bottom set apart", "10", 15001, " -0.0000 -10.0000", 20},
  };
  for (const auto& c : cases) {
    const TempFolder folder;
    const std::string file = folder.File("ellipse.txt");
    const auto saved = Ellipse(c.b);
    ASSERT_EQ(saved->PointCount, 20000) << c.name;
    WriteContourFile(*saved, file);
    const std::string text = FileBytes(file);
    EXPECT_EQ(Line(text, 1), " -5.0000  0.0000") << c.name;
    EXPECT_EQ(Line(text, c.lineNumber), c.line) << c.name;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << c.name;
    EXPECT_NE(text.substr(text.size() - 4), "\r\n\r\n") << c.name;

    auto s = MarkedState();
    double shiftX = 0, shiftY = 0;
    ASSERT_EQ(ReadOutcome(*s, file, {{}, &shiftX, &shiftY}), "") << c.name;
    EXPECT_EQ(s->PointCount, 20000) << c.name;
    // The minima -5 and minus half the height are moved to 0, so the ellipse then spans 0 to 10 in
    // x and 0 to its height in y.
    EXPECT_EQ(shiftX, -5) << c.name;
    EXPECT_EQ(shiftY, -c.height / 2) << c.name;
    ExpectExtremesAndRectangle(*s, {0, 10, 0, c.height}, c.name);
    double worst = 0;
    for (int i = 1; i <= 20000; ++i) {
      worst = std::max(worst, std::fabs(s->PointX[i] - (saved->PointX[i] + 5)));
      worst = std::max(worst, std::fabs(s->PointY[i] - (saved->PointY[i] + c.height / 2)));
    }
    // Four decimals move a coordinate by at most half of 0.0001, which is 0.00005; the 1e-12
    // allows for floating-point error in the shift and the comparison.
    EXPECT_LE(worst, 0.00005 + 1e-12) << c.name;
  }
}

TEST(WriteFileAtomically, ReplacesTheFileAndKeepsItsMode) {
  const TempFolder folder;
  const std::string file = folder.Write("pts.txt", "old contents\r\n");
  chmod(file.c_str(), 0640);
  WriteFileAtomically(file, "new\r\n");
  EXPECT_EQ(FileBytes(file), "new\r\n");
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  // The mask drops the file type from st_mode and keeps the permission bits together with
  // set-user-ID, set-group-ID and sticky.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(Snapshot(folder.Path()).size(), 1u);  // no temporary file left
}

TEST(WriteFileAtomically, SaveThroughASymbolicLinkKeepsTheLink) {
  const TempFolder folder;
  std::filesystem::create_directory(folder.File("data"));
  std::filesystem::create_directory(folder.File("links"));
  const std::string real = folder.Write("data/pts.txt", "old contents\r\n");
  const std::string link = folder.File("links/pts.txt");
  // The relative target is resolved from the folder of the link, not from the working directory.
  // The two lie in different folders, so a save that took the wrong one would show in the
  // snapshot.
  std::filesystem::create_symlink("../data/pts.txt", link);

  WriteFileAtomically(link, "new\r\n");
  EXPECT_EQ(FileBytes(real), "new\r\n");
  const auto after = Snapshot(folder.Path());
  const std::map<std::string, std::string> expected = {{"data", "<dir>"},
                                                       {"data/pts.txt", "new\r\n"},
                                                       {"links", "<dir>"},
                                                       {"links/pts.txt", "-> ../data/pts.txt"}};
  EXPECT_EQ(after, expected);
}

TEST(WriteFileAtomically, ReadOnlyFileIsNotReplaced) {
  const TempFolder folder;
  const std::string file = folder.Write("pts.txt", "old contents\r\n");
  // Renaming over a file needs write permission on its folder only, so the file's own mode has to
  // be honoured separately. Root would pass that check, hence the child that becomes nobody.
  chmod(file.c_str(), 0444);
  // The folder is open to everyone, so only the file's own permission can refuse the save.
  chmod(folder.Path().c_str(), 0777);
  const auto save = [file] { return FaultText([&] { WriteFileAtomically(file, "new"); }); };
  const std::string error = geteuid() != 0 ? save() : InChildProcess([&] {
    if (setgid(Nobody) != 0 || setuid(Nobody) != 0) return std::string("cannot become nobody");
    return save();
  });
  EXPECT_EQ(error, "File access denied");
  const std::map<std::string, std::string> expected = {{"pts.txt", "old contents\r\n"}};
  EXPECT_EQ(Snapshot(folder.Path()), expected);
}

TEST(WriteFileAtomically, FailedSavesKeepTheOldFile) {
  struct Case {
    const char* name;
    // Prepares the folder and returns the save's target, or "" with a skip reason in `skip`.
    std::function<std::string(TempFolder&, std::string& skip)> prepare;
    const char* error;
  };
  // 20000 lines of 16 characters and CR LF make 360000 bytes, far more than the 64 KiB file system
  // in the first case can hold.
  const std::string bytes = ContourText(*Ellipse("3"));  // about 360 kB
  const Case cases[] = {
      {"full file system",
       [](TempFolder& f, std::string& skip) {
         // Large enough for the short old file but not for the new text, so the save fails while
         // writing. 28 is Linux's ENOSPC.
         if (!f.MountTmpfs("disk", 64 * 1024)) {
           skip = "cannot mount a tmpfs here";
           return std::string();
         }
         return f.Write("disk/pts.txt", "old contents\r\n");
       },
       "I/O error 28"},
      {"read-only folder",
       [](TempFolder& f, std::string& skip) {
         // 1 MiB would hold the new text, so the read-only remount is the only reason to fail,
         // with EROFS, 30 on Linux.
         if (!f.MountTmpfs("disk", 1 << 20)) {
           skip = "cannot mount a tmpfs here";
           return std::string();
         }
         const std::string file = f.Write("disk/pts.txt", "old contents\r\n");
         if (!f.RemountReadOnly("disk")) skip = "cannot remount the tmpfs read-only";
         return file;
       },
       "I/O error 30"},
      {"a directory as target",
       [](TempFolder& f, std::string&) {
         f.Write("pts.txt", "old contents\r\n");
         std::filesystem::create_directory(f.File("folder.txt"));
         return f.File("folder.txt");
       },
       "File access denied"},
      {"a folder that does not exist",
       [](TempFolder& f, std::string&) {
         f.Write("pts.txt", "old contents\r\n");
         return f.File("none/pts.txt");
       },
       "Invalid filename"},
      {"empty name", [](TempFolder&, std::string&) { return std::string(); }, "Invalid filename"},
  };
  std::string skipped;
  for (const auto& c : cases) {
    TempFolder folder;
    std::string skip;
    const std::string target = c.prepare(folder, skip);
    // The reason decides, not the target: an empty target is a case of its own, and a failed
    // remount returns a file name along with its reason.
    if (!skip.empty()) {
      skipped += std::string(c.name) + " (" + skip + "); ";
      continue;
    }
    // Comparing whole snapshots shows both that the old file kept its contents and that no
    // temporary file stayed behind.
    const auto before = Snapshot(folder.Path());
    EXPECT_EQ(FaultText([&] { WriteFileAtomically(target, bytes); }), c.error) << c.name;
    EXPECT_EQ(Snapshot(folder.Path()), before) << c.name;
  }
  // GTEST_SKIP returns from the test, so it has to wait until the remaining cases have run.
  if (!skipped.empty()) GTEST_SKIP() << "not run: " << skipped;
}

}  // namespace
}  // namespace rectfit
