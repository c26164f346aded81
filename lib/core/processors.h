#pragma once

namespace rectfit {

/// How many processors this process may run on (its CPU affinity, as taskset or a container's
/// limit sets it), at least 1. Every default thread count comes from here, not from the cores
/// the machine has.
unsigned UsableProcessors();

}  // namespace rectfit
