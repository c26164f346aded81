/*
 * Builds the help text from the options registered in the CLI11 app, so names and descriptions are
 * not repeated here. HelpText goes through the groups in a fixed order and picks out the options
 * of each; OptionLines sets a name beside its description, which Wrapped breaks into lines. An
 * option whose group is not in Groups is left out.
 */
#include "cli/help.h"

#include <CLI/CLI.hpp>
#include <array>
#include <string>
#include <string_view>

namespace rectfit {

namespace {

constexpr std::size_t Width = 80;
/// Where the descriptions begin; a longer option name puts its description on the next line.
constexpr std::size_t DescriptionColumn = 26;
constexpr std::string_view NameIndent = "  ";

constexpr std::array<const char*, 6> Groups{InputGroup,   RunGroup,   OutputGroup,
                                            OptimumGroup, BatchGroup, OtherGroup};

constexpr std::string_view Usage =
    "Usage: rectfit-cli [OPTIONS] [FILE...]\n"
    "\n"
    "Approximates a closed contour, the sampled ellipse or the contour in FILE, by an\n"
    "axis-parallel rectangle and prints the type I and type II errors and the moves.\n";

constexpr std::string_view Examples =
    "Examples:\n"
    "  rectfit-cli --ellipse 5 3 200 -s 0.1 -t 0.05\n"
    "  rectfit-cli --json --optimum contour.csv\n"
    "  rectfit-cli --jsonl -j 0 shapes/*.geojson > fits.jsonl\n";

constexpr std::string_view ExitCodes =
    "Exit status: 0 done, 1 an error of a file or of the run (with --jsonl: of any\n"
    "contour), 2 a mistake in the command line, 3 done with a warning under --strict.\n";

/// The number of characters of UTF-8 `text` (its columns, for the texts here).
std::size_t Columns(std::string_view text) {
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a dash of three bytes
  // counts as one column.
  std::size_t count = 0;
  for (const char c : text)
    count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

/// "-s, --step H", "--json" or "FILE...".
std::string NameOf(const CLI::Option& option) {
  // With neither a short nor a long name the option is positional, and the dots are added to its
  // name.
  if (option.get_lnames().empty() && option.get_snames().empty())
    return option.get_name(true) + "...";
  std::string name;
  for (const std::string& s : option.get_snames())
    name += "-" + s + ", ";
  for (const std::string& l : option.get_lnames())
    name += "--" + l + ", ";
  // Drops the last ", ". The return above ensures that there is at least one name, so the size
  // cannot fall below zero.
  name.resize(name.size() - 2);
  // CLI11 adds its checks' names after a colon ("N:NONNEGATIVE"); the description tells them.
  std::string type = option.get_type_name();
  type = type.substr(0, type.find(':'));
  // Flags expect no value and so show no type.
  if (!type.empty() && option.get_expected_min() > 0) name += " " + type;
  return name;
}

/// `text` wrapped at spaces into lines that begin at DescriptionColumn.
std::string Wrapped(std::string_view text) {
  // The first line gets no indent, since OptionLines has already filled the space up to the
  // column.
  const std::string indent(DescriptionColumn, ' ');
  std::string out, line;
  const auto flush = [&] {
    out += line + '\n';
    line.clear();
  };
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    // A line may fill column 80 exactly: after 26 columns of indent and 40 of text, a word of 13
    // still fits and one of 14 wraps. A word too long for a whole line is left unbroken, and the
    // test for an empty line avoids a blank one before it.
    if (!line.empty() && DescriptionColumn + Columns(line) + 1 + Columns(word) > Width) {
      flush();
      out += indent;
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  flush();
  return out;
}

std::string OptionLines(const CLI::Option& option) {
  std::string lines = std::string(NameIndent) + NameOf(option);
  // At least two spaces must separate name and description: 24 columns with the indent still fit,
  // 25 move the description to the next line.
  if (Columns(lines) + 2 > DescriptionColumn) {
    lines += '\n' + std::string(DescriptionColumn, ' ');
  } else {
    lines += std::string(DescriptionColumn - Columns(lines), ' ');
  }
  return lines + Wrapped(option.get_description());
}

}  // namespace

std::string HelpText(const CLI::App& app) {
  std::string text(Usage);
  for (const char* group : Groups) {
    text += std::string("\n") + group + ":\n";
    // Within a group the options keep the order in which the app returns them.
    for (const CLI::Option* option : app.get_options())
      if (option->get_group() == group) text += OptionLines(*option);
  }
  return text + '\n' + std::string(Examples) + '\n' + std::string(ExitCodes);
}

}  // namespace rectfit
