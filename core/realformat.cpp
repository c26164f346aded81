/*
 * Turns doubles into text in two ways: rounded to 15 significant digits with the caller's decimal
 * separator, or as the shortest text that reads back as the same double.
 */
#include "core/realformat.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace rectfit {

std::string FormatGeneral(double value, std::string_view separator) {
  // Negative zero compares equal to 0 too, so it never shows a sign.
  if (value == 0) return "0";
  // %.14e rounds correctly to 15 significant digits and gives the decimal exponent after rounding.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.14e", value);
  std::string text(buffer);
  const bool negative = text[0] == '-';
  if (negative) text.erase(0, 1);
  const std::size_t e = text.find('e');
  const int exponent = std::atoi(text.c_str() + e + 1);
  std::string digits = text.substr(0, 1) + text.substr(2, e - 2);  // 15 digits, no point
  while (digits.size() > 1 && digits.back() == '0')
    digits.pop_back();

  std::string result = negative ? "-" : "";
  // Plain notation runs from 0.00001 up to 15 integer digits; other exponents take the E form.
  if (exponent < 15 && exponent >= -5) {
    if (exponent < 0) {
      result += "0";
      result += separator;
      // For 0.00012 the exponent is -4, so three zeros precede the digits "12".
      result.append(static_cast<std::size_t>(-exponent - 1), '0');
      result += digits;
    } else {
      const std::size_t integerDigits = static_cast<std::size_t>(exponent) + 1;
      if (digits.size() <= integerDigits) {
        result += digits;
        // Restores stripped zeros: 1500 has digits "15" and exponent 3, so two are added.
        result.append(integerDigits - digits.size(), '0');
      } else {
        result += digits.substr(0, integerDigits);
        result += separator;
        result += digits.substr(integerDigits);
      }
    }
  } else {
    result += digits.substr(0, 1);
    if (digits.size() > 1) {
      result += separator;
      result += digits.substr(1);
    }
    result += "E" + std::to_string(exponent);
  }
  return result;
}

std::string ShortestText(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  // to_chars writes no terminating null, so the end pointer sets the length.
  return std::string(buffer, result.ptr);
}

}  // namespace rectfit
