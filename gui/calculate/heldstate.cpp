/*
 * Keeps one State on the heap and lends references to its parts, valid while that State lives.
 */
#include "calculate/heldstate.h"

#include "calculate/state.h"

namespace rectfit {

HeldState::HeldState() : state_(std::make_unique<State>()) {}
// Defined here because unique_ptr needs the complete State to delete it.
HeldState::~HeldState() = default;
HeldState::HeldState(HeldState&&) noexcept = default;
HeldState& HeldState::operator=(HeldState&&) noexcept = default;

const EngineState& HeldState::Engine() const {
  return *state_;
}

const RunCounters& HeldState::Counters() const {
  return *state_;
}

EngineMemory& HeldState::LeftMemory() {
  return *state_;
}

}  // namespace rectfit
