/*
 * Checks the functions that turn raw file system values into the texts of a list row, and the
 * rules that decide whether an entry is listed. The format tests compare exact strings, padding
 * included, because the list sorts and shows these texts as they are built. Values that are no
 * valid date give -1 fields rather than an error. The time zone is process-wide state, so the file
 * time test sets it before each conversion that depends on it. The last test drives the in-memory
 * list through the loop of selecting, deleting and searching again.
 */
#include "rows/row_format.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "ui/memory_ports.h"

namespace tovane {
namespace {

// The letters come in a fixed order joined by "-", not in the order of the bits: 0x4000 gives E,
// which stands before the N of 0x0080.
TEST(RowFormatTest, NtfsAttributeLetters) {
  struct Case {
    uint32_t dos;
    uint32_t nameFlags;
    const char* text;
  };
  const Case cases[] = {
      {0, 0, ""},
      {0x0001, 0, "R"},
      {0x0021, 0, "R-A"},
      {0x0020, kNameFlagDirectory, "D-A"},
      {0x0002 | 0x0004, kNameFlagDirectory | kNameFlagViewIndex, "H-S-D-I"},
      {0x4000 | 0x0080 | 0x0100 | 0x0200 | 0x0400 | 0x0800 | 0x1000, 0, "E-N-T-Sp-Rp-C-O"},
      {0x0010, 0, ""},  // the DOS directory bit has no letter; "D" comes from $FILE_NAME
  };
  for (const auto& c : cases) EXPECT_EQ(NtfsAttributeText(c.dos, c.nameFlags), c.text) << c.text;
}

// Here the directory bit 0x10 does give "D", unlike on NTFS, as the attribute byte is the one
// argument. 0x37 is 0x01, 0x02, 0x04, 0x10 and 0x20 together.
TEST(RowFormatTest, FatAttributeLetters) {
  EXPECT_EQ(FatAttributeText(0x21), "R-A");
  EXPECT_EQ(FatAttributeText(0x10), "D");
  EXPECT_EQ(FatAttributeText(0x08), "");  // volume label
  EXPECT_EQ(FatAttributeText(0x37), "R-H-S-D-A");
}

// The normal NTFS scan pads to 11 characters, the full scan and FAT to 10. The width is a minimum:
// a longer number is kept whole.
TEST(RowFormatTest, SizeTexts) {
  EXPECT_EQ(SizeTextNtfs(13), "         13");
  EXPECT_EQ(SizeTextNtfs(5368709120ull), " 5368709120");
  EXPECT_EQ(SizeTextFullScan(5368709120ull), "5368709120");
  EXPECT_EQ(SizeTextFullScan(1), "         1");
  EXPECT_EQ(SizeTextFat(1000), "      1000");
  EXPECT_EQ(SizeTextFat(4294967295u), "4294967295");
  EXPECT_EQ(SizeTextNtfs(0), "          0");
  EXPECT_EQ(SizeTextNtfs(18446744073709551615ull), "18446744073709551615");  // wider than the column
  // Padded texts of one width order like the numbers.
  EXPECT_LT(SizeTextNtfs(999), SizeTextNtfs(1000));
}

// A DOS date packs the years since 1980 from bit 9, the month from bit 5 and the day from bit 0;
// the time has hours from bit 11 and minutes from bit 5. So 43, 7, 4 is 2023/07/04. Date and time
// are judged apart: a bad date leaves a good time readable, and the other way round.
TEST(RowFormatTest, DosDatesWithoutZoneChange) {
  struct Case {
    uint16_t date;
    uint16_t time;
    const char* text;
  };
  const Case cases[] = {
      {static_cast<uint16_t>((43 << 9) | (7 << 5) | 4), static_cast<uint16_t>((9 << 11) | (5 << 5)), "2023/07/04 09:05"},
      {static_cast<uint16_t>((0 << 9) | (1 << 5) | 1), 0, "1980/01/01 00:00"},
      {static_cast<uint16_t>((44 << 9) | (2 << 5) | 29), 0, "2024/02/29 00:00"},
      {static_cast<uint16_t>((43 << 9) | (2 << 5) | 29), 0, "  -1/-1/-1 00:00"},   // no 29 Feb in 2023
      {0, static_cast<uint16_t>((9 << 11) | (5 << 5)), "  -1/-1/-1 09:05"},         // month 0, day 0
      {static_cast<uint16_t>((43 << 9) | (7 << 5) | 4), static_cast<uint16_t>((24 << 11)), "2023/07/04 -1:-1"},
      {static_cast<uint16_t>((43 << 9) | (7 << 5) | 4), static_cast<uint16_t>((1 << 11) | (60 << 5)), "2023/07/04 -1:-1"},
  };
  for (const auto& c : cases) EXPECT_EQ(DateTextFromDos(c.date, c.time), c.text);
}

#ifndef _WIN32
// A file time counts 100 ns steps from 1601, so the Unix seconds get 11644473600 added and are
// multiplied by 10000000. setenv and tzset are POSIX calls, hence the guard around the test.
TEST(RowFormatTest, FileTimeShowsInLocalTime) {
  setenv("TZ", "Asia/Tokyo", 1);
  tzset();
  // 2023-07-04 00:05 UTC is 09:05 in Tokyo.
  const uint64_t fileTime = (1688429100ull + 11644473600ull) * 10000000ull;
  EXPECT_EQ(DateTextFromFileTime(fileTime), "2023/07/04 09:05");
  // The same instant must now read nine hours earlier, which shows that the zone is applied and
  // not merely a fixed offset.
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(DateTextFromFileTime(fileTime), "2023/07/04 00:05");
  EXPECT_EQ(DateTextFromFileTime(0xFFFFFFFFFFFFFFFFull), "  -1/-1/-1 -1:-1");
}
#endif

TEST(RowFormatTest, FolderTexts) {
  EXPECT_EQ(FolderText("C:\\", "."), "C:\\");          // a file in the root: no trailing point
  EXPECT_EQ(FolderText("C:\\", "a"), "C:\\a");
  EXPECT_EQ(FolderText("X:\\", "docs\\old"), "X:\\docs\\old");
  EXPECT_EQ(FolderText("C:\\", "<不明>"), "C:\\<不明>");
  // Nothing is cut: a deep path stays whole.
  std::string deep;
  // Joins folder0 to folder59 with backslashes between them and none in front, as the root already
  // ends in one.
  for (int i = 0; i < 60; ++i) {
    if (i > 0) deep += '\\';
    deep += "folder" + std::to_string(i);
  }
  // The 3 is the length of "C:\".
  EXPECT_EQ(FolderText("C:\\", deep).size(), 3 + deep.size());
}

TEST(RowFormatTest, KeysAndExtensions) {
  EXPECT_EQ(KeyText(-1), "-1");
  EXPECT_EQ(KeyText(0), "0");
  EXPECT_EQ(KeyText(4294967295ll), "4294967295");
  // Only the part from the last point on counts, and a name that starts with its only point is all
  // extension.
  EXPECT_EQ(ExtensionOf("archive.tar.gz"), ".gz");
  EXPECT_EQ(ExtensionOf("README"), "");
  EXPECT_EQ(ExtensionOf(".profile"), ".profile");
}

// A filter matches anywhere in the name, whatever the case; an empty one matches every name tried
// here.
TEST(RowFormatTest, NameFilterAndExclusions) {
  const NameFilter rep("REP");
  EXPECT_TRUE(rep.Matches("report.doc"));
  EXPECT_TRUE(rep.Matches("Prep.txt"));
  EXPECT_FALSE(rep.Matches("rpt.doc"));
  EXPECT_TRUE(NameFilter("ｒｅｐ").Matches("ＲＥＰＯＲＴ.txt"));  // full-width, either case
  EXPECT_TRUE(NameFilter("").Matches("anything"));

  // The arguments after the name are: folder or not, size, normal scan or not, and the filter. A
  // default-made filter lets names through, so the refusals below come from the other rules until
  // rep is used.
  const NameFilter none;
  EXPECT_FALSE(NtfsEntryListed("", false, 10, true, none));
  EXPECT_FALSE(NtfsEntryListed("bootex.log", false, 10, true, none));
  EXPECT_TRUE(NtfsEntryListed("BOOTEX.LOG", false, 10, true, none));  // the exclusion is case-sensitive
  EXPECT_FALSE(NtfsEntryListed("empty.txt", false, 0, true, none));    // normal scan: no empty files
  EXPECT_TRUE(NtfsEntryListed("empty.txt", false, 0, false, none));    // the full scan lists them
  EXPECT_TRUE(NtfsEntryListed("folder", true, 0, true, none));         // folders have no size
  EXPECT_FALSE(NtfsEntryListed("rpt.doc", false, 5, true, rep));
}

TEST(MemoryFoundListTest, SelectionWalkSurvivesDeletes) {
  MemoryFoundList list;
  for (int i = 0; i < 4; ++i) list.AppendRow(FoundRow{{"row" + std::to_string(i)}, 0});
  list.Select(1);
  list.Select(2);
  // The wipe deletes a row and looks again from the row before it.
  int row = list.NextSelected(-1);
  ASSERT_EQ(row, 1);
  list.DeleteRow(row);
  // Deleting place 1 moves row2 up into it. The search looks only after the place it is given, so
  // it must start from row - 1 = 0; starting from row would skip row2.
  row = list.NextSelected(row - 1);
  ASSERT_EQ(row, 1);
  EXPECT_EQ(list.Cell(row, kColName), "row2");
  list.DeleteRow(row);
  // What is left is row0 and row3, neither of them selected.
  EXPECT_EQ(list.NextSelected(row - 1), -1);
  EXPECT_EQ(list.RowCount(), 2);
}

}  // namespace
}  // namespace tovane
