// rectfit-cli without Qt: a run that draws nothing maps no Qt library, a drawing run opens the
// drawing part, a missing part is an error of the drawing runs alone, and the locales read
// without Qt are the ones Qt reads.

#include <gtest/gtest.h>

#include <QLocale>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "calculate/state.h"
#include "cli/drawing/drawingpart.h"
#include "locales/locales.h"
#include "process.h"
#include "tempfolder.h"
#include "ui/qtlocale.h"

namespace rectfit {
namespace {

using testing::ProgramRun;
using testing::RunProgram;
using testing::TempFolder;

// The eight bytes a PNG file begins with. None of them is zero, so the view built from the literal
// covers them all.
constexpr std::string_view PngSignature = "\x89PNG\r\n\x1a\n";

/// rectfit-cli run with the dynamic linker telling every file it maps on stderr.
ProgramRun RunTracingFiles(const std::string& program, const std::vector<std::string>& args) {
  // env takes the assignments before the program name and sets them for that program, not for the
  // test itself. LD_DEBUG=files also reports libraries opened while the program runs, which is how
  // a drawing part loaded late shows up. The fixed LC_ALL keeps the run independent of the
  // tester's locale.
  std::vector<std::string> command = {"LD_DEBUG=files", "LC_ALL=C.UTF-8", program};
  command.insert(command.end(), args.begin(), args.end());
  return RunProgram("/usr/bin/env", command);
}

// Needs a run made by RunTracingFiles: without the linker's report on stderr the answer would be
// false whatever was loaded.
bool MapsQt(const ProgramRun& run) {
  return run.err.find("libQt6") != std::string::npos;
}

// Covers results, batches, saved files, locales, help and a mistaken option, since loading Qt in
// one of these paths would go unnoticed by tests of the output alone.
TEST(DrawingPart, RunsThatDrawNothingMapNoQt) {
  const TempFolder folder;
  const std::string square = folder.Write("square.txt", "0 0\n1 0\n1 1\n0 1\n");
  const std::string other = folder.Write("other.txt", "0 0\n2 0\n2 1\n0 1\n");
  const std::vector<std::vector<std::string>> runs = {
      {},
      {"--json", "--locale", "ru_RU"},
      {"--jsonl", square, other},
      {"--records", folder.File("records.csv"), "--save", folder.File("saved.txt")},
      {"--optimum", "--frontier", folder.File("frontier.csv"), square},
      {"--locale", "de_DE.UTF-8", "--step", "0.5"},
      {"--list-locales"},
      {"--help"},
      {"--step", "x"},
  };
  for (const std::vector<std::string>& args : runs) {
    const ProgramRun run = RunTracingFiles(RECTFIT_CLI, args);
    const std::string shown = ::testing::PrintToString(args);
    // Code 2 is accepted because the last run has a step that is not a number; code 1 would mean a
    // run that failed.
    EXPECT_NE(run.exitCode, 1) << shown << '\n' << run.err.substr(run.err.size() - 400);
    EXPECT_FALSE(MapsQt(run)) << shown;
    EXPECT_EQ(run.err.find("rectfit-cli-drawing"), std::string::npos) << shown;
  }
}

// The counterpart of the test above: it also shows that the trace does report the drawing part and
// Qt when they are loaded, without which the absence checks would prove nothing.
TEST(DrawingPart, DrawingRunsOpenIt) {
  const TempFolder folder;
  const std::vector<std::vector<std::string>> runs = {
      {"--picture", folder.File("picture.png")},
      {"--graph", folder.File("graph.png")},
      {"--frontier-plot", folder.File("frontier.png")},
  };
  for (const std::vector<std::string>& args : runs) {
    const ProgramRun run = RunTracingFiles(RECTFIT_CLI, args);
    EXPECT_EQ(run.exitCode, 0) << args[0];
    EXPECT_NE(run.err.find("rectfit-cli-drawing.so"), std::string::npos) << args[0];
    EXPECT_TRUE(MapsQt(run)) << args[0];
    std::ifstream png(args[1], std::ios::binary);
    // Filled with zero bytes beforehand, so a missing or short file leaves a difference from the
    // signature and fails the comparison.
    std::string head(PngSignature.size(), '\0');
    png.read(head.data(), static_cast<std::streamsize>(head.size()));
    EXPECT_EQ(head, PngSignature) << args[0];
  }
}

TEST(DrawingPart, MissingPartFailsOnlyTheDrawings) {
  // A copy of the program in a folder with no drawing part beside it.
  const TempFolder folder;
  const std::string program = folder.File("rectfit-cli");
  // The part is looked for relative to the program's own place, so a copy in an empty folder has
  // none to find.
  std::filesystem::copy_file(RECTFIT_CLI, program);
  const ProgramRun plain = RunProgram(program, {"--locale", "C"});
  EXPECT_EQ(plain.exitCode, 0);
  EXPECT_NE(plain.out.find("Moves: 8"), std::string::npos);

  // With "-" the picture goes to stdout, so the results are printed on stderr instead. An empty
  // stdout then means that no part of a picture was written.
  const ProgramRun drawing = RunProgram(program, {"--locale", "C", "--picture", "-"});
  EXPECT_EQ(drawing.exitCode, 1);
  EXPECT_TRUE(drawing.out.empty());
  // The results come first, as before any drawing; then the error, naming the part.
  EXPECT_NE(drawing.err.find("Moves: 8"), std::string::npos) << drawing.err;
  EXPECT_NE(drawing.err.find("\nrectfit-cli: The drawing part cannot be loaded: "),
            std::string::npos)
      << drawing.err;
  EXPECT_NE(drawing.err.find("rectfit-cli-drawing.so: cannot open shared object file"),
            std::string::npos)
      << drawing.err;
}

// A part that can be opened but does not fit must be turned down by what it offers, before it is
// used. The cases run from no offer, through a wrong interface number and a wrong layout, to an
// offer that agrees in both but has a null part.
TEST(DrawingPart, APartOfAnotherBuildIsRefusedWithASentence) {
  struct Case {
    const char* Name;
    const char* Part;
    std::string Why;
  };
  // The expected numbers mirror how the refused parts are built: the interface is one lower than
  // this build's, and the size of EngineMemory is larger by one double.
  const std::vector<Case> cases = {
      {"an entry that offers nothing", RECTFIT_OFFERED_PART_null,
       " offers nothing from rectfit_cli_drawing_offer"},
      {"another interface", RECTFIT_OFFERED_PART_interface,
       " is of interface " + std::to_string(DrawingPartInterface - 1) + ", rectfit-cli of " +
           std::to_string(DrawingPartInterface)},
      {"another layout", RECTFIT_OFFERED_PART_layout,
       " was built with another layout of what it shares with rectfit-cli: sizeof(EngineMemory) "
       "is " +
           std::to_string(sizeof(EngineMemory) + sizeof(double)) + " there, " +
           std::to_string(sizeof(EngineMemory)) + " here"},
      {"no part", RECTFIT_OFFERED_PART_part, " offers no part"},
  };
  for (const Case& c : cases) {
    // A copy of the program with the part where it looks for its own.
    const TempFolder folder;
    // The program sits one folder down, so a relative path that steps up from it still ends inside
    // the temporary folder.
    std::filesystem::create_directory(folder.File("bin"));
    const std::string program = folder.File("bin/rectfit-cli");
    std::filesystem::copy_file(RECTFIT_CLI, program);
    // The path is normalized because the message must name it in the same form: a "bin/.." in the
    // middle would make the comparison fail.
    const std::filesystem::path part = (std::filesystem::path(folder.File("bin")) /
                                        RECTFIT_DRAWING_PART_FROM_PROGRAMS / DrawingPartFileName)
                                           .lexically_normal();
    std::filesystem::create_directories(part.parent_path());
    std::filesystem::copy_file(c.Part, part);

    const ProgramRun drawing = RunProgram(program, {"--locale", "C", "--picture", "-"});
    // No signal means that the program ended by itself with its message instead of crashing on a
    // part whose memory it reads differently.
    EXPECT_EQ(drawing.signal, 0) << c.Name;
    EXPECT_EQ(drawing.exitCode, 1) << c.Name;
    EXPECT_TRUE(drawing.out.empty()) << c.Name;
    // The newline in front fixes that the error starts its own line after the results.
    const std::string message =
        "\nrectfit-cli: The drawing part cannot be loaded: " + part.string() + c.Why + ".\n";
    EXPECT_NE(drawing.err.find(message), std::string::npos) << c.Name << '\n' << drawing.err;
  }
}

/// The names the table holds, as Qt reads them, with the codesets and modifiers the lookup cuts
/// off; and names it leaves to Qt.
TEST(Locales, TableReadsNamesAsQtDoes) {
  // Counts the comparisons made. Spellings the table does not know are skipped below, so without
  // this count an empty lookup would pass.
  int known = 0;
  for (const std::string_view listed : LocaleNames()) {
    const std::string name(listed);
    // For "ru_RU" this gives "ru", and the spellings tried are ru_RU, ru_RU.UTF-8, ru_RU@euro, ru
    // and ru.ISO-8859-1. A name without an underscore is its own language.
    const std::string language = name.substr(0, name.find('_'));
    for (const std::string& spelling :
         {name, name + ".UTF-8", name + "@euro", language, language + ".ISO-8859-1"}) {
      const std::optional<NumberLocale> read = KnownLocaleNamed(spelling);
      if (!read) continue;
      ++known;
      EXPECT_EQ(*read, NumberLocaleOf(QLocale(QString::fromStdString(spelling)))) << spelling;
    }
  }
  EXPECT_GT(known, 1000);
  // The lookup must decline these rather than guess: a hyphen, the wrong letter case, a pair of
  // language and country that is not listed, an unknown name, an empty one and one with a script.
  for (const char* left : {"ru-RU", "EN_us", "fr_US", "xx", "", "sr_Latn_RS"})
    EXPECT_FALSE(KnownLocaleNamed(left)) << left;
  EXPECT_EQ(KnownLocaleNamed("POSIX"), NumberLocale{});
}

/// Qt's system locale and the one read without it, in a fresh process for each environment.
TEST(Locales, EnvironmentReadAsQtReadsIt) {
  const std::vector<std::vector<std::string>> environments = {
      {},
      {"LANG=C.UTF-8"},
      {"LANG=ru_RU.UTF-8"},
      {"LANG=de_CH.UTF-8"},
      {"LANG=ar_EG.UTF-8"},
      {"LANG=fa_IR"},
      {"LC_ALL=fr_FR.UTF-8", "LANG=ru_RU.UTF-8"},
      {"LC_NUMERIC=en_US.UTF-8", "LANG=ru_RU.UTF-8"},
      {"LC_MESSAGES=de_CH", "LC_NUMERIC=ru_RU"},
      {"LC_MESSAGES=ru_RU", "LANG=C.UTF-8"},
      {"LC_MESSAGES=C", "LANG=ru_RU"},
      {"LC_ALL=POSIX", "LANG=ru_RU"},
      {"LANG=C", "LC_MESSAGES=ru"},
      {"LANG=", "LC_ALL="},
      {"LANGUAGE=en_US:en", "LANG=en_US.UTF-8"},
      {"LANGUAGE=ru", "LANG=en_US.UTF-8"},
      {"LANGUAGE=ru", "LANG=C.UTF-8"},
      {"LANGUAGE=de", "LANG=C"},
      {"LANG=xx_YY"},
      {"LANG=fr_US.UTF-8"},
  };
  // Counts the environments the table decides, so that a reader answering "undecided" everywhere
  // cannot pass.
  int decided = 0;
  for (const std::vector<std::string>& environment : environments) {
    // The option -i clears the inherited environment, so the probe sees just the variables of the
    // case.
    std::vector<std::string> command = {"-i"};
    command.insert(command.end(), environment.begin(), environment.end());
    command.push_back(RECTFIT_LOCALE_PROBE);
    const ProgramRun run = RunProgram("/usr/bin/env", command);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The probe prints Qt's reading on the first line and the one made without Qt on the second.
    // Both pieces keep their newline, so they can be compared as they are.
    const std::size_t end = run.out.find('\n');
    const std::string qt = run.out.substr(0, end + 1), read = run.out.substr(end + 1);
    const std::string shown = ::testing::PrintToString(environment);
    // Leaving a locale to Qt is a permitted answer; a wrong reading is not.
    if (read == "undecided\n") continue;
    ++decided;
    EXPECT_EQ(read, qt) << shown;
  }
  // At least 14 of the 20 environments must be read without Qt.
  EXPECT_GE(decided, 14);
}

}  // namespace
}  // namespace rectfit
