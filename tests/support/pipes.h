#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace rectfit::testing {

/// How a program run through pipes ended, and what it wrote to each.
struct PipedRun {
  bool hung = false;  // still running when the time was up; it was then killed
  int exitCode = -1;  // -1 when a signal ended it
  std::string out, err;
};

struct PipedInput {
  std::string bytes;                    // fed through a pipe to its standard input
  std::optional<std::string> fromFile;  // or its standard input opened from this file
};

/// Runs `program` with `args`, its standard output and standard error each a pipe read to the
/// end, its standard input as `input` says; at most `limit`, a guard far beyond a normal run.
inline PipedRun RunPiped(const std::string& program, const std::vector<std::string>& args,
                         const PipedInput& input = {},
                         std::chrono::seconds limit = std::chrono::seconds(60)) {
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
    return {};
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    const int source = input.fromFile ? open(input.fromFile->c_str(), O_RDONLY) : in[0];
    dup2(source, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // The program may end without reading its input: a write then must not end the test.
  signal(SIGPIPE, SIG_IGN);

  PipedRun run;
  std::string_view pending = input.fromFile ? std::string_view() : std::string_view(input.bytes);
  if (pending.empty()) close(in[1]);
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  bool outOpen = true, errOpen = true;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (outOpen || errOpen) {
    if (std::chrono::steady_clock::now() > deadline) {
      run.hung = true;
      kill(child, SIGKILL);
      break;
    }
    pollfd fds[3] = {{out[0], static_cast<short>(outOpen ? POLLIN : 0), 0},
                     {err[0], static_cast<short>(errOpen ? POLLIN : 0), 0},
                     {pending.empty() ? -1 : in[1], POLLOUT, 0}};
    if (poll(fds, 3, 100) < 0) continue;
    char buffer[65536];
    const auto drain = [&](int fd, bool& open, std::string& to, short events) {
      if (!open || events == 0) return;
      const ssize_t count = read(fd, buffer, sizeof buffer);
      if (count > 0) to.append(buffer, static_cast<std::size_t>(count));
      if (count == 0) open = false;
    };
    drain(out[0], outOpen, run.out, fds[0].revents);
    drain(err[0], errOpen, run.err, fds[1].revents);
    if (!pending.empty() && fds[2].revents != 0) {
      const ssize_t written = write(in[1], pending.data(), pending.size());
      if (written > 0) pending.remove_prefix(static_cast<std::size_t>(written));
      if (written < 0 || pending.empty()) {
        close(in[1]);
        pending = {};
      }
    }
  }
  if (!pending.empty()) close(in[1]);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

}  // namespace rectfit::testing
