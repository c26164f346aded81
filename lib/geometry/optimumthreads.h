#pragma once

#include <chrono>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "geometry/optimum.h"

namespace rectfit {

/// How often the calling thread asks whether it is to stop.
constexpr std::chrono::milliseconds AskEvery{10};

/// Ends a thread's work after another thread failed or the caller asked to stop; the call then
/// raises the first failure.
struct Stopped {};

/// The threads of a call: options.Threads, or every processor this process may run on.
int ThreadCount(const OptimumOptions& options);

/// The threads of work on an area table of `entries`: options.Threads, else one per
/// EntriesPerDefaultThread entries; at least one, at most one per usable processor.
int ThreadCount(const OptimumOptions& options, double entries);

/// Runs work(t) for t = 0 .. count − 1 on threads of their own, the first on this thread. When
/// the system cannot start a thread, this thread also does the parts of those it could not
/// start, after its own; the parts are the same, so is the result. The first failure of any
/// part stops the others at their next poll and is raised here.
template <typename Work>
void RunInParallel(int count, OptimumBudget& budget, Work work) {
  std::vector<std::thread> threads;
  std::exception_ptr failure;
  std::mutex failureMutex;
  auto guarded = [&](int t) {
    try {
      work(t);
    } catch (const Stopped&) {
    } catch (...) {
      const std::lock_guard lock(failureMutex);
      if (!failure) failure = std::current_exception();
      budget.Stop();
    }
  };
  threads.reserve(static_cast<std::size_t>(count));
  int started = 1;
  for (; started < count; ++started) {
    try {
      threads.emplace_back(guarded, started);
    } catch (const std::system_error&) {
      break;  // out of threads: the rest run here
    }
  }
  guarded(0);
  for (int t = started; t < count; ++t)
    guarded(t);
  for (std::thread& thread : threads)
    thread.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace rectfit
