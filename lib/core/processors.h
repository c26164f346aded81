#pragma once

namespace rectfit {

/// How many processors this process may run on (its CPU affinity, as taskset or a container's
/// limit sets it), at least 1. Every default thread count comes from here, not from the cores
/// the machine has.
unsigned UsableProcessors();

/// The threads to start for a request of `asked` (0 or less: one per usable processor): never
/// more than the usable processors, since a thread beyond them only costs its start and its
/// stack, and the answers are the same for any count.
int UsableThreads(int asked);

}  // namespace rectfit
