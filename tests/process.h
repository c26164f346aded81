#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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
};

inline constexpr uid_t Nobody = 65534;
/// The exit code of a child that could not become nobody or start the program.
inline constexpr int NotStarted = 127;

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
    if (options.asNobody && (setgid(Nobody) != 0 || setuid(Nobody) != 0)) _exit(NotStarted);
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

}  // namespace rectfit::testing
