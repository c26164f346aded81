#pragma once

#include <span>
#include <string_view>

namespace rectfit {

/// A name and the locale that Qt reads it as (the table that rectfit-locale-table writes).
struct KnownLocale {
  std::string_view Key, Name, Language, DecimalPoint, NegativeSign, PositiveSign;
};

/// Sorted by key.
extern const std::span<const KnownLocale> KnownLocales;
/// The names of Qt's locales, each once, sorted.
extern const std::span<const std::string_view> ListedLocaleNames;

}  // namespace rectfit
