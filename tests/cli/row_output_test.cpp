/*
 * Writes small in-memory stores as TSV, JSON and an aligned table and compares the text that comes
 * out. Entries builds a FoundStore row by row, and the writers number its rows from 1 in the order
 * they were appended. TSV and JSON must read the same under either interface language, while the
 * table follows the language set for the whole process. RowWriter produces the same TSV and JSON
 * in portions while the store is still growing, and its output must match the writers that take
 * the store at once.
 */
#include "cli/row_output.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "cli/output_text.h"
#include "ui/string_table.h"

namespace tovane::cli {
namespace {

// 2023-07-04 09:05:14 as FAT stores it.
const FoundTime kWritten = FoundTime::FromDos((43 << 9) | (7 << 5) | 4, (9 << 11) | (5 << 5) | 7);

// The entries as a scan of a FAT16 volume lists them.
class Entries {
 public:
  Entries() { store_.SetVolume({"X:\\", FileSystemKind::Fat16}); }
  FolderId Folder(FolderId parent, const std::string& name) { return store_.Folders().Add(parent, name); }
  // Returns the object so that calls can be chained; the order of the calls fixes the row numbers.
  // An entry added without a state is written as intact.
  Entries& Add(const std::string& name, FolderId folder, uint64_t size, Recoverability state = {},
               const std::string& type = "t", uint8_t notes = 0) {
    FoundEntry e;
    // First clusters count up from 5, so the first two rows show 5 and 6 in the first key column
    // and can be told apart by key.
    e.key = FatEntryKey{static_cast<uint32_t>(5 + count_++), 0, 0, 0};
    e.parent = folder;
    e.name = name;
    e.size = size;
    // Only the modified time is set; the JSON test relies on the others coming out as null.
    e.times.modified = kWritten;
    e.attributes = 0x20;
    e.notes = notes;
    e.state = state;
    e.type = store_.InternType(type, 0);
    store_.Append(e);
    return *this;
  }
  const FoundStore& store() const { return store_; }
  FoundStore& store() { return store_; }

 private:
  FoundStore store_;
  uint32_t count_ = 0;
};

TEST(RowOutputTest, TsvKeepsEveryColumnTheKeysAndTheStateInWords) {
  Entries e;
  const FolderId docs = e.Folder(kRootFolder, "docs");
  e.Add("報告書.txt", docs, 13, {}, "text").Add("tab\there", kRootFolder, 1, {RecoverState::Partial, 512, true, false, 1024}, "");
  // The first one's deletion time is known (a Recycle Bin record told it).
  FoundEntry told = e.store().Get(0);
  // In FAT's packing 0x56E5 holds year 43 after 1980, month 7 and day 5, and 0x6000 holds hour 12,
  // which gives 2023/07/05 12:00.
  told.times.deleted = FoundTime::FromDos(0x56E5, 0x6000);
  // told is a copy, so the change reaches the store only through Replace.
  e.store().Replace(0, told);
  std::ostringstream out;
  WriteTsv(out, e.store());
  // A tab inside a name is written as a backslash and t, so it cannot start a new column. The
  // three key columns have empty headings, which is why four tabs stand in a row in the header.
  EXPECT_EQ(out.str(),
            "row\tファイル\tフォルダ\t種類\tサイズ\t更新日時\t属性\t\t\t\t状態\t削除日時\n"
            "1\t報告書.txt\tX:\\docs\ttext\t13\t2023/07/04 09:05\tA\t5\t0\t\tintact\t2023/07/05 12:00\n"
            "2\ttab\\there\tX:\\\t\t1\t2023/07/04 09:05\tA\t6\t0\t\tpartial 512/1024 skipped\t\n");
}

TEST(RowOutputTest, JsonGivesValuesAsValues) {
  Entries e;
  e.Add("a\"b\\c\x01", kRootFolder, 5000000000ull).Add("bad\xFF", kRootFolder, 0);
  // Starts from a copy of row 1, so the folder keeps that row's key and modified time, and is
  // appended as row 3.
  FoundEntry folder = e.store().Get(0);
  folder.isFolder = true;
  folder.size = 0;
  folder.name = "Folder";
  // Here the time has two more parts: 150 hundredths add 1.5 seconds to midnight, and 0x80 marks
  // the zone as given, with 36 quarter hours making +09:00.
  folder.times.created = FoundTime::FromDos((43 << 9) | (7 << 5) | 4, 0, 150, 0x80 | 36);
  // Listed where it was before the Recycle Bin took it, which tells when.
  folder.times.deleted = FoundTime::FromFileTime(133348716000000000);
  // The folder and name where the item lies now; the writer joins them into stored_path, while
  // name and folder keep telling the listed place.
  folder.stored = {e.Folder(kRootFolder, "$RECYCLE.BIN"), "$R1A2B3C"};
  e.store().Append(folder);
  std::ostringstream out;
  WriteJson(out, e.store());
  const std::string json = out.str();
  EXPECT_NE(json.find("{\"row\": 1, \"name\": \"a\\\"b\\\\c\\u0001\", \"folder\": \"X:\\\\\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"name\": \"bad\xEF\xBF\xBD\""), std::string::npos) << json;
  // Sizes are numbers, past 32 bits too; a folder has none.
  EXPECT_NE(json.find("\"size\": 5000000000, \"date\": \"2023/07/04 09:05\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"size\": null"), std::string::npos) << json;
  EXPECT_NE(json.find("\"is_folder\": true"), std::string::npos);
  // Times in ISO 8601, with their zone where the file system keeps one.
  EXPECT_NE(json.find("\"created\": null, \"modified\": \"2023-07-04T09:05:14\", \"accessed\": null, \"changed\": null"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"created\": \"2023-07-04T00:00:01.5+09:00\""), std::string::npos) << json;
  // The key names its kind and fields; the three old keys stay beside it.
  EXPECT_NE(json.find("\"key\": {\"kind\": \"fat_entry\", \"first_cluster\": 5, \"entry_offset\": 0, \"folder_cluster\": 0, "
                      "\"long_name_slots\": 0}"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"key1\": \"5\", \"key2\": \"0\", \"key3\": \"\""), std::string::npos);
  EXPECT_NE(json.find("\"deleted\": null, \"stored_path\": null, \"content\": null}"), std::string::npos) << json;
  // The deletion time was given as 100-nanosecond steps since 1601 in UTC, so it ends in Z, unlike
  // the modified time, which has no zone.
  EXPECT_NE(json.find("\"deleted\": \"2023-07-26T19:00:00Z\", \"stored_path\": \"X:\\\\$RECYCLE.BIN\\\\$R1A2B3C\", "
                      "\"content\": null}"),
            std::string::npos)
      << json;
  Entries none;
  std::ostringstream empty;
  WriteJson(empty, none.store());
  // An empty store still gives a complete JSON list, not empty output.
  EXPECT_EQ(empty.str(), "[]\n");
}

TEST(RowOutputTest, RowsWrittenWhileTheyComeAreWrittenAsAllAtOnce) {
  const auto fill = [](Entries& e) {
    const FolderId docs = e.Folder(kRootFolder, "docs");
    e.Add("a.txt", kRootFolder, 1)
        .Add("b\tc.txt", docs, 2, {RecoverState::Overwritten, 4096, false, false, 4096})
        .Add("d.txt", docs, 3);
  };
  // Four runs: both formats, with and without the overwritten row.
  for (const RowWriter::Kind kind : {RowWriter::Kind::Tsv, RowWriter::Kind::Json}) {
    for (const bool recoverableOnly : {false, true}) {
      Entries all;
      fill(all);
      std::ostringstream whole;
      (kind == RowWriter::Kind::Tsv ? WriteTsv : WriteJson)(whole, all.store(), recoverableOnly);

      // A scan appends while the writer takes at most two rows a turn, then
      // the rest when the scan is through.
      Entries growing;
      std::ostringstream parts;
      RowWriter writer(parts, growing.store(), kind, recoverableOnly);
      // The store is still empty, so no row is left waiting and the answer is false.
      EXPECT_FALSE(writer.WriteNew(2));
      fill(growing);
      // The limit counts rows looked at, not rows written. With recoverableOnly, b is skipped, and
      // a count of written rows would take a and d in this turn and leave nothing, yet a row must
      // still be waiting.
      EXPECT_TRUE(writer.WriteNew(2)) << "a row is left for the next turn";
      writer.WriteNew();
      // Closes the output; the comparison with the whole text holds only after this call.
      writer.Finish();
      EXPECT_EQ(parts.str(), whole.str());
      // The last row keeps its number when the one before it is left out.
      EXPECT_NE(whole.str().find(kind == RowWriter::Kind::Tsv ? "3\td.txt" : "\"row\": 3, \"name\": \"d.txt\""),
                std::string::npos)
          << whole.str();
      // The overwritten row is missing exactly when recoverableOnly is set. The search uses c.txt
      // alone because the tab before it is escaped in the output.
      EXPECT_EQ(whole.str().find("c.txt") == std::string::npos, recoverableOnly);
    }
  }
  // A writer that never saw a row writes nothing until it is finished.
  Entries none;
  std::ostringstream nothing;
  RowWriter writer(nothing, none.store(), RowWriter::Kind::Tsv);
  // Creating the writer puts out nothing, not even the TSV header.
  EXPECT_EQ(nothing.str(), "");
}

TEST(RowOutputTest, TableAlignsByDisplayWidthAndHidesKeys) {
  EXPECT_EQ(DisplayWidth("abc"), 3u);
  // Three characters of two columns each; counting their nine UTF-8 bytes instead would push the
  // next column out of line.
  EXPECT_EQ(DisplayWidth("報告書"), 6u);
  EXPECT_EQ(DisplayWidth("ｱｲｳ"), 3u);  // half-width katakana
  Entries e;
  e.Add("報告書.txt", kRootFolder, 13).Add("b.txt", e.Folder(kRootFolder, "docs"), 1000);
  std::ostringstream out;
  WriteTable(out, e.store());
  std::istringstream lines(out.str());
  std::string header, first, second;
  // The header is read first just to reach the two rows.
  std::getline(lines, header);
  std::getline(lines, first);
  std::getline(lines, second);
  // The folder column starts at the same display column on both rows.
  EXPECT_EQ(DisplayWidth(first.substr(0, first.find("X:\\"))), DisplayWidth(second.substr(0, second.find("X:\\"))));
  EXPECT_NE(first.find(" 13 "), std::string::npos);
  EXPECT_EQ(first.find("\t"), std::string::npos);
  // The first row's key is 5, so a 5 between spaces would mean that the key columns were shown.
  EXPECT_EQ(out.str().find(" 5 "), std::string::npos);  // keys hidden
}

TEST(RowOutputTest, MachineFormatsAreTheSameInEveryLanguageAndTheTableIsNot) {
  Entries e;
  const FolderId sub = e.Folder(kUnknownFolder, "sub");
  const FolderId docs = e.Folder(kRootFolder, "docs");
  e.Add("a.txt", kUnknownFolder, 1)
      .Add("b.txt", sub, 2)
      .Add("d.txt", docs, 4)
      .Add("e.bin", docs, 5, {}, "t", kNoteEntryDamaged | kNoteDataGuessed);  // exFAT's notes after the type
  std::string tsv[2], json[2], table[2];
  for (const UiLanguage language : {UiLanguage::Japanese, UiLanguage::English}) {
    SetUiLanguage(language);
    // Japanese goes to index 0 and English to index 1.
    const int i = language == UiLanguage::English;
    std::ostringstream t, j, p;
    WriteTsv(t, e.store());
    WriteJson(j, e.store());
    WriteTable(p, e.store());
    tsv[i] = t.str();
    json[i] = j.str();
    table[i] = p.str();
  }
  // Sets Japanese again, as the state texts expected in the next test are Japanese.
  SetUiLanguage(UiLanguage::Japanese);
  EXPECT_EQ(tsv[1], tsv[0]);
  EXPECT_EQ(json[1], json[0]);
  EXPECT_EQ(tsv[0].substr(0, tsv[0].find('\n')), "row\tファイル\tフォルダ\t種類\tサイズ\t更新日時\t属性\t\t\t\t状態\t削除日時");
  // The placeholder for an unknown folder stays Japanese in TSV even under English, as the
  // comparison above shows, so a program reading it needs to know just one spelling.
  EXPECT_NE(tsv[0].find("\tX:\\<不明>\t"), std::string::npos);
  EXPECT_NE(tsv[0].find("\tX:\\<不明>\\sub\t"), std::string::npos);
  EXPECT_NE(tsv[0].find("\tt（エントリ破損）（データ位置は推定）\t"), std::string::npos);
  EXPECT_EQ(table[0].rfind("#  ファイル", 0), 0u);
  EXPECT_EQ(table[1].rfind("#  File", 0), 0u);
  EXPECT_NE(table[1].find("X:\\<unknown>\\sub"), std::string::npos);  // people read their language
}

// Rows in every state: the words programs read, the share people read, and
// the rows --recoverable leaves out, the others keeping their numbers.
TEST(RowOutputTest, StatesInEveryFormatAndRecoverableKeepsRowNumbers) {
  // Rows 1 and 5 are overwritten in full and are left out by the filter; rows 2, 3 and 4 stay
  // under their own numbers.
  Entries e;
  e.Add("gone.txt", kRootFolder, 4096, {RecoverState::Overwritten, 4096, false, false, 4096})
      .Add("part.txt", kRootFolder, 4096, {RecoverState::Partial, 1024, false, false, 4096})
      .Add("good.txt", kRootFolder, 4096)
      .Add("seq.txt", kRootFolder, 4096, {RecoverState::Partial, 512, true, true, 4096})
      .Add("gone2.txt", kRootFolder, 10, {RecoverState::Overwritten, 10, false, false, 10});
  std::ostringstream tsv, json, table, all;
  WriteTsv(tsv, e.store(), true);
  WriteJson(json, e.store(), true);
  WriteTable(table, e.store(), true);
  WriteJson(all, e.store());
  EXPECT_NE(tsv.str().find("\n2\tpart.txt\t"), std::string::npos) << tsv.str();
  // The match runs from the end of row 2 into row 3, so it also proves that the two are adjacent
  // and that the deletion time is empty.
  EXPECT_NE(tsv.str().find("\tpartial 1024/4096\t\n3\tgood.txt\t"), std::string::npos) << tsv.str();
  EXPECT_EQ(tsv.str().find("gone"), std::string::npos);
  EXPECT_EQ(json.str().find("gone"), std::string::npos);
  EXPECT_EQ(table.str().find("gone"), std::string::npos);
  // Row 2 directly follows the opening bracket: the row left out before it leaves no stray comma.
  EXPECT_EQ(json.str().rfind("[\n {\"row\": 2, \"name\": \"part.txt\"", 0), 0u) << json.str();
  EXPECT_NE(json.str().find("\"state\": \"partial\", \"overwritten_bytes\": 1024, \"data_bytes\": 4096, "
                            "\"sequence_skipped\": false"),
            std::string::npos)
      << json.str();
  EXPECT_NE(json.str().find("\"row\": 4, \"name\": \"seq.txt\""), std::string::npos);
  EXPECT_NE(json.str().find("\"overwritten_bytes\": 512, \"data_bytes\": 4096, \"sequence_skipped\": true, "
                            "\"ran_off_end\": true"),
            std::string::npos);
  // Without the filter the overwritten rows are written too, the last one as row 5.
  EXPECT_NE(all.str().find("\"row\": 5, \"name\": \"gone2.txt\""), std::string::npos);
  EXPECT_NE(all.str().find("\"state\": \"overwritten\", \"overwritten_bytes\": 10,"), std::string::npos);
  // People read the state in words, with the share overwritten.
  EXPECT_NE(table.str().find("一部上書き（25%）"), std::string::npos) << table.str();
  EXPECT_NE(table.str().find("良好"), std::string::npos);
  // 512 of 4096 bytes is 12.5%, shown rounded up to 13%. The two remarks after it come from the
  // sequence_skipped and ran_off_end flags, which row 2 does not have.
  EXPECT_NE(table.str().find("一部上書き（13%）（使用中のクラスタを飛ばして推定）（ボリュームの末尾で途切れ）"),
            std::string::npos);
}

}  // namespace
}  // namespace tovane::cli
