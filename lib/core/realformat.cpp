#include "core/realformat.h"

#include <charconv>
#include <cmath>

namespace rectfit {

namespace {

// 14 decimals in scientific form round correctly to 15 significant digits and give the decimal
// exponent after rounding.
constexpr int Decimals = 14;
// The decimal exponents written in fixed notation: at most 15 digits before the point, down to
// 0.00001.
constexpr int FixedBelow = 15;
constexpr int FixedFrom = -5;

/// The digits of `text` (a mantissa "d.dddd…", its point at index 1) with no trailing zeros,
/// written into `digits`; returns their count.
std::size_t SignificantDigits(std::string_view mantissa, char* digits) {
  std::size_t count = 0;
  digits[count++] = mantissa[0];
  for (std::size_t i = 2; i < mantissa.size(); ++i)
    digits[count++] = mantissa[i];
  while (count > 1 && digits[count - 1] == '0')
    --count;
  return count;
}

/// What the format has always written for NaN and the infinities: the first letter, the
/// separator and the third ("n.n", "i.f").
std::string NotFiniteText(double value, std::string_view separator) {
  const char* letters = std::isnan(value) ? "nan" : "inf";
  std::string text = std::signbit(value) ? "-" : "";
  text += letters[0];
  text += separator;
  text += letters[2];
  return text;
}

}  // namespace

std::string FormatGeneral(double value, std::string_view separator) {
  if (value == 0) return "0";
  if (!std::isfinite(value)) return NotFiniteText(value, separator);
  // to_chars writes "." whatever locale the C library is in (the windows run under Qt's
  // application, which hands it the user's), and needs no stream or string per number.
  char buffer[64];
  const char* const end = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                        std::chars_format::scientific, Decimals)
                              .ptr;
  const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  const std::size_t e = text.find('e');
  int exponent = 0;
  const char* exponentText = buffer + e + 1;
  if (*exponentText == '+') ++exponentText;
  std::from_chars(exponentText, end, exponent);
  char digitBuffer[Decimals + 1];
  const std::string_view digits(digitBuffer, SignificantDigits(text.substr(0, e), digitBuffer));

  std::string result;
  result.reserve(32 + separator.size());
  if (value < 0) result += '-';
  if (exponent < FixedBelow && exponent >= FixedFrom) {
    if (exponent < 0) {
      result += '0';
      result += separator;
      result.append(static_cast<std::size_t>(-exponent - 1), '0');
      result += digits;
    } else {
      const std::size_t integerDigits = static_cast<std::size_t>(exponent) + 1;
      if (digits.size() <= integerDigits) {
        result += digits;
        result.append(integerDigits - digits.size(), '0');
      } else {
        result += digits.substr(0, integerDigits);
        result += separator;
        result += digits.substr(integerDigits);
      }
    }
  } else {
    result += digits[0];
    if (digits.size() > 1) {
      result += separator;
      result += digits.substr(1);
    }
    result += 'E';
    char exponentDigits[8];
    result.append(
        exponentDigits,
        std::to_chars(exponentDigits, exponentDigits + sizeof exponentDigits, exponent).ptr);
  }
  return result;
}

std::string ShortestText(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace rectfit
