#pragma once

#include <string>

namespace rectfit {

/// What the fields and the results take from a locale: its name, its language and the signs of
/// its numbers, all in UTF-8. The default is the C locale.
struct NumberLocale {
  std::string Name = "C";      // as the locale names itself: "ru_RU", "C"
  std::string Language = "C";  // the language's code: "ru", "en", "C"
  std::string DecimalPoint = ".";
  std::string NegativeSign = "-";
  std::string PositiveSign = "+";

  /// The labels of the results are Russian in a Russian locale and English otherwise.
  bool IsRussian() const { return Language == "ru"; }
  bool IsC() const { return Language == "C"; }
  bool operator==(const NumberLocale&) const = default;
};

}  // namespace rectfit
