/*
 * Turns an exception into the kind, text and line number that rectfit-cli reports. ErrorLineText
 * builds the printed line from ShownName, ErrorLine and ErrorText, while ErrorKind sorts the same
 * exception separately for JSON readers. Sorting relies on the exception's type and, where the
 * type does not tell, on the wording of its message.
 */
#include "cli/messages.h"

#include <string.h>

#include <new>

#include "cli/outputs.h"
#include "contour/contourformat.h"
#include "contour/contourformats.h"
#include "contour/formattext.h"
#include "core/fault.h"
#include "io/fileerror.h"

namespace rectfit {

namespace {

constexpr std::string_view IoErrorPrefix = "I/O error ";
// ErrorKind matches this wording anywhere in a message, so rewording the message would move the
// fault to a later kind.
constexpr std::string_view NotARealText = "is not a valid floating point value";
constexpr std::string_view LatticeTooLargeText = "Lattice too large";
constexpr std::string_view OptimumStepOption = "--optimum-step";

bool StartsWithAny(std::string_view text, std::initializer_list<std::string_view> prefixes) {
  for (const std::string_view prefix : prefixes)
    if (text.starts_with(prefix)) return true;
  return false;
}

}  // namespace

// The first match wins, so the order matters: a bad number inside a file's text is "number" even
// when the exception is a LayoutFault or a FileFault, and a LayoutFault is "layout" before the
// file test is reached.
std::string_view ErrorKind(const std::exception& error) {
  if (dynamic_cast<const UsageError*>(&error) != nullptr) return "usage";
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return "memory";
  const std::string_view text = error.what();
  if (text.starts_with(InvalidNumericInputText) || text.find(NotARealText) != text.npos)
    return "number";
  if (StartsWithAny(text, {DivisionByZeroText, InvalidOperationText, OverflowText}))
    return "floating-point";
  if (StartsWithAny(text, {TooManyPointsText, TooManyMovesText, LatticeTooLargeText}))
    return "capacity";
  if (dynamic_cast<const LayoutFault*>(&error) != nullptr) return "layout";
  if (IsFileError(error)) return "file";
  return "run";
}

std::string ErrorText(const std::exception& error) {
  // The lattice's step is rectfit-cli's --optimum-step.
  const auto* lattice = dynamic_cast<const LatticeStepFault*>(&error);
  std::string text = lattice != nullptr ? lattice->Naming(OptimumStepOption) : ErrorMessage(error);
  const auto* file = dynamic_cast<const FileFault*>(&error);
  // Only the code that the system shows as a bare number needs its description; the other
  // codes already have a text of their own.
  if (file != nullptr && file->ErrorCode() != 0 && text.starts_with(IoErrorPrefix)) {
    // strerrordesc_np is safe on any thread and is not translated, as the system's text is not.
    const char* description = strerrordesc_np(file->ErrorCode());
    // A code without a description falls through to the plain text below.
    if (description != nullptr) return text + " (" + description + ").";
  }
  return DisplayText(text);
}

int ErrorLine(const std::exception& error) {
  const auto* file = dynamic_cast<const FileFault*>(&error);
  return file != nullptr ? file->Line() : 0;
}

bool IsFileError(const std::exception& error) {
  return dynamic_cast<const FileFault*>(&error) != nullptr;
}

std::string ShownName(const std::string& name) {
  return name.empty() ? "''" : formats::Escaped(name);
}

std::string ErrorLineText(const std::exception& error, const std::optional<std::string>& file) {
  std::string line(ProgramName);
  line += ": ";
  if (file) {
    line += ShownName(*file);
    if (const int at = ErrorLine(error); at > 0) line += ":" + std::to_string(at);
    line += ": ";
  }
  return line + ErrorText(error);
}

}  // namespace rectfit
