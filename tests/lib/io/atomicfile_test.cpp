// Saves that must not destroy what they write to: the program's own outputs and streams are
// written, not replaced; a signal during a save leaves no temporary file; a replace keeps the
// file's owner, or refuses with the reason when only the folder stands in the way.
#include "io/atomicfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "core/fault.h"
#include "io/fileerror.h"
#include "tempfolder.h"
#include "testing.h"

namespace rectfit {
namespace {

using testing::FileBytes;
using testing::Snapshot;
using testing::TempFolder;

constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;

using testing::FaultText;

/// Everything that can be read from `fd` without waiting.
std::string Drain(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::string text;
  char buffer[4096];
  for (ssize_t count; (count = read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(count));
  return text;
}

/// A pipe whose ends close with it.
struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int ends[2];
    if (pipe(ends) == 0) {
      read = ends[0];
      write = ends[1];
    }
  }
  ~Pipe() {
    if (read >= 0) close(read);
    if (write >= 0) close(write);
  }
};

TEST(FileErrors, EachCauseHasItsMessage) {
  const TempFolder folder;
  const std::string file = folder.File("a.txt");
  const struct {
    int error;
    const char* message;
  } rows[] = {
      {ENOENT, FileNotFoundText},
      {EACCES, FileAccessDeniedText},
      {EISDIR, FileAccessDeniedText},
      {EMFILE, TooManyOpenFilesText},
      // The user may write there, but nobody can: no matter of access.
      {EROFS, "I/O error 30"},
      {ENOSPC, "I/O error 28"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(FileErrorText(row.error, file), row.message) << row.error;
}

TEST(WriteFileAtomically, TheProgramsOwnDescriptorsAreWrittenThrough) {
  struct Case {
    const char* name;
    std::string (*path)(int fd);
  };
  const Case cases[] = {
      {"/dev/fd/N", [](int fd) { return "/dev/fd/" + std::to_string(fd); }},
      {"/proc/self/fd/N", [](int fd) { return "/proc/self/fd/" + std::to_string(fd); }},
      {"/proc/PID/fd/N",
       [](int fd) { return "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A file opened for appending keeps what it held, and a pipe gets the bytes as a stream.
    const TempFolder folder;
    const std::string log = folder.Write("log.txt", "keep me\n");
    const int appending = open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(appending, 0);
    EXPECT_EQ(FaultText([&] { WriteFileAtomically(c.path(appending), "new\r\n"); }), "");
    close(appending);
    EXPECT_EQ(FileBytes(log), "keep me\nnew\r\n");

    const Pipe pipe;
    EXPECT_EQ(FaultText([&] { WriteFileAtomically(c.path(pipe.write), "through\r\n"); }), "");
    EXPECT_EQ(Drain(pipe.read), "through\r\n");
    const std::map<std::string, std::string> only = {{"log.txt", "keep me\nnew\r\n"}};
    EXPECT_EQ(Snapshot(folder.Path()), only);
  }
}

/// The folder's entries with their kinds and, for regular files, their bytes: Snapshot would
/// block on opening a pipe.
std::map<std::string, std::string> Entries(const std::filesystem::path& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_fifo()) {
      entries[name] = "<pipe>";
    } else if (entry.is_socket()) {
      entries[name] = "<socket>";
    } else {
      entries[name] = FileBytes(entry.path().string());
    }
  }
  return entries;
}

/// A named socket in the folder, with its descriptor.
struct BoundSocket {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  explicit BoundSocket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
  }
  ~BoundSocket() { close(fd); }
};

TEST(WriteFileAtomically, StreamsAreWrittenOrRefusedAndNeverReplaced) {
  struct Case {
    const char* name;
    // Prepares the folder and returns the target; `reader` gets a descriptor to read the bytes.
    std::function<std::string(const TempFolder&, int& reader)> target;
    const char* error;
    const char* received;  // what the reader gets afterwards
  };
  const Case cases[] = {
      {"a named pipe that a program reads",
       [](const TempFolder& f, int& reader) {
         const std::string fifo = f.File("pipe");
         mkfifo(fifo.c_str(), 0644);
         reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
         return fifo;
       },
       "", "contour\r\n"},
      {"a named pipe that nothing reads",
       [](const TempFolder& f, int&) {
         const std::string fifo = f.File("pipe");
         mkfifo(fifo.c_str(), 0644);
         return fifo;
       },
       "File access denied. Nothing reads from the pipe.", ""},
      {"a socket",
       [](const TempFolder& f, int& reader) {
         const std::string path = f.File("socket");
         reader = dup(BoundSocket(path).fd);
         return path;
       },
       "File access denied", ""},
      {"one of the program's descriptors open for reading only",
       [](const TempFolder& f, int& reader) {
         reader = open(f.Write("in.txt", "input\n").c_str(), O_RDONLY | O_CLOEXEC);
         return "/dev/fd/" + std::to_string(reader);
       },
       "File access denied. The program has it open for reading only.", "input\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFolder folder;
    int reader = -1;
    const std::string target = c.target(folder, reader);
    const auto before = Entries(folder.Path());
    EXPECT_EQ(FaultText([&] { WriteFileAtomically(target, "contour\r\n"); }), c.error);
    EXPECT_EQ(Entries(folder.Path()), before);
    if (reader >= 0) {
      EXPECT_EQ(Drain(reader), c.received);
      close(reader);
    }
  }
}

// ---- Signals during a save ----

/// The outcome of a save in a child process that stops once its temporary file is complete and
/// then gets `signalNumber`.
struct InterruptedSave {
  bool temporaryExisted = false;  // the temporary file was there when the signal came
  int endedBy = 0;                // the signal that ended the child, 0 when it exited
};

InterruptedSave SaveInterruptedBy(const std::string& target, const std::string& bytes,
                                  int signalNumber) {
  Pipe ready;
  const pid_t child = fork();
  if (child == 0) {
    // The child starts with the default actions whatever the test program set.
    std::signal(signalNumber, SIG_DFL);
    const AtomicWriteHooks hooks{[&](const std::string&) {
      const ssize_t sent = write(ready.write, "x", 1);
      static_cast<void>(sent);
      for (;;)
        pause();
    }};
    try {
      WriteFileAtomically(target, bytes, hooks);
    } catch (...) {
    }
    _exit(1);
  }
  close(ready.write);
  ready.write = -1;
  InterruptedSave outcome;
  char byte = 0;
  if (read(ready.read, &byte, 1) == 1) {
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(target).parent_path()))
      if (entry.path().extension() == ".tmp") outcome.temporaryExisted = true;
  }
  kill(child, signalNumber);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) outcome.endedBy = WTERMSIG(status);
  return outcome;
}

TEST(WriteFileAtomically, ASignalDuringASaveLeavesNoTemporaryFile) {
  const std::string bytes(1 << 20, '7');
  for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signalNumber));
    const TempFolder folder;
    const std::string target = folder.Write("pts.txt", "old contents\r\n");
    const auto before = Snapshot(folder.Path());
    const InterruptedSave save = SaveInterruptedBy(target, bytes, signalNumber);
    EXPECT_TRUE(save.temporaryExisted);
    EXPECT_EQ(save.endedBy, signalNumber);  // the signal still ends the program as it would have
    EXPECT_EQ(Snapshot(folder.Path()), before);
  }
}

TEST(WriteFileAtomically, ATemporaryFileThatAKilledSaveLeftDoesNotStopTheNext) {
  const TempFolder folder;
  const std::string target = folder.Write("pts.txt", "old contents\r\n");
  // SIGKILL cannot be caught: its temporary file stays behind.
  const InterruptedSave killed = SaveInterruptedBy(target, "killed\r\n", SIGKILL);
  EXPECT_EQ(killed.endedBy, SIGKILL);
  auto left = Snapshot(folder.Path());
  left.erase("pts.txt");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left.begin()->second, "killed\r\n");
  // Saves under this process's number too, named as this program names them.
  const std::string own = "." + std::string("pts.txt.") + std::to_string(getpid()) + ".";
  for (int n = 0; n < 1000; ++n)
    folder.Write(own + std::to_string(n) + ".tmp", "stale");

  EXPECT_EQ(FaultText([&] { WriteFileAtomically(target, "new\r\n"); }), "");
  EXPECT_EQ(FileBytes(target), "new\r\n");
  EXPECT_EQ(FileBytes(folder.File(left.begin()->first)), "killed\r\n");
}

// ---- Owners and folders ----

/// Runs `action` as the user nobody in a child process and returns the text it returned.
std::string AsNobody(const std::function<std::string()>& action) {
  Pipe result;
  const pid_t child = fork();
  if (child == 0) {
    std::string text = "cannot become nobody";
    if (setgid(NoGroup) == 0 && setuid(Nobody) == 0) text = action();
    const ssize_t written = write(result.write, text.data(), text.size());
    _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  close(result.write);
  result.write = -1;
  std::string text;
  char buffer[256];
  for (ssize_t count; (count = read(result.read, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(count));
  waitpid(child, nullptr, 0);
  return text;
}

TEST(WriteFileAtomically, AReplaceKeepsTheOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may keep another user's file as theirs";
  const TempFolder folder;
  const std::string file = folder.Write("pts.txt", "old contents\r\n");
  ASSERT_EQ(chown(file.c_str(), Nobody, NoGroup), 0);
  chmod(file.c_str(), 0664);
  WriteFileAtomically(file, "new\r\n");
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(FileBytes(file), "new\r\n");
  EXPECT_EQ(info.st_uid, Nobody);
  EXPECT_EQ(info.st_gid, NoGroup);
  EXPECT_EQ(info.st_mode & 07777, 0664u);
}

TEST(WriteFileAtomically, AFolderThatForbidsTheReplaceKeepsTheFileAndSaysWhy) {
  if (geteuid() != 0) GTEST_SKIP() << "needs a second user: runs the save as nobody";
  struct Case {
    const char* name;
    mode_t folderMode;
    uid_t fileOwner;
    mode_t fileMode;
  };
  const Case cases[] = {
      // nobody may write the file, but not create or rename in the folder.
      {"a writable file in a read-only folder", 0755, Nobody, 0644},
      // Anyone may create in a sticky folder, yet only a file's owner may replace it.
      {"another user's file in a sticky folder", 01777, 0, 0666},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFolder folder;
    const std::string file = folder.Write("pts.txt", "old contents\r\n");
    ASSERT_EQ(chown(file.c_str(), c.fileOwner, c.fileOwner == 0 ? 0 : NoGroup), 0);
    chmod(file.c_str(), c.fileMode);
    chmod(folder.Path().c_str(), c.folderMode);
    const auto before = Snapshot(folder.Path());
    EXPECT_EQ(AsNobody([&] { return FaultText([&] { WriteFileAtomically(file, "new"); }); }),
              "File access denied. The folder does not let the file be replaced; the file is "
              "kept as it was.");
    EXPECT_EQ(Snapshot(folder.Path()), before);
  }
}

}  // namespace
}  // namespace rectfit
