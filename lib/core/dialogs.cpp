/*
 * Passes a caught exception through ErrorMessage, then DisplayText, into the error box.
 */
#include "core/dialogs.h"

#include "core/fault.h"

namespace rectfit {

void ReportError(Dialogs& dialogs, const std::exception& error) {
  dialogs.Error(DisplayText(ErrorMessage(error)));
}

}  // namespace rectfit
