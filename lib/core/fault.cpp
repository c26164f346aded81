/*
 * Composes the texts of errors and throws plain faults. ErrorMessage picks the raw text and
 * DisplayText closes it for display, while both lattice messages come from one composer and so
 * differ only in the control they name.
 */
#include "core/fault.h"

#include <new>
#include <utility>

namespace rectfit {

std::string DisplayText(std::string_view message) {
  std::string text(message);
  if (!text.empty()) {
    const unsigned char last = static_cast<unsigned char>(text.back());
    // Only ASCII letters and digits count: a text ending in ")" or in a UTF-8 Cyrillic letter is
    // left without a stop.
    const bool letterOrDigit = (last >= '0' && last <= '9') || (last >= 'A' && last <= 'Z') ||
                               (last >= 'a' && last <= 'z');
    if (letterOrDigit) text += '.';
  }
  return text;
}

std::string ErrorMessage(const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return std::string(OutOfMemoryText);
  return error.what();
}

std::string WithHint(std::string_view message, std::string_view hint) {
  return DisplayText(message) + " " + std::string(hint);
}

namespace {

std::string LatticeStepText(std::string_view problem, std::string_view control,
                            std::string_view suggested) {
  std::string text(problem);
  text += "; choose a coarser ";
  text += control;
  if (!suggested.empty()) {
    text += ", such as ";
    text += suggested;
  }
  return text;
}

}  // namespace

// The base class is initialized first, so its message is composed from problem and suggested
// before the members move them away.
LatticeStepFault::LatticeStepFault(std::string problem, std::string suggested)
    : Fault(LatticeStepText(problem, LatticeStepName, suggested)),
      problem_(std::move(problem)),
      suggested_(std::move(suggested)) {}

std::string LatticeStepFault::Naming(std::string_view control) const {
  return LatticeStepText(problem_, control, suggested_);
}

void RaiseFault(std::string_view message) {
  throw Fault(std::string(message));
}

}  // namespace rectfit
