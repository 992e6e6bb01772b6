#pragma once
// Which language the texts answer in, chosen once at start by each front end.

#include <functional>
#include <optional>
#include <string_view>

#include "ui/string_table.h"

namespace tovane {

// "ja" or "en", as --lang and TOVANE_LANG take them; nothing for any other text.
std::optional<UiLanguage> ParseLanguageName(std::string_view name);

// Reads an environment variable: null when it is not set.
using EnvironmentReader = std::function<const char*(const char* name)>;

// The command line's language: TOVANE_LANG when it names one; otherwise the
// first of LC_ALL, LC_MESSAGES and LANG that is set and not empty ("ja..."
// is Japanese, anything else English); with none of them, `fallback`.
UiLanguage CommandLineLanguage(const EnvironmentReader& environment, UiLanguage fallback);

// Tovane.exe's: TOVANE_LANG when it names one, otherwise the user's
// interface language (Japanese for Japanese, English for any other).
UiLanguage WindowLanguage(const EnvironmentReader& environment, bool userInterfaceIsJapanese);

// The process's own environment.
const char* ProcessEnvironment(const char* name);

}  // namespace tovane
