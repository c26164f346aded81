#pragma once

#include <optional>

namespace rectfit {

/// Lends the calling thread's spare T for one scope: the same object each time on a thread, so
/// that the memory its vectors took in one call is there for the next (a large contour's
/// working arrays are some hundred kilobytes, which the system would hand out afresh, page by
/// page, on every call). The user clears what it reads before it fills it; nothing of one use is
/// meant for the next. A second loan on the same thread while the first is out (a nested use)
/// gets an object of its own. Each thread keeps its spare until it ends.
template <class T>
class ThreadScratch {
 public:
  ThreadScratch() : slot_(Spare()) {
    if (slot_.Lent) {
      own_.emplace();
      item_ = &*own_;
    } else {
      slot_.Lent = true;
      item_ = &slot_.Item;
    }
  }
  ~ThreadScratch() {
    if (!own_) slot_.Lent = false;
  }
  ThreadScratch(const ThreadScratch&) = delete;
  ThreadScratch& operator=(const ThreadScratch&) = delete;

  T& operator*() { return *item_; }
  T* operator->() { return item_; }

 private:
  struct Slot {
    T Item{};
    bool Lent = false;
  };
  static Slot& Spare() {
    thread_local Slot slot;
    return slot;
  }

  Slot& slot_;
  std::optional<T> own_;
  T* item_ = nullptr;
};

}  // namespace rectfit
