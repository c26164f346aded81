#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>

namespace rectfit {

/// How often the thread that waits for a batch asks whether it should stop.
inline constexpr std::chrono::milliseconds BatchPollInterval{10};

/// Runs job(i, worker) for every i in [0, count) on `threads` threads of its own, worker being
/// the thread's number in [0, threads), each taking the next indices no other has taken (so a
/// job may use its worker's scratch without a lock); the calling thread waits and calls
/// `stopWanted` every BatchPollInterval. Once it answers true, `stop` is set, the threads take no
/// further index, and the call returns false as soon as their jobs under way are over (a job may
/// look at `stop` to end sooner); true when every job ran. A job's exceptions are its own to catch.
bool RunBatch(std::size_t count, int threads, const std::function<void(std::size_t, int)>& job,
              const std::function<bool()>& stopWanted, std::atomic<bool>& stop);

}  // namespace rectfit
