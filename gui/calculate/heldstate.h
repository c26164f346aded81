#pragma once

#include <memory>

#include "engine/enginestate.h"

namespace rectfit {

struct State;

/// The windows' memory held by a caller that reads only the engine's values in it (rectfit-cli's
/// replays): made, ended and laid out here, where the memory is defined.
class HeldState {
 public:
  HeldState();
  ~HeldState();
  HeldState(HeldState&&) noexcept;
  HeldState& operator=(HeldState&&) noexcept;
  HeldState(const HeldState&) = delete;
  HeldState& operator=(const HeldState&) = delete;

  /// The memory itself, for Calculate and the windows' replays.
  State& Memory() { return *state_; }
  /// The engine's state in it, as the last run left it.
  const EngineState& Engine() const;
  /// Calculate's counters in it.
  const RunCounters& Counters() const;
  /// The engine's memory in it, for a replay that continues it elsewhere.
  EngineMemory& LeftMemory();

 private:
  std::unique_ptr<State> state_;
};

}  // namespace rectfit
