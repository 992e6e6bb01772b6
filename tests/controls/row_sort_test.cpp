// Sorting the found-entry list by a column.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "controls/row_sort.h"
#include "platform/text.h"
#include "found/found_store.h"
#include "rows/columns.h"
#include "rows/entry_texts.h"

namespace tovane {
namespace {

TEST(SortState, FirstClickDescendsAndRepeatsReverse) {
  struct Click {
    int column;
    bool ascending;
  };
  const Click clicks[] = {{3, false}, {3, true}, {3, false}, {0, false}, {3, false}, {3, true}, {0, false}};
  SortState state;
  EXPECT_EQ(state.column(), -1);
  for (const Click& click : clicks) {
    EXPECT_EQ(state.OnColumnClick(click.column), click.ascending) << "column " << click.column;
    EXPECT_EQ(state.column(), click.column);
  }
}

TEST(RowTexts, CompareIgnoresCaseCharacterByCharacter) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {
      {"abc", "ABD", -1},
      {"ABC", "abc", 0},
      {"Zeta", "alpha", 1},
      {"ａｂｃ", "ＡＢＣ", 0},  // full-width letters too
      {"ab", "abc", -1},
      {"", "a", -1},
      {"ファイル", "フォルダ", -1},  // one character each, by code point
      {"b.txt", "あ.txt", -1},
  };
  for (const Case& c : cases) {
    const int got = CompareRowTexts(c.a, c.b);
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " / " << c.b;
    const int back = CompareRowTexts(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " / " << c.a;
  }
}

TEST(RowOrder, NamesIgnoreCaseAndEqualTextsKeepTheirOrder) {
  const std::vector<std::string> names = {"ABD", "abc", "Readme.txt", "abc", "ABC"};
  EXPECT_EQ(SortedRowOrder(names, true), (std::vector<int>{1, 3, 4, 0, 2}));
  EXPECT_EQ(SortedRowOrder(names, false), (std::vector<int>{2, 0, 1, 3, 4}));
  EXPECT_TRUE(SortedRowOrder({}, true).empty());
}

TEST(RowOrder, ViewsSortAsTheWholeTexts) {
  // The order of the views (lower-cased only where needed, compared by
  // their first eight bytes first) is the order of the whole lower-cased
  // texts, stable.
  const std::vector<std::string> texts = {
      "Readme.txt", "readme.txt", "README.TXT", "", "a", "A", "ab", "ab\x01",
      "C:\\Documents and Settings\\b", "C:\\documents and settings\\a", "C:\\Documents and Settings",
      "ＡＢＣ", "ａｂｃ", "ファイル", "フォルダ", "Ä.txt", "ä.txt", "zzzzzzzz", "zzzzzzzzz", "zzzzzzzy",
      "\xFF\xFE", "         1234", "        99999", "  -1/-1/-1 12:34", "2024/01/02 03:04",
      // Again, for the order among equal texts.
      "readme.txt", "", "ＡＢＣ", "C:\\Documents and Settings", "a"};
  for (const bool ascending : {true, false}) {
    std::vector<std::string> keys;
    for (const std::string& text : texts) keys.push_back(LowerCase(text));
    std::vector<int> expected(texts.size());
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<int>(i);
    std::stable_sort(expected.begin(), expected.end(), [&](int x, int y) {
      return ascending ? keys[static_cast<size_t>(x)] < keys[static_cast<size_t>(y)]
                       : keys[static_cast<size_t>(y)] < keys[static_cast<size_t>(x)];
    });
    const std::vector<uint32_t> order =
        SortedRowOrderOf(std::vector<std::string_view>(texts.begin(), texts.end()), ascending);
    EXPECT_EQ(std::vector<int>(order.begin(), order.end()), expected) << (ascending ? "ascending" : "descending");
    // Equal texts as one view each, as a store shares them: the same order.
    std::vector<std::string_view> shared;
    for (const std::string& text : texts) {
      const auto first = std::find(texts.begin(), texts.end(), text);
      shared.push_back(*first);
    }
    const std::vector<uint32_t> sharedOrder = SortedRowOrderOf(shared, ascending, true);
    EXPECT_EQ(std::vector<int>(sharedOrder.begin(), sharedOrder.end()), expected);
    // Ranks order as the texts do, equal texts equal ranks.
    const std::vector<uint64_t> ranks = TextRanks(std::vector<std::string_view>(texts.begin(), texts.end()));
    for (size_t i = 1; i < expected.size(); ++i) {
      const auto before = static_cast<size_t>(expected[i - 1]);
      const auto after = static_cast<size_t>(expected[i]);
      if (keys[before] == keys[after]) EXPECT_EQ(ranks[before], ranks[after]) << texts[before];
      else EXPECT_EQ(ranks[before] < ranks[after], ascending) << texts[before] << " / " << texts[after];
    }
  }
}

// A FAT volume's entries, each with its own folder, type, size, date,
// attributes and state, none equal to another's in any column: each
// column's order is then one list of names, and descending is its reverse.
class EntrySort : public ::testing::Test {
 protected:
  struct Made {
    const char* name;
    FolderId folder;
    const char* type;
    uint8_t notes;
    bool isFolder;
    uint64_t size;
    FoundTime modified;
    uint32_t attributes;
    Recoverability state;
  };

  void SetUp() override {
    store_.SetVolume({"X:\\", FileSystemKind::Fat32});
    FolderTable& folders = store_.Folders();
    const FolderId zeta = folders.Add(kRootFolder, "Zeta");
    const FolderId alpha = folders.Add(kRootFolder, "alpha");
    const FolderId beta = folders.Add(alpha, "Beta");
    const FolderId umlaut = folders.Add(kRootFolder, "Ärger");
    // Sizes and dates whose texts order otherwise ("10" before "9", the
    // text of a date no calendar has, "  -1/-1/-1", before every year),
    // states whose shown words order otherwise in either language.
    const Made made[] = {
        {"b.txt", zeta, "Text Document", 0, false, 10, FoundTime::FromDos(Dos(2010, 5, 1), 0x5000, 150), 0x20,
         {RecoverState::Partial, 100, false, false, 1000}},
        {"A.txt", alpha, "zip archive", 0, false, 9, FoundTime::FromDos(Dos(2030, 0, 1), 0x5000), 0x21,
         {RecoverState::Overwritten, 1000, false, false, 1000}},
        {"ｃ.txt", kRootFolder, "Text Document", kNoteEntryDamaged, false, 100, FoundTime::FromDos(Dos(2010, 5, 1), 0x5000),
         0x02, {RecoverState::Partial, 90, false, false, 1000}},
        {"D", beta, "File folder", 0, true, 0, FoundTime{}, 0x10, {RecoverState::Unknown, 0, false, false, 0}},
        {"e.bin", umlaut, "", 0, false, 0, FoundTime::FromDos(Dos(2009, 12, 31), 0xBF7D), 0,
         {RecoverState::Intact, 0, false, false, 4096}},
    };
    for (const Made& m : made) {
      FoundEntry entry;
      entry.key = FatEntryKey{static_cast<uint32_t>(store_.Size() + 2), 0, 0, 0};
      entry.parent = m.folder;
      entry.name = m.name;
      entry.isFolder = m.isFolder;
      entry.size = m.size;
      entry.times.modified = m.modified;
      entry.attributes = m.attributes;
      entry.notes = m.notes;
      entry.state = m.state;
      entry.type = store_.InternType(m.type, 0);
      store_.Append(entry);
    }
  }

  static uint16_t Dos(int year, int month, int day) { return static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day); }

  // The names of every entry in the column's order.
  std::vector<std::string> Sorted(int column, bool ascending, std::vector<uint32_t> order = {}) {
    EntryTexts texts(store_, EntryTexts::For::People);
    const FoundStore::Reader rows = store_.Read();
    if (order.empty())
      for (uint32_t i = 0; i < rows.Size(); ++i) order.push_back(i);
    std::vector<std::string> names;
    for (const uint32_t index : SortedEntries(rows, texts, order, column, ascending))
      names.emplace_back(rows.Name(index));
    return names;
  }

  FoundStore store_;
};

TEST_F(EntrySort, EachColumnByItsValues) {
  const struct {
    int column;
    std::vector<std::string> ascending;
  } cases[] = {
      {kColName, {"A.txt", "b.txt", "D", "e.bin", "ｃ.txt"}},
      // X:\, X:\alpha, X:\alpha\Beta, X:\Zeta, X:\Ärger
      {kColFolder, {"ｃ.txt", "A.txt", "D", "b.txt", "e.bin"}},
      // "", "File folder", "Text Document", "Text Document" with its note, "zip archive"
      {kColType, {"e.bin", "D", "b.txt", "ｃ.txt", "A.txt"}},
      // The folder below the empty file; by number, not by text.
      {kColSize, {"D", "e.bin", "A.txt", "b.txt", "ｃ.txt"}},
      // No date first; the same minute ordered by exFAT's 10 ms increment;
      // a date with month 0 where its stored value puts it.
      {kColDate, {"D", "e.bin", "ｃ.txt", "b.txt", "A.txt"}},
      // "", "A", "D", "H", "R-A": the letters, not the attribute bits.
      {kColAttributes, {"e.bin", "b.txt", "D", "ｃ.txt", "A.txt"}},
      // Intact, partly overwritten 9% and 10%, overwritten, unknown.
      {kColState, {"e.bin", "ｃ.txt", "b.txt", "A.txt", "D"}},
  };
  for (const UiLanguage language : {UiLanguage::Japanese, UiLanguage::English}) {
    SetUiLanguage(language);
    for (const auto& c : cases) {
      EXPECT_EQ(Sorted(c.column, true), c.ascending) << "column " << c.column;
      const std::vector<std::string> descending(c.ascending.rbegin(), c.ascending.rend());
      EXPECT_EQ(Sorted(c.column, false), descending) << "column " << c.column;
    }
  }
  SetUiLanguage(UiLanguage::Japanese);
}

TEST_F(EntrySort, SortsTheOrderItIsGivenAndKeepsEqualValuesInIt) {
  // Only the entries listed (a wiped one is not), from the order shown.
  EXPECT_EQ(Sorted(kColSize, false, {4, 0, 3}), (std::vector<std::string>{"b.txt", "e.bin", "D"}));
  // Two more folders: folders have one size, and keep the order they were
  // shown in, in both directions.
  for (const char* name : {"F", "G"}) {
    FoundEntry folder;
    folder.name = name;
    folder.isFolder = true;
    store_.Append(folder);
  }
  EXPECT_EQ(Sorted(kColSize, false, {6, 3, 0, 5}), (std::vector<std::string>{"b.txt", "G", "D", "F"}));
  EXPECT_EQ(Sorted(kColSize, true, {6, 3, 0, 5}), (std::vector<std::string>{"G", "D", "F", "b.txt"}));
}

TEST(SortKeys, SizesAndTimesOrderAsTheirValues) {
  const uint64_t sizes[] = {0, 1, 9, 10, 4096, UINT64_MAX - 1, UINT64_MAX};
  EXPECT_LT(SizeSortKey(true, 0), SizeSortKey(false, 0));
  EXPECT_EQ(SizeSortKey(true, 12345), SizeSortKey(true, 0));
  for (size_t i = 1; i < std::size(sizes) - 1; ++i)
    EXPECT_LT(SizeSortKey(false, sizes[i - 1]), SizeSortKey(false, sizes[i])) << sizes[i];

  // No time, then the stored FAT fields (increment included), then instants.
  const FoundTime times[] = {
      FoundTime{},
      FoundTime::FromDos(0x0021, 0x0000),
      FoundTime::FromDos(0x3C21, 0xBF7D),
      FoundTime::FromDos(0x3C21, 0xBF7D, 199),
      FoundTime::FromDos(0x3C21, 0xBF7E),
      FoundTime::FromDos(0xFFFF, 0xFFFF, 199),
      FoundTime::FromFileTime(0),
      FoundTime::FromFileTime(132000000000000000),
      FoundTime::FromFileTime(UINT64_MAX),
  };
  for (size_t i = 1; i < std::size(times); ++i)
    EXPECT_LT(TimeSortKey(times[i - 1]), TimeSortKey(times[i])) << i;
}

}  // namespace
}  // namespace tovane
