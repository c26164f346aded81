#include "cli/outputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "cli/input.h"
#include "cli/messages.h"
#include "io/atomicfile.h"
#include "io/fileerror.h"

namespace rectfit {

namespace {

// Link chains longer than this are loops, as the kernel counts them.
constexpr int MaxLinkDepth = 40;

/// What tells two targets apart: the file's device and inode once it exists, else the path it
/// will be created at, with its links followed and its folders made absolute.
struct TargetIdentity {
  std::optional<std::pair<dev_t, ino_t>> File;
  std::string Path;

  bool SameAs(const TargetIdentity& other) const {
    if (File && other.File) return *File == *other.File;
    return !File && !other.File && Path == other.Path;
  }
};

std::optional<std::pair<dev_t, ino_t>> FileOf(const struct stat& info) {
  return std::make_pair(info.st_dev, info.st_ino);
}

/// The file a save to `path` writes: the end of its chain of links, which need not exist.
std::filesystem::path FollowLinks(std::filesystem::path path) {
  std::error_code error;
  for (int depth = 0; depth < MaxLinkDepth && std::filesystem::is_symlink(path, error); ++depth) {
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error) break;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path;
}

TargetIdentity IdentityOf(const OutputTarget& target) {
  struct stat info {};
  if (target.ToStandardOutput()) {
    if (fstat(STDOUT_FILENO, &info) == 0) return {FileOf(info), {}};
    return {std::nullopt, std::string(StandardOutputName)};
  }
  const std::filesystem::path path = FollowLinks(target.Path);
  if (stat(path.c_str(), &info) == 0) return {FileOf(info), {}};
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::weakly_canonical(path, error);
  return {std::nullopt, (error ? path : absolute).lexically_normal().string()};
}

/// The regular file that the input `given` reads, if it is one.
std::optional<std::pair<dev_t, ino_t>> RegularFileOf(const std::string& given) {
  struct stat info {};
  const bool found = given == StandardStreamName ? fstat(STDIN_FILENO, &info) == 0
                                                 : stat(given.c_str(), &info) == 0;
  if (!found || !S_ISREG(info.st_mode)) return std::nullopt;
  return FileOf(info);
}

}  // namespace

bool OutputTarget::ToStandardOutput() const {
  return Path == StandardStreamName;
}

std::string OutputTarget::Shown() const {
  return ToStandardOutput() ? std::string(StandardOutputName) : Path;
}

void CheckDistinctTargets(const std::vector<OutputTarget>& targets) {
  std::vector<TargetIdentity> identities;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const OutputTarget& target = targets[i];
    // An empty name fails as the write's own "Invalid filename".
    identities.push_back(target.Path.empty() ? TargetIdentity{std::nullopt, {}}
                                             : IdentityOf(target));
    for (std::size_t j = 0; j < i; ++j) {
      if (target.Path.empty() || targets[j].Path.empty()) continue;
      const bool bothStandard = target.ToStandardOutput() && targets[j].ToStandardOutput();
      if (bothStandard || identities[i].SameAs(identities[j]))
        throw UsageError(targets[j].Option + " and " + target.Option + " write to the same file" +
                         (bothStandard ? std::string(" (standard output)")
                                       : " (" + ShownName(target.Path) + ")"));
    }
  }
}

void CheckInputsKept(const std::vector<OutputTarget>& targets,
                     const std::vector<std::string>& inputs) {
  for (const std::string& input : inputs) {
    const auto file = RegularFileOf(input);
    if (!file) continue;
    for (const OutputTarget& target : targets) {
      if (target.Path.empty()) continue;
      const TargetIdentity identity = IdentityOf(target);
      if (identity.File && *identity.File == *file)
        throw UsageError(target.Option + " writes to an input file (" +
                         ShownName(ShownInputName(input)) + ")");
    }
  }
}

void WriteOutput(const OutputTarget& target, std::string_view bytes, std::ostream& out) {
  if (target.ToStandardOutput()) {
    errno = 0;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) RaiseFileError(errno != 0 ? errno : EIO, std::string(StandardOutputName));
    return;
  }
  WriteFileAtomically(target.Path, bytes);
}

}  // namespace rectfit
