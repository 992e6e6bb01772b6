#include "ui/string_table.h"

#include <gtest/gtest.h>

#include "platform/text.h"

namespace tovane {
namespace {

TEST(StringTableTest, HoldsExactlyTheProgramsIds) {
  std::vector<int> expected;
  for (int id = 101; id <= 148; ++id)
    if (id != 136 && id != 138 && id != 147) expected.push_back(id);
  expected.push_back(kStrExfatBackupBootUsed);
  EXPECT_EQ(UiStringIds(), expected);
  for (int id : expected) {
    const std::string text = UiString(id);
    EXPECT_FALSE(text.empty()) << id;
    EXPECT_TRUE(IsValidUtf8(text)) << id;
  }
  EXPECT_EQ(UiStringOrNull(136), nullptr);
  EXPECT_EQ(UiString(149), "");
}

TEST(StringTableTest, TextsKeepTheirPunctuation) {
  // Line breaks, the trailing break of 125 and the inner quotes of 135 and
  // 141 are part of what the user sees.
  EXPECT_EQ(UiString(kStrOverwrite), "同名のファイルが既に存在します\n上書きしますか?\n");
  EXPECT_NE(UiString(kStrFreeClusterOffer).find("\n\"空きクラスタスキャン\"で見つかる場合があります。\n"),
            std::string::npos);
  EXPECT_NE(UiString(kStrFullScanOffer).find("\"完全スキャン\""), std::string::npos);
  EXPECT_EQ(UiString(kStrUnknown), "<不明>");
  EXPECT_EQ(UiString(kStrScan), "スキャン(&S)");
  EXPECT_EQ(UiString(kStrStopping), "停止中です・・・");
  EXPECT_EQ(UiString(kStrRecoveryDone), "リカバリ完了!\n\n必ずファイルの中身を確かめてください");
  EXPECT_EQ(UiString(kStrSiteUrl).rfind("https://", 0), 0u);
}

}  // namespace
}  // namespace tovane
