/*
 * Ends messages with a full stop for display and throws faults.
 */
#include "fault.h"

namespace rectfit {

std::string DisplayText(std::string_view message) {
  std::string text(message);
  if (!text.empty()) {
    const unsigned char last = static_cast<unsigned char>(text.back());
    const bool letterOrDigit = (last >= '0' && last <= '9') || (last >= 'A' && last <= 'Z') ||
                               (last >= 'a' && last <= 'z');
    // Only an ASCII letter or digit gets the stop: "disk full" becomes "disk full.", while "Done!"
    // stays.
    if (letterOrDigit) text += '.';
  }
  return text;
}

void RaiseFault(std::string_view message) {
  throw Fault(std::string(message));
}

}  // namespace rectfit
