#pragma once

namespace rectfit {

/// The processors this process may run on (its affinity mask), at least 1.
unsigned UsableProcessors();

}  // namespace rectfit
