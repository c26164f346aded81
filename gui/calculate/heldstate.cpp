#include "calculate/heldstate.h"

#include <cstddef>

#include "calculate/state.h"

namespace rectfit {

HeldState::HeldState() : state_(std::make_unique<State>()) {}
HeldState::~HeldState() = default;
HeldState::HeldState(HeldState&&) noexcept = default;
HeldState& HeldState::operator=(HeldState&&) noexcept = default;

const EngineState& HeldState::Engine() const {
  return *state_;
}

const RunCounters& HeldState::Counters() const {
  return *state_;
}

// State's members are all public, in bases none of which is virtual, so the compiler fixes each
// member's offset; offsetof on such a type is conditionally supported, and GCC and Clang give it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
std::array<std::uint64_t, StateLayoutFigureCount> StateLayoutFigures() {
  return {
      sizeof(State),
      offsetof(State, PointX),
      offsetof(State, Step),
      offsetof(State, SourceKind),
      offsetof(State, EdgeScore),
      offsetof(State, StepError2),
      offsetof(State, StepCount),
      offsetof(State, ContourArea),
      offsetof(State, DrawSteps),
      offsetof(State, ContourShiftY),
  };
}
#pragma GCC diagnostic pop

}  // namespace rectfit
