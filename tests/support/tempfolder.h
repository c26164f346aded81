#pragma once

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace rectfit::testing {

/// A folder of the test's own under the system's temporary folder. Everything in it, and every
/// file system mounted inside it, is removed with it.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rectfit-test-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    for (auto mount = mounts_.rbegin(); mount != mounts_.rend(); ++mount)
      umount2(mount->c_str(), MNT_DETACH);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& Path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

  /// Writes `bytes` to the file `name` inside the folder and returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::string file = File(name);
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

  /// Creates the folder `name` and mounts a tmpfs of `bytes` bytes on it; false when the mount
  /// is not allowed here.
  bool MountTmpfs(const std::string& name, std::size_t bytes) {
    const std::string folder = File(name);
    std::filesystem::create_directory(folder);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) return false;
    mounts_.push_back(folder);
    return true;
  }

  /// Makes a mounted tmpfs read-only; false when the remount is not allowed.
  bool RemountReadOnly(const std::string& name) const {
    return mount("tmpfs", File(name).c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  std::filesystem::path path_;
  std::vector<std::string> mounts_;
};

/// The whole contents of a file.
inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Everything under `folder`: each entry's relative path with its bytes (a large file's size
/// and hash), "<dir>" for a folder
/// and "-> target" for a symbolic link. Two equal snapshots mean nothing was added, removed or
/// changed.
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).string();
    if (entry.is_symlink()) {
      entries[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      entries[name] = "<dir>";
    } else {
      // Large files by size and hash, so that a failure message stays readable.
      const std::string bytes = FileBytes(entry.path().string());
      entries[name] = bytes.size() <= 256 ? bytes
                                          : std::to_string(bytes.size()) + " bytes, hash " +
                                                std::to_string(std::hash<std::string>{}(bytes));
    }
  }
  return entries;
}

}  // namespace rectfit::testing
