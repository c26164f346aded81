#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/numberlocale.h"

namespace rectfit {

/// The locale that Qt reads `name` as, when its table holds the name: a language ("ru"), a
/// language and territory ("ru_RU") as Qt names its locales, "C" or "POSIX", each optionally
/// followed by a codeset or modifier ("ru_RU.UTF-8", "de_DE@euro"). Other spellings are left to
/// Qt's own reading: nullopt.
std::optional<NumberLocale> KnownLocaleNamed(std::string_view name);

/// The names of Qt's locales, each once, sorted.
std::span<const std::string_view> LocaleNames();

/// Reads an environment variable: its value, or nullptr when it is not set.
using EnvironmentReader = std::function<const char*(const char*)>;

/// The user's locale as Qt's system locale takes it from the environment: its name and language
/// from LC_ALL, LC_MESSAGES or LANG (or the first of LANGUAGE, where that says otherwise), its
/// numbers from LC_ALL, LC_NUMERIC or LANG. Nullopt where the table does not decide it (a name
/// it does not hold, a LANGUAGE that names another locale): then only Qt's reading does.
std::optional<NumberLocale> EnvironmentLocale(const EnvironmentReader& variable);

}  // namespace rectfit
