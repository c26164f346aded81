#pragma once

#include <QString>
#include <exception>
#include <string>

#include "core/dialogs.h"

namespace rectfit {

/// The error box's text for `error`, raised while reading or writing `file`: the system's
/// sentence as the design gives it, then, for an error of the file, the file, the line of its
/// text and the operating system's cause, as rectfit-cli names them, in the window's language.
/// `points`, when the file was read, is how many points it held: a run that fails on a file of
/// fewer than three says that this is why.
QString FileErrorText(const std::exception& error, const std::string& file, int points = -1);

/// Shows FileErrorText in the error box.
void ReportFileError(Dialogs& dialogs, const std::exception& error, const std::string& file,
                     int points = -1);

}  // namespace rectfit
