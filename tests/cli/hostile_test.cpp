// rectfit-cli run as a program on what a person may hand it by mistake, and on disks that fail:
// every run ends by itself with a result or the system's error and exit code 1, with bounded
// memory, and a save that fails leaves the earlier file as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>

#include "process.h"
#include "tempfolder.h"
#include "warninglines.h"

namespace rectfit::testing {
namespace {

using namespace std::string_literals;

// The reader holds one chunk of the file at a time, so no file takes more memory than a small
// one does; less than the 10 MB of the largest file here is left for noise.
constexpr long MemoryMarginKb = 8 * 1024;

std::string RandomBytes(std::size_t size) {
  std::mt19937 random(8);
  std::string bytes(size, '\0');
  for (char& byte : bytes)
    byte = static_cast<char>(random());
  return bytes;
}

std::string Repeated(const std::string& piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i)
    text += piece;
  return text;
}

/// Whether the run ended by itself, without a signal.
::testing::AssertionResult EndedCleanly(const ProgramRun& run) {
  if (run.hung) return ::testing::AssertionFailure() << "still running at the limit";
  if (run.signal != 0) return ::testing::AssertionFailure() << "ended by signal " << run.signal;
  return ::testing::AssertionSuccess();
}

/// The memory that a run on a five-point contour file takes.
long SmallFileMemoryKb() {
  const TempFolder folder;
  const std::string square = folder.Write("square.txt", "0 0\n4 0\n4 3\n0 3\n0 0\n");
  const ProgramRun run = RunProgram(RECTFIT_CLI, {"--locale", "C", "--file", square});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return run.peakMemoryKb;
}

const std::string DefaultResults =
    "Type I error: 0.0966033375332495\n"
    "Type II error: 0.0949016772324343\n"
    "Moves: 8\n"
    "Exact type I error: 0.0966604469192698\n"
    "Exact type II error: 0.0894368238488769\n";

/// The expected message with FILE standing for the file's name.
std::string Named(std::string text, const std::string& file) {
  const std::size_t at = text.find("FILE");
  if (at != std::string::npos) text.replace(at, 4, file);
  return text;
}

TEST(HostileFiles, EveryFileEndsWithAResultOrTheSystemsError) {
  struct Row {
    const char* name;
    // Prepares the folder and returns the name given to --file.
    std::function<std::string(const TempFolder&)> file;
    int code;
    const char* out;
    const char* err;
    bool boundByPermissions = false;  // run by a user whom file permissions bind
  };
  const Row rows[] = {
      {"1 MiB of random bytes",
       [](const TempFolder& f) { return f.Write("random.txt", RandomBytes(1 << 20)); }, 1, "",
       "rectfit-cli: FILE:1: Invalid numeric input.\n"},
      // No point: the run divides the cut area 0 by the contour area 0.
      {"a million blanks",
       [](const TempFolder& f) { return f.Write("blanks.txt", std::string(1000000, ' ')); }, 1, "",
       "rectfit-cli: FILE: Invalid floating point operation. The file holds no points.\n"},
      {"an empty file", [](const TempFolder& f) { return f.Write("empty.txt", ""); }, 1, "",
       "rectfit-cli: FILE: Invalid floating point operation. The file holds no points.\n"},
      {"line ends without lines, CR only",
       [](const TempFolder& f) { return f.Write("cr.txt", std::string(1000, '\r')); }, 1, "",
       "rectfit-cli: FILE: Invalid floating point operation. The file holds no points.\n"},
      {"NUL bytes only",
       [](const TempFolder& f) { return f.Write("nul-only.txt", std::string(1000, '\0')); }, 1, "",
       "rectfit-cli: FILE: Invalid floating point operation. The file holds no points.\n"},
      {"a 10 MB run of digits",
       [](const TempFolder& f) { return f.Write("digits.txt", std::string(10000000, '7')); }, 1, "",
       "rectfit-cli: FILE:1: Floating point overflow.\n"},
      {"NUL bytes between the numbers",
       [](const TempFolder& f) {
         return f.Write("nul.txt",
                        "1\0 2\0\n\0"
                        "3 4\n"s);
       },
       0,
       "Type I error: 0\nType II error: 0\nMoves: 0\n"
       "Exact type I error: —\nExact type II error: —\n",
       ""},
      {"200000 valid points",
       [](const TempFolder& f) { return f.Write("many.txt", Repeated("1.5 2.5\r\n", 200000)); }, 1,
       "", "rectfit-cli: FILE:100001: Too many contour points (more than 100000).\n"},
      {"a number beyond the double range",
       [](const TempFolder& f) { return f.Write("big.txt", "0 0\n1e400 1\n"); }, 1, "",
       "rectfit-cli: FILE:2: Floating point overflow.\n"},
      // Sparse: the bytes read as NUL without taking room on disk.
      {"a sparse 10 GiB file",
       [](const TempFolder& f) {
         const std::string file = f.Write("huge.txt", "");
         std::filesystem::resize_file(file, std::uintmax_t{10} << 30);
         return file;
       },
       1, "", "rectfit-cli: FILE: Contour file too large (more than 101000000 bytes).\n"},
      {"a valid square, then 2 GiB of NUL bytes",
       [](const TempFolder& f) {
         const std::string file = f.Write("padded.txt", "0 0\n4 0\n4 3\n0 3\n0 0\n");
         std::filesystem::resize_file(file, std::uintmax_t{2} << 30);
         return file;
       },
       1, "", "rectfit-cli: FILE: Contour file too large (more than 101000000 bytes).\n"},
      {"a directory", [](const TempFolder& f) { return f.Path().string(); }, 1, "",
       "rectfit-cli: FILE: File access denied.\n"},
      // Opened without waiting for a writer, it reads as empty at once: no point.
      {"a FIFO without a writer",
       [](const TempFolder& f) {
         const std::string fifo = f.File("pipe.txt");
         mkfifo(fifo.c_str(), 0644);
         return fifo;
       },
       1, "", "rectfit-cli: FILE: Invalid floating point operation. The file holds no points.\n"},
      // A device that never ends is read as a stream to a byte beyond the size bound.
      {"a device without an end", [](const TempFolder&) { return std::string("/dev/zero"); }, 1, "",
       "rectfit-cli: FILE: Contour file too large (more than 101000000 bytes).\n"},
      {"a file that vanished",
       [](const TempFolder& f) {
         const std::string file = f.Write("gone.txt", "0 0\n1 1\n");
         std::filesystem::remove(file);
         return file;
       },
       1, "", "rectfit-cli: FILE: File not found.\n"},
      {"no read permission",
       [](const TempFolder& f) {
         const std::string file = f.Write("secret.txt", "0 0\n1 0\n1 1\n");
         chmod(file.c_str(), 0);
         chmod(f.Path().c_str(), 0711);  // nobody may pass through the folder, not read the file
         return file;
       },
       1, "", "rectfit-cli: FILE: File access denied.\n", true},
  };
  const long memoryBoundKb = SmallFileMemoryKb() + MemoryMarginKb;
  const ProgramBoundByPermissions bound(RECTFIT_CLI);
  std::string skipped;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.boundByPermissions && !bound.Unavailable().empty()) {
      skipped += std::string(skipped.empty() ? "" : ", ") + row.name;
      continue;
    }
    const TempFolder folder;
    const std::string file = row.file(folder);
    const std::vector<std::string> args = {"--locale", "C", "--file", file};
    const ProgramRun run = row.boundByPermissions ? bound.Run(args) : RunProgram(RECTFIT_CLI, args);
    EXPECT_TRUE(EndedCleanly(run));
    EXPECT_LE(run.peakMemoryKb, memoryBoundKb);
    EXPECT_EQ(run.exitCode, row.code);
    EXPECT_EQ(run.out, row.out);
    EXPECT_EQ(WithoutWarnings(run.err), Named(row.err, file));
  }
  if (!skipped.empty()) GTEST_SKIP() << "not run (" << bound.Unavailable() << "): " << skipped;
}

TEST(HostileFiles, ResultsThatCannotBeWrittenAreAnError) {
  const ProgramRun run = RunProgram(RECTFIT_CLI, {"--locale", "C"}, {.closedOutput = true});
  EXPECT_TRUE(EndedCleanly(run));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "rectfit-cli: I/O error 32 (Broken pipe).\n");
}

TEST(HostileFiles, ABatchsResultsThatCannotBeWrittenNameStandardOutput) {
  const ProgramRun run =
      RunProgram(RECTFIT_CLI, {"--locale", "C", "--jsonl"}, {.closedOutput = true});
  EXPECT_TRUE(EndedCleanly(run));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "rectfit-cli: (standard output): I/O error 32 (Broken pipe).\n");
}

/// A GeoJSON Polygon whose first position is nested `depth` arrays deep, on its second line.
std::string DeeplyNested(int depth) {
  return "{\"type\": \"Polygon\",\n\"coordinates\": " + std::string(depth, '[') + "0" +
         std::string(depth, ']') + "}";
}

TEST(HostileFiles, NestingBeyondAPositionIsAFaultOfTheFileInASingleRunAndABatch) {
  // 140 KB: deep enough to run the stack out of a reader that recursed through it.
  constexpr int Depth = 70000;
  const TempFolder folder;
  const std::string deep = folder.Write("deep.geojson", DeeplyNested(Depth));
  const std::string fault =
      "rectfit-cli: " + deep +
      ":2: $.coordinates[0][0][0]: a number expected, found an array: a Polygon's coordinates "
      "nest 3 arrays deep; expected GeoJSON";
  const ProgramRun single = RunProgram(RECTFIT_CLI, {"--locale", "C", deep});
  EXPECT_TRUE(EndedCleanly(single));
  EXPECT_EQ(single.exitCode, 1);
  EXPECT_EQ(single.err.rfind(fault, 0), 0u) << single.err;

  const std::string square = folder.Write("square.txt", "0 0\n4 0\n4 3\n0 3\n0 0\n");
  const ProgramRun batch = RunProgram(
      RECTFIT_CLI, {"--locale", "C", "--jsonl", "--jobs", "4", square, deep, square, square});
  EXPECT_TRUE(EndedCleanly(batch));
  EXPECT_EQ(batch.exitCode, 1);
  EXPECT_EQ(std::count(batch.out.begin(), batch.out.end(), '\n'), 4) << batch.out;
  EXPECT_EQ(batch.err.rfind(fault, 0), 0u) << batch.err;
}

/// AddressSanitizer keeps freed memory aside and gives every block a margin: peaks measured
/// under it say nothing of the reader's own.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool AddressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool AddressSanitized = true;
#else
constexpr bool AddressSanitized = false;
#endif
#else
constexpr bool AddressSanitized = false;
#endif

/// The most memory a reader may take beyond a small file's run, for each byte of its file.
constexpr long MemoryPerFileByte = 6;

TEST(HostileFiles, EveryReadersPeakStaysWithinSixTimesItsFile) {
  if (AddressSanitized) GTEST_SKIP() << "peaks under AddressSanitizer are its own";
  // Large enough that a reader building a tree of the document or a field list takes several
  // times the bound, small enough to write and read in a moment.
  constexpr std::size_t Size = 8 * 1000 * 1000;
  const TempFolder folder;
  const auto fill = [](std::string head, const std::string& piece, const std::string& tail) {
    while (head.size() + piece.size() + tail.size() <= Size)
      head += piece;
    return head + tail;
  };
  const struct Row {
    const char* name;
    std::string text;
    std::vector<std::string> options = {};
  } rows[] = {
      {"many.geojson", fill(R"({"type":"Polygon","coordinates":[[)", "[1,2],", "[1,2]]]}")},
      {"nested.geojson", fill(R"({"type":"Polygon","bbox":)", "[", "")},
      {"header.csv", fill("x", ",", "y\n0,0\n1,0\n1,1\n")},
      {"many.wkt", fill("POLYGON ((", "1 2,", "1 2))")},
      {"rings.wkt", fill("POLYGON ((0 0, 1 0, 1 1, 0 0)", ",(1 2)", ")")},
      {"layer.geojson", fill(R"({"type":"FeatureCollection","features":[)",
                             R"({"type":"Feature","properties":{},"geometry":null},)",
                             R"({"type":"Feature","properties":{},"geometry":null}]})")},
  };
  const long smallKb = SmallFileMemoryKb();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string file = folder.Write(row.name, row.text);
    const ProgramRun run = RunProgram(RECTFIT_CLI, {"--locale", "C", file});
    EXPECT_TRUE(EndedCleanly(run));
    EXPECT_LE(run.peakMemoryKb,
              smallKb + MemoryPerFileByte * static_cast<long>(row.text.size()) / 1024);
  }
  // A batch holds the files of its running jobs at once, whatever their number.
  std::vector<std::string> batch{"--locale", "C", "--jsonl", "--jobs", "4"};
  const std::string many = folder.Write("b.geojson", rows[0].text);
  for (int i = 0; i < 4; ++i)
    batch.push_back(many);
  const ProgramRun run = RunProgram(RECTFIT_CLI, batch);
  EXPECT_TRUE(EndedCleanly(run));
  EXPECT_LE(run.peakMemoryKb,
            smallKb + 4 * MemoryPerFileByte * static_cast<long>(rows[0].text.size()) / 1024);
}

TEST(HostileFiles, AnOutputOnAPipeThatWentAwayStopsTheRun) {
  struct Row {
    const char* option;  // written to standard output
    const char* later;   // an output written after it, which must not be written; or none
    bool resultsFirst;   // the results (on standard error) come before it
  };
  const Row rows[] = {
      {"--save", "--picture", false},     {"--records", "--graph", false},
      {"--frontier", "--picture", false}, {"--picture", "--graph", true},
      {"--graph", nullptr, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.option);
    const TempFolder folder;
    std::vector<std::string> args = {"--locale", "C", row.option, "-"};
    if (row.later != nullptr) args.insert(args.end(), {row.later, folder.File("later.png")});
    const ProgramRun run = RunProgram(RECTFIT_CLI, args, {.closedOutput = true});
    EXPECT_TRUE(EndedCleanly(run));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, (row.resultsFirst ? DefaultResults : "") +
                           "rectfit-cli: (standard output): I/O error 32 (Broken pipe).\n");
    EXPECT_TRUE(Snapshot(folder.Path()).empty());
  }
}

TEST(HostileFiles, ClosedStandardDescriptorsTakeNoFile) {
  struct Row {
    const char* name;
    std::vector<int> closed;
    std::vector<std::string> args;  // after --locale C; PNG stands for a picture in the folder
    int code;
    const char* out;
    const char* err;
    bool picture;  // the picture is written
  };
  const std::string square = std::string(RECTFIT_TEST_DATA) + "/square.txt";
  const Row rows[] = {
      // The results cannot be written: an error, and the contour read as it stands.
      {"standard output closed",
       {1},
       {"--file", "-", "--picture", "PNG"},
       1,
       "",
       "rectfit-cli: I/O error 9 (Bad file descriptor).\n",
       false},
      {"standard output closed, the results as JSON",
       {1},
       {"--file", "-", "--json"},
       1,
       "",
       "rectfit-cli: I/O error 9 (Bad file descriptor).\n",
       false},
      {"standard error closed",
       {2},
       {"--file", "-", "--picture", "PNG"},
       0,
       "Type I error: 0\nType II error: 0\nMoves: 0\nExact type I error: 0\n"
       "Exact type II error: 0\n",
       "",
       true},
      {"standard input closed",
       {0},
       {"--file", "-"},
       1,
       "",
       "rectfit-cli: (standard input): I/O error 9 (Bad file descriptor).\n",
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TempFolder folder;
    const std::string png = folder.File("picture.png");
    std::vector<std::string> args = {"--locale", "C"};
    for (const std::string& arg : row.args)
      args.push_back(arg == "PNG" ? png : arg);
    const ProgramRun run =
        RunProgram(RECTFIT_CLI, args, {.inputFile = square, .closed = row.closed});
    EXPECT_TRUE(EndedCleanly(run));
    EXPECT_EQ(run.exitCode, row.code);
    EXPECT_EQ(run.out, row.out);
    EXPECT_EQ(run.err, row.err);
    EXPECT_EQ(std::filesystem::exists(png), row.picture);
  }
}

TEST(FailedSaves, KeepTheEarlierFileForEveryOutput) {
  struct Row {
    const char* name;
    // Prepares the folder and returns the target, or "" with the reason in `skip`.
    std::function<std::string(TempFolder&, std::string& skip)> target;
    const char* err;
    bool boundByPermissions = false;  // run by a user whom file permissions bind
  };
  const auto oneTmpfs = [](TempFolder& f, std::string& skip, std::size_t size) {
    if (!f.MountTmpfs("disk", size)) skip = "cannot mount a tmpfs here";
    return skip.empty() ? f.Write("disk/out.txt", "earlier\r\n") : std::string();
  };
  const Row rows[] = {
      // One page: the earlier file fills it.
      {"a full file system",
       [&](TempFolder& f, std::string& skip) { return oneTmpfs(f, skip, 4096); },
       "rectfit-cli: FILE: I/O error 28 (No space left on device).\n"},
      {"a read-only file system",
       [&](TempFolder& f, std::string& skip) {
         const std::string target = oneTmpfs(f, skip, 1 << 20);
         if (skip.empty() && !f.RemountReadOnly("disk")) skip = "cannot remount read-only";
         return target;
       },
       // Nobody may write there, whatever the permissions: no matter of access.
       "rectfit-cli: FILE: I/O error 30 (Read-only file system).\n"},
      {"a directory as target",
       [](TempFolder& f, std::string&) {
         f.Write("out.txt", "earlier\r\n");
         std::filesystem::create_directory(f.File("folder.txt"));
         return f.File("folder.txt");
       },
       "rectfit-cli: FILE: File access denied.\n"},
      {"a folder that does not exist",
       [](TempFolder& f, std::string&) {
         f.Write("out.txt", "earlier\r\n");
         return f.File("none/out.txt");
       },
       "rectfit-cli: FILE: Invalid filename.\n"},
      {"a file its owner made read-only",
       [](TempFolder& f, std::string&) {
         const std::string target = f.Write("out.txt", "earlier\r\n");
         chmod(target.c_str(), 0444);
         chmod(f.Path().c_str(), 0777);  // only the file's own permission can refuse the save
         return target;
       },
       "rectfit-cli: FILE: File access denied.\n", true},
  };
  const ProgramBoundByPermissions bound(RECTFIT_CLI);
  std::string skipped;
  for (const Row& row : rows) {
    for (const char* option : {"--save", "--picture", "--graph"}) {
      SCOPED_TRACE(std::string(row.name) + ", " + option);
      TempFolder folder;
      std::string skip = row.boundByPermissions ? bound.Unavailable() : "";
      const std::string target = skip.empty() ? row.target(folder, skip) : "";
      if (!skip.empty()) {
        // Once for the row: the reason is the same for every option.
        const std::string entry = std::string(row.name) + " (" + skip + "); ";
        if (skipped.find(entry) == std::string::npos) skipped += entry;
        continue;
      }
      const auto before = Snapshot(folder.Path());
      const std::vector<std::string> args = {"--locale", "C", option, target};
      const ProgramRun run =
          row.boundByPermissions ? bound.Run(args) : RunProgram(RECTFIT_CLI, args);
      EXPECT_TRUE(EndedCleanly(run));
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(run.err, Named(row.err, target));
      EXPECT_EQ(Snapshot(folder.Path()), before);
    }
  }
  if (!skipped.empty()) GTEST_SKIP() << "not run: " << skipped;
}

TEST(FailedSaves, ASaveThroughASymbolicLinkReplacesItsFileAndKeepsTheLink) {
  struct Row {
    const char* option;
    const char* start;  // how the new file begins
  };
  const Row rows[] = {
      {"--save", " -5.0000  0.0000\r\n"},
      {"--picture", "\x89PNG"},
      {"--graph", "\x89PNG"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.option);
    const TempFolder folder;
    std::filesystem::create_directory(folder.File("data"));
    std::filesystem::create_directory(folder.File("links"));
    const std::string real = folder.Write("data/out", "earlier\r\n");
    const std::string link = folder.File("links/out");
    std::filesystem::create_symlink("../data/out", link);

    const ProgramRun run = RunProgram(RECTFIT_CLI, {"--locale", "C", row.option, link});
    EXPECT_TRUE(EndedCleanly(run));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, DefaultResults);
    EXPECT_EQ(FileBytes(real).rfind(row.start, 0), 0u);
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link), "../data/out");
    EXPECT_EQ(Snapshot(folder.Path()).size(), 4u);  // two folders, the file, the link
  }
}

/// `text` with each ' in it closed, escaped and reopened, for a shell's single quotes.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

TEST(SavesToTheProgramsOwnOutputs, AShellRedirectKeepsWhatTheFileHeld) {
  struct Row {
    const char* target;    // the path given to the option; LOG stands for the log file
    const char* redirect;  // how the shell opens the log file for rectfit-cli
    bool resultsInLog;     // the results printed after the save go to the log too
  };
  const Row rows[] = {
      {"/dev/stdout", ">>", true},
      {"/dev/stderr", "2>>", false},
      {"/dev/fd/3", "3>>", false},
      {"/proc/self/fd/1", ">>", true},
      // The log file named as itself, while it is the program's standard output.
      {"LOG", ">>", true},
  };
  struct Output {
    const char* option;
    const char* start;   // how what it writes begins
    bool beforeResults;  // written before the results are printed, else after them
  };
  const Output outputs[] = {
      {"--save", " -5.0000  0.0000\r\n", true},
      {"--records", "record,edge,", true},
      {"--picture", "\x89PNG", false},
      {"--graph", "\x89PNG", false},
  };
  const std::string results =
      "Type I error: 0.39375\n"
      "Type II error: 0.0571909584179366\n"
      "Moves: 24\n"
      "Exact type I error: 0.516732954907797\n"
      "Exact type II error: 0.270994336621479\n";
  // The coarse ellipse's figures mislead, and its warnings follow the results on stderr.
  const std::string warnings =
      "rectfit-cli: warning: The exact type II error of the final rectangle is 0.271, above the "
      "threshold 0.1.\n"
      "rectfit-cli: warning: The estimated type I error 0.3937 differs from the exact 0.5167 by "
      "more than 0.01.\n"
      "rectfit-cli: warning: The estimated type II error 0.05719 differs from the exact 0.271 by "
      "more than 0.01.\n";
  const std::string kept = "keep me\n";
  for (const Row& row : rows) {
    for (const Output& output : outputs) {
      SCOPED_TRACE(std::string(output.option) + " " + row.target + " " + row.redirect);
      const TempFolder folder;
      const std::string log = folder.Write("log.txt", kept);
      const std::string target = row.target == std::string("LOG") ? log : row.target;
      const std::string command = "exec " + Quoted(RECTFIT_CLI) + " --locale C --ellipse 5 3 3 " +
                                  output.option + " " + Quoted(target) + " " + row.redirect + " " +
                                  Quoted(log);
      const ProgramRun run = RunProgram("/bin/sh", {"-c", command});
      EXPECT_TRUE(EndedCleanly(run));
      EXPECT_EQ(run.exitCode, 0) << run.err;
      const std::string bytes = FileBytes(log);
      EXPECT_EQ(bytes.rfind(kept, 0), 0u);
      const bool resultsFirst = row.resultsInLog && !output.beforeResults;
      const bool warningsFirst = row.redirect == std::string("2>>") && !output.beforeResults;
      EXPECT_EQ(bytes.find(output.start), kept.size() + (resultsFirst ? results.size() : 0) +
                                              (warningsFirst ? warnings.size() : 0));
      if (row.resultsInLog) {
        EXPECT_EQ(bytes.find(results),
                  output.beforeResults ? bytes.size() - results.size() : kept.size());
      } else {
        EXPECT_EQ(run.out, results);
      }
      EXPECT_EQ(Snapshot(folder.Path()).size(), 1u);  // the log, and no temporary file
    }
  }
}

}  // namespace
}  // namespace rectfit::testing
