#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rectfit {

/// Reads one decimal number a character at a time, checks its syntax and converts it to the
/// nearest double. The syntax is an optional sign, digits with an optional "." and fraction (at
/// least one digit in all), and an optional exponent: E or e, an optional sign, at least one digit.
///
/// Memory stays bounded whatever the length: beyond the digits that can decide the rounding only
/// whether a non-zero digit was dropped is kept, so a number of any length converts whole. The
/// digits are kept in the scanner itself, and the first ones as an integer too: a number takes
/// no allocation and no text built for it, and one of up to 19 digits none for its value.
class DecimalScanner {
 public:
  /// Feeds the next character; anything outside the syntax makes the number invalid.
  void Feed(char c);
  /// Feeds the characters of `text` in turn (a run of many faster than one call a character).
  void Feed(std::string_view text);

  /// Whether the characters fed so far form a complete number.
  bool Valid() const;

  /// The nearest double (ties to even); a magnitude beyond the double range raises "Floating
  /// point overflow", one below it gives a zero of the number's sign. Only for a Valid() number.
  double Value() const;

 private:
  /// The value of a short significand with a small power of ten, without a text conversion.
  double FastValue(std::int64_t power) const;
  /// The nearest double to the kept digits (and the sticky one) times 10^power, by from_chars.
  double TextValue(std::int64_t power, std::int64_t magnitude) const;

  enum class Part { Start, Sign, Mantissa, Exponent, ExponentSign, ExponentDigits, Invalid };
  static constexpr std::size_t KeptDigits = 800;  // more than the 768 a double can need
  /// Digits whose integer is below 2^64 (so they are also kept as one).
  static constexpr std::size_t IntegerDigits = 19;

  Part part_ = Part::Start;
  bool negative_ = false;
  bool seenPoint_ = false;
  bool mantissaDigit_ = false;
  bool exponentNegative_ = false;
  bool sticky_ = false;        // a non-zero digit was dropped beyond KeptDigits
  std::size_t count_ = 0;      // the significant digits kept, in digits_
  std::uint64_t leading_ = 0;  // the first min(count_, IntegerDigits) of them as an integer
  std::array<char, KeptDigits> digits_;  // only the first count_ are ever read
  std::int64_t scale_ = 0;               // value = digits * 10^(scale_ + exponent)
  std::int64_t exponent_ = 0;            // saturates far beyond any meaningful range
};

/// Converts a whole text by DecimalScanner; false when it is not a number of that syntax.
bool ConvertDecimal(std::string_view text, double& value);

}  // namespace rectfit
