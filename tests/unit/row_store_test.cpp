// The compact row store and the in-memory list on it.

#include "ui/row_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ui/memory_ports.h"

namespace tovane {
namespace {

// Fills the columns from the first on and leaves the rest empty. The list may have at most
// kColumnCount texts.
RowCells CellsOf(std::initializer_list<std::string> texts) {
  RowCells cells;
  size_t c = 0;
  for (const std::string& text : texts) cells[c++] = text;
  return cells;
}

FoundRow RowOf(const RowCells& cells, int icon = 0) { return FoundRow{cells, icon}; }

// A row made from its number, for checks that need many distinct rows.
FoundRow NumberedRow(size_t n) {
  // The number alone rebuilds the whole row, so any check can make the expected cells again
  // without keeping them. Folders repeat every 97 rows and icons every 7, while names and keys
  // stay distinct: row 100 has "C:\folder 3", no attribute and icon 2.
  const std::string s = std::to_string(n);
  return RowOf(CellsOf({"file " + s + ".txt", "C:\\folder " + std::to_string(n % 97), "Text", "      " + s,
                        "2024/01/02 03:04", n % 2 ? "A" : "", s, "-1", ""}),
               static_cast<int>(n % 7));
}

// The rows mix what a compact store could get wrong: empty texts, repeated ones, very long ones,
// and small rows after large ones.
TEST(RowStore, KeepsEveryTextAsAppended) {
  std::string deep = "X:";
  for (int i = 0; deep.size() < 40000; ++i) deep += "\\フォルダ" + std::to_string(i);
  const std::string huge(600000, 'h');  // larger than an arena chunk
  // Has each byte value once, beginning with 0, so a store that took texts as ended by a NUL would
  // lose all of it.
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  const RowCells cases[] = {
      RowCells{},  // every text empty
      CellsOf({"報告書.txt", "X:\\docs", "テキスト ドキュメント", "         13", "2023/07/04 09:05", "A", "25", "-1", ""}),
      CellsOf({"same.txt", "X:\\docs", "テキスト ドキュメント", "", "", "A", "", "", ""}),  // shared texts again
      CellsOf({std::string(400, 'n') + ".txt", deep, "", "", "", "", "", "", ""}),
      CellsOf({huge, huge, huge, "", "", "", "", "", huge}),
      CellsOf({bytes, bytes, bytes, bytes, bytes, bytes, bytes, bytes, bytes}),
      CellsOf({"after the large ones", "X:\\docs", "", "", "", "", "", "", ""}),
  };
  RowStore store;
  // Append returns the row's index. The icons start at -1 to show that a negative one is kept.
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(store.Append(RowOf(cases[i], static_cast<int>(i) - 1)), i);
  ASSERT_EQ(store.Size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(store.Cells(i), cases[i]) << "row " << i;
    EXPECT_EQ(store.Icon(i), static_cast<int>(i) - 1);
    for (int c = 0; c < kColumnCount; ++c) EXPECT_EQ(store.Read().Cell(i, c), cases[i][static_cast<size_t>(c)]);
  }
  // A row or column out of range gives an empty text; the first column past the end is
  // kColumnCount itself.
  EXPECT_EQ(store.Cell(99, 0), "");
  EXPECT_EQ(store.Cell(0, kColumnCount), "");
}

TEST(RowStore, RenameRemoveAndIds) {
  RowStore store;
  for (size_t n = 0; n < 5; ++n) store.Append(NumberedRow(n));
  // Taken before the rename so that it can be compared after it: SetCell may not write over the
  // old text in place.
  const std::string_view before = store.Read().Cell(2, kColName);
  store.SetCell(2, kColName, "renamed.txt");
  store.SetCell(3, kColFolder, "C:\\moved");
  EXPECT_EQ(store.Cell(2, kColName), "renamed.txt");
  EXPECT_EQ(before, "file 2.txt");  // a view taken before stays valid
  // Only the name may differ; the other cells and the icon must come through the rename unchanged.
  RowCells expected = NumberedRow(2).cells;
  expected[kColName] = "renamed.txt";
  EXPECT_EQ(store.Cells(2), expected);
  EXPECT_EQ(store.Cell(3, kColFolder), "C:\\moved");
  EXPECT_EQ(store.Cell(3, kColName), "file 3.txt");
  EXPECT_EQ(store.Icon(2), NumberedRow(2).iconIndex);

  const int id1 = store.IdOf(1);
  EXPECT_EQ(store.IndexOfId(id1), 1u);
  // Removing only marks the row. Size stays 5 and the other indexes do not move, while LiveCount
  // drops to 4 and the id of the removed row stops being found.
  store.Remove(1);
  store.Remove(1);  // twice is once
  EXPECT_TRUE(store.Removed(1));
  EXPECT_EQ(store.LiveCount(), 4u);
  EXPECT_EQ(store.Size(), 5u);
  EXPECT_EQ(store.IndexOfId(id1), RowStore::kNone);
  EXPECT_EQ(store.IndexOfId(store.IdOf(4)), 4u);

  // Ids of an emptied store are never given again.
  std::vector<int> old;
  // Collects the id of the removed row too, as IdOf still answers for it.
  for (size_t i = 0; i < 5; ++i) old.push_back(store.IdOf(i));
  store.Clear();
  EXPECT_EQ(store.Size(), 0u);
  EXPECT_EQ(store.LiveCount(), 0u);
  // Indexes begin again at 0 after Clear but ids do not, so an id held from before cannot hit the
  // new row.
  store.Append(NumberedRow(7));
  for (const int id : old) {
    EXPECT_NE(store.IdOf(0), id);
    EXPECT_EQ(store.IndexOfId(id), RowStore::kNone);
  }
  EXPECT_EQ(store.Cells(0), NumberedRow(7).cells);
}

// One thread appends while another reads without a lock of its own. A row that Size already counts
// must be readable as a whole.
TEST(RowStore, AppendsWhileAnotherThreadReads) {
  constexpr size_t kRows = 200000;
  RowStore store;
  std::atomic<bool> done{false};
  std::atomic<size_t> wrong{0}, reads{0};
  std::thread reader([&] {
    while (!done) {
      // Size is read once per round, and both indexes lie below that value: for a size of 10 they
      // are 9 and 5. An empty store is skipped, as size - 1 would wrap.
      const size_t size = store.Size();
      if (size == 0) continue;
      // The newest row and one further back, each whole.
      for (const size_t i : {size - 1, size / 2}) {
        if (store.Cells(i) != NumberedRow(i).cells) ++wrong;
        ++reads;
      }
    }
  });
  for (size_t n = 0; n < kRows; ++n) ASSERT_EQ(store.Append(NumberedRow(n)), n);
  // The flag must be set before join, or the reader would loop for ever.
  done = true;
  reader.join();
  EXPECT_EQ(wrong, 0u);
  // Without this, a reader that never got to run would pass with nothing wrong.
  EXPECT_GT(reads, 0u);
  for (size_t n = 0; n < kRows; n += 997) EXPECT_EQ(store.Cells(n), NumberedRow(n).cells);
}

// A place is a row's present position and shifts when a row above it goes; an id stays with its
// row. Each step checks that the two are not mixed up.
TEST(MemoryFoundList, PlacesSelectionAndIdsThroughDeletes) {
  MemoryFoundList list;
  for (size_t n = 0; n < 6; ++n) EXPECT_EQ(list.AppendRow(NumberedRow(n)), static_cast<int>(n));
  list.Select(1);
  list.Select(4);
  const auto before = list.Snapshot();
  ASSERT_EQ(before.size(), 6u);

  list.DeleteRow(0);  // places move up by one
  EXPECT_EQ(list.RowCount(), 5);
  EXPECT_EQ(list.Cell(0, kColName), "file 1.txt");
  EXPECT_EQ(list.NextSelected(-1), 0);
  // "file 4" was selected at place 4 and is now at 3, so the selection went with the row and not
  // with the place.
  EXPECT_EQ(list.NextSelected(0), 3);
  EXPECT_EQ(list.NextSelected(3), -1);

  // Ids from the snapshot still name their rows, wherever they are now.
  EXPECT_TRUE(list.DeleteRowById(before[4].id));
  // An id works once: the second delete finds nothing, as does the id of the row deleted by its
  // place.
  EXPECT_FALSE(list.DeleteRowById(before[4].id));
  EXPECT_FALSE(list.DeleteRowById(before[0].id));
  // Files 1, 2, 3 and 5 are left at places 0 to 3, so the new row gets place 4, not the 6 it has
  // in order of appending.
  EXPECT_EQ(list.AppendRow(NumberedRow(6)), 4);
  list.SetCell(1, kColName, "renamed.txt");

  const auto rows = list.Rows();
  std::vector<std::string> names;
  for (const auto& row : rows) names.push_back(row.cells[kColName]);
  EXPECT_EQ(names, (std::vector<std::string>{"file 1.txt", "renamed.txt", "file 3.txt", "file 5.txt", "file 6.txt"}));
  EXPECT_EQ(rows[0].id, before[1].id);
  EXPECT_TRUE(rows[0].selected);
  EXPECT_EQ(rows[3].iconIndex, NumberedRow(5).iconIndex);
  const auto after = list.Snapshot();
  ASSERT_EQ(after.size(), 5u);
  EXPECT_EQ(after[2].id, before[3].id);
  EXPECT_EQ(after[2].cells, NumberedRow(3).cells);

  list.DeleteAll();
  EXPECT_EQ(list.RowCount(), 0);
  EXPECT_EQ(list.AppendRow(NumberedRow(9)), 0);
  EXPECT_EQ(list.Cell(0, kColName), "file 9.txt");
  // The id belongs to "file 2" from before DeleteAll and must not reach the row that was added
  // since.
  EXPECT_FALSE(list.DeleteRowById(before[2].id));
}

}  // namespace
}  // namespace tovane
