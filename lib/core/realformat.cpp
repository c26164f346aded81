#include "core/realformat.h"

#include <charconv>
#include <cstdlib>

namespace rectfit {

std::string FormatGeneral(double value, std::string_view separator) {
  if (value == 0) return "0";
  // 14 decimals in scientific form round correctly to 15 significant digits and give the
  // decimal exponent after rounding; to_chars writes "." whatever locale the C library is in (the
  // windows run under Qt's application, which hands it the user's).
  constexpr int Decimals = 14;
  char buffer[64];
  const auto written =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, Decimals);
  std::string text(buffer, written.ptr);
  const bool negative = text[0] == '-';
  if (negative) text.erase(0, 1);
  const std::size_t e = text.find('e');
  const int exponent = std::atoi(text.c_str() + e + 1);
  std::string digits = text.substr(0, 1) + text.substr(2, e - 2);  // 15 digits, no point
  while (digits.size() > 1 && digits.back() == '0')
    digits.pop_back();

  std::string result = negative ? "-" : "";
  if (exponent < 15 && exponent >= -5) {
    if (exponent < 0) {
      result += "0";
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
  return std::string(buffer, result.ptr);
}

}  // namespace rectfit
