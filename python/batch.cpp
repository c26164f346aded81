#include "python/batch.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace rectfit {

namespace {

/// Indices a thread takes at a time: a small contour's run takes a few microseconds, so one at a
/// time would make the threads meet on the counter; a few keep the last ones finishing together.
constexpr std::size_t IndicesPerTake = 8;

}  // namespace

bool RunBatch(std::size_t count, int threads, const std::function<void(std::size_t, int)>& job,
              const std::function<bool()>& stopWanted, std::atomic<bool>& stop) {
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::condition_variable finished;
  const int workers = std::max(1, threads);
  int running = workers;  // the workers whose jobs are not over, guarded by the mutex
  const auto work = [&](int worker) {
    while (!stop.load(std::memory_order_relaxed)) {
      const std::size_t first = next.fetch_add(IndicesPerTake, std::memory_order_relaxed);
      if (first >= count) break;
      const std::size_t end = std::min(count, first + IndicesPerTake);
      for (std::size_t i = first; i < end && !stop.load(std::memory_order_relaxed); ++i)
        job(i, worker);
    }
    const std::lock_guard lock(mutex);
    if (--running == 0) finished.notify_one();
  };
  std::vector<std::jthread> pool;
  pool.reserve(static_cast<std::size_t>(workers));
  for (int t = 0; t < workers; ++t)
    pool.emplace_back(work, t);
  std::unique_lock lock(mutex);
  while (!finished.wait_for(lock, BatchPollInterval, [&] { return running == 0; })) {
    lock.unlock();
    const bool wanted = stopWanted();
    lock.lock();
    if (wanted) {
      stop.store(true, std::memory_order_relaxed);
      finished.wait(lock, [&] { return running == 0; });
      return false;
    }
  }
  return !stop.load(std::memory_order_relaxed);
}

}  // namespace rectfit
