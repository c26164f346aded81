#include "cli/batch.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/fault.h"

namespace rectfit {

namespace {

/// The jobs' texts as they finish, and which job is next to start.
class JobBoard {
 public:
  explicit JobBoard(std::size_t count) : texts_(count) {}

  /// The next job to run, or nothing when all have started or the run was stopped.
  std::optional<std::size_t> Take() {
    const std::lock_guard lock(mutex_);
    if (stopped_ || next_ == texts_.size()) return std::nullopt;
    return next_++;
  }
  void Finish(std::size_t job, JobText text) {
    {
      const std::lock_guard lock(mutex_);
      texts_[job] = std::move(text);
    }
    done_.notify_all();
  }
  /// Waits for job `job` and hands over its text.
  JobText Await(std::size_t job) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return texts_[job].has_value(); });
    JobText text = std::move(*texts_[job]);
    texts_[job].reset();
    return text;
  }
  void Stop() {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  std::vector<std::optional<JobText>> texts_;
  std::size_t next_ = 0;
  bool stopped_ = false;
};

}  // namespace

void RunInOrder(std::size_t count, int threads, const std::function<JobText(std::size_t)>& job,
                const std::function<void(const JobText&)>& print) {
  JobBoard board(count);
  const auto work = [&] {
    while (const std::optional<std::size_t> next = board.Take())
      board.Finish(*next, job(*next));
  };
  const auto workers = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), 1,
                                               std::max<std::size_t>(count, 1));
  std::vector<std::jthread> pool;
  pool.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error& error) {
      board.Stop();  // the pool joins the threads started on the way out
      RaiseFault("Cannot start thread " + std::to_string(i + 1) + " of " + std::to_string(workers) +
                 " (" + error.code().message() + "); choose fewer --jobs");
    }
  }
  try {
    for (std::size_t i = 0; i < count; ++i)
      print(board.Await(i));
  } catch (...) {
    board.Stop();
    throw;  // the pool joins the running jobs on the way out
  }
}

}  // namespace rectfit
