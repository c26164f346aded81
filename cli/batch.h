#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace rectfit {

/// What one job printed: its line of results and its messages.
struct JobText {
  std::string Out, Err;
};

/// Runs jobs 0 to count - 1 on `threads` threads (at least one, at most one per job) and hands
/// each job's text to `print` in the jobs' order, each as soon as it and every job before it are
/// done, on the calling thread. A job must catch its own errors; when `print` raises, the jobs
/// not yet started are left out and the error is raised once the running ones have ended.
void RunInOrder(std::size_t count, int threads, const std::function<JobText(std::size_t)>& job,
                const std::function<void(const JobText&)>& print);

}  // namespace rectfit
