// How the command line picks its language: --lang over TOVANE_LANG over
// LC_ALL, LC_MESSAGES and LANG, the first of them set and not empty.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "cli/cli_options.h"
#include "ui/ui_language.h"

namespace tovane::cli {
namespace {

constexpr UiLanguage kJa = UiLanguage::Japanese;
constexpr UiLanguage kEn = UiLanguage::English;

EnvironmentReader Environment(const std::map<std::string, std::string>& variables) {
  return [variables](const char* name) -> const char* {
    const auto it = variables.find(name);
    return it == variables.end() ? nullptr : it->second.c_str();
  };
}

TEST(CliLanguageTest, EnvironmentPrecedence) {
  const struct {
    std::map<std::string, std::string> variables;
    UiLanguage fallback;
    UiLanguage expected;
  } cases[] = {
      {{}, kEn, kEn},
      {{}, kJa, kJa},  // Windows: the user's interface language
      {{{"LANG", "ja_JP.UTF-8"}}, kEn, kJa},
      {{{"LANG", "en_US.UTF-8"}}, kJa, kEn},
      {{{"LANG", "C"}}, kJa, kEn},
      {{{"LANG", "japanese"}}, kEn, kJa},
      {{{"LC_ALL", "C.UTF-8"}, {"LANG", "ja_JP.UTF-8"}}, kEn, kEn},
      {{{"LC_MESSAGES", "ja_JP.UTF-8"}, {"LANG", "en_GB.UTF-8"}}, kEn, kJa},
      {{{"LC_ALL", "ja_JP.eucJP"}, {"LC_MESSAGES", "en_US.UTF-8"}}, kEn, kJa},
      // Set but empty counts as not set.
      {{{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "ja_JP.UTF-8"}}, kEn, kJa},
      {{{"LC_ALL", ""}}, kJa, kJa},
      // The override wins; a value it does not know is passed over.
      {{{"TOVANE_LANG", "en"}, {"LC_ALL", "ja_JP.UTF-8"}}, kJa, kEn},
      {{{"TOVANE_LANG", "ja"}, {"LANG", "C"}}, kEn, kJa},
      {{{"TOVANE_LANG", "fr"}, {"LANG", "ja_JP.UTF-8"}}, kEn, kJa},
      {{{"TOVANE_LANG", "JA"}}, kEn, kEn},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& [name, value] : c.variables) shown += name + "=" + value + " ";
    EXPECT_EQ(CommandLineLanguage(Environment(c.variables), c.fallback), c.expected) << shown;
  }
}

TEST(CliLanguageTest, WindowProgramFollowsTheUserInterfaceUnlessOverridden) {
  EXPECT_EQ(WindowLanguage(Environment({}), true), kJa);
  EXPECT_EQ(WindowLanguage(Environment({}), false), kEn);
  // The locale variables are the command line's; Tovane.exe has the system's answer.
  EXPECT_EQ(WindowLanguage(Environment({{"LANG", "ja_JP.UTF-8"}}), false), kEn);
  EXPECT_EQ(WindowLanguage(Environment({{"TOVANE_LANG", "en"}}), true), kEn);
  EXPECT_EQ(WindowLanguage(Environment({{"TOVANE_LANG", "ja"}}), false), kJa);
}

TEST(CliLanguageTest, LangFlagIsTakenAnywhereAndTheLastWins) {
  const struct {
    std::vector<std::string> args;
    bool ok;
    std::optional<UiLanguage> language;
    std::vector<std::string> rest;
  } cases[] = {
      {{"scan", "a.img"}, true, std::nullopt, {"scan", "a.img"}},
      {{"--lang", "ja", "scan", "a.img"}, true, kJa, {"scan", "a.img"}},
      {{"scan", "a.img", "--lang", "en"}, true, kEn, {"scan", "a.img"}},
      {{"scan", "--lang", "en", "a.img", "--lang", "ja"}, true, kJa, {"scan", "a.img"}},
      // A value of another option is not a flag.
      {{"scan", "a.img", "--filter", "--lang"}, true, std::nullopt, {"scan", "a.img", "--filter", "--lang"}},
      {{"scan", "a.img", "--lang"}, false, std::nullopt, {}},
      {{"scan", "a.img", "--lang", "fr"}, false, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    std::optional<UiLanguage> language;
    std::string error;
    const std::string shown = ::testing::PrintToString(c.args);
    ASSERT_EQ(TakeLanguageFlag(&args, &language, &error), c.ok) << shown;
    if (!c.ok) {
      EXPECT_FALSE(error.empty()) << shown;
      continue;
    }
    EXPECT_EQ(language, c.language) << shown;
    EXPECT_EQ(args, c.rest) << shown;
  }
}

TEST(CliLanguageTest, UsageAndErrorsSpeakTheChosenLanguage) {
  SetUiLanguage(kEn);
  Options o;
  std::string error;
  EXPECT_FALSE(ParseOptions({"scan", "a.img", "--format", "xml"}, &o, &error));
  EXPECT_EQ(error, "unknown format: xml");
  EXPECT_EQ(Usage("scan").rfind("usage: tovane scan SOURCE", 0), 0u);
  EXPECT_NE(Usage("scan").find("  --lang ja|en"), std::string::npos);
  EXPECT_NE(Usage("scan").find("  --format FORMAT"), std::string::npos);
  SetUiLanguage(kJa);
  EXPECT_FALSE(ParseOptions({"scan", "a.img", "--format", "xml"}, &o, &error));
  EXPECT_EQ(error, "不明な形式です: xml");
  EXPECT_EQ(Usage("scan").rfind("使い方: tovane scan SOURCE", 0), 0u);
  EXPECT_NE(Usage("recover").find("  --manifest FILE"), std::string::npos);
}

}  // namespace
}  // namespace tovane::cli
