#include "calculate/fieldconversion.h"

#include <array>

#include "core/decimal.h"
#include "core/fault.h"
#include "core/forminputs.h"

namespace rectfit {

namespace {

[[noreturn]] void RaiseNotANumber(const std::string& text) {
  RaiseFault("'" + text + "' is not a valid floating point value");
}

bool StartsWithAt(std::string_view text, std::size_t at, std::string_view piece) {
  return !piece.empty() && text.substr(at).starts_with(piece);
}

/// The field conversion, with "." taken as a decimal point besides the locale's own separator
/// when `alsoPoint` is set. The text is UTF-8 and the signs are matched whole, so a character
/// that is none of them is refused at its first byte.
double ConvertText(const std::string& text, const NumberLocale& locale, bool alsoPoint) {
  const std::string_view separator = locale.DecimalPoint;
  const std::string_view minus = locale.NegativeSign;
  const std::string_view plus = locale.PositiveSign;

  std::size_t begin = 0, end = text.size();
  while (begin < end && text[begin] == ' ')
    ++begin;
  while (end > begin && text[end - 1] == ' ')
    --end;

  DecimalScanner scanner;
  const std::string_view body = std::string_view(text).substr(begin, end - begin);
  for (std::size_t i = 0; i < body.size();) {
    const char c = body[i];
    if (c >= '0' && c <= '9') {
      scanner.Feed(c);
      ++i;
    } else if (StartsWithAt(body, i, separator)) {
      scanner.Feed('.');
      i += separator.size();
    } else if (alsoPoint && c == '.') {
      scanner.Feed('.');
      ++i;
    } else if (c == 'e' || c == 'E') {
      scanner.Feed('e');
      ++i;
    } else if (c == '-' || StartsWithAt(body, i, minus)) {
      scanner.Feed('-');
      i += c == '-' ? 1 : minus.size();
    } else if (c == '+' || StartsWithAt(body, i, plus)) {
      scanner.Feed('+');
      i += c == '+' ? 1 : plus.size();
    } else {
      RaiseNotANumber(text);
    }
  }
  if (!scanner.Valid()) RaiseNotANumber(text);
  return scanner.Value();
}

}  // namespace

double FieldToReal(const std::string& text, const NumberLocale& locale) {
  return ConvertText(text, locale, false);
}

double OptionToReal(const std::string& text, const NumberLocale& locale) {
  return ConvertText(text, locale, true);
}

std::string DecimalSeparator(const NumberLocale& locale) {
  return locale.DecimalPoint;
}

std::string DefaultText(std::string_view commaText, const NumberLocale& locale) {
  std::string text(commaText);
  const std::size_t comma = text.find(',');
  if (comma != std::string::npos) text.replace(comma, 1, DecimalSeparator(locale));
  return text;
}

std::string DefaultFieldText(int edit, const NumberLocale& locale) {
  // Edit1 to Edit9 as designed; only the step and the threshold hold a decimal separator.
  static constexpr std::array<std::string_view, FileNameEdit + 1> Design = {
      "", "5", "3", "10000", "0,25", "0,1", "0", "0", "0", ""};
  return DefaultText(Design.at(static_cast<std::size_t>(edit)), locale);
}

}  // namespace rectfit
