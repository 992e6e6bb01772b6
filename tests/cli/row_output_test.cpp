#include "cli/row_output.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <sstream>
#include <vector>

#include "ui/string_table.h"

namespace tovane::cli {
namespace {

using Cells = RowCells;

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
  WriteTsv(out, Rows{Cells{"報告書.txt", "X:\\docs", "text", "         13", "2023/07/04 09:05", "A", "25", "-1", "", "intact"},
                      Cells{"tab\there", "X:\\", "", "          1", "2023/07/04 09:05", "", "26", "-1", "",
                            "partial 512/1024 skipped"}});
  EXPECT_EQ(out.str(),
            "row\tファイル\tフォルダ\t種類\tサイズ\t更新日時\t属性\t\t\t\t状態\n"
            "1\t報告書.txt\tX:\\docs\ttext\t         13\t2023/07/04 09:05\tA\t25\t-1\t\tintact\n"
            "2\ttab\\there\tX:\\\t\t          1\t2023/07/04 09:05\t\t26\t-1\t\tpartial 512/1024 skipped\n");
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

TEST(RowOutputTest, RowsWrittenWhileTheyComeAreWrittenAsAllAtOnce) {
  const std::vector<Cells> cells = {
      Cells{"a.txt", "X:\\", "t", "          1", "2023/07/04 09:05", "A", "5", "-1", "", "intact"},
      Cells{"b\tc.txt", "X:\\docs", "t", "          2", "2023/07/04 09:05", "", "6", "-1", "", "overwritten 4096/4096"},
      Cells{"d.txt", "X:\\docs", "t", "          3", "2023/07/04 09:05", "A", "7", "-1", "", "intact"}};
  for (const RowWriter::Kind kind : {RowWriter::Kind::Tsv, RowWriter::Kind::Json}) {
    for (const bool recoverableOnly : {false, true}) {
      RowStore all;
      for (const Cells& row : cells) all.Append(FoundRow{row, 0});
      std::ostringstream whole;
      (kind == RowWriter::Kind::Tsv ? WriteTsv : WriteJson)(whole, all, recoverableOnly);

      // A scan appends while the writer takes at most two rows a turn, then
      // the rest when the scan is through.
      RowStore growing;
      std::ostringstream parts;
      RowWriter writer(parts, kind, recoverableOnly);
      EXPECT_FALSE(writer.WriteNew(growing, 2));
      for (const Cells& row : cells) growing.Append(FoundRow{row, 0});
      EXPECT_TRUE(writer.WriteNew(growing, 2)) << "a row is left for the next turn";
      writer.WriteNew(growing);
      writer.Finish();
      EXPECT_EQ(parts.str(), whole.str());
      // The last row keeps its number when the one before it is left out.
      EXPECT_NE(whole.str().find(kind == RowWriter::Kind::Tsv ? "3\td.txt" : "\"row\": 3, \"name\": \"d.txt\""),
                std::string::npos)
          << whole.str();
      EXPECT_EQ(whole.str().find("c.txt") == std::string::npos, recoverableOnly);
    }
  }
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
  EXPECT_EQ(tsv[0].substr(0, tsv[0].find('\n')), "row\tファイル\tフォルダ\t種類\tサイズ\t更新日時\t属性\t\t\t\t状態");
  EXPECT_NE(tsv[0].find("\tX:\\<不明>\t"), std::string::npos);
  EXPECT_NE(tsv[0].find("\tX:\\<不明>\\sub\t"), std::string::npos);
  EXPECT_NE(tsv[0].find("\tt（エントリ破損）（データ位置は推定）\t"), std::string::npos);
  EXPECT_EQ(MachineType("t（データ位置は推定）x"), "t（データ位置は推定）x") << "a note only at the end";
  EXPECT_EQ(table[0].rfind("#  ファイル", 0), 0u);
  EXPECT_EQ(table[1].rfind("#  File", 0), 0u);
  EXPECT_NE(table[1].find("X:\\<unknown>\\sub"), std::string::npos);  // people read their language
}

// Rows in every state: the words programs read, the share people read, and
// the rows --recoverable leaves out, the others keeping their numbers.
TEST(RowOutputTest, StatesInEveryFormatAndRecoverableKeepsRowNumbers) {
  const auto rows = [] {
    const auto row = [](const char* name, const char* state) {
      return Cells{name, "X:\\", "t", "       4096", "2023/07/04 09:05", "A", "5", "-1", "", state};
    };
    return Rows{row("gone.txt", "overwritten 4096/4096"), row("part.txt", "partial 1024/4096"),
                row("good.txt", "intact"), row("seq.txt", "partial 512/4096 skipped ranoff"),
                row("gone2.txt", "overwritten 10/10")};
  };
  std::ostringstream tsv, json, table, all;
  WriteTsv(tsv, rows(), true);
  WriteJson(json, rows(), true);
  WriteTable(table, rows(), true);
  WriteJson(all, rows());
  EXPECT_NE(tsv.str().find("\n2\tpart.txt\t"), std::string::npos) << tsv.str();
  EXPECT_NE(tsv.str().find("\tpartial 1024/4096\n3\tgood.txt\t"), std::string::npos) << tsv.str();
  EXPECT_EQ(tsv.str().find("gone"), std::string::npos);
  EXPECT_EQ(json.str().find("gone"), std::string::npos);
  EXPECT_EQ(table.str().find("gone"), std::string::npos);
  EXPECT_EQ(json.str().rfind("[\n {\"row\": 2, \"name\": \"part.txt\"", 0), 0u) << json.str();
  EXPECT_NE(json.str().find("\"state\": \"partial\", \"overwritten_bytes\": 1024, \"sequence_skipped\": false"),
            std::string::npos);
  EXPECT_NE(json.str().find("\"row\": 4, \"name\": \"seq.txt\""), std::string::npos);
  EXPECT_NE(json.str().find("\"overwritten_bytes\": 512, \"sequence_skipped\": true, \"ran_off_end\": true}"),
            std::string::npos);
  EXPECT_NE(all.str().find("\"row\": 5, \"name\": \"gone2.txt\""), std::string::npos);
  EXPECT_NE(all.str().find("\"state\": \"overwritten\", \"overwritten_bytes\": 10,"), std::string::npos);
  // People read the state in words, with the share overwritten.
  EXPECT_NE(table.str().find("一部上書き（25%）"), std::string::npos) << table.str();
  EXPECT_NE(table.str().find("良好"), std::string::npos);
  EXPECT_NE(table.str().find("一部上書き（13%）（使用中のクラスタを飛ばして推定）（ボリュームの末尾で途切れ）"),
            std::string::npos);
}

}  // namespace
}  // namespace tovane::cli
