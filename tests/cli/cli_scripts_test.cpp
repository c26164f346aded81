// rectfit-cli in scripts and pipelines: numbers given with a point in every locale, messages that
// name the program, the file and the line, standard streams through real pipes, usage errors for
// outputs that would overwrite each other, the JSON's inputs and shift, and many contours in one
// call on several threads.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

#include "calculate/fieldconversion.h"
#include "cli/batch.h"
#include "cli/input.h"
#include "clirun.h"
#include "contour/contourfile.h"
#include "io/fileerror.h"
#include "pipes.h"
#include "tempfolder.h"
#include "testing.h"
#include "ui/qtlocale.h"
#include "windowstate.h"

namespace rectfit {
namespace {

using testing::CliRun;
using testing::PipedRun;
using testing::RunPiped;
using testing::RunWith;
using testing::TempFolder;
using namespace std::string_literals;

// A unit square at (-10, -10): the reader shifts it onto the axes by (10, 10).
constexpr const char* ShiftedSquare = "-10 -10\n-8 -10\n-8 -9\n-10 -9\n-10 -10\n";

/// The text of a JSON field as printed, up to the next comma or brace at its own level.
std::string JsonField(const std::string& json, const std::string& name) {
  // The first match anywhere in the text wins, at whatever depth it stands, so a name that could
  // also occur elsewhere is looked up in two steps: JsonField(JsonField(out, "inputs"), "file")
  // cuts out the object first and searches only in that.
  const std::size_t at = json.find("\"" + name + "\": ");
  if (at == std::string::npos) return "missing";
  // The four characters added are the two quotes, the colon and the space: for "step" found at 0,
  // the value begins at 8. The space is part of the search, so the printed form has to be exactly
  // one space after the colon.
  const std::size_t start = at + name.size() + 4;
  int depth = 0;
  std::size_t end = start;
  for (; end < json.size(); ++end) {
    const char c = json[end];
    if (c == '{' || c == '[') ++depth;
    // The closing bracket of the enclosing object is met at depth 0 and ends the value; one that
    // belongs to the value only lowers the depth. In {"a": {"x": 1, "y": 2}, "b": 3} the value of
    // "a" passes its inner comma at depth 1, returns to 0 at its own brace and ends at the comma
    // before "b". Quotes are not tracked, so a comma within a string value ends the field unless
    // the string lies inside a nested object.
    if ((c == '}' || c == ']') && depth-- == 0) break;
    if (c == ',' && depth == 0) break;
  }
  return json.substr(start, end - start);
}

// A newline at the end of the text adds no empty last line, and an empty text gives no lines at
// all, so size() counts the printed lines. Blank lines in between are kept and counted.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// Each case goes through the command line, and the number is read back from the JSON, which prints
// a point in every locale. The last two checks compare the two converters directly, to show that
// only options take the extra point.
TEST(CliNumbers, APointIsADecimalPointInEveryLocale) {
  struct Case {
    const char* locale;
    std::vector<std::string> args;
    // An empty name marks a case that has to fail; value then holds all of stderr instead of a
    // number.
    const char* field;  // of "inputs"
    const char* value;  // the number, or the whole message when the run fails
  };
  const Case cases[] = {
      {"ru_RU", {"--step", "0.5"}, "step", "0.5"},
      {"ru_RU", {"--step", "0,5"}, "step", "0.5"},
      {"de_DE", {"--step", "0.2"}, "step", "0.2"},
      {"ru_RU", {"--ellipse", "5.5", "3,5", "1e2"}, "b", "3.5"},
      {"C", {"--step", " -0.25e0 "}, "step", "-0.25"},
      // The locale's own separator is the only other one, and a number has one point at most.
      {"C",
       {"--step", "0,5"},
       "",
       "rectfit-cli: --step: '0,5' is not a valid floating point value.\nRun with --help for more "
       "information.\n"},
      {"de_DE",
       {"--step", "1.000,5"},
       "",
       "rectfit-cli: --step: '1.000,5' is not a valid floating point value.\nRun with --help for "
       "more information.\n"},
  };
  for (const Case& c : cases) {
    // The threshold is written with a point in each run, so the ru_RU and de_DE cases with a comma
    // in their own option also mix both separators on one command line.
    std::vector<std::string> args{"--json", "--locale", c.locale, "--threshold", "0.5"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun run = RunWith(args);
    // A number that cannot be read is a mistake of the command line, hence exit code 2 and the
    // hint about --help; a fault in a contour file gives 1 instead, as in CliMessages.
    if (std::string_view(c.field).empty()) {
      EXPECT_EQ(run.code, 2) << c.locale << " " << c.args[1];
      EXPECT_EQ(run.err, c.value) << c.locale << " " << c.args[1];
    } else {
      ASSERT_EQ(run.code, 0) << c.locale << " " << c.args[1] << ": " << run.err;
      EXPECT_EQ(JsonField(JsonField(run.out, "inputs"), c.field), c.value) << c.locale;
    }
  }
  // The windows' fields keep to the locale's separator.
  EXPECT_THROW(FieldToReal("0.5", NumberLocaleOf(QLocale("ru_RU"))), Fault);
  // The same text that the field rejects in ru_RU is accepted as an option, and has to give
  // exactly the value that the field reads from the locale's own form.
  EXPECT_EQ(OptionToReal("0.5", NumberLocaleOf(QLocale("ru_RU"))),
            FieldToReal("0,5", NumberLocaleOf(QLocale("ru_RU"))));
}

// Each faulty text is read twice, once by the program and once by ReadContourFile directly. The
// first has to put the file and the line in front of the message, the second has to carry the line
// apart from a message that lacks it.
TEST(CliMessages, NameTheFileAndTheLineOfTheFault) {
  const TempFolder folder;
  struct Case {
    const char* name;
    const char* text;
    const char* tail;  // after "rectfit-cli: FILE"
    int line;          // as the reader's fault carries it
  };
  const Case cases[] = {
      {"a word on line 3", "1 1\r\n2 2\r\nabc 3\r\n4 4\r\n", ":3: Invalid numeric input.", 3},
      {"a y on a later line", "1\n\n\n2x\n", ":4: Invalid numeric input.", 4},
      {"after blank lines", "\n\n0 0\n1 1,5\n", ":4: Invalid numeric input.", 4},
      {"beyond the double range", "0 0\n1 1\n1e400 2\n", ":3: Floating point overflow.", 3},
  };
  for (const Case& c : cases) {
    const std::string file = folder.Write("pts.txt", c.text);
    // The locale is fixed to C because one case relies on it: "1,5" is a faulty number only where
    // the comma is not the decimal separator.
    const CliRun run = RunWith({"--locale", "C", "--file", file});
    EXPECT_EQ(run.code, 1) << c.name;
    EXPECT_EQ(run.err, "rectfit-cli: " + file + c.tail + "\n") << c.name;
    EXPECT_TRUE(run.out.empty()) << c.name;

    // The window's message is the system's own, without the line.
    auto state = testing::FreshState();
    try {
      ReadContourFile(*state, file, state->LoopIndex);
      ADD_FAILURE() << c.name << ": read without a fault";
    } catch (const FileFault& fault) {
      EXPECT_EQ(fault.Line(), c.line) << c.name;
      // The tail is cut down to the bare message: 4 characters of ":3: " go at the front and the
      // full stop goes at the end, which makes size - 5 in all. ":3: Invalid numeric input." has
      // 26 characters, and the 21 from position 4 are "Invalid numeric input". This holds for line
      // numbers of one digit only.
      EXPECT_EQ(std::string(fault.what()),
                std::string(c.tail).substr(4, std::string(c.tail).size() - 5))
          << c.name;
    }
  }
}

TEST(CliStreams, AContourFromStandardInput) {
  const TempFolder folder;
  const std::string square = folder.Write("square.txt", ShiftedSquare);
  const std::string bad = folder.Write("bad.txt", "0 0\n1 0\n1 one\n");
  // The expected corners are the bounds of ShiftedSquare as written, before the reader's shift by
  // (10, 10), so a match also shows that the shift is undone in the output.
  const std::string rectangle = "{\"xmin\": -10, \"xmax\": -8, \"ymin\": -10, \"ymax\": -9}";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // The first member is text sent through a pipe, the second a file to redirect from; a case
    // fills one and leaves the other empty.
    testing::PipedInput input;
    int code;
    std::string piece;  // of stdout, or all of stderr when the run fails
  };
  const Case cases[] = {
      {"a pipe as -", {"--file", "-"}, {ShiftedSquare, {}}, 0, rectangle},
      {"a pipe as /dev/stdin", {"--file", "/dev/stdin"}, {ShiftedSquare, {}}, 0, rectangle},
      {"a redirected file as -", {"--file", "-"}, {"", square}, 0, rectangle},
      {"a redirected file as /dev/stdin", {"--file", "/dev/stdin"}, {"", square}, 0, rectangle},
      {"a bad line through a pipe",
       {"--file", "-"},
       {"0 0\n1 0\n1 one\n", {}},
       1,
       "rectfit-cli: (standard input):3: Invalid numeric input.\n"},
      {"a bad line through /dev/stdin",
       {"--file", "/dev/stdin"},
       {"", bad},
       1,
       "rectfit-cli: /dev/stdin:3: Invalid numeric input.\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"--locale", "C", "--json", "--step", "0.5"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const PipedRun run = RunPiped(RECTFIT_CLI, args, c.input);
    // A run that hung has no exit code or output worth comparing, so the test stops here instead
    // of reporting follow-on failures.
    ASSERT_FALSE(run.hung) << c.name;
    EXPECT_EQ(run.exitCode, c.code) << c.name << ": " << run.err;
    if (c.code == 0) {
      EXPECT_EQ(JsonField(run.out, "input_rectangle"), c.piece) << c.name << ": " << run.out;
      EXPECT_EQ(run.err, "") << c.name;
    } else {
      // The name in the message follows what was typed: "-" is reported as (standard input), while
      // /dev/stdin keeps its own name, although both read the same stream.
      EXPECT_EQ(run.err, c.piece) << c.name;
    }
  }
}

TEST(CliStreams, AContourReadOnceServesThePictureToo) {
  // The picture reruns the approximation from its inputs; standard input is read only once.
  const TempFolder folder;
  // Each run draws to its own file, so both pictures are still there for the comparison of their
  // bytes at the end.
  const std::string fromPipe = folder.File("pipe.png"), fromFile = folder.File("file.png");
  const std::string square = folder.Write("square.txt", ShiftedSquare);
  const PipedRun piped =
      RunPiped(RECTFIT_CLI, {"--locale", "C", "--file", "-", "--picture", fromPipe, "--moves"},
               {ShiftedSquare, {}});
  ASSERT_EQ(piped.exitCode, 0) << piped.err;
  const PipedRun file =
      RunPiped(RECTFIT_CLI, {"--locale", "C", "--file", square, "--picture", fromFile, "--moves"});
  ASSERT_EQ(file.exitCode, 0) << file.err;
  // The same points arrive by two routes, so the figures and the picture have to agree exactly. A
  // second attempt to read the pipe would find it at its end, and the picture would then lack the
  // contour.
  EXPECT_EQ(piped.out, file.out);
  EXPECT_EQ(testing::FileBytes(fromPipe), testing::FileBytes(fromFile));
}

/// How many times `file` was opened while `run` ran, as inotify saw it.
int OpensDuring(const std::string& file, const std::function<void()>& run) {
  // Without IN_NONBLOCK the read loop below would wait forever once the queue is empty; with it,
  // read returns -1 and the loop ends. IN_CLOEXEC keeps the descriptor out of the program that run
  // starts.
  const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  EXPECT_GE(watcher, 0);
  // Closes are watched too: the queue merges an event into the same one before it, and an open
  // after a close is not the same.
  EXPECT_GE(inotify_add_watch(watcher, file.c_str(), IN_OPEN | IN_CLOSE), 0);
  // The watch has to be in place before this call, since inotify reports only what happens after
  // the watch was added.
  run();
  // The events wait in the queue until they are read; each one is a header, with no name for a
  // watched file.
  int opens = 0;
  // The events are read in place through a pointer to inotify_event, so the buffer needs that
  // type's alignment, which a plain char array does not promise.
  alignas(inotify_event) char buffer[4096];
  for (ssize_t count; (count = read(watcher, buffer, sizeof buffer)) > 0;) {
    for (ssize_t at = 0; at < count;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      opens += (event->mask & IN_OPEN) != 0 ? 1 : 0;
      // An event takes the header plus len bytes of name, so the step has to include len even
      // though it is 0 here; one read can return several events back to back.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  close(watcher);
  return opens;
}

TEST(CliStreams, EveryInputIsOpenedOnceWhateverTheRunDraws) {
  // The run, the replays of both windows and a turned frame all take the points read once; a
  // list of files is read once too.
  const TempFolder folder;
  const std::string square = folder.Write("square.txt", ShiftedSquare);
  const std::string geojson = folder.Write(
      "square.geojson",
      R"({"type": "Polygon", "coordinates": [[[-10, -10], [-8, -10], [-8, -9], [-10, -9]]]})");
  const std::string list = folder.Write("list.txt", square + "\n" + geojson + "\n");
  const std::string picture = folder.File("picture.png"), graph = folder.File("graph.png");
  struct Case {
    const char* Name;
    // The watched file need not be the one named on the command line: one case watches the list
    // itself, another a file that only the list mentions.
    std::string Watched;
    std::vector<std::string> Args;
  };
  const std::vector<Case> cases = {
      {"the figures alone", square, {"--file", square}},
      {"the picture and the graph",
       square,
       {"--file", square, "--picture", picture, "--graph", graph, "--moves"}},
      {"GeoJSON with both windows",
       geojson,
       {"--file", geojson, "--picture", picture, "--graph", graph}},
      {"from the axes",
       square,
       {"--file", square, "--shift-to-axes", "--picture", picture, "--graph", graph}},
      {"at an angle",
       square,
       {"--file", square, "--angle", "30", "--picture", picture, "--graph", graph}},
      {"at the best angle",
       square,
       {"--file", square, "--optimum", "--orientation", "best", "--optimum-step", "0.5",
        "--picture", picture}},
      {"with the best rectangle", square, {"--file", square, "--optimum", "--picture", picture}},
      {"a list of files", list, {"--jsonl", "--files-from", list}},
      {"a file of the list", geojson, {"--jsonl", "--files-from", list}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--locale", "C"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    PipedRun run;
    // The watch covers the whole life of the process, so an open by any of the windows' replays
    // counts as well. A count of 0 would fail too, as it would mean that the input was not read
    // through this file at all.
    const int opens = OpensDuring(c.Watched, [&] { run = RunPiped(RECTFIT_CLI, args); });
    EXPECT_EQ(run.exitCode, 0) << c.Name << '\n' << run.err;
    EXPECT_EQ(opens, 1) << c.Name;
  }
}

TEST(CliStreams, AFifoWithAWriterIsReadToItsEnd) {
  const TempFolder folder;
  const std::string fifo = folder.File("contour.fifo");
  // The writer thread opens this path, so the test cannot go on without the FIFO.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The writer opens once rectfit-cli has opened the FIFO, and writes in two pieces.
  std::thread writer([&] {
    // Opening a FIFO for writing blocks until some process has it open for reading, which is what
    // puts the two sides in order without a signal between them.
    const int fd = open(fifo.c_str(), O_WRONLY);
    const std::string text = ShiftedSquare;
    // Ten bytes end in the middle of a line: the eight of "-10 -10\n" and then "-8". A reader that
    // took the pause for the end of the contour would see an incomplete second point; the right
    // one waits and joins both pieces.
    EXPECT_GT(write(fd, text.data(), 10), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_GT(write(fd, text.data() + 10, text.size() - 10), 0);
    // The close is what the reader sees as the end of the file; until then it has to keep waiting
    // for more.
    close(fd);
  });
  const PipedRun run = RunPiped(RECTFIT_CLI, {"--locale", "C", "--json", "--file", fifo});
  // The thread has to be joined before the test returns, because destroying a std::thread that is
  // still joinable ends the whole process.
  writer.join();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // All five lines count, the closing point that repeats the first one included.
  EXPECT_EQ(JsonField(run.out, "points"), "5");
}

// A reference run writes its outputs to files and its results to stdout. Each case then sends one
// output to stdout with "-", and the results have to turn up unchanged on stderr, so that the two
// do not mix in one stream.
TEST(CliStreams, OutputsOnStandardOutputWithTheResultsOnStandardError) {
  const TempFolder folder;
  const std::string saved = folder.File("saved.txt"), records = folder.File("records.csv");
  const PipedRun reference =
      RunPiped(RECTFIT_CLI, {"--locale", "C", "--save", saved, "--records", records});
  ASSERT_EQ(reference.exitCode, 0) << reference.err;
  struct Case {
    const char* option;
    std::string expected;  // stdout, or how it begins
    // The text outputs are compared byte for byte with the reference files; for the images only
    // the first six bytes of the PNG signature are checked, which shows that nothing was printed
    // ahead of the image.
    bool whole;
  };
  const Case cases[] = {
      {"--save", testing::FileBytes(saved), true},
      {"--records", testing::FileBytes(records), true},
      {"--picture", "\x89PNG\r\n", false},
      {"--graph", "\x89PNG\r\n", false},
  };
  for (const Case& c : cases) {
    const PipedRun run = RunPiped(RECTFIT_CLI, {"--locale", "C", c.option, "-"});
    EXPECT_EQ(run.exitCode, 0) << c.option << ": " << run.err;
    EXPECT_EQ(run.err, reference.out) << c.option;
    if (c.whole) {
      EXPECT_EQ(run.out, c.expected) << c.option;
    } else {
      EXPECT_EQ(run.out.substr(0, c.expected.size()), c.expected) << c.option;
    }
  }
}

// The folder is laid out so that one file can be reached under several names. Each case has to be
// refused as a usage error before anything is written, which the snapshots of the folder confirm.
TEST(CliUsage, ClashingOptionsAreUsageErrors) {
  TempFolder folder;
  const std::string file = folder.Write("pts.txt", ShiftedSquare);
  const std::string out = folder.File("out");
  std::filesystem::create_directory(folder.File("sub"));
  // The target does not exist yet, so the link dangles: the clash between "out" and "link" has to
  // be found from the paths, as there is no file to compare.
  std::filesystem::create_symlink(out, folder.File("link"));
  // The folder link makes sub/x and sublink/x the same place although neither file exists; only
  // resolving the parent folder shows it.
  std::filesystem::create_symlink(folder.File("sub"), folder.File("sublink"));
  folder.Write("existing", "earlier");
  // A hard link is a second name of equal rank with nothing to resolve, so the clash shows only in
  // the identity of the file itself.
  std::filesystem::create_hard_link(folder.File("existing"), folder.File("hard"));
  std::filesystem::create_symlink(folder.File("existing"), folder.File("inputlink"));
  // The list names pts.txt, so an output onto pts.txt can be refused only after the list has been
  // read.
  folder.Write("list", file + "\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // Where this is just "--", the case asks only that the message begins with the name of an
    // option and leaves the rest open.
    const char* message;  // the start of the first line after "rectfit-cli: "
  };
  const Case cases[] = {
      {"a file and the ellipse", {"--file", file, "--ellipse", "5", "3", "100"}, "--"},
      {"a list and the ellipse", {"--files-from", file, "--ellipse", "5", "3", "100"}, "--"},
      {"an unknown locale", {"--locale", "xx_bogus"}, "unknown locale 'xx_bogus' (--list-locales"},
      {"an empty locale", {"--locale", ""}, "unknown locale ''"},
      {"save and records to one file", {"--save", out, "--records", out}, "--save and --records"},
      {"picture and graph to one file",
       {"--picture", out, "--graph", folder.File("./sub/../out")},
       "--picture and --graph"},
      {"a link to the other file", {"--save", out, "--graph", folder.File("link")}, "--save and"},
      {"a folder reached through a link",
       {"--save", folder.File("sub/x"), "--records", folder.File("sublink/x")},
       "--save and"},
      {"two names of an existing file",
       {"--save", folder.File("existing"), "--picture", folder.File("hard")},
       "--save and"},
      {"two outputs on standard output", {"--save", "-", "--graph", "-"}, "--save and --graph"},
      {"several contours without --jsonl", {"--file", file, "--file", file}, "several contours"},
      {"several contours and a save",
       {"--jsonl", "--file", file, "--file", file, "--save", out},
       "--save takes a single"},
      {"standard input twice", {"--jsonl", "--file", "-", "--file", "-"}, "standard input"},
      {"--json and --jsonl", {"--json", "--jsonl"}, "--"},
      {"a negative number of jobs",
       {"--jsonl", "--jobs", "-1"},
       "--jobs: -1 is not a number of threads (0 or more; 0: one per processor)\n"},
      {"jobs without --jsonl", {"--jobs", "4"}, "--jobs requires --jsonl"},
      // An output on an input would replace the contour before anyone could read it again.
      {"a save on its input", {"--file", file, "--save", file}, "--save writes to an input file"},
      {"records on the input", {"--file", file, "--records", file}, "--records writes to an"},
      {"a picture on the input through a link",
       {"--file", folder.File("existing"), "--picture", folder.File("inputlink")},
       "--picture writes to an input file"},
      {"a graph on a hard link of the input",
       {"--file", folder.File("existing"), "--graph", folder.File("hard")},
       "--graph writes to an input file"},
      {"a save on a listed file",
       {"--jsonl", "--files-from", folder.File("list"), "--save", file},
       "--save writes to an input file"},
      {"the frontier on the list",
       {"--files-from", folder.File("list"), "--frontier", folder.File("list")},
       "--frontier writes to an input file"},
      {"the optimum's step without a search", {"--optimum-step", "0.1"}, "--optimum-step needs"},
      {"bounds without a frontier", {"--optimum", "--bounds", "0.1,0.2"}, "--bounds needs"},
      {"the optimum with --jsonl on one contour",
       {"--jsonl", "--file", file, "--optimum"},
       "--optimum, --frontier and --frontier-plot go with --json or the plain results, not "
       "--jsonl"},
  };
  for (const Case& c : cases) {
    // Taken anew for each case, so that a stray file is charged to the run that wrote it.
    const auto before = testing::Snapshot(folder.Path());
    std::vector<std::string> args{"--locale", "C"};
    // The cases about --locale bring their own, which replaces the default C instead of being
    // added as a second one.
    if (c.args[0] == "--locale") args.clear();
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun run = RunWith(args);
    EXPECT_EQ(run.code, 2) << c.name << ": " << run.err;
    // rfind with position 0 can match only at the very start, so a result of 0 means that the
    // message begins with this text, and a message found further on does not count.
    EXPECT_EQ(run.err.rfind(std::string("rectfit-cli: ") + c.message, 0), 0u)
        << c.name << ": " << run.err;
    EXPECT_NE(run.err.find("\nRun with --help"), std::string::npos) << c.name;
    // With JSON asked for, the mistake is also the one error object on standard output.
    const bool json = std::find_if(args.begin(), args.end(), [](const std::string& a) {
                        return a == "--json" || a == "--jsonl";
                      }) != args.end();
    if (json) {
      // A reader that takes stdout line by line gets exactly one object to parse, for --json and
      // --jsonl alike. The expected kind has its quotes because JsonField returns the value as
      // printed.
      EXPECT_EQ(Lines(run.out).size(), 1u) << c.name << ": " << run.out;
      EXPECT_EQ(JsonField(run.out, "kind"), "\"usage\"") << c.name << ": " << run.out;
    } else {
      EXPECT_EQ(run.out, "") << c.name;
    }
    EXPECT_EQ(testing::Snapshot(folder.Path()), before) << c.name;
  }
}

TEST(CliUsage, TheListedLocalesAreTheKnownOnes) {
  const CliRun list = RunWith({"--list-locales"});
  ASSERT_EQ(list.code, 0) << list.err;
  const std::vector<std::string> names = Lines(list.out);
  for (const char* name : {"C", "ru_RU", "de_DE", "en_US"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // Comparing neighbours is enough to find duplicates because the list has just been checked to be
  // sorted.
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  // A sample of the names, numbers 0, 37, 74 and so on, goes back in through --locale, to show
  // that what is listed is also accepted.
  for (std::size_t i = 0; i < names.size(); i += 37) {
    const CliRun run = RunWith({"--locale", names[i], "--ellipse", "5", "3", "10"});
    EXPECT_EQ(run.code, 0) << names[i] << ": " << run.err;
  }
}

// An empty path is not a usage error like those above: the exit code is 1 and there is no hint
// about --help. The message shows the empty name as '' so that it does not vanish from the line.
TEST(CliUsage, EmptyOutputPathsFailAsAnInvalidFilename) {
  for (const char* option : {"--save", "--records", "--picture", "--graph"}) {
    const CliRun run = RunWith({"--locale", "C", option, ""});
    EXPECT_EQ(run.code, 1) << option;
    EXPECT_EQ(run.err, "rectfit-cli: '': Invalid filename.\n") << option;
    EXPECT_EQ(run.out, "") << option;
  }
}

TEST(CliResults, TheShiftAndTheRectangleInTheFilesOwnCoordinates) {
  const TempFolder folder;
  const std::string file = folder.Write("square.txt", ShiftedSquare);
  const std::string records = folder.File("records.csv");
  // A threshold of -1: the moves go on until the rectangle turns over.
  const CliRun run = RunWith({"--json", "--locale", "ru_RU", "--file", file, "--step", "0,25",
                              "--threshold", "-1", "--records", records});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(JsonField(run.out, "version"), "\"" RECTFIT_VERSION "\"");
  // The reader puts the square at 0 to 2 by 0 to 1, and steps of 0.25 shrink it. At the end ymin
  // 0.5 lies above ymax 0.25, which is the turned-over rectangle that the threshold of -1 lets the
  // moves reach.
  EXPECT_EQ(JsonField(run.out, "rectangle"),
            "{\"xmin\": 1.75, \"xmax\": 1.75, \"ymin\": 0.5, \"ymax\": 0.25}");
  // The shift is what leads back to the file's coordinates, so its sign is opposite to the
  // reader's move by (10, 10): 1.75 + (-10) = -8.25 and 0.5 + (-10) = -9.5, as in input_rectangle
  // below.
  EXPECT_EQ(JsonField(run.out, "shift"), "{\"x\": -10, \"y\": -10}");
  EXPECT_EQ(JsonField(run.out, "input_rectangle"),
            "{\"xmin\": -8.25, \"xmax\": -8.25, \"ymin\": -9.5, \"ymax\": -9.75}");
  // Both forms of an option are kept: step is a JSON number with a point, step_text is what was
  // typed, here with the comma of ru_RU.
  EXPECT_EQ(JsonField(run.out, "inputs"),
            "{\"source\": \"file\", \"file\": " + std::string("\"") + file +
                "\", \"step\": 0.25, \"step_text\": \"0,25\", \"threshold\": -1, "
                "\"threshold_text\": \"-1\", \"locale\": \"ru_RU\"}");

  // Every row's edge is a whole number, 0 for the start; the input columns are the rectangle
  // moved back by the shift.
  const std::vector<std::string> rows = Lines(testing::FileBytes(records));
  // At least a header, the row of the start and one move, so the loop below has a real move to
  // look at.
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[1].substr(0, 4), "1,0,");
  for (std::size_t r = 1; r < rows.size(); ++r) {
    std::vector<std::string> fields;
    std::istringstream row(rows[r]);
    for (std::string field; std::getline(row, field, ',');)
      fields.push_back(field);
    ASSERT_EQ(fields.size(), 22u) << rows[r];
    // Only the digits 0 to 4 may occur, so an edge printed as "1.0" fails because of its point.
    EXPECT_EQ(fields[1].find_first_not_of("01234"), std::string::npos) << rows[r];
    // Columns 2 to 5 hold the sides on the axes, 18 to 21 the same sides in the file's
    // coordinates. The comparison can be exact because multiples of 0.25 of this size have no
    // rounding error in a double.
    for (int side = 0; side < 4; ++side)
      EXPECT_EQ(std::stod(fields[18 + side]), std::stod(fields[2 + side]) - 10) << rows[r];
  }
  // The text from the first ",-8.25" to the end of the row has to be just these four columns, so
  // they come last and nothing follows them. If the value were absent, substr would throw and the
  // test would fail as well.
  EXPECT_EQ(rows.back().substr(rows.back().find(",-8.25")), ",-8.25,-8.25,-9.5,-9.75");
}

// The language of the labels and the decimal separator are chosen apart: de_DE has English labels
// with a comma, and ru_UA gets the Russian ones by its language, not its country.
TEST(CliResults, PlainLabelsInTheUsersLanguage) {
  const struct {
    const char* locale;
    const char* first;
  } cases[] = {
      {"ru_RU", "Ошибка 1-го рода: 0,0966033375332495\n"},
      {"ru_UA", "Ошибка 1-го рода: 0,0966033375332495\n"},
      {"C", "Type I error: 0.0966033375332495\n"},
      {"de_DE", "Type I error: 0,0966033375332495\n"},
      {"en_US", "Type I error: 0.0966033375332495\n"},
  };
  for (const auto& c : cases) {
    const CliRun run = RunWith({"--locale", c.locale});
    ASSERT_EQ(run.code, 0) << c.locale << ": " << run.err;
    EXPECT_EQ(run.out.substr(0, std::string(c.first).size()), c.first) << c.locale;
    EXPECT_EQ(Lines(run.out).size(), 5u) << c.locale;
  }
}

TEST(CliBatch, OneLinePerContourInTheOrderGiven) {
  const TempFolder folder;
  const std::string square = folder.Write("square.txt", ShiftedSquare);
  const std::string diamond = std::string(RECTFIT_TEST_DATA) + "/diamond.txt";
  const std::string bad = std::string(RECTFIT_TEST_DATA) + "/bad_third_line.txt";
  const std::string missing = folder.File("missing.txt");
  // The blank line in the list stands for no contour, so three names come from here and, with the
  // square given by --file, four lines are expected.
  const std::string list = folder.Write("list", diamond + "\n" + bad + "\n\n" + missing + "\n");
  // The reference is the output of a separate --json run, which a line of --jsonl has to match
  // character for character.
  const auto single = [](const std::string& file) {
    return RunWith({"--json", "--locale", "C", "--file", file}).out;
  };
  const std::string diamondLine = single(diamond), squareLine = single(square);

  const CliRun run = RunWith({"--jsonl", "--locale", "C", "--file", square, "--files-from", list});
  // Two of the four contours fail, which sets the exit code but does not keep the others from
  // being run and printed.
  EXPECT_EQ(run.code, 1);
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 4u) << run.out;
  // Lines has taken the newline off, and the single run's output still has it.
  EXPECT_EQ(lines[0] + "\n", squareLine);
  EXPECT_EQ(lines[1] + "\n", diamondLine);
  EXPECT_EQ(JsonField(lines[2], "error"), "\"Invalid numeric input.\"");
  EXPECT_EQ(JsonField(lines[2], "line"), "3");
  EXPECT_EQ(JsonField(JsonField(lines[2], "inputs"), "file"), "\"" + bad + "\"");
  EXPECT_EQ(JsonField(lines[3], "error"), "\"File not found.\"");
  // Here "missing" is JsonField's answer for a field that is not there: a file that could not be
  // opened has no line to report.
  EXPECT_EQ(JsonField(lines[3], "line"), "missing");
  EXPECT_EQ(run.err, "rectfit-cli: " + bad + ":3: Invalid numeric input.\nrectfit-cli: " + missing +
                         ": File not found.\n");

  // A fault of a contour's run names its file too; an option's text that is not a number is a
  // mistake of the command line, told before any run (and as an error line, for the reader).
  const std::string empty = folder.Write("empty.txt", "");
  const std::string hint = ": Invalid floating point operation. The file holds no points.\n";
  const CliRun empties = RunWith({"--jsonl", "--file", empty, "--file", square, "--file", empty});
  // The good contour between the two empty files adds nothing to stderr, and the same file given
  // twice is reported twice.
  EXPECT_EQ(empties.err, "rectfit-cli: " + empty + hint + "rectfit-cli: " + empty + hint);
  const CliRun field = RunWith({"--jsonl", "--locale", "C", "--step", "x", "--file", square});
  EXPECT_EQ(field.code, 2);
  EXPECT_EQ(field.err,
            "rectfit-cli: --step: 'x' is not a valid floating point value.\nRun with --help for "
            "more information.\n");
  EXPECT_EQ(JsonField(field.out, "kind"), "\"usage\"");

  const CliRun good = RunWith({"--jsonl", "--locale", "C", "--file", diamond});
  EXPECT_EQ(good.code, 0) << good.err;
  EXPECT_EQ(good.out, diamondLine);
}

TEST(CliBatch, ThreadsGiveTheSameLinesAsOne) {
  // Contours of several sizes and kinds, so that the threads' runs overlap in every phase.
  const TempFolder folder;
  std::vector<std::string> args{"--jsonl", "--locale", "C", "--step", "0.05"};
  // The files differ in size as well as shape: the number of points runs through 5, 405, 805, 1205
  // and 1605 as i % 5 goes from 0 to 4, so short runs finish while earlier long ones are still
  // going and the order of printing is put to the test.
  for (int i = 0; i < 24; ++i) {
    std::string text;
    const int points = 5 + 400 * (i % 5);
    for (int k = 0; k < points; ++k) {
      const double angle = 6.283185307179586 * k / points;
      // An ellipse with half-axes of 3 to 5 and 2 to 5, moved left by i. The factor of 1.0 to 1.6,
      // which changes from point to point, makes its outline jagged.
      text += std::to_string((3 + i % 3) * std::cos(angle) - i) + " " +
              std::to_string((2 + i % 4) * std::sin(angle) * (1 + (k % 7) / 10.0)) + "\n";
    }
    // Files 3, 10 and 17 get a faulty last line, so error messages also have to come out in order
    // from several threads, and each fault is found only after all the points before it.
    if (i % 7 == 3) text += "oops\n";
    args.push_back("--file");
    args.push_back(folder.Write("c" + std::to_string(i) + ".txt", text));
  }
  const CliRun one = RunWith(args);
  // 0 means one thread per processor, so that run's number of threads depends on the machine; the
  // output must not.
  for (const char* jobs : {"4", "15", "0"}) {
    std::vector<std::string> threaded = args;
    threaded.insert(threaded.end(), {"--jobs", jobs});
    const CliRun many = RunWith(threaded);
    EXPECT_EQ(many.code, one.code) << jobs;
    EXPECT_EQ(many.out, one.out) << jobs;
    EXPECT_EQ(many.err, one.err) << jobs;
  }
  // The three faulty files are counted too, since a contour that fails still has its line on
  // stdout.
  EXPECT_EQ(Lines(one.out).size(), 24u);
}

TEST(CliBatch, AListOfFilesThroughAPipe) {
  const std::string diamond = std::string(RECTFIT_TEST_DATA) + "/diamond.txt";
  const std::string square = std::string(RECTFIT_TEST_DATA) + "/square.txt";
  const PipedRun run = RunPiped(RECTFIT_CLI, {"--jsonl", "--locale", "C", "--files-from", "-"},
                                {diamond + "\n" + square + "\n", {}});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(JsonField(JsonField(lines[0], "inputs"), "file"), "\"" + diamond + "\"");
  EXPECT_EQ(JsonField(JsonField(lines[1], "inputs"), "file"), "\"" + square + "\"");
}

TEST(CliBatch, FaultsOfTheListNameTheList) {
  const TempFolder folder;
  const std::string diamond = std::string(RECTFIT_TEST_DATA) + "/diamond.txt";
  struct Case {
    const char* name;
    // Prepares the folder and returns the name given to --files-from.
    std::function<std::string(const TempFolder&)> list;
    const char* err;  // LIST stands for the list's name
  };
  const Case cases[] = {
      {"a missing list", [](const TempFolder& f) { return f.File("missing"); },
       "rectfit-cli: LIST: File not found.\n"},
      {"an empty name", [](const TempFolder&) { return std::string(); },
       "rectfit-cli: '': Invalid filename.\n"},
      {"a list in a missing folder", [](const TempFolder& f) { return f.File("none/list"); },
       "rectfit-cli: LIST: Invalid filename.\n"},
      {"a folder", [](const TempFolder& f) { return f.Path().string(); },
       "rectfit-cli: LIST: File access denied.\n"},
      // The name would end at the NUL, and another file would run under the whole line's name.
      {"a name with a NUL",
       [&](const TempFolder& f) { return f.Write("nul", diamond + "\n" + diamond + "\0zzz\n"s); },
       "rectfit-cli: LIST:2: Invalid filename.\n"},
      {"a list beyond the size bound",
       [](const TempFolder& f) {
         const std::string list = f.Write("huge", "");
         // One byte over the limit is the smallest size that has to be refused, and resize_file
         // reaches it without the test writing the bytes. The /dev/zero case below has no end and
         // no useful size, so there only a count of the bytes read can stop the reader.
         std::filesystem::resize_file(list, ListByteLimit + 1);
         return list;
       },
       "rectfit-cli: LIST: List of files too large (more than 101000000 bytes).\n"},
      {"a stream beyond the size bound", [](const TempFolder&) { return std::string("/dev/zero"); },
       "rectfit-cli: LIST: List of files too large (more than 101000000 bytes).\n"},
      // As --file treats one: a writer that comes later would find no reader.
      {"a FIFO without a writer",
       [](const TempFolder& f) {
         const std::string fifo = f.File("fifo");
         mkfifo(fifo.c_str(), 0600);
         return fifo;
       },
       "rectfit-cli: LIST: No program wrote to the FIFO within 2 s.\n"},
  };
  for (const Case& c : cases) {
    const std::string list = c.list(folder);
    const CliRun run = RunWith({"--jsonl", "--locale", "C", "--files-from", list});
    EXPECT_EQ(run.code, 1) << c.name;
    std::string err = c.err;
    // The name is known only once the case has made its list, so it is filled in here. The case of
    // the empty name has no LIST in its text and stays as it is.
    if (const std::size_t at = err.find("LIST"); at != std::string::npos) err.replace(at, 4, list);
    EXPECT_EQ(run.err, err) << c.name;
    // No contour is printed when the list is at fault, not even for the list with the NUL, whose
    // first line names a good file.
    EXPECT_EQ(run.out, "") << c.name;
  }
}

TEST(CliBatch, AListWithWindowsLineEnds) {
  const TempFolder folder;
  const std::string diamond = std::string(RECTFIT_TEST_DATA) + "/diamond.txt";
  const std::string square = std::string(RECTFIT_TEST_DATA) + "/square.txt";
  // The carriage return must not stay on the name, or no such file would be found, and a line that
  // holds nothing else has to count as blank.
  const std::string list = folder.Write("list.txt", diamond + "\r\n\r\n" + square + "\r\n");
  const CliRun run = RunWith({"--jsonl", "--locale", "C", "--files-from", list});
  EXPECT_EQ(run.code, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 2u) << run.out;
  EXPECT_EQ(JsonField(JsonField(lines[0], "inputs"), "file"), "\"" + diamond + "\"");
  EXPECT_EQ(JsonField(JsonField(lines[1], "inputs"), "file"), "\"" + square + "\"");
}

TEST(RunInOrder, PrintsInTheJobsOrderWhateverOrderTheyFinishIn) {
  for (const int threads : {1, 3, 8}) {
    std::string printed;
    // Job 0 sleeps for 60 ms and job 5 for 10 ms, so with several threads the finished texts have
    // to be held back until their turn. The printer appends to a plain string without a lock, so
    // it relies on being called by one thread at a time.
    RunInOrder(
        6, threads,
        [](std::size_t job) {
          // Later jobs finish first.
          std::this_thread::sleep_for(std::chrono::milliseconds(10 * (6 - job)));
          // Only job 2 has an error text. Its place in "012e345" shows that a job's two texts are
          // printed together, before the next job's.
          return JobText{std::to_string(job), job == 2 ? "e" : ""};
        },
        [&](const JobText& text) { printed += text.Out + text.Err; });
    EXPECT_EQ(printed, "012e345") << threads;
  }
}

TEST(RunInOrder, AFailedPrintStopsTheJobsNotStarted) {
  // Counted from both worker threads at once, hence atomic.
  std::atomic<int> started = 0;
  const auto run = [&] {
    RunInOrder(
        100, 2,
        [&](std::size_t) {
          ++started;
          // The pause keeps 100 jobs on two threads busy for about 250 ms, long enough for the
          // first print to fail while many are still waiting.
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
          return JobText{};
        },
        [](const JobText&) { throw std::runtime_error("reader gone"); });
  };
  // The exception thrown by the printer has to reach the caller of RunInOrder, whichever thread
  // the print ran on.
  EXPECT_THROW(run(), std::runtime_error);
  // The bound is loose on purpose of timing: jobs already under way when the print fails may still
  // finish, so the exact count varies, but not all 100 may have been started.
  EXPECT_LT(started.load(), 100);
}

}  // namespace
}  // namespace rectfit
