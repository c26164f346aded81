#pragma once

#include <string>
#include <string_view>

#include "core/numberlocale.h"

namespace rectfit {

/// Converts a field's text with the locale's decimal separator: optional blanks, an optional
/// sign, digits with the separator, an optional exponent, optional blanks. Any other text raises
/// "'%s' is not a valid floating point value" with the text; a value beyond the double range
/// raises "Floating point overflow".
double FieldToReal(const std::string& text, const NumberLocale& locale);

/// Converts a number given to rectfit-cli as FieldToReal does, with "." always accepted as the
/// decimal point besides the locale's separator, so that a script runs alike in every locale.
double OptionToReal(const std::string& text, const NumberLocale& locale);

/// The locale's decimal separator as UTF-8.
std::string DecimalSeparator(const NumberLocale& locale);

/// A default text such as "0,25" written with the locale's separator, so that it converts.
std::string DefaultText(std::string_view commaText, const NumberLocale& locale);

/// The text that EditN shows at start, N = 1..9, the step and the threshold written with the
/// locale's separator.
std::string DefaultFieldText(int edit, const NumberLocale& locale);

}  // namespace rectfit
