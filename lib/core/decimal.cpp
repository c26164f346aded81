#include "core/decimal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "core/fault.h"

namespace rectfit {

namespace {
constexpr std::int64_t ExponentLimit = 1'000'000'000;  // far outside the double range either way

// Up to 15 digits are an integer below 2^53, and 10^0 to 10^22 are exact doubles.
constexpr std::size_t FastDigits = 15;
constexpr std::int64_t FastPower = 22;
constexpr std::array<double, FastPower + 1> PowersOfTen = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
}  // namespace

void DecimalScanner::Feed(char c) {
  const bool digit = c >= '0' && c <= '9';
  switch (part_) {
    case Part::Start:
      if (c == '+' || c == '-') {
        negative_ = c == '-';
        part_ = Part::Sign;
        return;
      }
      [[fallthrough]];
    case Part::Sign:
    case Part::Mantissa:
      if (digit) {
        mantissaDigit_ = true;
        part_ = Part::Mantissa;
        if (count_ == 0 && c == '0') {
          if (seenPoint_) --scale_;  // a leading zero of the fraction only shifts the value
        } else if (count_ < KeptDigits) {
          if (count_ < IntegerDigits)
            leading_ = leading_ * 10 + static_cast<std::uint64_t>(c - '0');
          digits_[count_++] = c;
          if (seenPoint_) --scale_;
        } else {
          if (c != '0') sticky_ = true;
          if (!seenPoint_) ++scale_;
        }
        return;
      }
      if (c == '.' && !seenPoint_) {
        seenPoint_ = true;
        part_ = Part::Mantissa;
        return;
      }
      if ((c == 'e' || c == 'E') && mantissaDigit_) {
        part_ = Part::Exponent;
        return;
      }
      break;
    case Part::Exponent:
      if (c == '+' || c == '-') {
        exponentNegative_ = c == '-';
        part_ = Part::ExponentSign;
        return;
      }
      [[fallthrough]];
    case Part::ExponentSign:
    case Part::ExponentDigits:
      if (digit) {
        part_ = Part::ExponentDigits;
        if (exponent_ < ExponentLimit) exponent_ = exponent_ * 10 + (c - '0');
        return;
      }
      break;
    case Part::Invalid:
      break;
  }
  part_ = Part::Invalid;
}

void DecimalScanner::Feed(std::string_view text) {
  for (const char c : text)
    Feed(c);
}

bool DecimalScanner::Valid() const {
  return (part_ == Part::Mantissa && mantissaDigit_) || part_ == Part::ExponentDigits;
}

double DecimalScanner::Value() const {
  const double zero = negative_ ? -0.0 : 0.0;
  if (count_ == 0) return zero;
  // The sticky digit stands for the dropped digits: only "more than zero" matters for rounding.
  const std::size_t digits = count_ + (sticky_ ? 1 : 0);
  const std::int64_t power =
      scale_ + (exponentNegative_ ? -exponent_ : exponent_) - (sticky_ ? 1 : 0);
  const std::int64_t magnitude = power + static_cast<std::int64_t>(digits);
  if (magnitude > 400) RaiseFault(OverflowText);
  if (magnitude < -400) return zero;
  if (!sticky_ && count_ <= FastDigits && power >= -FastPower && power <= FastPower)
    return FastValue(power);
  return TextValue(power, magnitude);
}

double DecimalScanner::TextValue(std::int64_t power, std::int64_t magnitude) const {
  // The text is built in place: a file of many numbers converts each one without allocating.
  std::array<char, KeptDigits + 32> text;
  char* end = text.data();
  if (negative_) *end++ = '-';
  end = std::copy(digits_.begin(), digits_.begin() + static_cast<std::ptrdiff_t>(count_), end);
  if (sticky_) *end++ = '1';
  *end++ = 'e';
  end = std::to_chars(end, text.data() + text.size(), power).ptr;
  double value = 0;
  const auto [last, error] = std::from_chars(text.data(), end, value);
  (void)last;
  if (error == std::errc::result_out_of_range) {
    if (magnitude > 0) RaiseFault(OverflowText);
    return negative_ ? -0.0 : 0.0;
  }
  return FiniteOrFault(value);
}

double DecimalScanner::FastValue(std::int64_t power) const {
  // Both operands are exact, so the one multiplication or division rounds correctly.
  const double exact = static_cast<double>(leading_);
  const double value = power >= 0 ? exact * PowersOfTen[static_cast<std::size_t>(power)]
                                  : exact / PowersOfTen[static_cast<std::size_t>(-power)];
  return negative_ ? -value : value;
}

namespace {

/// Whether every byte of `text` is one a number of the syntax may hold and it does not begin
/// with "+": then from_chars reads it as the scanner does, or stops short of its end.
bool FromCharsReads(std::string_view text) {
  if (text.empty() || text.front() == '+') return false;
  for (const char c : text) {
    const bool digit = c >= '0' && c <= '9';
    if (!digit && c != '.' && c != 'e' && c != 'E' && c != '+' && c != '-') return false;
  }
  return true;
}

}  // namespace

bool ConvertDecimal(std::string_view text, double& value) {
  // Both round to the nearest double, ties to even: where from_chars reads the whole text to a
  // number in range, it is the scanner's. Anything else (a sign "+", a number beyond the range,
  // a text it stops short in) goes to the scanner, whose syntax and faults decide.
  if (FromCharsReads(text)) {
    const char* const end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    if (last == end && error == std::errc()) return true;
  }
  DecimalScanner scanner;
  scanner.Feed(text);
  if (!scanner.Valid()) return false;
  value = scanner.Value();
  return true;
}

}  // namespace rectfit
