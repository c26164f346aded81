#pragma once

#include <string>
#include <string_view>

namespace rectfit {

/// A real in the general format of the result fields: at most 15 significant digits, no trailing
/// zeros, the given decimal separator; fixed notation while the value has at most 15 digits
/// before the point and is at least 0.00001 in magnitude, otherwise "d.dddE±x" with the
/// exponent's sign only when negative ("1E20", "1.5E-7"). Zero of either sign is "0".
std::string FormatGeneral(double value, std::string_view separator);

/// FormatGeneral of RoundedReal(value, digits), with one rounding where the magnitude allows.
std::string FormatSignificant(double value, int digits, std::string_view separator);

/// `value` rounded to `digits` (1 to 15) significant digits: the double nearest that decimal.
double RoundedReal(double value, int digits);

/// The shortest text with a decimal point that reads back as the same double, as the CSV and
/// JSON outputs write their numbers.
std::string ShortestText(double value);

}  // namespace rectfit
