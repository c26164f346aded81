#include "cli/heap.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Under AddressSanitizer the heap is the sanitizer's own: nothing to set up.
#if defined(__SANITIZE_ADDRESS__)
#define RECTFIT_OWN_HEAP 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RECTFIT_OWN_HEAP 0
#endif
#endif
#ifndef RECTFIT_OWN_HEAP
#define RECTFIT_OWN_HEAP 1
#endif

namespace rectfit {

#if RECTFIT_OWN_HEAP

namespace {

/// The size (and alignment) of the kernel's large pages on x86-64.
constexpr std::size_t LargePage = std::size_t{2} << 20;
/// The heap made ready in large pages at the start: room for a default run's arrays, and more.
constexpr std::size_t LargePages = 4 * LargePage;
/// Allocations up to this size come from the heap (glibc's greatest mmap threshold).
constexpr int HeapAllocationsUpTo = 32 << 20;
/// The heap gives nothing back below this much free memory at its top.
constexpr int KeptFree = 128 << 20;
/// The heap grows by this much more than a request needs.
constexpr int GrowthMargin = 8 << 20;
/// A request that no free chunk holds, so that it is cut from the top of the heap.
constexpr std::size_t TopProbe = std::size_t{1} << 16;
/// Room for the allocator's own header before a large page's start.
constexpr std::size_t ChunkHeader = 64;

/// malloc called through a pointer the compiler cannot see through: an allocation freed at once
/// is still made, for its effect on the heap.
void* (*volatile const allocate)(std::size_t) = std::malloc;

/// Holds the heap from its top up to the first large page's start, so that the runs' arrays
/// begin there; reachable, so no leak checker counts it.
void* heapBelowLargePages = nullptr;

std::uintptr_t RoundedUp(std::uintptr_t address) {
  return (address + LargePage - 1) & ~(LargePage - 1);
}

std::uintptr_t RoundedDown(std::uintptr_t address) {
  return address & ~(LargePage - 1);
}

}  // namespace

void PrepareHeapForRuns() {
  if (mallopt(M_MMAP_THRESHOLD, HeapAllocationsUpTo) == 0) return;
  mallopt(M_TRIM_THRESHOLD, KeptFree);
  // Where the heap's top begins: the probe is cut from it and, freed, goes back into it.
  void* probe = allocate(TopProbe);
  if (probe == nullptr) return;
  const auto top = reinterpret_cast<std::uintptr_t>(probe);
  std::free(probe);
  // Past the probe's end too, where the allocator wrote the top's header after it.
  const std::uintptr_t from = RoundedUp(top + TopProbe + ChunkHeader);
  if (from - top > ChunkHeader) heapBelowLargePages = allocate(from - top - ChunkHeader);
  // The heap grown over the large pages, which nothing has touched yet: the allocator writes
  // only its headers, below `from` and at the span's end.
  void* span = allocate(LargePages);
  if (span == nullptr) return;
  const std::uintptr_t end = RoundedDown(reinterpret_cast<std::uintptr_t>(span) + LargePages);
  std::free(span);
  if (end > from) madvise(reinterpret_cast<void*>(from), end - from, MADV_HUGEPAGE);
  mallopt(M_TOP_PAD, GrowthMargin);
}

#else

void PrepareHeapForRuns() {}

#endif

}  // namespace rectfit
