#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace rectfit {

/// How every message of rectfit-cli begins.
inline constexpr std::string_view ProgramName = "rectfit-cli";
/// How standard input and standard output show where a message names a file.
inline constexpr std::string_view StandardInputName = "(standard input)";
inline constexpr std::string_view StandardOutputName = "(standard output)";

/// The system's message of `error` with its full stop; an "I/O error N" of a file is followed by
/// the operating system's description of N: "I/O error 28 (No space left on device).".
std::string ErrorText(const std::exception& error);

/// The line of a file's text that `error` arose on, 0 when it has none.
int ErrorLine(const std::exception& error);

/// What kind of error `error` is, for programs that read the JSON error lines; one of "file"
/// (a file could not be opened, read or written), "layout" (a file's text does not fit its
/// format), "number" (a text that is to be a number is not one), "floating-point" (a
/// division by zero, an invalid operation or an overflow), "capacity" (more points, moves or
/// lattice lines than the system holds), "memory", "usage" and "run" (any other fault of the
/// run). The names stay as they are across versions.
std::string_view ErrorKind(const std::exception& error);

/// Whether `error` is an error of a file (opening, reading or writing one, or its text).
bool IsFileError(const std::exception& error);

/// A file's name as messages show it: as given, its control characters written as escapes as a
/// file's text is shown (\x0A, \x1B), and '' for an empty one.
std::string ShownName(const std::string& name);

/// The line rectfit-cli prints for `error`: "rectfit-cli: NAME:LINE: TEXT", without NAME when
/// `file` is empty and without LINE when the error has none.
std::string ErrorLineText(const std::exception& error, const std::optional<std::string>& file);

}  // namespace rectfit
