/*
 * Bounds one optimum search in memory, in work and in time. Memory is reserved through Take, whose
 * Charge gives the bytes back when it is destroyed, so the budget must outlive its charges.
 * Threads report their work to Count, which also polls for a stop; each limit ends the search by
 * throwing.
 */
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "core/fault.h"
#include "core/realformat.h"
#include "geometry/optimum.h"
#include "geometry/optimumthreads.h"

namespace rectfit {

namespace {

// Rounds up, so a single byte reads as 1 MiB.
std::string MebibytesText(double bytes) {
  return std::to_string(static_cast<long long>(std::ceil(bytes / (1 << 20)))) + " MiB";
}

std::int64_t NowInNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

OptimumBudget::OptimumBudget(const OptimumOptions& options)
    : maxBytes_(options.MaxBytes),
      maxCells_(options.MaxCells),
      interrupted_(options.Interrupted),
      caller_(std::this_thread::get_id()),
      cells_(options.CellsCounted ? options.CellsCounted
                                  : std::make_shared<std::atomic<std::uint64_t>>(0)) {}

OptimumBudget::Charge::Charge(Charge&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

OptimumBudget::Charge& OptimumBudget::Charge::operator=(Charge&& other) noexcept {
  if (this != &other) {
    // The bytes held so far go back first, or overwriting them would leave them counted for good.
    if (budget_ != nullptr) budget_->Give(bytes_);
    budget_ = std::exchange(other.budget_, nullptr);
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

OptimumBudget::Charge::~Charge() {
  if (budget_ != nullptr) budget_->Give(bytes_);
}

OptimumBudget::Charge OptimumBudget::Take(double bytes, const std::string& what) {
  const std::lock_guard lock(mutex_);
  // Negated so that a NaN size is refused too.
  if (!(held_ + bytes <= static_cast<double>(maxBytes_))) {
    // OrientationSearch::Try matches the start of this text to retry an angle alone with the whole
    // limit.
    std::string message = "Lattice too large: " + what + " would take " + MebibytesText(bytes);
    if (held_ > 0) message += " beside the " + MebibytesText(held_) + " held already";
    throw LatticeStepFault(
        message + ", the limit is " + MebibytesText(static_cast<double>(maxBytes_)), {});
  }
  held_ += bytes;
  return Charge(this, bytes);
}

void OptimumBudget::Give(double bytes) {
  const std::lock_guard lock(mutex_);
  held_ -= bytes;
}

void OptimumBudget::Count(std::uint64_t cells) {
  // fetch_add returns the count before the addition: with 90 counted, adding 20 gives 110. The
  // counter may be shared between budgets, so the limit covers them together.
  const std::uint64_t total = cells_->fetch_add(cells, std::memory_order_relaxed) + cells;
  if (total > maxCells_) {
    throw LatticeStepFault("The optimum's search is too long: more than " +
                               std::to_string(maxCells_) + " sets of rectangles looked at",
                           ShortestText(2 * step_));
  }
  Poll();
}

void OptimumBudget::Poll() {
  if (stopped_.load(std::memory_order_relaxed)) throw Stopped();
  // Only the thread that built the budget calls the callback; others end through stopped_.
  if (!interrupted_ || std::this_thread::get_id() != caller_) return;
  const std::int64_t now = NowInNanoseconds();
  if (now < nextAsk_.load(std::memory_order_relaxed)) return;
  nextAsk_.store(now + std::chrono::nanoseconds(AskEvery).count(), std::memory_order_relaxed);
  if (interrupted_()) throw OptimumInterrupted();
}

}  // namespace rectfit
