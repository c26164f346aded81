#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

/// The file a save writes: the name that `choose` (a save dialog) gives, made final by
/// `finalName` (the suffix added), asked about before an existing file is replaced, as the
/// platform's save dialog asks; No chooses again. Nothing on Cancel.
std::optional<std::string> ChooseSaveName(
    Dialogs& dialogs, const std::function<std::optional<std::string>()>& choose,
    const std::function<std::string(std::string_view)>& finalName);

}  // namespace rectfit
