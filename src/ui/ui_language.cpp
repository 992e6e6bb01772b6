/*
 * Picks the language for the command line and for the window through an environment reader that
 * the caller passes in. Both choices ask Override first, so a recognised TOVANE_LANG wins over the
 * locale variables and the interface language.
 */
#include "ui/ui_language.h"

#include <cstdlib>

namespace tovane {
namespace {

std::optional<UiLanguage> Override(const EnvironmentReader& environment) {
  const char* value = environment("TOVANE_LANG");
  // An unknown value such as "fr" or "JA" gives nothing, so the caller goes on to its next source.
  return value ? ParseLanguageName(value) : std::nullopt;
}

}  // namespace

std::optional<UiLanguage> ParseLanguageName(std::string_view name) {
  if (name == "ja") return UiLanguage::Japanese;
  if (name == "en") return UiLanguage::English;
  return std::nullopt;
}

UiLanguage CommandLineLanguage(const EnvironmentReader& environment, UiLanguage fallback) {
  if (const auto chosen = Override(environment)) return *chosen;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = environment(name);
    if (!value || !*value) continue;
    // The first non-empty variable settles it: LC_ALL=C gives English even when LANG is
    // ja_JP.UTF-8.
    return std::string_view(value).starts_with("ja") ? UiLanguage::Japanese : UiLanguage::English;
  }
  return fallback;
}

UiLanguage WindowLanguage(const EnvironmentReader& environment, bool userInterfaceIsJapanese) {
  if (const auto chosen = Override(environment)) return *chosen;
  return userInterfaceIsJapanese ? UiLanguage::Japanese : UiLanguage::English;
}

const char* ProcessEnvironment(const char* name) { return std::getenv(name); }

}  // namespace tovane
