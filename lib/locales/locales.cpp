/*
 * Looks locale names up in a sorted table and combines two such lookups into the user's locale:
 * one set of environment variables decides name and language, another the decimal point and signs.
 * Either lookup can fail, and then there is no answer rather than a half-filled one.
 */
#include "locales/locales.h"

#include <algorithm>
#include <cstdlib>

#include "locales/knownlocales.h"

namespace rectfit {

namespace {

NumberLocale NumberLocaleOf(const KnownLocale& known) {
  return {std::string(known.Name), std::string(known.Language), std::string(known.DecimalPoint),
          std::string(known.NegativeSign), std::string(known.PositiveSign)};
}

/// The first of the variables that is set and not empty, or "".
std::string FirstSet(const EnvironmentReader& variable, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = variable(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

/// The locale whose name and language the system locale has.
std::optional<NumberLocale> NamingLocale(const EnvironmentReader& variable) {
  const std::string name = FirstSet(variable, {"LC_ALL", "LC_MESSAGES", "LANG"});
  // This returns before LANGUAGE is read, so LANGUAGE has no effect under C, POSIX or an unset
  // locale.
  if (name.empty() || name == "C" || name == "POSIX") return NumberLocale{};
  std::optional<NumberLocale> locale = KnownLocaleNamed(name);
  const std::string languages = FirstSet(variable, {"LANGUAGE"});
  if (languages.empty() || !locale) return locale;
  // Qt may take the first of LANGUAGE instead; the table decides only when both are one locale.
  const std::optional<NumberLocale> first =
      KnownLocaleNamed(std::string_view(languages).substr(0, languages.find(':')));
  // With LANG=ru_RU.UTF-8 and LANGUAGE=ru_RU:en both names reduce to the key ru_RU, so a locale
  // the table holds is kept.
  if (!first || !(*first == *locale)) return std::nullopt;
  return locale;
}

}  // namespace

std::optional<NumberLocale> KnownLocaleNamed(std::string_view name) {
  // "de_DE@euro" gives "de_DE"; a name with neither mark is taken whole, as find_first_of then
  // returns npos.
  const std::string_view key = name.substr(0, name.find_first_of(".@"));
  const auto found = std::lower_bound(
      KnownLocales.begin(), KnownLocales.end(), key,
      [](const KnownLocale& known, std::string_view wanted) { return known.Key < wanted; });
  // lower_bound stops at the first key not less than the wanted one, which may be a different key.
  if (found == KnownLocales.end() || found->Key != key) return std::nullopt;
  return NumberLocaleOf(*found);
}

std::span<const std::string_view> LocaleNames() {
  return ListedLocaleNames;
}

std::optional<NumberLocale> EnvironmentLocale(const EnvironmentReader& variable) {
  std::optional<NumberLocale> locale = NamingLocale(variable);
  std::string numbers = FirstSet(variable, {"LC_ALL", "LC_NUMERIC", "LANG"});
  if (numbers.empty()) numbers = "C";
  const std::optional<NumberLocale> numeric = KnownLocaleNamed(numbers);
  // Checked before the number fields are overwritten, since both optionals are dereferenced below.
  if (!locale || !numeric) return std::nullopt;
  locale->DecimalPoint = numeric->DecimalPoint;
  locale->NegativeSign = numeric->NegativeSign;
  locale->PositiveSign = numeric->PositiveSign;
  return locale;
}

}  // namespace rectfit
