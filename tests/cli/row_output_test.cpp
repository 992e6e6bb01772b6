#include "cli/row_output.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <sstream>

#include "ui/string_table.h"

namespace tovane::cli {
namespace {

using Cells = std::array<std::string, 9>;

// The rows as a list's store holds them.
class Rows {
 public:
  Rows(std::initializer_list<Cells> rows) {
    for (const Cells& cells : rows) store_.Append(FoundRow{cells, 0});
  }
  operator const RowStore&() const { return store_; }

 private:
  RowStore store_;
};

TEST(RowOutputTest, TsvKeepsEveryTextAndTheHiddenKeys) {
  std::ostringstream out;
  WriteTsv(out, Rows{Cells{"報告書.txt", "X:\\docs", "text", "         13", "2023/07/04 09:05", "A", "25", "-1", ""},
                      Cells{"tab\there", "X:\\", "", "          1", "2023/07/04 09:05", "", "26", "-1", ""}});
  EXPECT_EQ(out.str(),
            "row\tファイル\tフォルダ\t種類\tサイズ\t更新日時\t属性\t\t\t\n"
            "1\t報告書.txt\tX:\\docs\ttext\t         13\t2023/07/04 09:05\tA\t25\t-1\t\n"
            "2\ttab\\there\tX:\\\t\t          1\t2023/07/04 09:05\t\t26\t-1\t\n");
}

TEST(RowOutputTest, JsonIsValidUtf8WithEscapes) {
  std::ostringstream out;
  WriteJson(out, Rows{Cells{"a\"b\\c\x01", "X:\\", "", "", "", "", "0", "-1", ""}, Cells{"bad\xFF", "", "", "", "", "", "", "", ""}});
  const std::string json = out.str();
  EXPECT_NE(json.find("{\"row\": 1, \"name\": \"a\\\"b\\\\c\\u0001\", \"folder\": \"X:\\\\\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"name\": \"bad\xEF\xBF\xBD\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"key2\": \"-1\""), std::string::npos);
  std::ostringstream empty;
  WriteJson(empty, Rows{});
  EXPECT_EQ(empty.str(), "[]\n");
}

TEST(RowOutputTest, TableAlignsByDisplayWidthAndHidesKeys) {
  EXPECT_EQ(DisplayWidth("abc"), 3u);
  EXPECT_EQ(DisplayWidth("報告書"), 6u);
  EXPECT_EQ(DisplayWidth("ｱｲｳ"), 3u);  // half-width katakana
  std::ostringstream out;
  WriteTable(out, Rows{Cells{"報告書.txt", "X:\\", "t", "         13", "2023/07/04 09:05", "A", "25", "-1", ""},
                        Cells{"b.txt", "X:\\docs", "t", "       1000", "2023/07/04 09:05", "", "26", "-1", ""}});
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

TEST(RowOutputTest, MachineFormatsAreTheSameInEveryLanguageAndTheTableIsNot) {
  // Rows as a scan in each language lists them: only the folder of an entry
  // that could not be placed differs.
  const auto rows = [] {
    const std::string unknown = UiString(kStrUnknown);
    return Rows{
        Cells{"a.txt", "X:\\" + unknown, "t", "          1", "2023/07/04 09:05", "A", "5", "-1", ""},
        Cells{"b.txt", "X:\\" + unknown + "\\sub", "t", "          2", "2023/07/04 09:05", "A", "6", "-1", ""},
        Cells{"d.txt", "X:\\docs", "t", "          4", "2023/07/04 09:05", "A", "8", "-1", ""},
        // exFAT's notes after the type
        Cells{"e.bin", "X:\\docs", UiFormat(kStrNoteDataGuessed, {UiFormat(kStrNoteEntryDamaged, {"t"})}),
              "          5", "2023/07/04 09:05", "A", "9", "5", "64"}};
  };
  std::string tsv[2], json[2], table[2];
  for (const UiLanguage language : {UiLanguage::Japanese, UiLanguage::English}) {
    SetUiLanguage(language);
    const int i = language == UiLanguage::English;
    std::ostringstream t, j, p;
    WriteTsv(t, rows());
    WriteJson(j, rows());
    WriteTable(p, rows());
    tsv[i] = t.str();
    json[i] = j.str();
    table[i] = p.str();
  }
  // A folder that only begins like the marker is a real name.
  EXPECT_EQ(MachineFolder("X:\\<unknown>x"), "X:\\<unknown>x");
  EXPECT_EQ(MachineFolder("X:\\<unknown>\\a.txt"), "X:\\<不明>\\a.txt");  // a manifest's source
  SetUiLanguage(UiLanguage::Japanese);
  EXPECT_EQ(tsv[1], tsv[0]);
  EXPECT_EQ(json[1], json[0]);
  EXPECT_EQ(tsv[0].substr(0, tsv[0].find('\n')), "row\tファイル\tフォルダ\t種類\tサイズ\t更新日時\t属性\t\t\t");
  EXPECT_NE(tsv[0].find("\tX:\\<不明>\t"), std::string::npos);
  EXPECT_NE(tsv[0].find("\tX:\\<不明>\\sub\t"), std::string::npos);
  EXPECT_NE(tsv[0].find("\tt（エントリ破損）（データ位置は推定）\t"), std::string::npos);
  EXPECT_EQ(MachineType("t（データ位置は推定）x"), "t（データ位置は推定）x") << "a note only at the end";
  EXPECT_EQ(table[0].rfind("#  ファイル", 0), 0u);
  EXPECT_EQ(table[1].rfind("#  File", 0), 0u);
  EXPECT_NE(table[1].find("X:\\<unknown>\\sub"), std::string::npos);  // people read their language
}

}  // namespace
}  // namespace tovane::cli
