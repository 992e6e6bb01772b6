#include "cli/row_output.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tovane::cli {
namespace {

MemoryRow Row(std::array<std::string, 9> cells) {
  MemoryRow row;
  row.cells = std::move(cells);
  return row;
}

TEST(RowOutputTest, TsvKeepsEveryTextAndTheHiddenKeys) {
  std::ostringstream out;
  WriteTsv(out, {Row({"報告書.txt", "X:\\docs", "text", "         13", "2023/07/04 09:05", "A", "25", "-1", ""}),
                 Row({"tab\there", "X:\\", "", "          1", "2023/07/04 09:05", "", "26", "-1", ""})});
  EXPECT_EQ(out.str(),
            "row\tファイル\tフォルダ\t種類\tサイズ\t更新日時\t属性\t\t\t\n"
            "1\t報告書.txt\tX:\\docs\ttext\t         13\t2023/07/04 09:05\tA\t25\t-1\t\n"
            "2\ttab\\there\tX:\\\t\t          1\t2023/07/04 09:05\t\t26\t-1\t\n");
}

TEST(RowOutputTest, JsonIsValidUtf8WithEscapes) {
  std::ostringstream out;
  WriteJson(out, {Row({"a\"b\\c\x01", "X:\\", "", "", "", "", "0", "-1", ""}), Row({"bad\xFF", "", "", "", "", "", "", "", ""})});
  const std::string json = out.str();
  EXPECT_NE(json.find("{\"row\": 1, \"name\": \"a\\\"b\\\\c\\u0001\", \"folder\": \"X:\\\\\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"name\": \"bad\xEF\xBF\xBD\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"key2\": \"-1\""), std::string::npos);
  std::ostringstream empty;
  WriteJson(empty, {});
  EXPECT_EQ(empty.str(), "[]\n");
}

TEST(RowOutputTest, TableAlignsByDisplayWidthAndHidesKeys) {
  EXPECT_EQ(DisplayWidth("abc"), 3u);
  EXPECT_EQ(DisplayWidth("報告書"), 6u);
  EXPECT_EQ(DisplayWidth("ｱｲｳ"), 3u);  // half-width katakana
  std::ostringstream out;
  WriteTable(out, {Row({"報告書.txt", "X:\\", "t", "         13", "2023/07/04 09:05", "A", "25", "-1", ""}),
                   Row({"b.txt", "X:\\docs", "t", "       1000", "2023/07/04 09:05", "", "26", "-1", ""})});
  std::istringstream lines(out.str());
  std::string header, first, second;
  std::getline(lines, header);
  std::getline(lines, first);
  std::getline(lines, second);
  // The folder column starts at the same display column on both rows.
  EXPECT_EQ(DisplayWidth(first.substr(0, first.find("X:\\"))), DisplayWidth(second.substr(0, second.find("X:\\"))));
  EXPECT_NE(first.find(" 13 "), std::string::npos);  // size without its padding noise
  EXPECT_EQ(first.find("-1"), std::string::npos);    // keys hidden
}

}  // namespace
}  // namespace tovane::cli
