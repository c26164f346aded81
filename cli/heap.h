#pragma once

namespace rectfit {

/// Sets the program's heap up for its runs' arrays (a long contour's are some hundred kilobytes
/// each): they come from the heap, which grows a few megabytes at a time, keeps what is freed,
/// and asks the kernel for 2 MiB pages, so that touching them costs a few page faults instead of
/// one per 4 KiB. Changes nothing but where memory comes from; where the system gives no large
/// pages, the heap only grows in larger steps.
void PrepareHeapForRuns();

}  // namespace rectfit
