#include "core/realformat.h"

#include <charconv>
#include <cmath>

namespace rectfit {

namespace {

// The most significant digits the format writes: to_chars in scientific form with 14 decimals
// rounds correctly to them and gives the decimal exponent after rounding.
constexpr int MostDigits = 15;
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

namespace {

/// `value` rounded to `digits` significant digits, laid out as FormatGeneral lays out its 15.
std::string GeneralText(double value, int digits, std::string_view separator) {
  // to_chars writes "." whatever locale the C library is in (the windows run under Qt's
  // application, which hands it the user's), and needs no stream or string per number.
  char buffer[64];
  const char* const end = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                        std::chars_format::scientific, digits - 1)
                              .ptr;
  const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  const std::size_t e = text.find('e');
  int exponent = 0;
  const char* exponentText = buffer + e + 1;
  if (*exponentText == '+') ++exponentText;
  std::from_chars(exponentText, end, exponent);
  char digitBuffer[MostDigits];
  const std::string_view significant(digitBuffer,
                                     SignificantDigits(text.substr(0, e), digitBuffer));

  std::string result;
  result.reserve(32 + separator.size());
  if (value < 0) result += '-';
  if (exponent < FixedBelow && exponent >= FixedFrom) {
    if (exponent < 0) {
      result += '0';
      result += separator;
      result.append(static_cast<std::size_t>(-exponent - 1), '0');
      result += significant;
    } else {
      const std::size_t integerDigits = static_cast<std::size_t>(exponent) + 1;
      if (significant.size() <= integerDigits) {
        result += significant;
        result.append(integerDigits - significant.size(), '0');
      } else {
        result += significant.substr(0, integerDigits);
        result += separator;
        result += significant.substr(integerDigits);
      }
    }
  } else {
    result += significant[0];
    if (significant.size() > 1) {
      result += separator;
      result += significant.substr(1);
    }
    result += 'E';
    char exponentDigits[8];
    result.append(
        exponentDigits,
        std::to_chars(exponentDigits, exponentDigits + sizeof exponentDigits, exponent).ptr);
  }
  return result;
}

}  // namespace

std::string FormatGeneral(double value, std::string_view separator) {
  if (value == 0) return "0";
  if (!std::isfinite(value)) return NotFiniteText(value, separator);
  return GeneralText(value, MostDigits, separator);
}

std::string FormatSignificant(double value, int digits, std::string_view separator) {
  if (digits < 1 || digits > MostDigits) return FormatGeneral(value, separator);
  // Within these magnitudes the double nearest a decimal of at most 15 digits is normal and
  // writes back at 15 digits as that decimal, so one rounding gives the text.
  constexpr double Smallest = 1e-300, Largest = 1e300;
  const double magnitude = std::fabs(value);
  if (!(magnitude >= Smallest && magnitude <= Largest))
    return FormatGeneral(RoundedReal(value, digits), separator);
  return GeneralText(value, digits, separator);
}

double RoundedReal(double value, int digits) {
  if (!std::isfinite(value) || value == 0) return value;
  char text[64];
  const auto end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, digits - 1).ptr;
  double rounded = value;
  std::from_chars(text, end, rounded);
  return rounded;
}

std::string ShortestText(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace rectfit
