#pragma once

#include <exception>
#include <string>

#include "core/dialogs.h"

namespace rectfit {

/// The message the windows show for `error`: the system's own, where a fault names the lattice's
/// step, naming the window's step field instead, in the window's language.
std::string WindowErrorText(const std::exception& error);

/// Shows an error that ended a window's handler in the error box, as WindowErrorText words it,
/// with the full stop rule applied.
void ReportWindowError(Dialogs& dialogs, const std::exception& error);

}  // namespace rectfit
