#pragma once

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tempfolder.h"

namespace rectfit::testing {

/// How a program run ended.
struct ProgramRun {
  bool hung = false;  // still running when the time was up; it was then killed
  int exitCode = -1;  // -1 when a signal ended it
  int signal = 0;     // the signal that ended it, 0 when it exited
  std::string out, err;
  long peakMemoryKb = 0;  // the largest resident size it reached
};

struct ProgramOptions {
  /// A guard against a program that never ends, far beyond any normal run.
  std::chrono::seconds limit{60};
  /// Runs it as the user nobody, whom file permissions do not let pass as they let root.
  bool asNobody = false;
  /// Its standard output is a pipe that nobody reads any more.
  bool closedOutput = false;
  /// Its standard input is this file (else the test's own).
  std::string inputFile = {};
  /// Descriptors it starts with closed (0, 1 or 2).
  std::vector<int> closed = {};
};

inline constexpr uid_t Nobody = 65534;
/// The exit code of a child that could not become nobody or start the program.
inline constexpr int NotStarted = 127;

/// Makes this process the user nobody, without the groups it had; false when it may not.
inline bool BecomeNobody() {
  return setgroups(0, nullptr) == 0 && setgid(Nobody) == 0 && setuid(Nobody) == 0;
}

/// Runs `program` with `args` and waits for it to end, at most `options.limit`.
inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                             const ProgramOptions& options = {}) {
  const TempFolder outputs;
  const std::string outFile = outputs.File("stdout"), errFile = outputs.File("stderr");
  int closedPipe[2] = {-1, -1};
  if (options.closedOutput && pipe(closedPipe) != 0) return {};
  if (options.closedOutput) close(closedPipe[0]);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    const int out = options.closedOutput
                        ? closedPipe[1]
                        : open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    if (!options.inputFile.empty()) dup2(open(options.inputFile.c_str(), O_RDONLY), STDIN_FILENO);
    for (const int fd : options.closed)
      close(fd);
    if (options.asNobody && !BecomeNobody()) _exit(NotStarted);
    execv(program.c_str(), argv.data());
    _exit(NotStarted);
  }
  if (options.closedOutput) close(closedPipe[1]);

  ProgramRun run;
  int status = 0;
  rusage usage{};
  const auto deadline = std::chrono::steady_clock::now() + options.limit;
  while (wait4(child, &status, WNOHANG, &usage) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      run.hung = true;
      kill(child, SIGKILL);
      wait4(child, &status, 0, &usage);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  run.peakMemoryKb = usage.ru_maxrss;
  run.out = FileBytes(outFile);
  run.err = FileBytes(errFile);
  return run;
}

/// A program run by a user whom file permissions bind. Root passes every permission check, so
/// when the tests run as root the user nobody runs it; and since nobody may not pass through the
/// folders that hold the checkout (a home folder or a mkdtemp folder is closed to other users), a
/// copy of the program in a folder of the test's own that nobody may enter. Any other user runs
/// the program where it lies, as that user. Unavailable() tells why when such runs cannot be made.
class ProgramBoundByPermissions {
 public:
  explicit ProgramBoundByPermissions(const std::string& program)
      : asNobody_(geteuid() == 0), program_(program) {
    if (asNobody_) {
      const std::filesystem::path programs = folder_.Path() / "bin";
      program_ = (programs / std::filesystem::path(program).filename()).string();
      std::error_code error;
      std::filesystem::create_directory(programs, error);
      if (!error) std::filesystem::copy_file(program, program_, error);
      if (!error) CopyDrawingPart(programs, error);
      // mkdtemp made the folder for its owner only: nobody may now pass through, not list it.
      if (error || chmod(folder_.Path().c_str(), 0711) != 0 || chmod(program_.c_str(), 0755) != 0)
        unavailable_ = "cannot copy " + program + " to " + program_;
    }
    if (unavailable_.empty()) unavailable_ = Probe();
  }

  /// Why the program cannot be run so, "" when it can.
  const std::string& Unavailable() const { return unavailable_; }

  ProgramRun Run(const std::vector<std::string>& args, ProgramOptions options = {}) const {
    options.asNobody = asNobody_;
    return RunProgram(program_, args, options);
  }

 private:
  /// rectfit-cli's drawing part, at its place beside the programs' folder `programs`.
  static void CopyDrawingPart(const std::filesystem::path& programs, std::error_code& error) {
#ifdef RECTFIT_DRAWING_PART
    const std::filesystem::path part =
        (programs / RECTFIT_DRAWING_PART_FROM_PROGRAMS / "rectfit-cli-drawing.so")
            .lexically_normal();
    std::filesystem::create_directories(part.parent_path(), error);
    if (!error) std::filesystem::copy_file(RECTFIT_DRAWING_PART, part, error);
#else
    (void)programs;
    (void)error;
#endif
  }

  enum ProbeOutcome { Bound = 0, NoUser = 1, Unreachable = 2, NotBound = 3 };

  /// Tries, as the user who will run the program, to reach it and to read a file of mode 0.
  std::string Probe() const {
    const std::string closed = folder_.Write("closed", "");
    chmod(closed.c_str(), 0);
    const pid_t child = fork();
    if (child == 0) {
      if (asNobody_ && !BecomeNobody()) _exit(NoUser);
      if (access(program_.c_str(), X_OK) != 0) _exit(Unreachable);
      _exit(open(closed.c_str(), O_RDONLY) < 0 && errno == EACCES ? Bound : NotBound);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::filesystem::remove(closed);
    switch (WIFEXITED(status) ? WEXITSTATUS(status) : -1) {
      case Bound:
        return "";
      case NoUser:
        return "cannot become the user nobody (uid " + std::to_string(Nobody) + ")";
      case Unreachable:
        return "the user nobody cannot reach " + program_ +
               " (set TMPDIR to a folder that other users may enter)";
      case NotBound:
        return "file permissions do not bind this user (uid " + std::to_string(geteuid()) + ")";
      default:
        return "the permission probe did not finish";
    }
  }

  TempFolder folder_;
  bool asNobody_;
  std::string program_;
  std::string unavailable_;
};

}  // namespace rectfit::testing
