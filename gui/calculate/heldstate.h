#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

 private:
  std::unique_ptr<State> state_;
};

/// How many figures StateLayoutFigures gives.
inline constexpr std::size_t StateLayoutFigureCount = 10;

/// The memory's size and the offsets of some of its members, in the order of the names that
/// rectfit-cli's drawing part gives them: a program and a part it loads see the memory the same
/// only if these agree.
std::array<std::uint64_t, StateLayoutFigureCount> StateLayoutFigures();

}  // namespace rectfit
