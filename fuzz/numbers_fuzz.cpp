// Fuzzes the number conversions: the locale-aware field conversion and the file syntax.
// The first byte picks a locale, the rest is the text. A field either converts to a finite
// double or raises one of the system's messages; in the C locale the field conversion is the
// file syntax between blanks; a comma locale takes the same numbers with a comma; and a valid
// text of the file syntax converts to exactly what glibc's correctly rounded strtod gives.
#include <QLocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "calculate/fieldconversion.h"
#include "core/decimal.h"
#include "core/fault.h"
#include "ui/qtlocale.h"

namespace {

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "numbers_fuzz: %s\n", what);
  std::abort();
}

const QLocale& PickLocale(std::uint8_t selector) {
  static const QLocale locales[] = {
      QLocale::c(),
      QLocale(QLocale::Russian, QLocale::Russia),
      QLocale(QLocale::English, QLocale::UnitedStates),
      QLocale(QLocale::German, QLocale::Germany),
      QLocale(QLocale::French, QLocale::France),
      QLocale(QLocale::Arabic, QLocale::Egypt),
      QLocale(QLocale::Swedish, QLocale::Sweden),
  };
  return locales[selector % (sizeof locales / sizeof locales[0])];
}

bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

/// What a conversion gave: its value, or the system's message.
struct Outcome {
  std::optional<double> value;
  std::string message;

  bool operator==(const Outcome& other) const {
    if (value.has_value() != other.value.has_value()) return false;
    return value ? SameBits(*value, *other.value) : message == other.message;
  }
};

/// The conversion error for `text` as what() gives it: a C string, so the message of a text
/// with a NUL byte stops there (command lines and typed fields hold none).
std::string NotANumber(const std::string& text) {
  // NOLINTNEXTLINE(readability-redundant-string-cstr): the C string stops at a NUL on purpose.
  return std::string(("'" + text + "' is not a valid floating point value").c_str());
}

Outcome Field(const std::string& text, const QLocale& locale) {
  try {
    const double value = rectfit::FieldToReal(text, rectfit::NumberLocaleOf(locale));
    Require(std::isfinite(value), "a field converted to a value that is not finite");
    return {value, ""};
  } catch (const rectfit::Fault& fault) {
    const std::string message = fault.what();
    Require(message == NotANumber(text) || message == rectfit::OverflowText,
            "a field failed with a message that is not the system's");
    return {std::nullopt, message};
  }
}

/// The file syntax: the value, nullopt with "" for an invalid text, or the overflow.
Outcome FileSyntax(std::string_view text) {
  double value = 0;
  try {
    if (!rectfit::ConvertDecimal(text, value)) return {std::nullopt, ""};
  } catch (const rectfit::Fault& fault) {
    Require(fault.what() == std::string(rectfit::OverflowText),
            "the file syntax failed with a message other than the overflow");
    return {std::nullopt, fault.what()};
  }
  Require(std::isfinite(value), "the file syntax gave a value that is not finite");
  return {value, ""};
}

/// The text without the blanks that a field may carry around its number.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  return text;
}

void CheckAgainstStrtod(const std::string& text, const Outcome& file) {
  if (!file.value) return;
  // Every text of the file syntax is one that strtod reads whole; it rounds correctly whatever
  // the length, so the value is the same to the last bit.
  char* end = nullptr;
  const double expected = std::strtod(text.c_str(), &end);
  Require(end == text.c_str() + text.size(), "strtod stopped early on a valid text");
  Require(SameBits(expected, *file.value), "the file syntax and strtod differ");
}

void CheckFieldIsTheFileSyntax(const std::string& text) {
  const Outcome field = Field(text, QLocale::c());
  const Outcome file = FileSyntax(TrimBlanks(text));
  if (!file.value && file.message.empty()) {
    Require(!field.value && field.message == NotANumber(text),
            "the C locale took a text that the file syntax rejects");
    return;
  }
  Require(field == file, "the C locale and the file syntax differ");
}

/// A text with a point converts in a comma locale once the point is a comma.
void CheckCommaLocale(const std::string& text) {
  if (text.find(',') != std::string::npos) return;
  std::string comma = text;
  for (char& c : comma)
    if (c == '.') c = ',';
  const Outcome point = Field(text, QLocale::c());
  const Outcome russian = Field(comma, QLocale(QLocale::Russian, QLocale::Russia));
  if (point.value || point.message == rectfit::OverflowText) {
    Require(russian == point, "a comma locale converts a number differently");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  Field(text, PickLocale(data[0]));
  CheckFieldIsTheFileSyntax(text);
  CheckCommaLocale(text);
  const Outcome file = FileSyntax(text);
  CheckAgainstStrtod(text, file);
  return 0;
}
