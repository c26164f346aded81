#include "core/processors.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace rectfit {

unsigned UsableProcessors() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
    return std::max(1u, static_cast<unsigned>(CPU_COUNT(&allowed)));
  // Without an affinity to read (more processors than the set holds), the machine's count.
  return std::max(1u, std::thread::hardware_concurrency());
}

int UsableThreads(int asked) {
  const int usable = static_cast<int>(UsableProcessors());
  return asked > 0 ? std::min(asked, usable) : usable;
}

}  // namespace rectfit
