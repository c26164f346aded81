#pragma once

#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rectfit {

/// A mistake in the command line: rectfit-cli prints it and exits with 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A file that rectfit-cli writes after its run, as the option named it: a file that is replaced
/// only once the new one is complete, or standard output for "-".
struct OutputTarget {
  std::string Option;  // "--save", "--records", "--picture" or "--graph"
  std::string Path;

  bool ToStandardOutput() const;
  /// The name that messages show.
  std::string Shown() const;
};

/// Raises a UsageError when two targets go to one file: to standard output both, or to paths
/// that name the same file once symbolic links are followed (a hard link, a folder reached by
/// two ways, /dev/stdout beside "-" included), whether or not the file exists yet.
void CheckDistinctTargets(const std::vector<OutputTarget>& targets);

/// Raises a UsageError when a target would write to one of the `inputs` (contour files and
/// lists of them as named on the command line, "-" for standard input): to the same regular
/// file once symbolic links are followed, so that no output replaces what was read.
void CheckInputsKept(const std::vector<OutputTarget>& targets,
                     const std::vector<std::string>& inputs);

/// Writes `bytes` to `target`: to `out` for standard output, else replacing its file whole.
/// Raises the system's file errors, on standard output as soon as it fails (a reader that
/// went away: a broken pipe).
void WriteOutput(const OutputTarget& target, std::string_view bytes, std::ostream& out);

}  // namespace rectfit
