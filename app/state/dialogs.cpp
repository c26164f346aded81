/*
 * Shows an exception's message, made ready for display, as an error box.
 */
#include "dialogs.h"

#include "fault.h"

namespace rectfit {

void ReportError(Dialogs& dialogs, const std::exception& error) {
  dialogs.Error(DisplayText(ErrorMessage(error)));
}

}  // namespace rectfit
