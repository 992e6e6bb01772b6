#include "ui/string_table.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/text.h"

namespace tovane {
namespace {

constexpr UiLanguage kBoth[] = {UiLanguage::Japanese, UiLanguage::English};

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool HasJapanese(const std::string& text) {
  for (const char16_t c : Utf8ToUtf16(text))
    if ((c >= 0x3000 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFEF)) return true;
  return false;
}

// Switches the language for one test and back.
class LanguageScope {
 public:
  explicit LanguageScope(UiLanguage language) : saved_(CurrentUiLanguage()) { SetUiLanguage(language); }
  ~LanguageScope() { SetUiLanguage(saved_); }
  LanguageScope(const LanguageScope&) = delete;
  LanguageScope& operator=(const LanguageScope&) = delete;

 private:
  UiLanguage saved_;
};

TEST(StringTableTest, HoldsTheProgramsIds) {
  const std::vector<int> ids = UiStringIds();
  for (int id = 101; id <= 148; ++id) {
    const bool held = std::find(ids.begin(), ids.end(), id) != ids.end();
    EXPECT_EQ(held, id != 136 && id != 138 && id != 147) << id;
  }
  for (size_t i = 1; i < ids.size(); ++i) EXPECT_LT(ids[i - 1], ids[i]) << "ids ascend, each once";
  EXPECT_EQ(UiStringOrNull(136), nullptr);
  EXPECT_EQ(UiString(100), "");
}

TEST(StringTableTest, BothLanguagesHoldEveryIdWithTheSamePlaceholders) {
  const std::vector<int> ids = UiStringIds(UiLanguage::Japanese);
  ASSERT_EQ(UiStringIds(UiLanguage::English), ids);
  for (const int id : ids) {
    const std::string ja = UiStringIn(UiLanguage::Japanese, id);
    const std::string en = UiStringIn(UiLanguage::English, id);
    for (const std::string* text : {&ja, &en}) {
      EXPECT_FALSE(text->empty()) << id;
      EXPECT_TRUE(IsValidUtf8(*text)) << id;
    }
    EXPECT_EQ(UiPlaceholders(ja), UiPlaceholders(en)) << id;
    // Parts put in front of or after a text, and the trailing line break
    // that separates an appended name, are where the other language has them.
    EXPECT_EQ(ja.starts_with(": "), en.starts_with(": ")) << id;
    EXPECT_EQ(EndsWith(ja, ": "), EndsWith(en, ": ")) << id;
    EXPECT_EQ(EndsWith(ja, " "), EndsWith(en, " ")) << id;
    EXPECT_EQ(EndsWith(ja, "\n"), EndsWith(en, "\n")) << id;
    // A button or menu item keeps its one access key.
    EXPECT_EQ(std::count(ja.begin(), ja.end(), '&'), std::count(en.begin(), en.end(), '&')) << id;
    EXPECT_FALSE(HasJapanese(en)) << id << ": " << en;
  }
  EXPECT_EQ(UiStringIn(UiLanguage::English, kStrNotice), UiStringIn(UiLanguage::Japanese, kStrNotice));
  EXPECT_EQ(UiStringIn(UiLanguage::English, kStrSiteUrl), UiStringIn(UiLanguage::Japanese, kStrSiteUrl));
}

TEST(StringTableTest, TextsKeepTheirPunctuation) {
  // Line breaks, the trailing break of 125 and the inner quotes of 135 and
  // 141 are part of what the user sees.
  const auto ja = [](int id) { return UiStringIn(UiLanguage::Japanese, id); };
  EXPECT_EQ(ja(kStrOverwrite), "同名のファイルが既に存在します\n上書きしますか?\n");
  EXPECT_NE(ja(kStrFreeClusterOffer).find("\n\"空きクラスタスキャン\"で見つかる場合があります。\n"), std::string::npos);
  EXPECT_NE(ja(kStrFullScanOffer).find("\"完全スキャン\""), std::string::npos);
  EXPECT_EQ(ja(kStrUnknown), "<不明>");
  EXPECT_EQ(ja(kStrScan), "スキャン(&S)");
  EXPECT_EQ(ja(kStrStopping), "停止中です・・・");
  EXPECT_EQ(ja(kStrRecoveryDone), "リカバリ完了!\n\n必ずファイルの中身を確かめてください");
  EXPECT_EQ(ja(kStrSiteUrl).rfind("https://", 0), 0u);
  for (const UiLanguage language : kBoth) {
    const std::string offer = UiStringIn(language, kStrFreeClusterOffer);
    EXPECT_EQ(std::count(offer.begin(), offer.end(), '"'), 2);
    EXPECT_EQ(std::count(offer.begin(), offer.end(), '\n'), 5);
  }
}

TEST(StringTableTest, TheChosenLanguageAnswers) {
  EXPECT_EQ(CurrentUiLanguage(), UiLanguage::Japanese);  // until a front end chooses
  {
    LanguageScope english(UiLanguage::English);
    EXPECT_EQ(UiString(kStrScan), "&Scan");
    EXPECT_EQ(UiString(kStrUnknown), "<unknown>");
    EXPECT_STREQ(UiStringOrNull(kStrColFile), "File");
    EXPECT_EQ(UiFormat(kStrCliNoSuchRow, {"7", "3"}), "row 7 does not exist: the scan listed 3 rows");
  }
  EXPECT_EQ(UiString(kStrScan), "スキャン(&S)");
  EXPECT_EQ(UiFormat(kStrCliNoSuchRow, {"7", "3"}), "7 行目はありません: スキャンで見つかったのは 3 行です");
}

TEST(StringTableTest, FormatFillsPlaceholdersInOrderAndNeverReadsItsArguments) {
  LanguageScope english(UiLanguage::English);
  EXPECT_EQ(UiFormat(kStrCliUnknownOption, {"scan", "--x"}), "unknown option for scan: --x");
  // An argument that looks like a format stays as it is.
  EXPECT_EQ(UiFormat(kStrCliUnknownOption, {"%s%%", "%d"}), "unknown option for %s%%: %d");
  // Missing arguments leave nothing in their place; extra ones are unused.
  EXPECT_EQ(UiFormat(kStrCliUnknownOption, {"scan"}), "unknown option for scan: ");
  EXPECT_EQ(UiFormat(kStrCliNoSource, {"extra"}), "no SOURCE given");
  EXPECT_EQ(UiPlaceholders("a %s b %% c %d%"), (std::vector<std::string>{"%s", "%d"}));
}

}  // namespace
}  // namespace tovane
