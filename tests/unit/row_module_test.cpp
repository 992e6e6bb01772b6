// The row module: what each kind of entry puts into a row, and that recovery
// and the wipe read back exactly what the scan wrote.

#include <gtest/gtest.h>

#include "exfat/exfat_time.h"
#include "rows/row_format.h"
#include "rows/row_keys.h"
#include "rows/row_maker.h"
#include "rows/row_read.h"
#include "rows/row_state.h"
#include "ui/string_table.h"

namespace tovane {
namespace {

// The three key cells as the texts a scan should leave. An empty string means an empty cell, which
// is not the same as "0" or "-1".
struct KeyCells {
  const char* key1;
  const char* key2;
  const char* key3;
};

// Compares the stored texts themselves. A round trip alone would also pass if encoding and
// decoding were wrong in the same way.
void ExpectKeys(const RowCells& cells, const KeyCells& want) {
  EXPECT_EQ(cells[kColKey1], want.key1);
  EXPECT_EQ(cells[kColKey2], want.key2);
  EXPECT_EQ(cells[kColKey3], want.key3);
}

// The first key is the record index less 16, so record 16 is "0" and record 0 is "-16". The second
// is "-1" for the normal scan or else the cluster of the find, which needs 64 bits; the third is
// the unit in that cluster and stays empty in a normal row.
TEST(RowKeysTest, NtfsRowsRoundTrip) {
  const struct {
    const char* what;
    NtfsRowKeys keys;
    KeyCells cells;
  } cases[] = {
      {"normal scan, record 16", {16}, {"0", "-1", ""}},
      {"normal scan, a high record", {4000000000u}, {"3999999984", "-1", ""}},
      {"full scan, first unit", {0, true, 0, 0}, {"-16", "0", "0"}},
      {"full scan, a cluster past 2^32", {77, true, 0x123456789ull, 3}, {"61", "4886718345", "3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RowCells cells;
    EncodeKeys(c.keys, &cells);
    ExpectKeys(cells, c.cells);
    NtfsRowKeys read;
    ASSERT_TRUE(DecodeKeys(cells, &read));
    EXPECT_EQ(read, c.keys);
  }
}

// The type matters only for directory entries: FAT16 writes "0" as the second key where FAT12 and
// FAT32 leave it empty. A free-cluster find stores the cluster and the offset of its slot whatever
// the type.
TEST(RowKeysTest, FatRowsRoundTrip) {
  const struct {
    const char* what;
    FatRowKeys keys;
    FatType type;
    KeyCells cells;
  } cases[] = {
      {"FAT12 directory entry", {20}, FatType::Fat12, {"20", "", ""}},
      {"FAT16 directory entry", {20}, FatType::Fat16, {"20", "0", ""}},
      {"FAT32 directory entry, 28-bit cluster", {0x0FFFFFF5}, FatType::Fat32, {"268435445", "", ""}},
      {"free-cluster find", {60, true, 50, 480}, FatType::Fat32, {"60", "50", "480"}},
      {"FAT16 free-cluster find", {3, true, 2, 0}, FatType::Fat16, {"3", "2", "0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RowCells cells;
    EncodeKeys(c.keys, c.type, &cells);
    ExpectKeys(cells, c.cells);
    FatRowKeys read;
    // Decoding is not told the type, so it must take both "" and "0" as a directory entry. That is
    // unambiguous because data clusters start at 2.
    ASSERT_TRUE(DecodeKeys(cells, &read));
    EXPECT_EQ(read, c.keys);
  }
}

// The keys are the file's first cluster, the cluster that holds its entry set and the set's offset
// there. The largest offset tried, 33554400, is the last 32-byte entry of a 32 MiB cluster.
TEST(RowKeysTest, ExfatRowsRoundTrip) {
  const struct {
    const char* what;
    ExfatRowKeys keys;
    KeyCells cells;
  } cases[] = {
      {"set at the start of the root's cluster", {12, 5, 0}, {"12", "5", "0"}},
      {"the last clusters of a full heap, deep in a 32 MiB cluster", {0xFFFFFFF6, 0xFFFFFFF5, (32u << 20) - 32},
       {"4294967286", "4294967285", "33554400"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RowCells cells;
    EncodeKeys(c.keys, &cells);
    ExpectKeys(cells, c.cells);
    ExfatRowKeys read;
    ASSERT_TRUE(DecodeKeys(cells, &read));
    EXPECT_EQ(read, c.keys);
  }
}

// Recovery and the wipe act on these keys, so a text that does not fit must be refused and not
// rounded to some other place. The upper bound for NTFS is exact: 4294967280 + 16 is 2^32, one
// past the last 32-bit index.
TEST(RowKeysTest, KeysNoScanWroteAreRefused) {
  const KeyCells ntfs[] = {
      {"", "-1", ""},            // no record
      {"-17", "-1", ""},         // before record 0
      {"4294967280", "-1", ""},  // past a 32-bit record index
      {"12x", "-1", ""},         // not a number
      {"0", "", ""},             // no cluster and no -1
      {"0", "-2", "0"},          // a negative cluster
      {"0", "5", ""},            // a full-scan row without its place
  };
  for (const auto& k : ntfs) {
    SCOPED_TRACE(std::string(k.key1) + "|" + k.key2 + "|" + k.key3);
    RowCells cells;
    cells[kColKey1] = k.key1, cells[kColKey2] = k.key2, cells[kColKey3] = k.key3;
    // The 99 is a mark: a decoder that stored the first key before it checked the others would
    // overwrite it.
    NtfsRowKeys keys{99};
    EXPECT_FALSE(DecodeKeys(cells, &keys));
    EXPECT_EQ(keys.recordIndex, 99u) << "left as it was";
  }
  // In order: no first cluster, a negative one, one past 32 bits, a slot in cluster 1, and a slot
  // cluster without its offset.
  const KeyCells fat[] = {{"", "", ""}, {"-1", "", ""}, {"4294967296", "", ""}, {"5", "1", "0"}, {"5", "9", ""}};
  for (const auto& k : fat) {
    SCOPED_TRACE(std::string(k.key1) + "|" + k.key2 + "|" + k.key3);
    RowCells cells;
    cells[kColKey1] = k.key1, cells[kColKey2] = k.key2, cells[kColKey3] = k.key3;
    FatRowKeys keys;
    EXPECT_FALSE(DecodeKeys(cells, &keys));
  }
  // Every exFAT row has all three: no cluster below 2, no FAT row's empties.
  const KeyCells exfat[] = {{"12", "", ""}, {"12", "0", ""}, {"1", "5", "0"}, {"12", "1", "0"},
                            {"12", "5", "-32"}, {"12", "5", "4294967296"}, {"12", "5", "3 "}};
  for (const auto& k : exfat) {
    SCOPED_TRACE(std::string(k.key1) + "|" + k.key2 + "|" + k.key3);
    RowCells cells;
    cells[kColKey1] = k.key1, cells[kColKey2] = k.key2, cells[kColKey3] = k.key3;
    // Three different marks, so that a partial write of any one key shows. The row {"12", "0", ""}
    // matters most: it is a good FAT16 row and must not pass for an exFAT one.
    ExfatRowKeys keys{7, 8, 9};
    EXPECT_FALSE(DecodeKeys(cells, &keys));
    EXPECT_EQ(keys, (ExfatRowKeys{7, 8, 9})) << "left as it was";
  }
}

TEST(RowMakerTest, NtfsRowsShowWhatTheListAlwaysShowed) {
  RowMaker maker("C:\\");
  FileDetail file;
  file.name = "report.doc";
  file.path = "Users\\me";
  file.size = 1234;
  file.dosAttributes = 0x21;

  // Record 40 gives key "24", and the size is padded to the 11 characters of the normal scan.
  const FoundRow normal = maker.Ntfs(file, NtfsRowKeys{40});
  EXPECT_EQ(normal.cells[kColName], "report.doc");
  EXPECT_EQ(normal.cells[kColFolder], "C:\\Users\\me");
  EXPECT_EQ(normal.cells[kColSize], "       1234");
  EXPECT_EQ(normal.cells[kColAttributes], "R-A");
  ExpectKeys(normal.cells, {"24", "-1", ""});

  // A full-scan row shows the unknown folder even though file.path is still set, and its size
  // takes the 10-character form.
  const FoundRow found = maker.Ntfs(file, NtfsRowKeys{40, true, 9, 2});
  EXPECT_EQ(found.cells[kColFolder], "C:\\" + UiString(kStrUnknown));
  EXPECT_EQ(found.cells[kColSize], "      1234");
  ExpectKeys(found.cells, {"24", "9", "2"});

  // A folder has an empty size cell, and RowSize must give no value for it rather than 0. Its path
  // "." stands for the root, so nothing is added to "C:\".
  FileDetail folder;
  folder.name = "a";
  folder.path = ".";
  folder.nameFlags = kNameFlagDirectory;
  const FoundRow folderRow = maker.Ntfs(folder, NtfsRowKeys{17});
  EXPECT_EQ(folderRow.cells[kColFolder], "C:\\");
  EXPECT_EQ(folderRow.cells[kColSize], "");
  EXPECT_EQ(folderRow.cells[kColAttributes], "D");
  EXPECT_FALSE(RowSize(folderRow.cells));
  // RowSize reads through the padding back to the number.
  EXPECT_EQ(*RowSize(normal.cells), 1234u);
}

// Drives are numbered from 1 for A, so 24 is X; 0 means no drive and gives "?". The test then
// follows one entry from the raw FAT fields to the row and back from its texts.
TEST(RowMakerTest, FatRowsAndWhatRecoveryReadsBack) {
  RowMaker maker(FatDriveRoot(24));
  FatEntry entry;
  entry.name = "notes.txt";
  entry.folder = "Docs\\Old";
  entry.size = 700;
  entry.writeDate = (43 << 9) | (7 << 5) | 4;  // 2023-07-04
  entry.writeTime = (9 << 11) | (5 << 5);      // 09:05
  entry.attribute = 0x20;
  entry.firstCluster = 77;
  entry.type = FatType::Fat32;

  const FoundRow row = maker.Fat(entry);
  EXPECT_EQ(row.cells[kColFolder], "X:\\Docs\\Old");
  EXPECT_EQ(row.cells[kColSize], "       700");
  EXPECT_EQ(row.cells[kColDate], "2023/07/04 09:05");
  ExpectKeys(row.cells, {"77", "", ""});
  // The time is read back from the shown text, so it has only the precision of that text, down to
  // the minute.
  CalendarTime local;
  ASSERT_TRUE(RowLocalTime(row.cells, &local));
  EXPECT_EQ(local.year, 2023);
  EXPECT_EQ(local.month, 7);
  EXPECT_EQ(local.day, 4);
  EXPECT_EQ(local.hour, 9);
  EXPECT_EQ(local.minute, 5);
  EXPECT_EQ(ChildFolderText(row.cells[kColFolder], row.cells[kColName]), "X:\\Docs\\Old\\notes.txt");

  // An entry without a folder path lies in the root, and the backslash of "X:\" must not be
  // doubled, neither here nor when a child is joined to it.
  entry.folder.clear();
  EXPECT_EQ(maker.Fat(entry).cells[kColFolder], "X:\\");
  EXPECT_EQ(ChildFolderText("X:\\", "notes.txt"), "X:\\notes.txt");
  // With this flag the slot's place goes into the second and third keys, and the folder becomes
  // the unknown one instead of the root that an empty path would mean.
  entry.inFreeCluster = true;
  entry.slotCluster = 5;
  entry.slotOffset = 64;
  const FoundRow orphan = maker.Fat(entry);
  EXPECT_EQ(orphan.cells[kColFolder], "X:\\" + UiString(kStrUnknown));
  ExpectKeys(orphan.cells, {"77", "5", "64"});
  EXPECT_EQ(FatDriveRoot(0), "?:\\");
  EXPECT_EQ(FatDriveRoot(1), "A:\\");
}

// The second argument of Exfat says that the file's clusters were guessed. One entry is changed
// step by step below, so each check builds on the fields set before it.
TEST(RowMakerTest, ExfatRowsSayWhatTheUserShouldDoubt) {
  RowMaker maker("E:\\");
  ExfatEntry entry;
  entry.name = "IMG_0001.JPG";
  entry.folder = "DCIM\\100CANON";
  entry.dataLength = 5000000000ull;  // past 32 bits
  entry.validDataLength = entry.dataLength;
  entry.attributes = 0x0021;
  entry.firstCluster = 300;
  entry.setCluster = 7;
  entry.setOffset = 96;
  entry.checksumOk = true;
  // 2023-07-04 09:05:30.00, no UTC offset: shown as stored.
  entry.modified.timestamp = (43u << 25) | (7u << 21) | (4u << 16) | (9u << 11) | (5u << 5) | 15u;

  const FoundRow row = maker.Exfat(entry, false);
  EXPECT_EQ(row.cells[kColName], "IMG_0001.JPG");
  EXPECT_EQ(row.cells[kColFolder], "E:\\DCIM\\100CANON");
  EXPECT_EQ(row.cells[kColSize], "5000000000");
  EXPECT_EQ(*RowSize(row.cells), 5000000000ull);
  EXPECT_EQ(row.cells[kColDate], "2023/07/04 09:05");
  EXPECT_EQ(row.cells[kColAttributes], "R-A");
  ExpectKeys(row.cells, {"300", "7", "96"});
  // Kept as the plain type text; the notes checked further down are wrapped around it.
  const std::string type = row.cells[kColType];

  // With a valid offset the stamp is an instant, shown in local time.
  entry.modified.utcOffset = 0x80 | 36;  // +09:00
  // The offset byte has its top bit as the valid mark and counts quarter hours below it, so 36 is
  // nine hours. The wanted text is made from the same UTC instant, which lets the check hold in
  // whatever zone the test runs.
  uint64_t utc = 0;
  ASSERT_TRUE(ExfatStampToUtc(entry.modified, &utc));
  EXPECT_EQ(maker.Exfat(entry, false).cells[kColDate], DateTextFromFileTime(utc));

  // A failed checksum and guessed clusters are said in the type column.
  entry.checksumOk = false;
  EXPECT_EQ(maker.Exfat(entry, false).cells[kColType], UiFormat(kStrNoteEntryDamaged, {type}));
  // Both notes nest in a fixed order: the damaged entry inside, the guessed data outside.
  EXPECT_EQ(maker.Exfat(entry, true).cells[kColType],
            UiFormat(kStrNoteDataGuessed, {UiFormat(kStrNoteEntryDamaged, {type})}));

  // A folder: no size, no note of guessed data; found in a free cluster,
  // under the unknown folder.
  ExfatEntry folder = entry;
  // The copy still carries the file's failed checksum, length and attributes, so what matters to
  // the type, attribute and folder cells is set anew.
  folder.name = "Trip";
  folder.isDirectory = true;
  folder.attributes = 0x0010;
  folder.checksumOk = true;
  folder.folderUnknown = true;
  folder.folder.clear();
  // Guessed clusters are passed as true on purpose: the type cell must still be the plain folder
  // type.
  const FoundRow folderRow = maker.Exfat(folder, true);
  EXPECT_FALSE(RowSize(folderRow.cells));
  EXPECT_EQ(folderRow.cells[kColAttributes], "D");
  EXPECT_EQ(folderRow.cells[kColFolder], "E:\\" + UiString(kStrUnknown));
  EXPECT_EQ(folderRow.cells[kColType], TypeLookup::ForFolder().typeName);

  // A stamp that is no date shows -1 where FAT's does.
  entry.modified = ExfatStamp{(43u << 25) | (13u << 21) | (4u << 16) | (25u << 11), 0, 0};
  // Month 13 and hour 25 both fit in their bit fields but are no date or time, so both halves turn
  // to -1.
  EXPECT_EQ(maker.Exfat(entry, false).cells[kColDate], "  -1/-1/-1 -1:-1");
}

// The cell holds a fixed English word, then lost bytes over all bytes, then the words for skipped
// clusters and for running off the volume. Only the shown text is translated. A partial state is
// never shown as 0% or 100% here: 1 of 4096 shows as 1%, and 4095 of 4096 as 99%. The row near
// UINT64_MAX would overflow 64 bits if the bytes were simply multiplied by 100.
TEST(RowStateTest, CellsRoundTripShowInWordsAndSortByState) {
  const struct {
    Recoverability state;
    const char* cell;
    const char* shown;  // Japanese
  } cases[] = {
      {{RecoverState::Intact, 0, false, false, 4096}, "intact", "良好"},
      {{RecoverState::Partial, 1, false, false, 4096}, "partial 1/4096", "一部上書き（1%）"},
      {{RecoverState::Partial, 4095, false, false, 4096}, "partial 4095/4096", "一部上書き（99%）"},
      {{RecoverState::Partial, 1024, true, false, 4096}, "partial 1024/4096 skipped",
       "一部上書き（25%）（使用中のクラスタを飛ばして推定）"},
      {{RecoverState::Partial, UINT64_MAX / 2, false, true, UINT64_MAX}, "partial 9223372036854775807/18446744073709551615 ranoff",
       "一部上書き（50%）（ボリュームの末尾で途切れ）"},
      {{RecoverState::Overwritten, 4096, false, false, 4096}, "overwritten 4096/4096", "上書き済み"},
      {{RecoverState::Unknown}, "unknown", "不明"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell);
    EXPECT_EQ(EncodeState(c.state), c.cell);
    Recoverability back;
    ASSERT_TRUE(DecodeState(c.cell, &back));
    // The cell keeps no share of a whole entry: an intact one reads back
    // with nothing counted.
    Recoverability want = c.state;
    if (want.state == RecoverState::Intact || want.state == RecoverState::Unknown) want.dataBytes = 0;
    EXPECT_EQ(back, want);
    EXPECT_EQ(StateShownText(c.cell), c.shown);
  }
  // In state order, then by share, whatever the words.
  const char* ordered[] = {"intact", "partial 1/4096", "partial 1024/4096", "partial 4095/4096",
                           "overwritten 4096/4096", "unknown", ""};
  // Comparing neighbours strictly proves the order of the whole list. The cells themselves would
  // not sort so, as "overwritten" comes before "partial" in the alphabet. The empty cell, a row
  // without a state, goes last.
  for (size_t i = 1; i < std::size(ordered); ++i)
    EXPECT_LT(StateSortKey(ordered[i - 1]), StateSortKey(ordered[i])) << ordered[i];
  EXPECT_TRUE(StateWhollyOverwritten("overwritten 1/1"));
  EXPECT_FALSE(StateWhollyOverwritten("partial 1/2"));
  // Texts no scan wrote are not states, and are shown as they are.
  for (const char* bad : {"", "good", "partial", "partial 1", "partial x/2", "partial 1/2 extra", "intact skipped skipped skipped",
                          "overwritten -1/2"}) {
    // r starts at the default and must still equal it after the refusal, so a caller never sees
    // half a state, such as the word without its counts.
    Recoverability r;
    EXPECT_FALSE(DecodeState(bad, &r)) << bad;
    EXPECT_EQ(r, Recoverability{}) << bad;
  }
  EXPECT_EQ(StateShownText("good"), "good");
}

}  // namespace
}  // namespace tovane
